#include "DateControl.h"

#include "Calendar.h"
#include "FakeEdit.h"

#include <QDate>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

double HostDay(int y, int m, int d) {
    return static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(y, m, d)));
}

// Today is 1404/05/09 (31 July 2025) in every test.
class DateControlTest : public ::testing::Test {
protected:
    ScopedToday today_{HostDay(2025, 7, 31)};
    FakeEdit edit_;
    std::vector<std::string> seen_; // what the window's own handlers received

    void InstallWindowHandlers() {
        edit_.OnChange = [this] { seen_.push_back("change " + edit_.Text()); };
        edit_.OnKeyPress = [this](char& key) { seen_.push_back("press " + std::to_string(key)); };
        edit_.OnKeyDown = [this](int& key, TShiftState) {
            seen_.push_back("down " + std::to_string(key));
        };
        edit_.OnKeyUp = [this](int& key, TShiftState) {
            seen_.push_back("up " + std::to_string(key));
        };
        edit_.OnEnter = [this] { seen_.push_back("enter"); };
    }
};

TEST_F(DateControlTest, DefaultTextFollowsTheFlags) {
    struct Case {
        std::uint8_t flags;
        const char* text;
        int caret;
    };
    const Case cases[] = {{0, "____/__/__", 0},
                          {DateFlags::YearFirstTwo, "14__/__/__", 2},
                          {DateFlags::YearFirstThree, "140_/__/__", 3},
                          {12, "1404/05/__", 8},
                          {32, "1404/05/09", -1},
                          {DateFlags::Day, "____/__/09", 0}};
    for (const Case& c : cases) {
        FakeEdit edit;
        TDateControl control(edit, c.flags);
        EXPECT_EQ(edit.Text(), c.text) << int(c.flags);
        EXPECT_EQ(control.DefaultText(), c.text);
        if (c.caret >= 0) {
            EXPECT_EQ(edit.SelStart(), c.caret) << int(c.flags);
        }
    }
}

TEST_F(DateControlTest, TypingOvertypesAndSkipsTheSlashes) {
    TDateControl control(edit_, 0);
    edit_.Digits("1390717");
    EXPECT_EQ(edit_.Text(), "1390/07/17");
    EXPECT_EQ(edit_.SelStart(), 10);
    edit_.Digit('5'); // the field is full: nothing more goes in
    EXPECT_EQ(edit_.Text(), "1390/07/17");
}

// A digit that cannot begin its part is completed (5 as a month is 05); a
// digit that makes its part impossible is refused and waits to be typed again
// in its place, never turned into a value the user did not type.
TEST_F(DateControlTest, ImpossibleMonthAndDayDigitsAreRefused) {
    struct Case {
        const char* typed; // after an emptied field
        const char* text;
        int caret;
        TDatePart refused; // by the last digit
    };
    const Case cases[] = {
        {"13905", "1390/05/__", 8, TDatePart::None},
        {"1390124", "1390/12/04", 10, TDatePart::None},
        {"139000", "1390/0_/__", 6, TDatePart::Month},
        {"139013", "1390/1_/__", 6, TDatePart::Month},
        {"140413", "1404/1_/__", 6, TDatePart::Month},
        {"1404134", "1404/1_/__", 6, TDatePart::Month},
        {"14041340", "1404/10/__", 7, TDatePart::None}, // 3 and 4 refused, 0 taken
        {"13900835", "1390/08/3_", 9, TDatePart::Day},
        {"13900235", "1390/02/3_", 9, TDatePart::Day},
        {"13900200", "1390/02/0_", 9, TDatePart::Day},
        {"13900731", "1390/07/3_", 9, TDatePart::Day},   // Mehr has 30 days
        {"14041230", "1404/12/3_", 9, TDatePart::Day},   // 1404 is a common year
        {"14031230", "1403/12/30", 10, TDatePart::None}, // 1403 is a leap year
        {"13900631", "1390/06/31", 10, TDatePart::None},
    };
    for (const Case& c : cases) {
        FakeEdit edit;
        TDateControl control(edit, 0);
        edit.Digits(c.typed);
        EXPECT_EQ(edit.Text(), c.text) << c.typed;
        EXPECT_EQ(edit.SelStart(), c.caret) << c.typed;
        EXPECT_EQ(control.RefusedPart(), c.refused) << c.typed;
        EXPECT_FALSE(control.ValueReplaced()) << c.typed;
    }
}

