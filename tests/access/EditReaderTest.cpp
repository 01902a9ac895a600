/*
 * Drives TEditReader with a fake source of controls and a virtual event loop. Each test sets the
 * focused control and the edit's text and selection, then advances the loop by one reader
 * interval. It then checks what OnNotify reported: the line, a caret value and the item to speak.
 * The session table covers typing, deleting, moving and selecting, and each session starts with a
 * focus change, so its first tick reports the whole line. Other tests cover a focus move between
 * edits, controls that are not edits, the class-name check, and a reader bound to one window
 * whatever has the focus.
 */
#include "EditReader.h"

#include "EventLoop.h"

#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <vector>

namespace {

// Window handles of the fake controls: two edits of different classes and a button.
constexpr std::intptr_t kEdit = 10;
constexpr std::intptr_t kOtherEdit = 11;
constexpr std::intptr_t kButton = 12;

// The program's controls, as the test sets them.
class FakeSource : public TEditSource {
public:
    struct Control {
        QString ClassName;
        TEditContents Contents;
    };
    // The focused window is whatever the test set, and class names and contents come from
    // Controls; operator[] on a window missing from the map would add an empty entry.
    std::intptr_t FocusedWindow() override { return Focused; }
    QString ClassName(std::intptr_t window) override { return Controls[window].ClassName; }
    // Counts every read so a test can check that a control that is not an edit is never read; the
    // read always succeeds.
    bool ReadEdit(std::intptr_t window, TEditContents& contents) override {
        contents = Controls[window].Contents;
        ++Reads;
        return true;
    }

    std::intptr_t Focused = kEdit;
    std::map<std::intptr_t, Control> Controls = {{kEdit, {"QLineEdit", {}}},
                                                 {kOtherEdit, {"QPlainTextEdit", {}}},
                                                 {kButton, {"QPushButton", {}}}};
    int Reads = 0;
};

// One OnNotify call as recorded.
struct Report {
    QString Line;
    int Caret = 0;
    QString Item;
};

// One state of the edit after a key, and what the next tick reports (none:
// nothing reported).
struct Step {
    QString Text;
    int SelStart;
    int SelEnd;
    // No value means the tick must report nothing; an empty string means a report that speaks
    // nothing.
    std::optional<QString> Item;
    // Line is checked, together with Caret, only when it is given.
    std::optional<QString> Line = std::nullopt;
    // The reported caret is the index within its line plus one. For example, index 8 in
    // "first\nsecond" is 2 past the line start at 6, which gives 3.
    int Caret = 0;
};

struct Session {
    const char* Name;
    std::vector<Step> Steps;
};

class EditReaderFixture : public testing::Test {
protected:
    EditReaderFixture() {
        // Records every report so Tick can return the one made during its own tick.
        reader_.WndReader().OnNotify = [this](const QString& line, int caret, const QString& item) {
            reports_.push_back({line, caret, item});
        };
    }
    // Sets the focused edit's state and lets one tick pass; the report of
    // that tick, if any.
    std::optional<Report> Tick(const QString& text, int selStart, int selEnd) {
        // Writes into the focused control's entry, so a test that moves the focus must change
        // Focused before calling Tick.
        source_.Controls[source_.Focused].Contents = {text, selStart, selEnd};
        // Cleared first, so that only this tick's reports count.
        reports_.clear();
        // One interval is one reader tick; the EXPECT_LE below holds that a tick reports at most
        // once.
        loop_.Advance(TEditReader::kIntervalMs);
        EXPECT_LE(reports_.size(), 1u);
        return reports_.empty() ? std::nullopt : std::optional(reports_.back());
    }

