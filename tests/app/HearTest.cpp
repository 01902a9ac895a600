// What the user hears and reads in braille for the commands, columns and
// messages of the phone book and the diary, and what is stored.

#include "DataSetModel.h"
#include "Help.h"
#include "HelpWindow.h"
#include "KeyboardLayout.h"
#include "NumberWords.h"
#include "PagesFixture.h"
#include "Texts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <filesystem>
#include <fstream>

namespace {

// The joining word handed to every words helper below, so each expected string is built with one
// fixed separator and must match the spoken text exactly.
const AnsiString kAnd = " \xE6 "; // " و " in cp1256

// The words helpers return code-page text, and Spoken() converts through FromAnsi too, so both
// sides of each comparison are Unicode.
QString Words(const AnsiString& words) {
    return FromAnsi(words);
}
// Round-trips the date through ToAnsi and DateToWords, then back to Unicode; every expected diary
// date in these tests is spelled by this one call.
QString DateWords(const QString& date) {
    return Words(DateToWords(ToAnsi(date), 1, true, kAnd));
}

// Adds to PagesFixture one phone-book row with every column filled and two diary rows for user 1:
// an unchecked one with a time and a checked one without.
class HearFixture : public PagesFixture {
protected:
    void SetUp() override {
        PagesFixture::SetUp();
        QSqlQuery q(form_->Database().CnMain);
        q.exec("INSERT INTO PrivTel (UserID, Name, TelManzel, TelKar, Fax, Mobile, Email, WebSite,"
               " AddressManzel, AddressKar, Doc) VALUES (1, 'Zia', '021', '022', '023', '0912',"
               " 'z@x.ir', 'x.ir', 'home', 'work', 'note')");
        q.exec("INSERT INTO PrivSarResid (UserID, Checked, Date, Time, Name, DocGharar) VALUES"
               " (1, 0, '1404/01/01', '10:30', 'Nowruz', 'visit'),"
               " (1, 1, '1404/07/12', '', 'Done', '')");
        // The rows went in through SQL behind the datasets' back; refreshing both targets makes
        // the grids list them.
        form_->RefreshFilters({}, TRefreshTarget::Both);
    }
    // Each announced piece is preceded by a tab, which is why every expectation starts with "\t".
    QString Spoken() const { return FromAnsi(form_->StrMan().SpokenText); }
    // The braille text carries no tab prefix, so it is compared bare.
    QString Shown() const { return FromAnsi(form_->StrMan().DisplayText); }
    // Callers pick a range that either covers the seeded dates or excludes them. For example,
    // 1390/01/01 to 1390/01/01 lists nothing.
    void ShowDiaryRange(const QString& from, const QString& to) {
        form_->Pages->setCurrentIndex(1);
        form_->EFromDate->setText(from);
        form_->EToDate->setText(to);
        form_->GridSarResid->setFocus();
        form_->Database().qSar.First();
    }
    // The column entered, from the first one, as a user moves there.
    QString EnterColumn(QTableView* grid, int column) {
        GoToColumn(grid, column == 0 ? 1 : 0);
        form_->StrMan().Stop();
        GoToColumn(grid, column);
        return Spoken();
    }
};

// Each column is said as caption then value; the phone columns are read as digit words while
// braille shows the stored digits, and the other columns show exactly what is said.
TEST_F(HearFixture, EveryPhoneBookColumnIsSaidWithItsCaptionAndShownAsStored) {
    struct Case {
        int column;
        QString spoken;
        QString shown;
    };
    // Builds the expected digit reading with a space between digits and kAnd as the joining word.
    const auto phone = [](const char* digits) {
        return Words(PhoneNumberWords(digits, " ", kAnd));
    };
    const Case cases[] = {
        {0, QStringLiteral(u"نام Zia"), QStringLiteral(u"نام Zia")},
        {1, QStringLiteral(u"تلفن ") + phone("021"), "021"},
        {2, QStringLiteral(u"تلفن محل كار ") + phone("022"), "022"},
        {3, QStringLiteral(u"فكس ") + phone("023"), "023"},
        {4, QStringLiteral(u"همراه ") + phone("0912"), "0912"},
        {5, "Email z @x.ir", "Email z @x.ir"},
        {6, "Web Site x.ir", "Web Site x.ir"},
        {7, QStringLiteral(u"آدرس منزل home"), QStringLiteral(u"آدرس منزل home")},
        {8, QStringLiteral(u"آدرس محل كار work"), QStringLiteral(u"آدرس محل كار work")},
        {9, QStringLiteral(u"توضيحات note"), QStringLiteral(u"توضيحات note")},
    };
    // Every case reads this row, so the test stops here if the seeded row is not found.
    ASSERT_TRUE(form_->Database().qTel.Locate("Name", "Zia"));
    for (const Case& c : cases) {
        // Streaming the column number into the expectation labels a failure with the case that
        // broke.
        EXPECT_EQ(EnterColumn(form_->GridTel, c.column), "\t" + c.spoken) << c.column;
        EXPECT_EQ(Shown(), c.shown) << c.column;
    }
}

// The detail edits say their label and read what they hold as the grid does:
// numbers as phone numbers, a time as a time.
TEST_F(HearFixture, EveryDetailEditIsSaidWithItsLabel) {
    struct Case {
        const char* edit;
        QString spoken;
    };
    const auto phone = [](const char* digits) {
        return Words(PhoneNumberWords(digits, " ", kAnd));
    };
    const Case phoneBook[] = {
        {"EName", QStringLiteral(u"نام Zia")},
        {"ETelManzel", QStringLiteral(u"تلفن ") + phone("021")},
        {"ETelKar", QStringLiteral(u"تلفن محل كار ") + phone("022")},
        {"EFaxTel", QStringLiteral(u"فكس ") + phone("023")},
        {"EMobileTel", QStringLiteral(u"همراه ") + phone("0912")},
        {"EEmail", "EMail z @x.ir"},
        {"EWebSite", "Web x.ir"},
        {"EAddressManzel", QStringLiteral(u"آدرس منزل home")},
        {"EAddressKar", QStringLiteral(u"آدرس محل كار work")},
        {"EDoc", QStringLiteral(u"توضيحات note")},
    };
    // Entered from the page's grid.
    const auto hear = [this](QWidget* panel, QTableView* grid, const Case& c) {
        // ASSERT inside a lambda returns only from the lambda, so a missing edit fails its case
        // and the remaining cases still run.
        auto* edit = panel->findChild<QLineEdit*>(c.edit);
        ASSERT_NE(edit, nullptr) << c.edit;
        // Focus must move from the grid into the edit for the edit's enter announcement to fire;
        // Stop drops what the grid said on regaining focus.
        grid->setFocus();
        form_->StrMan().Stop();
        edit->setFocus();
        EXPECT_EQ(Spoken(), "\t" + c.spoken) << c.edit;
    };
    ASSERT_TRUE(form_->Database().qTel.Locate("Name", "Zia"));
    for (const Case& c : phoneBook)
        hear(form_->PDetailTel, form_->GridTel, c);
    // The range covers the whole year, so both diary rows are listed and the current one is the
    // first. The empty result field is said as its caption and a trailing space only.
    ShowDiaryRange("1404/01/01", "1404/12/29");
    const Case diary[] = {
        {"ETime", QStringLiteral(u"ساعت ") + Words(TimeToWords("10:30", kAnd))},
        {"ESarName", QStringLiteral(u"نام Nowruz")},
        {"EDocGharar", QStringLiteral(u"شرح قرار visit")},
        {"ENatijehGharar", QStringLiteral(u"نتيجه ")},
    };
    for (const Case& c : diary)
        hear(form_->PDetailSar, form_->GridSarResid, c);
}

TEST_F(HearFixture, RowsSayTheirCellAndEmptyCellsSayEmpty) {
    TDataSet& tel = form_->Database().qTel;
    tel.SetSort("Name");           // Ali, Mina, Reza, Zia
    // Column 3 is the fax column.
    GoToColumn(form_->GridTel, 3); // Fax: only Zia has one
    tel.First();
    // Up on the first row stays put and says the list start. The next Down reaches a row whose fax
    // is empty, and Enter repeats the same cell.
    EXPECT_EQ(Press(Qt::Key_Up), "\t" + Texts::ListStart);
    EXPECT_EQ(Press(Qt::Key_Down), "\t" + Texts::Empty);
    EXPECT_EQ(Press(Qt::Key_Enter), "\t" + Texts::Empty);
    tel.Last();
    // Moving between rows says only the value, without the caption said on entering a column, and
    // here the digits are not spelled as words.
    EXPECT_EQ(Press(Qt::Key_Enter), "\t023");
    EXPECT_EQ(Shown(), "023");
    // Down on the last row says the list end; Up then returns to a row with no fax.
    EXPECT_EQ(Press(Qt::Key_Down), "\t" + Texts::ListEnd);
    EXPECT_EQ(Press(Qt::Key_Up), "\t" + Texts::Empty);
}

// Left and Right at a row's first or last column say so, and an empty list
// says it is empty. The grid reads right to left: Right goes back.
TEST_F(HearFixture, ColumnsSayTheRowsEnds) {
    QTableView* grid = form_->GridTel;
    // This cast relies on the phone grid's model being a TDataSetModel.
    const auto* model = static_cast<const TDataSetModel*>(grid->model());
    const int last = model->columnCount() - 1;
    GoToColumn(grid, 0);
    // Right at column 0 says the list start and leaves the column unchanged.
    EXPECT_EQ(Press(Qt::Key_Right), "\t" + Texts::ListStart);
    EXPECT_EQ(grid->currentIndex().column(), 0);
    // Only the start is compared, because the cell's value follows the caption.
    EXPECT_TRUE(Press(Qt::Key_Left).startsWith("\t" + model->CaptionOfColumn(1)));
    GoToColumn(grid, last);
    EXPECT_EQ(Press(Qt::Key_Left), "\t" + Texts::ListEnd);
    EXPECT_EQ(grid->currentIndex().column(), last);
    EXPECT_TRUE(Press(Qt::Key_Right).startsWith("\t" + model->CaptionOfColumn(last - 1)));

    // A one-day range with no appointments leaves the diary grid empty, so both arrows say Empty.
    ShowDiaryRange("1390/01/01", "1390/01/01");
    for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Right})
        EXPECT_EQ(Press(key), "\t" + Texts::Empty) << key;
}