// Typing over a whole date passes through states such as month 15 (1 typed
// over 05): a first digit mends the digit it will overtype, only a second
// digit is judged.
TEST_F(DateControlTest, OvertypingAWholeDateJudgesEachPartWhenItIsComplete) {
    TDateControl control(edit_, 32); // 1404/05/09
    edit_.SetSelStart(5);
    edit_.Digit('1');
    EXPECT_EQ(edit_.Text(), "1404/12/09");
    EXPECT_EQ(control.RefusedPart(), TDatePart::None);
    EXPECT_FALSE(control.ValueReplaced());
    edit_.Digit('1');
    EXPECT_EQ(edit_.Text(), "1404/11/09");
    edit_.SetSelStart(8);
    edit_.Digit('3');
    EXPECT_EQ(edit_.Text(), "1404/11/30"); // 39 mended on the way
    edit_.Digit('1');
    EXPECT_EQ(edit_.Text(), "1404/11/30");
    EXPECT_EQ(edit_.SelStart(), 9);
    EXPECT_EQ(control.RefusedPart(), TDatePart::Day);
}

// Text that was not typed digit by digit (a paste, the program's own text)
// is still mended, and the mending is reported.
TEST_F(DateControlTest, ImpossibleDatesSetAsAWholeAreCorrected) {
    struct Case {
        const char* set;
        const char* text;
        bool replaced;
    };
    const Case cases[] = {
        {"1390/13/01", "1390/12/01", true},
        {"1390/00/01", "1390/01/01", true},
        {"1390/08/35", "1390/08/30", true},
        {"1390/_5/01", "1390/05/01", false},
    };
    for (const Case& c : cases) {
        FakeEdit edit;
        TDateControl control(edit, 0);
        edit.Digit('1'); // a typed digit before must not make the next change typed
        edit.SetText(c.set);
        EXPECT_EQ(edit.Text(), c.text) << c.set;
        EXPECT_EQ(control.ValueReplaced(), c.replaced) << c.set;
        EXPECT_EQ(control.RefusedPart(), TDatePart::None) << c.set;
    }
}

TEST_F(DateControlTest, BackspaceErasesBehindTheCaretAcrossSlashes) {
    TDateControl control(edit_, 32); // 1404/05/09
    edit_.SetSelStart(8);
    edit_.Key(DateKey::Backspace, DateChar::Backspace);
    EXPECT_EQ(edit_.Text(), "1404/0_/09");
    EXPECT_EQ(edit_.SelStart(), 6);
    edit_.SetSelStart(5);
    edit_.Key(DateKey::Backspace, DateChar::Backspace);
    EXPECT_EQ(edit_.Text(), "140_/0_/09");
    EXPECT_EQ(edit_.SelStart(), 3);
    edit_.SetSelStart(0);
    edit_.Key(DateKey::Backspace, DateChar::Backspace);
    EXPECT_EQ(edit_.Text(), "140_/0_/09");
}

TEST_F(DateControlTest, ArrowsStepOverSlashes) {
    TDateControl control(edit_, 32);
    struct Case {
        int from, key, to;
    };
    const Case cases[] = {{3, DateKey::Right, 5}, {6, DateKey::Down, 8},  {4, DateKey::Left, 2},
                          {7, DateKey::Up, 5},    {2, DateKey::Right, 3}, {9, DateKey::Left, 8}};
    for (const Case& c : cases) {
        edit_.SetSelStart(c.from);
        edit_.Key(c.key);
        EXPECT_EQ(edit_.SelStart(), c.to) << c.from << " key " << c.key;
    }
    edit_.SetSelStart(4); // a digit typed before a "/" goes past it (numeric pad too)
    edit_.Key(DateKey::Numpad0 + 6, '6');
    EXPECT_EQ(edit_.Text(), "1404/06/09");
}