    VirtualEventLoop loop_;
    FakeSource source_;
    // Declared after source_ and loop_, which it takes. kFocusedOfThisProgram makes it follow
    // whichever control has the focus rather than one window.
    TEditReader reader_{source_, TEditReader::kFocusedOfThisProgram, loop_};
    std::vector<Report> reports_;
};

// Every session starts with the focus arriving on the edit, which reports
// the whole line; each later step is one key's effect.
TEST_F(EditReaderFixture, EditSessionsReportWhatTheUserNeedsToHear) {
    // Typing a after Hello: the first step puts the caret at 5, so the report speaks the whole
    // line with caret 6. The next step gives Helloa with the caret at 6, so only the new a is
    // spoken, with the line and caret 7.
    const Session sessions[] = {
        {"typing a at the end of Hello",
         {{"Hello", 5, 5, "Hello", "Hello", 6}, {"Helloa", 6, 6, "a", "Helloa", 7}}},
        {"typing in the middle", {{"Helo", 3, 3, "Helo"}, {"Hello", 4, 4, "l", "Hello", 5}}},
        {"pasting several characters", {{"x", 1, 1, "x"}, {"xabc", 4, 4, "abc"}}},
        {"typing a blank says its name", {{"ab", 2, 2, "ab"}, {"ab ", 3, 3, "Space"}}},
        {"backspace at the end", {{"Hello", 5, 5, "Hello"}, {"Hell", 4, 4, "o Deleted"}}},
        {"backspace over a blank", {{"ab ", 3, 3, "ab "}, {"ab", 2, 2, "Blank Deleted"}}},
        {"delete key under the caret",
         {{"Hello", 1, 1, "Hello"}, {"Hllo", 1, 1, "e Deleted", "Hllo", 2}}},
        {"deleting a blank forward", {{"a b", 1, 1, "a b"}, {"ab", 1, 1, "Blank Deleted"}}},
        {"a change on both sides of the caret says nothing",
         {{"abcd", 2, 2, "abcd"}, {"xbcy", 2, 2, ""}}},
        {"one column right onto a blank",
         {{"ab cd", 1, 1, "ab cd"}, {"ab cd", 2, 2, "Space", "ab cd", 3}}},
        {"one column left onto a letter", {{"abc", 2, 2, "abc"}, {"abc", 1, 1, "b"}}},
        {"a word to the right says the word",
         {{"one two three", 0, 0, "one two three"},
          {"one two three", 4, 4, "two", std::nullopt, 5}}},
        {"home says the first word", {{"one two", 5, 5, "one two"}, {"one two", 0, 0, "one"}}},
        {"two columns inside a word say nothing",
         {{"abcdef", 0, 0, "abcdef"}, {"abcdef", 3, 3, ""}}},
        {"the end of the line says nothing", {{"ab cd", 0, 0, "ab cd"}, {"ab cd", 5, 5, ""}}},
        {"nothing changed reports nothing", {{"same", 2, 2, "same"}, {"same", 2, 2, std::nullopt}}},
        {"selecting to the right",
         {{"xyz", 0, 0, "xyz"},
          {"xyz", 0, 1, "x Selected"},
          {"xyz", 0, 2, "y Selected"},
          {"xyz", 0, 1, "y UnSelected"}}},
        {"selecting to the left", {{"abc", 3, 3, "abc"}, {"abc", 2, 3, "c Selected"}}},
        {"selecting a blank", {{"a b", 1, 1, "a b"}, {"a b", 1, 2, "Space Selected"}}},
        {"moving off a selection unselects it",
         {{"abc", 0, 2, "abc"}, {"abc", 2, 2, "ab UnSelected"}}},
        {"moving to the next line says the line",
         {{"first\nsecond", 2, 2, "first", "first", 3},
          {"first\nsecond", 8, 8, "second", "second", 3}}},
        {"a line ended by CR LF",
         {{"ab\r\ncd", 1, 1, "ab", "ab", 2}, {"ab\r\ncd", 5, 5, "cd", "cd", 2}}},
        {"typing on the second line", {{"one\ntw", 6, 6, "tw"}, {"one\ntwo", 7, 7, "o", "two", 4}}},
        {"a caret beyond what the reader follows",
         {{QString(70000, 'a'), 70000, 70000, "(TEXT IS TOO LONG !?)", "(TEXT IS TOO LONG !?)",
           0}}},
    };
    for (const Session& session : sessions) {
        SCOPED_TRACE(session.Name);
        // Each session starts on a fresh control: the focus comes from elsewhere.
        source_.Focused = kButton;
        // One tick on the button, then the focus goes back to the edit, so the edit is new to the
        // reader and its first step reports the whole line.
        loop_.Advance(TEditReader::kIntervalMs);
        source_.Focused = kEdit;
        for (const Step& step : session.Steps) {
            const auto report = Tick(step.Text, step.SelStart, step.SelEnd);
            // This is an assert, so a missing or extra report ends the session before the optional
            // Item is read.
            ASSERT_EQ(report.has_value(), step.Item.has_value()) << step.Text.toStdString();
            if (!report)
                continue;
            EXPECT_EQ(report->Item, *step.Item) << step.Text.toStdString();
            if (step.Line) {
                EXPECT_EQ(report->Line, *step.Line);
                EXPECT_EQ(report->Caret, step.Caret);
            }
        }
    }
}

// Moving from one edit to another reports the new edit's whole line, with caret 1 for its index 0.
TEST_F(EditReaderFixture, FocusOnAnotherEditSaysItsLine) {
    Tick("first", 5, 5);
    source_.Focused = kOtherEdit;
    const auto report = Tick("other field", 0, 0);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->Item, "other field");
    EXPECT_EQ(report->Caret, 1);
}

