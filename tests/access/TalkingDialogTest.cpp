/*
 * Checks the dialog's button layout, the buttons each mask bit makes, and how Say feeds a speech
 * manager and LastSaid.
 */
#include "TalkingDialog.h"

#include "StrMan.h"

#include <gtest/gtest.h>

// Buttons are centred in 359 pixels with a 3-pixel gap: one 75-wide button starts at (359 - 75) /
// 2 = 142, two at (359 - 153) / 2 = 103 and 181, and eleven shrink to 28 wide, spanning 338 and
// starting at 10.
TEST(TalkingDialog, ButtonsAreLaidOutCentredAndAtMost75Wide) {
    struct Case {
        std::uint16_t buttons;
        std::vector<int> lefts;
        int width;
    };
    const Case cases[] = {
        {kButtonsYesNo, {103, 181}, 75},
        {kButtonsOk, {142}, 75},
        {0, {}, 0},
        {0x7FF, {10, 41, 72, 103, 134, 165, 196, 227, 258, 289, 320}, 28},
    };
    for (const Case& c : cases) {
        const auto kinds = DialogButtons(c.buttons);
        const auto places = LayoutDialogButtons(359, static_cast<int>(kinds.size()));
        ASSERT_EQ(places.size(), c.lefts.size()) << c.buttons;
        for (size_t i = 0; i < places.size(); ++i) {
            EXPECT_EQ(places[i].Left, c.lefts[i]) << c.buttons << " button " << i;
            EXPECT_EQ(places[i].Width, c.width) << c.buttons;
        }
    }
}

TEST(TalkingDialog, ButtonBitsMakeTheirButtons) {
    const auto yesNo = DialogButtons(kButtonsYesNo);
    ASSERT_EQ(yesNo.size(), 2u);
    EXPECT_EQ(yesNo[0].Caption, QStringLiteral(u"بله"));
    EXPECT_EQ(yesNo[0].ModalResult, kResultYes);
    EXPECT_EQ(yesNo[1].ModalResult, kResultNo);
    const auto all = DialogButtons(0x380);
    ASSERT_EQ(all.size(), 3u);
    for (const TDialogButton& button : all) {
        EXPECT_EQ(button.Caption, QStringLiteral(u"همه"));
        EXPECT_EQ(button.ModalResult, 8);
    }
    EXPECT_TRUE(DialogButtons(0xF800).empty()); // bits above 10 make nothing
}

// A lone "~" is ignored; a trailing "~" stays out of speech and display but not LastSaid. The next
// text is appended, the one after replaces it, and with the last argument false the display keeps
// "x".
TEST(TalkingDialog, SayKeepsProtectedTextsAndIgnoresBlankOnes) {
    TStrMan strMan;
    LastSaid = "before";
    Say(&strMan, "~", true, true);
    EXPECT_EQ(strMan.SpokenText, "");
    EXPECT_EQ(LastSaid, "before");

    Say(&strMan, "x~", true, true);
    EXPECT_EQ(strMan.SpokenText, "\tx");
    EXPECT_EQ(strMan.DisplayText, "x");
    EXPECT_EQ(LastSaid, "x~");
    Say(&strMan, "y", true, false);
    EXPECT_EQ(strMan.SpokenText, "\tx\ty"); // x was not stopped
    Say(&strMan, "z", true, false);
    EXPECT_EQ(strMan.SpokenText, "\tz");
    EXPECT_EQ(strMan.DisplayText, "x");
    Say(nullptr, "nobody speaks", true, true);
    EXPECT_EQ(LastSaid, "z");
}
