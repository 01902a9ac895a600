// The phone book and diary pages driven by keys, as a user drives them.

#include "PagesFixture.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// After First the grid is on Reza; Stop clears speech so only the move to column 5, Email, is
// heard: its label, then the address split before the @.
TEST_F(PagesFixture, TheEmailColumnIsReadInTwoParts) {
    form_->Database().qTel.First();
    GoToColumn(form_->GridTel, 0);
    form_->StrMan().Stop();
    GoToColumn(form_->GridTel, 5);
    EXPECT_EQ(FromAnsi(form_->StrMan().SpokenText), "\tEmail reza @example.com");
    // Moving down to Ali speaks only the value, without the label.
    EXPECT_EQ(Press(Qt::Key_Down), "\tali @example.com");
}

TEST_F(PagesFixture, PhoneNumbersAreSpokenAsWordsAndShownAsDigits) {
    form_->Database().qTel.First();
    GoToColumn(form_->GridTel, 0);
    // Column 4 is Mobile.
    GoToColumn(form_->GridTel, 4);
    const QString spoken = FromAnsi(form_->StrMan().SpokenText);
    EXPECT_TRUE(spoken.startsWith(QStringLiteral(u"\tهمراه ")));
    // Speech must not carry the digits, while the last 11 display characters show the number
    // exactly as stored.
    EXPECT_FALSE(spoken.contains("0912"));
    EXPECT_EQ(FromAnsi(form_->StrMan().DisplayText).right(11), "09121234567");
}