TEST_F(HearFixture, SortingSaysTheNewOrder) {
    GoToColumn(form_->GridTel, 0);
    // Ctrl+Up and Ctrl+Down sort the current column descending and ascending, and each is said as
    // the column caption followed by the new order.
    EXPECT_EQ(Press(Qt::Key_Up, Qt::ControlModifier),
              QStringLiteral(u"\tنام ") + Texts::SortDescending);
    EXPECT_EQ(Press(Qt::Key_Down, Qt::ControlModifier),
              QStringLiteral(u"\tنام ") + Texts::SortAscending);
    EXPECT_EQ(Shown(), QStringLiteral(u"نام ") + Texts::SortAscending);
    // Ctrl+Right drops the sort, and that is both said and shown.
    EXPECT_EQ(Press(Qt::Key_Right, Qt::ControlModifier), "\t" + Texts::SortRemoved);
    EXPECT_EQ(Shown(), Texts::SortRemoved);
    // The text is interruptible because it has no ~ and interrupt is true.
    form_->Announce("a long text", true, false); // a sort cuts what was being said
    // The key is clicked directly, and Spoken must then hold the sort message alone, so the long
    // text was cut rather than queued.
    QTest::keyClick(form_->GridTel, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(Spoken(), "\t" + Texts::SortRemoved);
}

// Each command says its button's caption, protected, before what follows it.
TEST_F(HearFixture, CommandsSayTheirCaptionFirst) {
    // Each expectation is a tab, the button caption, another tab, then the current cell as caption
    // and value.
    TDataSet& tel = form_->Database().qTel;
    tel.Locate("Name", "Zia");
    GoToColumn(form_->GridTel, 0);
    EXPECT_EQ(Press(Qt::Key_F7), QStringLiteral(u"\tويرايش\tنام Zia"));
    EXPECT_EQ(Press(Qt::Key_Escape), QStringLiteral(u"\tانصراف\tنام Zia"));
    // Insert leaves the name empty, so only the caption and its space follow.
    EXPECT_EQ(Press(Qt::Key_F6), QStringLiteral(u"\tدرج\tنام "));
    // The name edit switches to the Farsi layout, so the typed "b" arrives as a Persian letter,
    // and that letter is what the save message ends with.
    QTest::keyClicks(form_->EName, "b");
    const QString saved = Press(Qt::Key_F2);
    EXPECT_TRUE(saved.startsWith(QStringLiteral(u"\tذخيره\t"))) << saved.toStdString();
    EXPECT_TRUE(saved.endsWith(QStringLiteral(u"نام ذ"))) << saved.toStdString();
    tel.First();
    form_->TelButtons.Next->setFocus();
    // The expected name is the dataset's second row (index 1), where Next should land from the
    // first.
    const QString next = tel.Value(1, tel.FieldIndex("Name")).toString();
    EXPECT_EQ(Press(Qt::Key_Space), QStringLiteral(u"\tبعدي\t") + next);
}

TEST_F(HearFixture, EditingAnEmptyListIsToldInFarsi) {
    // The list is emptied through SQL and refreshed, so edit and delete have no record to act on.
    QSqlQuery(form_->Database().CnMain).exec("DELETE FROM PrivTel");
    form_->RefreshFilters({}, TRefreshTarget::Both);
    GoToColumn(form_->GridTel, 0);
    // The next dialog is answered with OK; its message is then read from dialogMessage_.
    Answer(kResultOk);
    Press(Qt::Key_F7);
    EXPECT_EQ(dialogMessage_, Texts::NothingToEdit);
    // The refused edit must not leave the dataset in edit mode.
    EXPECT_FALSE(form_->Database().qTel.Editing());
    Press(Qt::Key_F8);
    EXPECT_EQ(dialogMessage_, Texts::NothingToDelete);
}

TEST_F(HearFixture, CtrlStopsTheSpeech) {
    form_->Announce("long text", true, false);
    // A bare Control key press, sent to whichever widget has focus, must leave nothing spoken.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Control);
    EXPECT_EQ(Spoken(), "");
}

// F9 on every page: the page's name, then the current cell of its grid.
TEST_F(HearFixture, F9SaysThePageThenItsCell) {
    // The expected starts of each page's current cell, indexed by page: the diary opens on its
    // date column.
    const QString cells[] = {QStringLiteral(u"نام "), QStringLiteral(u"تاريخ "),
                             QStringLiteral(u"نام ")};
    for (int page = 0; page < 3; ++page) {
        form_->Pages->setCurrentIndex(page);
        const QString spoken = Press(Qt::Key_F9);
        // F9 moves to the next page and wraps, so page 2 goes to page 0.
        const int next = (page + 1) % 3;
        EXPECT_EQ(form_->Pages->currentIndex(), next);
        const QString pages[] = {Texts::TabTel, Texts::TabSar, Texts::TabUser};
        // Only the start is compared, because the cell's value follows the caption.
        EXPECT_TRUE(spoken.startsWith("\t" + pages[next] + "\t" + cells[next]))
            << spoken.toStdString();
    }
}

TEST_F(HearFixture, DiaryDatesAreSaidWholeWithHolidayAndDoneMark) {
    ShowDiaryRange("1404/01/01", "1404/12/29");
    // The cursor enters the date column from column 1, so its enter announcement fires; Stop
    // clears the first move's words.
    GoToColumn(form_->GridSarResid, 1);
    form_->StrMan().Stop();
    GoToColumn(form_->GridSarResid, 0);
    const QString nowruz = DateWords("1404/01/01");
    // Checks that the year is spelled as a whole number rather than digit by digit.
    EXPECT_TRUE(nowruz.contains(QStringLiteral(u"هزار و چهارصد و چهار")));
    EXPECT_EQ(Spoken(), QStringLiteral(u"\tتاريخ ") + nowruz);
    EXPECT_EQ(Shown(), "1404/01/01");
    // Rows: a holiday is said so, and the done mark is heard as well as shown.
    EXPECT_EQ(Press(Qt::Key_Down), "\t" + DateWords("1404/07/12") + Texts::NotActive);
    EXPECT_EQ(Shown(), "1404/07/12" + Texts::NotActive);
    EXPECT_EQ(Press(Qt::Key_Up), "\t" + Texts::HolidayPrefix + nowruz + Texts::Active);
    GoToColumn(form_->GridSarResid, 2);
    // The checked row has no time, so its cell is Empty followed by the mark.
    EXPECT_EQ(Press(Qt::Key_Down), "\t" + Texts::Empty + Texts::NotActive);
    EXPECT_EQ(Press(Qt::Key_Up), "\t" + Words(TimeToWords("10:30", kAnd)) + Texts::Active);
    // The done mark only while every appointment is listed.
    Press(Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(Press(Qt::Key_Enter), "\t" + Texts::Empty);
}

TEST_F(HearFixture, DiaryGridKeysSayTheDayAndItsMark) {
    ShowDiaryRange("1404/01/01", "1404/12/29");
    // Ctrl+D says the current day's occasion and Ctrl+J its Gregorian date in English, with the
    // fields separated by semicolons.
    EXPECT_EQ(Press(Qt::Key_D, Qt::ControlModifier),
              QStringLiteral(u"\tتعطيل عيد نوروز و شهادت حضرت علي"));
    EXPECT_EQ(Press(Qt::Key_J, Qt::ControlModifier), "\tFriday; 21; March; 2025");
    // Ctrl+Space says the current mark without changing it. A plain Space toggles the mark, and
    // the change is checked both in the dataset and with a direct SQL read.
    EXPECT_EQ(Press(Qt::Key_Space, Qt::ControlModifier), "\t" + Texts::Active);
    EXPECT_EQ(Press(Qt::Key_Space), "\t" + Texts::NotActive);
    EXPECT_TRUE(form_->Database().qSar.FieldByName("Checked").toBool());
    QSqlQuery q(form_->Database().CnMain);
    q.exec("SELECT Checked FROM PrivSarResid WHERE Name = 'Nowruz'");
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.value(0).toBool());
}

TEST_F(HearFixture, TheDiaryDetailSaysItsFields) {
    ShowDiaryRange("1404/01/01", "1404/12/29");
    form_->StrMan().Stop();
    form_->EDate->setFocus();
    // The date edit is spoken as words but shown as stored digits.
    EXPECT_EQ(Spoken(), QStringLiteral(u"\tتاريخ ") + DateWords("1404/01/01"));
    EXPECT_EQ(Shown(), "1404/01/01");
    form_->StrMan().Stop();
    form_->EChecked->setFocus();
    // The current row is unchecked, so the check box says its caption followed by Active.
    EXPECT_EQ(Spoken(), QStringLiteral(u"\tچك") + Texts::Active);
    form_->StrMan().Stop();
    // The radio group is said with its title, spaces included, followed by the focused button's
    // caption.
    form_->rgGhararState->findChild<QRadioButton*>()->setFocus();
    EXPECT_EQ(Spoken(), QStringLiteral(u"\t وضعيت   همه"));
}

// A user moving on does not wait for the last words: entering a control cuts
// what was being said, whatever the control.
TEST_F(HearFixture, EnteringAControlCutsWhatWasBeingSaid) {
    ShowDiaryRange("1404/01/01", "1404/12/29");
    struct Case {
        const char* control;
        QWidget* widget;
    };
    const Case cases[] = {
        {"date", form_->EDate},
        {"check box", form_->EChecked},
        {"state", form_->rgGhararState->findChild<QRadioButton*>()},
        {"range", form_->EFromDate},
        {"edit", form_->PDetailSar->findChild<QLineEdit*>("ETime")},
        {"button", form_->SarButtons.Next},
        {"grid", form_->GridSarResid},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.widget, nullptr) << c.control;
        // Focus first goes to the page itself so that the control is then genuinely entered.
        // Announce without braille queues a long interruptible text that entering the control must
        // replace.
        form_->Pages->currentWidget()->setFocus(); // a place that says nothing
        form_->StrMan().Stop();
        form_->Announce("a long text", true, false);
        c.widget->setFocus();
        // Something must be said, and none of it may be the long text.
        EXPECT_FALSE(Spoken().isEmpty()) << c.control;
        EXPECT_FALSE(Spoken().contains("a long text"))
            << c.control << ": " << Spoken().toStdString();
    }
}

