#include "Braille.h"
#include "EditReader.h"
#include "FirstStart.h"
#include "KeyboardLayout.h"
#include "MainForm.h"
#include "ReaderSession.h"
#include "TempHome.h"
#include "WidgetEditSource.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The window on the virtual clock, shown and active, in a reader session of
// its own (no bridge answers there).
class BrailleWindowFixture : public testing::Test {
protected:
    void SetUp() override {
        SeedProgramFolder();
        form_ = std::make_unique<TfrmMain>(home_.Path() + "Database/Pravate.db");
        form_->show();
        QApplication::setActiveWindow(form_.get());
        form_->GridTel->setFocus(Qt::ActiveWindowFocusReason);
        QApplication::processEvents();
        form_->FStarting = false;
    }
    void TearDown() override {
        SetBrailleKeyboard(nullptr, kBrailleOff, 0);
        form_.reset();
    }
    QString Spoken() const { return FromAnsi(form_->StrMan().SpokenText); }

    ReaderSession session_;
    TempHome home_;
    VirtualEventLoop loop_;
    ScopedMainLoop main_{loop_};
    std::unique_ptr<TfrmMain> form_;
};

TEST_F(BrailleWindowFixture, F11TwiceSwitchesTheBrailleKeyboardOnAndOff) {
    QTest::keyClick(form_->GridTel, Qt::Key_F11);
    EXPECT_TRUE(BrailHookInstalled());
    EXPECT_EQ(Spoken(), "\tBraille Keyboard Enable");
    QTest::keyClick(form_->GridTel, Qt::Key_F11);
    EXPECT_FALSE(BrailHookInstalled());
    EXPECT_EQ(Spoken(), "\tBraille Keyboard Disable");
}

// A chord typed on the braille keyboard lands in the focused edit, and the
// edit reader says it within one tick.
TEST_F(BrailleWindowFixture, AChordTypesIntoTheEditAndIsSpokenWithinOneTick) {
    form_->InsertCommand(0);
    form_->EName->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    loop_.Advance(TEditReader::kIntervalMs); // the line on arrival
    QTest::keyClick(form_->EName, Qt::Key_F11);
    QApplication::processEvents(); // the filter goes in from the loop
    const QString expected = BrailleCharacter(0b11, KeyboardLayoutKind() == kLayoutFarsi);
    ASSERT_FALSE(expected.isEmpty());

    QTest::keyPress(form_->EName, Qt::Key_F);
    QTest::keyPress(form_->EName, Qt::Key_D);
    QTest::keyRelease(form_->EName, Qt::Key_F);
    EXPECT_EQ(form_->EName->text(), ""); // the chord is not over yet
    QTest::keyRelease(form_->EName, Qt::Key_D);
    EXPECT_EQ(form_->EName->text(), expected);

    loop_.Advance(TEditReader::kIntervalMs);
    EXPECT_EQ(Spoken(), "\t" + expected + " ");
    EXPECT_EQ(FromAnsi(form_->StrMan().DisplayText), expected);
    EXPECT_EQ(form_->StrMan().DisplayCaret, 1);
}

// A blank typed in an edit is said by its name, as the caret moving onto one is.
TEST_F(BrailleWindowFixture, ATypedBlankIsSaidByItsName) {
    form_->InsertCommand(0);
    form_->EName->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    form_->EName->insert("ab");
    loop_.Advance(TEditReader::kIntervalMs);
    form_->StrMan().Stop();
    QTest::keyClick(form_->EName, Qt::Key_Space);
    EXPECT_EQ(form_->EName->text(), "ab ");
    loop_.Advance(TEditReader::kIntervalMs);
    EXPECT_EQ(Spoken(), "\t" + EditReport::Space + " ");
}

TEST(WidgetEditSource, EditsAreReadWithTheirSelection) {
    TWidgetEditSource source;
    QLineEdit line("Hello world");
    line.setSelection(8, -3); // selected leftwards: the caret at its start
    TEditContents contents;
    ASSERT_TRUE(source.ReadEdit(reinterpret_cast<std::intptr_t>(&line), contents));
    EXPECT_EQ(contents.Text, "Hello world");
    EXPECT_EQ(contents.SelStart, 5);
    EXPECT_EQ(contents.SelEnd, 8);
    line.deselect();
    line.setCursorPosition(2);
    ASSERT_TRUE(source.ReadEdit(reinterpret_cast<std::intptr_t>(&line), contents));
    EXPECT_EQ(contents.SelStart, 2);
    EXPECT_EQ(contents.SelEnd, 2);

    QPlainTextEdit plain("one\ntwo");
    QTextCursor cursor = plain.textCursor();
    cursor.setPosition(5);
    plain.setTextCursor(cursor);
    ASSERT_TRUE(source.ReadEdit(reinterpret_cast<std::intptr_t>(&plain), contents));
    EXPECT_EQ(contents.Text, "one\ntwo");
    EXPECT_EQ(contents.SelEnd, 5);
    EXPECT_EQ(source.ClassName(reinterpret_cast<std::intptr_t>(&plain)), "QPlainTextEdit");

    // A password is read as its mask: typing into it says "*", never the letter.
    QLineEdit password("secret");
    password.setEchoMode(QLineEdit::Password);
    ASSERT_TRUE(source.ReadEdit(reinterpret_cast<std::intptr_t>(&password), contents));
    EXPECT_EQ(contents.Text, "******");
    EXPECT_EQ(contents.SelEnd, 6);

    QTableView grid;
    EXPECT_FALSE(source.ReadEdit(reinterpret_cast<std::intptr_t>(&grid), contents));
}

} // namespace