// The button is not an edit, so OnWindowChange gets false once and the control is never read; a
// second tick on the same window adds no change. The edit then gives true and becomes PrevWindow.
TEST_F(EditReaderFixture, ControlsThatAreNotEditsAreOnlyRemembered) {
    std::vector<bool> changes;
    reader_.WndReader().OnWindowChange = [&changes](bool isEdit) { changes.push_back(isEdit); };
    source_.Focused = kButton;
    EXPECT_FALSE(Tick("Ok", 0, 0));
    EXPECT_EQ(source_.Reads, 0);
    EXPECT_FALSE(Tick("Ok", 1, 1)); // the same window again: no change either
    source_.Focused = kEdit;
    EXPECT_TRUE(Tick("text", 0, 0));
    EXPECT_EQ(changes, (std::vector<bool>{false, true}));
    EXPECT_EQ(reader_.WndReader().PrevWindow, kEdit);
}

// Names that only begin with an edit class's name, TEditControl and TMemoX, are refused.
TEST(EditClasses, TheClassNameTellsAnEdit) {
    struct Case {
        const char* name;
        bool isEdit;
    };
    const Case cases[] = {{"QLineEdit", true},   {"QPlainTextEdit", true}, {"QTextEdit", true},
                          {"TEdit", true},       {"RichEdit20A", true},    {"TMemo", true},
                          {"TDBMemo", true},     {"TEditControl", false},  {"QPushButton", false},
                          {"QTableView", false}, {"TMemoX", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsEditClass(c.name), c.isEdit) << c.name;
}

// A reader made for one window reads that window even while the focus is on the button. Its first
// report comes exactly one interval after construction, and not one millisecond sooner.
TEST(EditReaderTarget, AGivenWindowIsWatchedWhereverTheFocusIs) {
    VirtualEventLoop loop;
    FakeSource source;
    source.Focused = kButton;
    source.Controls[kOtherEdit].Contents = {"watched", 0, 0};
    TEditReader reader(source, kOtherEdit, loop);
    QString item;
    reader.WndReader().OnNotify = [&item](const QString&, int, const QString& said) {
        item = said;
    };
    loop.Advance(TEditReader::kIntervalMs - 1);
    EXPECT_EQ(item, ""); // nothing before the first tick
    loop.Advance(1);
    EXPECT_EQ(item, "watched");
}

} // namespace