TEST_F(HearFixture, TypingADateSaysWhatItHoldsSoFar) {
    ShowDiaryRange("1404/01/01", "1404/12/29");
    // F6 starts a new appointment, and the date edit is reset to its blank mask with the cursor at
    // its start.
    Press(Qt::Key_F6);
    form_->EDate->setText("____/__/__");
    form_->EDate->setCursorPosition(0);
    struct Step {
        const char* keys;
        QString spoken;
    };
    const Step steps[] = {
        {"14", QStringLiteral(u"\tمنفي يك هزار و دويست و هشتاد و شش ")},
        {"04", QStringLiteral(u"\tهزار و چهارصد و چهار ")},
        {"01", QStringLiteral(u"\tفروردين ماه هزار و چهارصد و چهار ")},
        {"01", QStringLiteral(u"\tتعطيل ") + Words(WeekdayName("1404/01/01", "")) +
                   QStringLiteral(u" يك فروردين ماه هزار و چهارصد و چهار ")},
    };
    for (const Step& step : steps) {
        form_->StrMan().Stop();
        QTest::keyClicks(form_->EDate, step.keys);
        // Only the text after the last tab is compared, because the keystrokes may also produce
        // earlier pieces.
        EXPECT_EQ(Spoken().section('\t', -1).prepend('\t'), step.spoken) << step.keys;
    }
    // Ctrl+Return on a complete date says its occasion.
    EXPECT_EQ(Press(Qt::Key_Return, Qt::ControlModifier),
              QStringLiteral(u"\tتعطيل  عيد نوروز و شهادت حضرت علي"));
    // A digit that makes the month or the day impossible is refused with a
    // word; the user stays on its place and types the right one.
    struct Refusal {
        const char* typed; // after an emptied field
        QString spoken;
        const char* text;
    };
    // Each entry is typed into a blank mask; the refused digit is dropped and the accepted ones
    // stay. For example, "140413" accepts the month's "1", refuses the "3", and leaves
    // "1404/1_/__".
    const Refusal refusals[] = {
        {"140413", Texts::MonthRefused, "1404/1_/__"},
        {"140400", Texts::MonthRefused, "1404/0_/__"},
        {"14041230", Texts::DayRefused, "1404/12/3_"},
        {"14040731", Texts::DayRefused, "1404/07/3_"},
    };
    for (const Refusal& r : refusals) {
        form_->EDate->setText("____/__/__");
        form_->EDate->setCursorPosition(0);
        form_->StrMan().Stop();
        QTest::keyClicks(form_->EDate, r.typed);
        EXPECT_EQ(form_->EDate->text(), r.text) << r.typed;
        EXPECT_EQ(Spoken().section('\t', -1), r.spoken) << r.typed;
        // Focus stays on the date edit, so the user can retype the refused place at once.
        EXPECT_EQ(form_->focusWidget(), form_->EDate) << r.typed;
    }
    form_->StrMan().Stop();
    QTest::keyClicks(form_->EDate, "0");
    // After "31" was refused for month 07, a "0" completes the day as 30, and the full date is
    // spoken.
    EXPECT_EQ(form_->EDate->text(), "1404/07/30");
    EXPECT_TRUE(Spoken().section('\t', -1).endsWith(QStringLiteral(u"هزار و چهارصد و چهار ")))
        << Spoken().toStdString();
    // The range edits refuse the same way, and keep the range they list.
    Press(Qt::Key_Escape);
    form_->EFromDate->setFocus();
    // Position 5 is the month's first digit of 1404/01/01. The "1" overwrites the "0", giving
    // 1404/11/01, and the "3" is refused.
    form_->EFromDate->setCursorPosition(5);
    form_->StrMan().Stop();
    QTest::keyClicks(form_->EFromDate, "13");
    EXPECT_EQ(form_->EFromDate->text(), "1404/11/01");
    EXPECT_EQ(Spoken().section('\t', -1), Texts::MonthRefused);
}

