/*
 * Exercises the braille chord keyboard. A TBrailleChord takes presses and releases of the dot keys
 * and space, and it gives typed text only once every key of a chord is up. BrailleCharacter maps a
 * dot pattern to an English or a Persian letter. SetBrailleKeyboard installs or removes the
 * keyboard filter and speaks each state through a TStrMan. SetBrailleOutputFlag writes one byte of
 * a shared block. The keyboard tests run in a temporary home with a virtual event loop set as the
 * main loop, and the fixture switches the keyboard off after each test.
 */
#include "Braille.h"

#include "EventLoop.h"
#include "ReaderLink.h"
#include "ReaderSession.h"
#include "StrMan.h"
#include "SystemUtils.h"
#include "TempHome.h"

#include <QtCore/qnamespace.h>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Zero as the X key code, so the strokes of the table are told apart by their Qt key value alone;
// a nonzero code is used in OtherKeysPassThrough.
constexpr std::uint32_t kNoScanCode = 0;

// One key event: press is true for key down and false for key up, and key is a Qt key value.
struct KeyStroke {
    bool press;
    int key;
};

// Plays the strokes and collects what each completed chord typed.
std::vector<QString> Play(const std::vector<KeyStroke>& strokes, bool farsi) {
    // One chord object serves the whole sequence, so several chords in a row, as in the two-chord
    // case, go through the same state.
    TBrailleChord chord;
    std::vector<QString> typed;
    for (const KeyStroke& stroke : strokes) {
        if (stroke.press) {
            // Every stroke in these cases is a chord key, so both Press and Release must claim it;
            // a false would mean the key was passed through.
            EXPECT_TRUE(chord.Press(stroke.key, kNoScanCode));
            continue;
        }
        QString text;
        // Releases before the last key of a chord leave text empty. Only the release that
        // completes a chord with a letter adds an entry, and a chord that means nothing adds none.
        EXPECT_TRUE(chord.Release(stroke.key, kNoScanCode, farsi, text));
        if (!text.isEmpty())
            typed.push_back(text);
    }
    return typed;
}

// Each case lists its strokes, its language and the texts expected. F is dot 1 and D is dot 2, as
// the a and b cases show, and the order of release does not change the letter.
TEST(BrailleChord, KeysPressedTogetherAreOneChordWhenAllAreUp) {
    struct Case {
        const char* what;
        std::vector<KeyStroke> strokes;
        bool farsi;
        std::vector<QString> typed;
    };
    const Case cases[] = {
        {"dot 1 alone is a", {{true, Qt::Key_F}, {false, Qt::Key_F}}, false, {"a"}},
        {"dots 1 2 in any release order are b",
         {{true, Qt::Key_F}, {true, Qt::Key_D}, {false, Qt::Key_F}, {false, Qt::Key_D}},
         false,
         {"b"}},
        {"dots 1 4 5 are d",
         {{true, Qt::Key_J},
          {true, Qt::Key_F},
          {true, Qt::Key_K},
          {false, Qt::Key_J},
          {false, Qt::Key_K},
          {false, Qt::Key_F}},
         false,
         {"d"}},
        {"all six dots are zah in Persian",
         {{true, Qt::Key_F},
          {true, Qt::Key_D},
          {true, Qt::Key_S},
          {true, Qt::Key_J},
          {true, Qt::Key_K},
          {true, Qt::Key_L},
          {false, Qt::Key_F},
          {false, Qt::Key_D},
          {false, Qt::Key_S},
          {false, Qt::Key_J},
          {false, Qt::Key_K},
          {false, Qt::Key_L}},
         true,
         {u"ظ"_qs}},
        {"dots 1 2 in Persian are be",
         {{true, Qt::Key_F}, {true, Qt::Key_D}, {false, Qt::Key_D}, {false, Qt::Key_F}},
         true,
         {u"ب"_qs}},
        {"space alone is a space", {{true, Qt::Key_Space}, {false, Qt::Key_Space}}, false, {" "}},
        {"two chords one after the other",
         {{true, Qt::Key_S},
          {true, Qt::Key_D},
          {true, Qt::Key_J},
          {false, Qt::Key_S},
          {false, Qt::Key_D},
          {false, Qt::Key_J},
          {true, Qt::Key_J},
          {true, Qt::Key_D},
          {false, Qt::Key_J},
          {false, Qt::Key_D}},
         true,
         {u"س"_qs, u"ی"_qs}},
        {"a chord that means nothing types nothing",
         {{true, Qt::Key_D},
          {true, Qt::Key_S},
          {true, Qt::Key_K},
          {true, Qt::Key_L},
          {false, Qt::Key_D},
          {false, Qt::Key_S},
          {false, Qt::Key_K},
          {false, Qt::Key_L}},
         false,
         {}},
    };
    // The case name is streamed after the check, so a failure names the case that broke.
    for (const Case& c : cases)
        EXPECT_EQ(Play(c.strokes, c.farsi), c.typed) << c.what;
}