TEST_F(PagesFixture, SortingKeepsTheContactAndAltAddsAKey) {
    TDataSet& tel = form_->Database().qTel;
    tel.Locate("Name", "Mina");
    GoToColumn(form_->GridTel, 0);
    // Ctrl+Up on Name sorts descending with Mina still current; row 0 is then Reza, the greatest
    // name.
    Press(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(tel.Sort(), "Name DESC");
    EXPECT_EQ(tel.FieldByName("Name").toString(), "Mina");
    EXPECT_EQ(tel.Value(0, tel.FieldIndex("Name")).toString(), "Reza");
    GoToColumn(form_->GridTel, 4);
    // Ctrl+Alt+Down on Mobile appends a second sort key instead of replacing the first.
    Press(Qt::Key_Down, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(tel.Sort(), "Name DESC, Mobile ASC");
    EXPECT_EQ(tel.FieldByName("Name").toString(), "Mina");
    // Ctrl+Left clears the sort.
    Press(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(tel.Sort(), "");
    // A header click sorts by that column, with no direction word.
    form_->GridTel->horizontalHeader()->sectionClicked(4);
    EXPECT_EQ(tel.Sort(), "Mobile");
}

TEST_F(PagesFixture, F9GoesToTheNextPageAloudAndShiftF9BackSilently) {
    form_->Pages->setCurrentIndex(2);
    // From page 2, F9 goes to page 0 and reads the page name and the current contact.
    EXPECT_EQ(Press(Qt::Key_F9), QStringLiteral(u"\tدفتر تلفن\tنام Reza"));
    EXPECT_EQ(form_->Pages->currentIndex(), 0);
    // Shift+F9 goes back to page 2 and says nothing.
    EXPECT_EQ(Press(Qt::Key_F9, Qt::ShiftModifier), "");
    EXPECT_EQ(form_->Pages->currentIndex(), 2);
}

TEST_F(PagesFixture, CtrlF2TwiceGivesYellowThenWhiteText) {
    // The first Ctrl+F2 gives yellow text on a black base, the second white text, and Ctrl+Alt+F2
    // returns to the window's button text colour.
    Press(Qt::Key_F2, Qt::ControlModifier);
    EXPECT_EQ(form_->GridSarResid->palette().color(QPalette::Text), QColor(Qt::yellow));
    EXPECT_EQ(form_->GridTel->palette().color(QPalette::Base), QColor(Qt::black));
    Press(Qt::Key_F2, Qt::ControlModifier);
    EXPECT_EQ(form_->GridTel->palette().color(QPalette::Text), QColor(Qt::white));
    Press(Qt::Key_F2, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(form_->GridUser->palette().color(QPalette::Text),
              form_->palette().color(QPalette::ButtonText));
}

TEST_F(PagesFixture, DiaryRangeKeys) {
    form_->Pages->setCurrentIndex(1);
    const QString today = Today();
    ASSERT_EQ(form_->EFromDate->text(), today);
    ASSERT_EQ(form_->EToDate->text(), today);
    // From may not pass To, and To may not pass From.
    EXPECT_TRUE(Press(Qt::Key_Right, Qt::ControlModifier).contains(QStringLiteral(u"از ")));
    EXPECT_EQ(form_->EFromDate->text(), today);
    Press(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(form_->EToDate->text(), today);
    Press(Qt::Key_Left, Qt::ControlModifier);
    // Ctrl+Left moves From one day back, the same as DecDate on today.
    EXPECT_EQ(form_->EFromDate->text(), FromAnsi(DecDate(ToAnsi(today))));
    // Ctrl+Alt+Right sets both ends to today, and DiaryCondition then binds today to both
    // parameters.
    const QString only = Press(Qt::Key_Right, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(only.contains(QStringLiteral(u"فقط ")));
    EXPECT_EQ(form_->EFromDate->text(), today);
    EXPECT_EQ(form_->EToDate->text(), today);
    EXPECT_EQ(form_->DiaryCondition().Params,
              (QMap<QString, QString>{{":DiaryFrom", today}, {":DiaryTo", today}}));
}

TEST_F(PagesFixture, SpaceMarksAnAppointmentDoneAndTheFilterDropsIt) {
    {
        QSqlQuery q(form_->Database().CnMain);
        // The row is dated today, so it falls inside the today-to-today range.
        q.exec("INSERT INTO PrivSarResid (UserID, Checked, Date, Name) VALUES (1, 0, '" + Today() +
               "', 'Meeting')");
    }
    form_->Pages->setCurrentIndex(1);
    // Ctrl+3 selects the not-done filter, so the one unchecked row is listed.
    Press(Qt::Key_3, Qt::ControlModifier); // not done
    ASSERT_EQ(form_->Database().qSar.RecordCount(), 1);
    form_->GridSarResid->setFocus();
    // Space toggles Checked on the current row and speaks the new state.
    EXPECT_EQ(Press(Qt::Key_Space), "\t Not Active");
    EXPECT_TRUE(form_->Database().qSar.FieldByName("Checked").toBool());
    // Reapplying the same filter drops the row, now checked.
    Press(Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(form_->Database().qSar.RecordCount(), 0);
}

TEST_F(PagesFixture, ADiaryInsertOffersThisMonthWithTheCaretOnTheDay) {
    form_->Pages->setCurrentIndex(1);
    form_->GridSarResid->setFocus();
    const QString spoken = Press(Qt::Key_F6);
    const QString date = form_->EDate->text();
    // F6 offers this year and month with a blank day, e.g. "1390/01/" then "__", with the caret at
    // 8 right after the month's slash.
    EXPECT_EQ(date, Today().left(8) + "__");
    EXPECT_EQ(form_->EDate->cursorPosition(), 8);
    EXPECT_TRUE(spoken.contains(FromAnsi(MonthName(DateMonth(ToAnsi(date), 0)))))
        << spoken.toStdString();
    // The dataset's Date field already holds the offered text.
    EXPECT_EQ(form_->Database().qSar.FieldByName("Date").toString(), date);
}

TEST_F(PagesFixture, InsertWithoutAnActiveUserIsRefused) {
    QSqlQuery(form_->Database().CnMain).exec("UPDATE PrivUser SET Active = 0");
    // The refusal comes as a talking dialog, closed with Ok, and its message is recorded.
    Answer(kResultOk);
    Press(Qt::Key_F6);
    EXPECT_EQ(dialogMessage_, QStringLiteral(u"هيچ كاربري در سيستم فعال نميباشد"));
    EXPECT_FALSE(form_->Database().qTel.Editing());
}

TEST_F(PagesFixture, DeleteAnsweredNoSaysCancelAndYesDeletes) {
    // Answering No keeps all 3 contacts; answering Yes below removes the current one.
    Answer(kResultNo);
    EXPECT_TRUE(Press(Qt::Key_F8).endsWith("\tCancel"));
    EXPECT_EQ(dialogMessage_, QStringLiteral(u"آيا از حذف ركورد جاري اطمينان داريد ؟"));
    EXPECT_EQ(form_->Database().qTel.RecordCount(), 3);
    Answer(kResultYes);
    EXPECT_TRUE(Press(Qt::Key_F8).endsWith(QStringLiteral(u"\tحذف شد")));
    EXPECT_EQ(form_->Database().qTel.RecordCount(), 2);
}

TEST_F(PagesFixture, InsertTypeAndSaveWithTheKeyboard) {
    // F6 on the phone book starts an insert and enables the Ok button.
    Press(Qt::Key_F6);
    ASSERT_TRUE(form_->Database().qTel.Editing());
    EXPECT_TRUE(form_->TelButtons.Ok->isEnabled());
    form_->EName->setFocus();
    QTest::keyClicks(form_->EName, "sara"); // the Farsi layout of the name edit
    EXPECT_EQ(form_->EName->text(), QStringLiteral(u"سشقش"));
    Press(Qt::Key_F2);
    EXPECT_FALSE(form_->Database().qTel.Editing());
    // A second TOrganizerDatabase on the same file finding the name shows that F2 posted the row
    // to disk, not only to the dataset.
    TOrganizerDatabase check(Path());
    check.RefreshFilters({}, TRefreshTarget::Both, {});
    EXPECT_TRUE(check.qTel.Locate("Name", QStringLiteral(u"سشقش")));
}

TEST_F(PagesFixture, LeavingAPageInEditModeDiscardsTheChange) {
    TDataSet& tel = form_->Database().qTel;
    tel.First();
    const QString name = tel.FieldByName("Name").toString();
    // F7 puts the current contact into edit, and the name is then changed on the dataset directly.
    Press(Qt::Key_F7);
    ASSERT_EQ(tel.State(), TDataSetState::Edit);
    tel.SetFieldByName("Name", "changed");
    Answer(kResultNo); // do not save
    // F9 leaves the page; answering No to saving cancels the edit, so the old name returns.
    Press(Qt::Key_F9);
    EXPECT_FALSE(tel.Editing());
    EXPECT_EQ(tel.FieldByName("Name").toString(), name);
}

} // namespace