TEST_F(HearFixture, RangeKeysSayTheRangeEnd) {
    ShowDiaryRange("1404/07/11", "1404/07/12");
    // Ctrl+Right moves the start of the range on one day, from 07/11 to 07/12. These expectations
    // use a separator without kAnd's leading space.
    EXPECT_EQ(Press(Qt::Key_Right, Qt::ControlModifier),
              QStringLiteral(u"\tاز ") + Words(DateToWords("1404/07/12", 1, true, "\xE6 ")));
    EXPECT_EQ(Shown(), "1404/07/12");
    // Alt+Right moves the end of the range, from 07/12 to 07/13.
    EXPECT_EQ(Press(Qt::Key_Right, Qt::AltModifier),
              QStringLiteral(u"\tتا ") + Words(DateToWords("1404/07/13", 1, true, "\xE6 ")));
    EXPECT_EQ(Shown(), "1404/07/13");
    // Ctrl+Alt+Left gives the one-day range of 07/11, and braille shows the same text without its
    // tab.
    const QString only = Press(Qt::Key_Left, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(only, QStringLiteral(u"\tفقط ") + Words(DateToWords("1404/07/11", 1, true, "\xE6 ")));
    EXPECT_EQ(Shown(), only.mid(1));
    // Ctrl+3 sets the state filter to 2 and says its caption.
    EXPECT_EQ(Press(Qt::Key_3, Qt::ControlModifier), QStringLiteral(u"\tانجام نشده"));
    EXPECT_EQ(form_->GhararState(), 2);
}

// Without a desktop handler for web pages, F1 still shows and reads the help.
TEST_F(HearFixture, F1ShowsAndReadsTheHelpInAWindowOfTheProgram) {
    // The page opener is replaced so that it reports failure, and it is restored right after F1. A
    // help index for the program's folder is written under the temporary home.
    const auto keep = OpenHelpPage;
    OpenHelpPage = [](const std::string&) { return false; };
    const std::filesystem::path help = home_.Path() + "Help";
    std::filesystem::remove(help);
    std::filesystem::create_directories(help / ExeName(false));
    std::ofstream(help / ExeName(false) / "Index.HTM")
        << "<html><body><h1>\xD8\xB1\xD8\xA7\xD9\x87</h1><p>F6 insert</p></body></html>";
    const QString spoken = Press(Qt::Key_F1);
    OpenHelpPage = keep;
    ASSERT_NE(form_->HelpWindow(), nullptr);
    EXPECT_TRUE(form_->HelpWindow()->isVisible());
    EXPECT_TRUE(form_->HelpWindow()->Text().contains("F6 insert"));
    EXPECT_TRUE(spoken.startsWith("\t" + Texts::HelpCaption + "\t")) << spoken.toStdString();
    EXPECT_TRUE(spoken.contains("F6 insert"));
    form_->HelpWindow()->close();
    std::filesystem::remove_all(help);
    // With the help folder removed, F1 says HelpMissing instead.
    EXPECT_EQ(Press(Qt::Key_F1), "\t" + Texts::HelpMissing);
}

// Each detail edit chooses the keyboard layout of what it holds: a phone
// number is typed in digits, a name in Persian letters.
TEST_F(HearFixture, DetailEditsChooseTheirKeyboardLayout) {
    // F6 opens an insert, so the detail edits accept typing.
    Press(Qt::Key_F6);
    QLineEdit* phone = form_->PDetailTel->findChild<QLineEdit*>("ETelManzel");
    phone->setFocus();
    EXPECT_EQ(KeyboardLayoutKind(), kLayoutEnglish);
    // The phone edit uses the English layout, so typed digits stay digits. The name edit uses
    // Farsi, so the Latin keys arrive as Persian letters.
    QTest::keyClicks(phone, "021");
    EXPECT_EQ(phone->text(), "021");
    form_->EName->setFocus();
    EXPECT_EQ(KeyboardLayoutKind(), kLayoutFarsi);
    QTest::keyClicks(form_->EName, "sara");
    EXPECT_EQ(form_->EName->text(), QStringLiteral(u"سشقش"));
}

TEST_F(HearFixture, CtrlF9SaysTheVoiceIsBack) {
    // Ctrl+F9 announces that the voice is back.
    EXPECT_EQ(Press(Qt::Key_F9, Qt::ControlModifier), "\t" + Texts::SoundRestored);
}

} // namespace
