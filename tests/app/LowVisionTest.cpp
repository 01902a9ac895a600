// Many users see a little: the window grows, its text grows, its colours
// stay readable, and what it shows is not cut.

#include "PagesFixture.h"
#include "Texts.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <cstdlib>

namespace {

using LowVisionFixture = PagesFixture;

TEST_F(LowVisionFixture, CtrlF3AndCtrlF4ScaleTheWholeWindowWithinBounds) {
    const auto sizes = [this] {
        // Samples one font from each kind of widget: the three grids, an edit, a button and a
        // detail label. They must all scale together.
        return std::vector<int>{form_->GridTel->font().pixelSize(),
                                form_->GridSarResid->font().pixelSize(),
                                form_->GridUser->font().pixelSize(),
                                form_->EName->font().pixelSize(),
                                form_->TelButtons.Insert->font().pixelSize(),
                                form_->PDetailTel->findChild<QLabel*>()->font().pixelSize()};
    };
    Press(Qt::Key_F3, Qt::ControlModifier);
    // One Ctrl+F3 adds kFontStep to the default kFontPixels.
    EXPECT_EQ(sizes(), std::vector<int>(6, TfrmMain::kFontPixels + TfrmMain::kFontStep));
    for (int i = 0; i < 20; ++i)
        Press(Qt::Key_F3, Qt::ControlModifier);
    // After twenty more presses the size stops at the first step that reaches kLargestFont, so it
    // lies in [kLargestFont, kLargestFont + kFontStep).
    const int largest = sizes().front();
    EXPECT_GE(largest, TfrmMain::kLargestFont);
    EXPECT_LT(largest, TfrmMain::kLargestFont + TfrmMain::kFontStep);
    EXPECT_EQ(sizes(), std::vector<int>(6, largest));
    for (int i = 0; i < 20; ++i)
        Press(Qt::Key_F4, Qt::ControlModifier);
    // Twenty Ctrl+F4 presses bring every font back to kFontPixels and no lower.
    EXPECT_EQ(sizes(), std::vector<int>(6, TfrmMain::kFontPixels));
}

TEST_F(LowVisionFixture, ColumnsAreAsWideAsWhatTheyShow) {
    // Column 1 holds the home phone. Making one value long checks that the column widens to fit
    // it.
    QSqlQuery(form_->Database().CnMain)
        .exec("UPDATE PrivTel SET TelManzel = '+98 21 8877 6655 ext 1234' WHERE Name = 'Reza'");
    form_->RefreshFilters({}, TRefreshTarget::Both);
    const int column = 1;
    const QString longest = "+98 21 8877 6655 ext 1234";
    const int needed = form_->GridTel->fontMetrics().horizontalAdvance(longest);
    EXPECT_GE(form_->GridTel->columnWidth(column), needed);
    const int before = form_->GridTel->columnWidth(column);
    Press(Qt::Key_F3, Qt::ControlModifier);
    // A larger font must widen the column further.
    EXPECT_GT(form_->GridTel->columnWidth(column), before);
}

TEST_F(LowVisionFixture, TheWindowKeepsItsSizeAndTextSizeForTheNextRun) {
    // The minimum width must allow the resize to 1000 below.
    EXPECT_LT(form_->minimumWidth(), 900);
    form_->resize(1000, 700);
    Press(Qt::Key_F3, Qt::ControlModifier);
    form_->close();
    form_.reset();
    // A new form on the same database path must restore both the window size and the enlarged
    // font.
    form_ = std::make_unique<TfrmMain>(Path());
    EXPECT_EQ(form_->size(), QSize(1000, 700));
    EXPECT_EQ(form_->EName->font().pixelSize(), TfrmMain::kFontPixels + TfrmMain::kFontStep);
}

// In high contrast every text is light on black: rows without a mark, the
// labels and the fields that cannot be used just now.
TEST_F(LowVisionFixture, HighContrastKeepsEveryTextReadable) {
    {
        QSqlQuery q(form_->Database().CnMain);
        q.exec("INSERT INTO PrivSarResid (UserID, Checked, Date, Name) VALUES (1, 0, '" + Today() +
               "', 'open'), (1, 1, '" + Today() + "', 'done')");
    }
    form_->RefreshFilters({}, TRefreshTarget::Both);
    // Ctrl+F2 turns high contrast on.
    Press(Qt::Key_F2, Qt::ControlModifier);
    const auto lightness = [](const QColor& colour) { return qGray(colour.rgb()); };
    const QAbstractItemModel* diary = form_->GridSarResid->model();
    for (int row = 0; row < diary->rowCount(); ++row) {
        // A row without its own foreground colour falls back to the grid palette's text colour,
        // and either one must be light (gray above 128).
        const QVariant colour = diary->index(row, 1).data(Qt::ForegroundRole);
        const QColor text = colour.isValid() ? colour.value<QColor>()
                                             : form_->GridSarResid->palette().color(QPalette::Text);
        EXPECT_GT(lightness(text), 128) << row;
    }
    EXPECT_EQ(form_->GridSarResid->palette().color(QPalette::Base), QColor(Qt::black));
    const QPalette window = form_->PUser->palette();
    // Disabled fields must keep light text on a dark base.
    EXPECT_GT(lightness(window.color(QPalette::Disabled, QPalette::Text)), 128);
    EXPECT_LT(lightness(window.color(QPalette::Disabled, QPalette::Base)), 64);
    EXPECT_GT(
        lightness(form_->PDetailTel->findChild<QLabel*>()->palette().color(QPalette::WindowText)),
        128);
    // Ctrl+Alt+F2 turns high contrast off, and the window then takes the application palette
    // again.
    Press(Qt::Key_F2, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(form_->palette().color(QPalette::Window),
              QApplication::palette().color(QPalette::Window));
}

// High contrast turned off leaves the grids readable on a desktop whose
// buttons are dark and whose fields are light.
TEST_F(LowVisionFixture, GridsStayReadableWhenHighContrastIsTurnedOff) {
    const QPalette desktop = QApplication::palette();
    QPalette dark = desktop;
    dark.setColor(QPalette::Button, QColor(40, 40, 40));
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::Base, Qt::white);
    dark.setColor(QPalette::Text, Qt::black);
    // A desktop palette with dark buttons and light fields is installed before high contrast is
    // switched on and off.
    QApplication::setPalette(dark);
    Press(Qt::Key_F2, Qt::ControlModifier);
    Press(Qt::Key_F2, Qt::ControlModifier | Qt::AltModifier);
    const auto lightness = [](const QColor& colour) { return qGray(colour.rgb()); };
    for (QTableView* grid : {form_->GridTel, form_->GridSarResid, form_->GridUser}) {
        const QPalette colours = grid->palette();
        // Text and base must differ in gray by more than 128 on every grid.
        EXPECT_GT(std::abs(lightness(colours.color(QPalette::Text)) -
                           lightness(colours.color(QPalette::Base))),
                  128)
            << grid->objectName().toStdString();
    }
    // The desktop palette is put back so later tests see the original.
    QApplication::setPalette(desktop);
}

// The screen shows the Persian forms of yeh and kaf; what is spoken keeps the
// forms of the speech path's code page.
TEST_F(LowVisionFixture, LabelsShowPersianLettersAndSpeechKeepsItsOwn) {
    // The on-screen captions use the Persian letter forms, while the spoken caption below uses the
    // other forms of the same letters.
    EXPECT_EQ(form_->TelButtons.Edit->text(), QStringLiteral(u"ویرایش"));
    EXPECT_EQ(form_->Pages->tabText(2), QStringLiteral(u"کاربران"));
    EXPECT_EQ(form_->GridTel->model()->headerData(2, Qt::Horizontal).toString(),
              QStringLiteral(u"تلفن محل کار"));
    EXPECT_EQ(form_->rgGhararState->title(), QStringLiteral(u" وضعیت "));
    form_->StrMan().Stop();
    form_->TelButtons.Edit->setFocus();
    EXPECT_EQ(FromAnsi(form_->StrMan().SpokenText), QStringLiteral(u"\tويرايش"));
    // From the phone page, F9 moves to the diary and says its name, then its date cell, which is
    // empty here.
    EXPECT_EQ(Press(Qt::Key_F9), QStringLiteral(u"\tسر رسيد\tتاريخ خالي"));
}

} // namespace