TEST_F(DateControlTest, CtrlKeysFillTodayStepByStep) {
    TDateControl control(edit_, 0);
    edit_.Ctrl('Y');
    EXPECT_EQ(edit_.Text(), "1404/__/__");
    EXPECT_EQ(edit_.SelStart(), 5);
    edit_.Ctrl('M');
    EXPECT_EQ(edit_.Text(), "1404/05/__");
    EXPECT_EQ(edit_.SelStart(), 8);
    edit_.Ctrl('D');
    EXPECT_EQ(edit_.Text(), "1404/05/09");
    EXPECT_EQ(edit_.SelStart(), 10);
    edit_.Ctrl('C');
    EXPECT_EQ(edit_.Text(), "____/__/__");
    EXPECT_EQ(edit_.SelStart(), 9); // today's day of the month
    edit_.Ctrl('2');
    EXPECT_EQ(edit_.Text(), "14__/__/__");
    EXPECT_EQ(edit_.SelStart(), 2);
    edit_.Ctrl('3');
    EXPECT_EQ(edit_.Text(), "140_/__/__");
    edit_.Ctrl('T');
    EXPECT_EQ(edit_.Text(), "1404/05/09");
    EXPECT_EQ(edit_.SelStart(), 9);
    edit_.SetText(""); // an emptied field is the template again
    EXPECT_EQ(edit_.Text(), "____/__/__");
    edit_.Ctrl('D');
    EXPECT_EQ(edit_.Text(), "____/__/09");
}

TEST_F(DateControlTest, LettersAndDeleteDoNothingEnterAndEscapeReachTheWindow) {
    InstallWindowHandlers();
    TDateControl control(edit_, 32);
    seen_.clear();
    edit_.SetSelStart(2);
    edit_.Key('A', 'a');
    edit_.Key(DateKey::Delete);
    EXPECT_EQ(edit_.Text(), "1404/05/09");
    edit_.Key(DateKey::Enter, DateChar::Enter);
    edit_.Key(DateKey::Escape, DateChar::Escape);
    edit_.Focus();
    const std::vector<std::string> expected = {"down 65",  "press 0",  "up 65", // letter consumed
                                               "down 0",   "up 0", // Delete consumed both ways
                                               "down 13",  "press 13", "up 13", "down 27",
                                               "press 27", "up 27",    "enter"};
    EXPECT_EQ(seen_, expected);
}

TEST_F(DateControlTest, WindowSeesEachChangeOnceAfterTheCorrection) {
    InstallWindowHandlers();
    TDateControl control(edit_, 4); // 1404/__/__
    seen_.clear();
    edit_.SetSelStart(5);
    edit_.Digit('7');
    const std::vector<std::string> expected = {"down 55", "press 55", "change 1404/07/__", "up 55"};
    EXPECT_EQ(seen_, expected);
}

TEST_F(DateControlTest, EnteringMovesTheCaretToTheFirstBlank) {
    TDateControl control(edit_, 12); // 1404/05/__
    edit_.SetSelStart(0);
    edit_.Focus();
    EXPECT_EQ(edit_.SelStart(), 8);
}

TEST_F(DateControlTest, DestroyingTheControlGivesTheHandlersBack) {
    InstallWindowHandlers();
    { TDateControl control(edit_, 0); }
    seen_.clear();
    edit_.Key('A', 'a');
    const std::vector<std::string> expected = {"down 65", "press 97", "up 65"};
    EXPECT_EQ(seen_, expected);
}

} // namespace