// Keys outside the chord set return false so that the caller passes them on, for presses and for
// releases.
TEST(BrailleChord, OtherKeysPassThrough) {
    TBrailleChord chord;
    QString typed;
    EXPECT_FALSE(chord.Press(Qt::Key_A, kNoScanCode));
    EXPECT_FALSE(chord.Press(Qt::Key_Left, kNoScanCode));
    EXPECT_FALSE(chord.Release(Qt::Key_Backspace, kNoScanCode, false, typed));
    // A layout that gives the F key another letter: the X key code tells it.
    constexpr std::uint32_t kXKeyCodeOfF = 41;
    // The key value here differs from Qt::Key_F, yet the release types a, as Key_F does in the
    // first case, so the X key code is what picks the dot.
    EXPECT_TRUE(chord.Press(0x0628, kXKeyCodeOfF));
    EXPECT_TRUE(chord.Release(0x0628, kXKeyCodeOfF, false, typed));
    EXPECT_EQ(typed, "a");
}

// Walks all 63 nonzero six-dot patterns in both languages and counts the letters. Each of a to z,
// and each Persian letter listed, must come from exactly one pattern, so a duplicate or a missing
// table entry fails.
TEST(BrailleTables, EveryLetterHasItsOwnChord) {
    std::vector<QString> english, persian;
    for (int dots = 1; dots < 64; ++dots) {
        if (const QString letter = BrailleCharacter(static_cast<TBrailleDots>(dots), false);
            !letter.isEmpty())
            english.push_back(letter);
        if (const QString letter = BrailleCharacter(static_cast<TBrailleDots>(dots), true);
            !letter.isEmpty())
            persian.push_back(letter);
    }
    for (char16_t letter = u'a'; letter <= u'z'; ++letter)
        EXPECT_EQ(std::count(english.begin(), english.end(), QString(QChar(letter))), 1)
            << char(letter);
    for (const QChar letter : u"ابپتثجچحخدذرزژسشصضطظعغفقکگلمنوهی"_qs)
        EXPECT_EQ(std::count(persian.begin(), persian.end(), QString(letter)), 1)
            << QString(letter).toStdString();
    // Pattern 0, with no dots raised, has no letter.
    EXPECT_EQ(BrailleCharacter(0, false), "");
}

// Members are built in order, and main_ and strMan_ both take loop_, so the loop must be declared
// before them.
class BrailleKeyboardFixture : public testing::Test {
protected:
    // Switches the keyboard off with no speaker, so a filter left installed by one test does not
    // reach the next.
    void TearDown() override { SetBrailleKeyboard(nullptr, kBrailleOff, 0); }

    TempHome home_;
    VirtualEventLoop loop_;
    ScopedMainLoop main_{loop_};
    TStrMan strMan_{loop_};
};

// F11 twice: the filter is installed, then removed, and each state is said.
TEST_F(BrailleKeyboardFixture, ToggleTwiceInstallsThenRemovesAndSaysEachState) {
    // The return value is the new state: true after the first toggle and false after the second,
    // with the matching text spoken each time.
    EXPECT_TRUE(SetBrailleKeyboard(&strMan_, kBrailleToggle, 1));
    EXPECT_TRUE(BrailHookInstalled());
    EXPECT_EQ(strMan_.SpokenText, "\tBraille Keyboard Enable");
    EXPECT_FALSE(SetBrailleKeyboard(&strMan_, kBrailleToggle, 1));
    EXPECT_FALSE(BrailHookInstalled());
    EXPECT_EQ(strMan_.SpokenText, "\tBraille Keyboard Disable");
}

// On with no speaker still installs the filter. A second On returns true and speaks again, an
// unknown mode such as 7 leaves the keyboard on, and Off returns false whether or not it was
// already off.
TEST_F(BrailleKeyboardFixture, ModesOnOffAndUnknown) {
    SetBrailleKeyboard(nullptr, kBrailleOn, 0);
    const bool installed = BrailHookInstalled();
    EXPECT_TRUE(installed);
    EXPECT_TRUE(SetBrailleKeyboard(&strMan_, kBrailleOn, 0)); // already on: said again
    EXPECT_EQ(strMan_.SpokenText, "\tBraille Keyboard Enable");
    EXPECT_TRUE(SetBrailleKeyboard(nullptr, 7, 0)); // an unknown mode changes nothing
    EXPECT_TRUE(BrailleKeyboardOn());
    EXPECT_FALSE(SetBrailleKeyboard(nullptr, kBrailleOff, 0));
    EXPECT_FALSE(SetBrailleKeyboard(&strMan_, kBrailleOff, 0));
    EXPECT_EQ(strMan_.SpokenText, "\tBraille Keyboard Disable");
}

// The block is reopened after each set, so every check reads the byte as it stands after that
// write.
TEST(BrailleOutputFlag, TheSharedByteTakesTheValue) {
    ReaderSession session;
    const auto* flag =
        static_cast<const std::uint8_t*>(OpenSharedBlock(1, SharedName(kBrailleFlagName)));
    // Opening the block before any set checks that the session has already made it.
    ASSERT_NE(flag, nullptr);
    SetBrailleOutputFlag(kBrailleOutputOthers);
    flag = static_cast<const std::uint8_t*>(OpenSharedBlock(1, SharedName(kBrailleFlagName)));
    EXPECT_EQ(*flag, kBrailleOutputOthers);
    SetBrailleOutputFlag(kBrailleOutputOurs);
    flag = static_cast<const std::uint8_t*>(OpenSharedBlock(1, SharedName(kBrailleFlagName)));
    EXPECT_EQ(*flag, kBrailleOutputOurs);
}

} // namespace
