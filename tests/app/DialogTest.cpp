/*
 * Tests ShowTalkingDialog, which shows a modal TfrmDialog, speaks through the given TStrMan and
 * returns the result of the button pressed. Because the call blocks until the dialog closes,
 * AnswerNextDialog installs the OnTalkingDialogShown hook, and the test's actions then run inside
 * the dialog's own event loop. TearDown clears the hook so one test's answer cannot reach another
 * test's dialog. What was spoken is read from the speech manager's SpokenText.
 */
#include "Dialog.h"

#include "StrMan.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

// Answers the next talking dialog with `answer` once it is showing.
void AnswerNextDialog(std::function<void(TfrmDialog&)> answer) {
    OnTalkingDialogShown = [answer](TfrmDialog& dialog) {
        // The zero-delay timer defers the answer until the modal loop is running; with the dialog
        // as its context, the call is dropped if the dialog is gone first.
        QTimer::singleShot(0, &dialog, [&dialog, answer] { answer(dialog); });
    };
}

class TalkingDialogForm : public testing::Test {
protected:
    void TearDown() override { OnTalkingDialogShown = nullptr; }
    TStrMan strMan_;
};

TEST_F(TalkingDialogForm, ReturnsThePressedButtonsResult) {
    AnswerNextDialog([](TfrmDialog& dialog) {
        ASSERT_EQ(dialog.Buttons.size(), 2u);
        EXPECT_EQ(dialog.Buttons[0]->geometry().width(), 75);
        // In a Yes/No set the first button is Yes, so its click gives kResultYes.
        dialog.Buttons[0]->click();
    });
    EXPECT_EQ(ShowTalkingDialog(QStringLiteral(u"آيا از حذف ركورد جاري اطمينان داريد ؟"),
                                QStringLiteral(u"هشدار"), &strMan_, 0x140000, TDialogIcon::Question,
                                kButtonsYesNo),
              kResultYes);
}

TEST_F(TalkingDialogForm, ClosingWithoutAButtonGivesCancel) {
    // Both with no button set and with Yes/No, Escape closes the dialog as Cancel.
    for (std::uint16_t buttons : {std::uint16_t{0}, kButtonsYesNo}) {
        AnswerNextDialog([](TfrmDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
        EXPECT_EQ(ShowTalkingDialog("m", "c", &strMan_, 0, TDialogIcon::None, buttons),
                  kResultCancel);
    }
}

// A dialog the test does not answer would wait for ever: the test program
// closes it and fails the test, naming what the dialog says.
TEST_F(TalkingDialogForm, AnUnansweredDialogFailsTheTestWithItsText) {
    int result = kResultNone;
    // The failure message must name the caption, then the message, each in quotes.
    EXPECT_NONFATAL_FAILURE(result = ShowTalkingDialog("Nobody answers", "Unexpected", &strMan_, 0,
                                                       TDialogIcon::Error, kButtonsOk),
                            "\"Unexpected\" \"Nobody answers\"");
    // The dialog that was closed for the test still returns Cancel.
    EXPECT_EQ(result, kResultCancel);
}

TEST_F(TalkingDialogForm, SaysCaptionAndMessageAndRepeatsThemOnCtrlR) {
    QString heard;
    AnswerNextDialog([&](TfrmDialog& dialog) {
        // Stopping first clears SpokenText, so heard holds only the repeat from Ctrl+R: a tab, the
        // caption, a space, then the message.
        strMan_.Stop();
        QTest::keyClick(&dialog, Qt::Key_R, Qt::ControlModifier);
        heard = FromAnsi(strMan_.SpokenText);
        dialog.Buttons[0]->click();
    });
    ShowTalkingDialog(QStringLiteral(u"پيام"), QStringLiteral(u"خطا"), &strMan_, kDialogRightToLeft,
                      TDialogIcon::Error, kButtonsOk);
    EXPECT_EQ(heard, QStringLiteral(u"\tخطا پيام"));
    EXPECT_EQ(strMan_.SpokenText, ""); // closing stops the speech
}

// The screen shows the Persian forms of yeh and kaf; speech keeps its own.
// Moving between the buttons cuts the button said before.
TEST_F(TalkingDialogForm, ShowsPersianLettersAndSpeaksItsOwn) {
    QString shown, title, button, heard, next;
    AnswerNextDialog([&](TfrmDialog& dialog) {
        shown = dialog.LCaption->text();
        title = dialog.windowTitle();
        button = dialog.Buttons[0]->text();
        QApplication::setActiveWindow(&dialog);
        strMan_.Stop();
        // The second button is No; focusing it says its caption, and focusing Yes afterwards
        // leaves only Yes in SpokenText, so the earlier word was cut.
        dialog.Buttons[1]->setFocus();
        heard = FromAnsi(strMan_.SpokenText);
        dialog.Buttons[0]->setFocus();
        next = FromAnsi(strMan_.SpokenText);
        dialog.Buttons[0]->click();
    });
    ShowTalkingDialog(QStringLiteral(u"ركوردي"), QStringLiteral(u"هشدار"), &strMan_,
                      kDialogRightToLeft, TDialogIcon::Question, kButtonsYesNo);
    EXPECT_EQ(shown, QStringLiteral(u"رکوردی"));
    EXPECT_EQ(button, QStringLiteral(u"بله"));
    EXPECT_EQ(heard, QStringLiteral(u"\tخير"));
    EXPECT_EQ(next, QStringLiteral(u"\tبله"));
}

} // namespace
