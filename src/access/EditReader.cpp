/*
 * Computes the spoken report for an edit control by comparing two snapshots of it. TEditReader's
 * timer calls Execute, which picks the window and hands it to TWndReader::Examine. Examine reads
 * the control through the source with ReadState and decides whether anything worth saying changed.
 * It builds the report with SelectionReport or ChangeReport, which in turn uses EditChangeReport
 * or CaretMoveReport, then copies the current fields into the Prev ones with KeepAsPrevious. Every
 * report compares current fields with Prev fields, so both sets must be filled before
 * KeepAsPrevious runs.
 */
#include "EditReader.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr QChar kBlank = QLatin1Char(' ');
constexpr QChar kLineFeed = QLatin1Char('\n');
constexpr QChar kCarriageReturn = QLatin1Char('\r');

// A line cut at the caret (1-based): what stands before it and what from it.
struct TCaretSplit {
    QString Before;
    QString From;
};

// The caret is 1-based and clamped to the line: for "abc", caret 2 gives "a" and "bc", caret 0
// gives "" and "abc", and caret 9 gives "abc" and "".
TCaretSplit SplitAtCaret(const QString& line, int caret) {
    const auto at = std::clamp<qsizetype>(caret - 1, 0, line.size());
    return {line.left(at), line.mid(at)};
}

// Only a piece that is exactly one blank is replaced by the word.
QString SpokenBlank(const QString& piece, const QString& blankWord) {
    return piece == QString(kBlank) ? blankWord : piece;
}

QString DeletedReport(const QString& deleted) {
    return SpokenBlank(deleted, EditReport::Blank) + EditReport::Deleted;
}

// What `longer` holds beyond `shorter`: its tail when it starts with it, its
// head when it ends with it, else nothing.
QString Difference(const QString& longer, const QString& shorter) {
    // An empty shorter string matches at the start, so the whole longer string is returned;
    // "hello" against "llo" returns the head "he".
    if (longer.startsWith(shorter))
        return longer.mid(shorter.size());
    if (longer.endsWith(shorter))
        return longer.left(longer.size() - shorter.size());
    return {};
}

} // namespace

bool IsEditClass(const QString& className) {
    // The memo names must match exactly; only the edit test ignores case.
    if (className == QLatin1String("TMemo") || className == QLatin1String("TDBMemo"))
        return true;
    return className.toLower().contains(QLatin1String("edit")) &&
           className != QLatin1String("TEditControl");
}

void TWndReader::Examine(std::intptr_t w) {
    // These two values are the focus targets, not windows; they are ignored without touching
    // PrevWindow.
    if (w == 0 || w == -1)
        return;
    Window = w;
    IsEdit = IsEditClass(source_.ClassName(w));
    // Called before the control is read, whether or not it is an edit.
    if (w != PrevWindow && OnWindowChange)
        OnWindowChange(IsEdit);
    if (IsEdit && ReadState()) {
        const bool startMoved = SelStart != PrevSelStart;
        const bool endMoved = SelEnd != PrevSelEnd;
        // A selection change counts only when exactly one bound moved on the same line; when both
        // move, as on a plain caret move with no selection, it is treated as a caret move.
        const bool selectionChanged = startMoved != endMoved && Line == PrevLine;
        if (Line != PrevLine || Caret != PrevCaret || Window != PrevWindow || selectionChanged) {
            const QString item = selectionChanged ? SelectionReport() : ChangeReport();
            if (OnNotify)
                OnNotify(Line, Caret, item);
        }
        // Only successful reads become the previous state, so a non-edit window in between leaves
        // the last edit's snapshot in place.
        KeepAsPrevious();
    }
    PrevWindow = w;
}

bool TWndReader::ReadState() {
    TEditContents contents;
    if (!source_.ReadEdit(Window, contents))
        return false;
    Text = contents.Text;
    // Text after a NUL character is dropped.
    if (const auto zero = Text.indexOf(QChar(0)); zero >= 0)
        Text.truncate(zero);
    SelStart = contents.SelStart;
    SelEnd = contents.SelEnd;
    Selected = SelStart < SelEnd ? Text.mid(SelStart, SelEnd - SelStart) : QString();
    const int caret = SelEnd;
    // A caret outside the text or beyond the limit gives the too-long line, with column and line
    // number -1 and caret 0.
    if (caret < 0 || caret > kMaxCaretPosition || caret > Text.size()) {
        Column = -1;
        LineNo = -1;
        Line = EditReport::TooLong;
        Caret = 0;
        return true;
    }
    const QStringView before = QStringView(Text).left(caret);
    LineNo = static_cast<int>(before.count(kLineFeed));
    const auto lineStart = before.lastIndexOf(kLineFeed) + 1;
    auto lineEnd = Text.indexOf(kLineFeed, lineStart);
    if (lineEnd < 0)
        lineEnd = Text.size();
    // A CR before the LF is not part of the line: for "ab\r\ncd" with caret 2, the line end moves
    // from 3 to 2, so Line is "ab", Column 2 and Caret 3.
    if (lineEnd > lineStart && Text.at(lineEnd - 1) == kCarriageReturn)
        --lineEnd;
    Column = caret - static_cast<int>(lineStart);
    Line = Text.mid(lineStart, lineEnd - lineStart);
    Caret = Column + 1;
    return true;
}

void TWndReader::KeepAsPrevious() {
    PrevCaret = Caret;
    PrevLine = Line;
    PrevText = Text;
    PrevColumn = Column;
    PrevLineNo = LineNo;
    PrevSelected = Selected;
    PrevSelStart = SelStart;
    PrevSelEnd = SelEnd;
}

QString TWndReader::SelectionReport() const {
    if (Selected.size() > PrevSelected.size())
        return SpokenBlank(Difference(Selected, PrevSelected), EditReport::Space) +
               EditReport::Selected;
    if (Selected.size() < PrevSelected.size())
        return SpokenBlank(Difference(PrevSelected, Selected), EditReport::Space) +
               EditReport::UnSelected;
    return {};
}

QString TWndReader::ChangeReport() const {
    if (Line == PrevLine && Caret == PrevCaret && Window == PrevWindow && Column == PrevColumn &&
        LineNo == PrevLineNo && Text == PrevText)
        return {};
    // Moving to another line or another control makes the whole line the report.
    if (LineNo != PrevLineNo || Window != PrevWindow)
        return Line;
    if (Text != PrevText)
        return EditChangeReport();
    return CaretMoveReport();
}

// The text changed on the caret's line: what was typed or deleted.
QString TWndReader::EditChangeReport() const {
    const auto [before, from] = SplitAtCaret(Line, Caret);
    const auto [prevBefore, prevFrom] = SplitAtCaret(PrevLine, PrevCaret);
    const QString underCaret = from.left(1);
    // When the text after the caret is unchanged, this was typing or Backspace: "ab|c" becoming
    // "abx|c" reports "x", and "ab|c" becoming "a|c" reports "b Deleted".
    if (from == prevFrom) {
        if (before.size() > prevBefore.size() && before.startsWith(prevBefore))
            return SpokenBlank(before.mid(prevBefore.size()), EditReport::Space);
        if (before.size() < prevBefore.size() && prevBefore.startsWith(before))
            return DeletedReport(prevBefore.mid(before.size()));
        return underCaret;
    }
    // Changes before the caret, or growth after it, give nothing; a shrink after the caret is a
    // forward delete, so "ab|cd" becoming "ab|d" reports "c Deleted", and any other change gives
    // the character under the caret.
    if (before != prevBefore || from.size() > prevFrom.size())
        return {};
    if (from.size() < prevFrom.size() && prevFrom.endsWith(from))
        return DeletedReport(prevFrom.left(prevFrom.size() - from.size()));
    return underCaret;
}

// The caret moved on the same line: one column says the character under it,
// the start of a word says the word.
QString TWndReader::CaretMoveReport() const {
    const qsizetype at = Caret - 1;
    // A one-column step speaks the character now under the caret; at the end of the line that
    // piece is empty.
    if (std::abs(Caret - PrevCaret) == 1)
        return SpokenBlank(Line.mid(at, 1), EditReport::Space);
    // Longer jumps speak only when the caret lands at the start of a word, at column 1 or after a
    // blank; the bounds check keeps Line.at inside the line.
    if (Caret != 1 && (at < 1 || at > Line.size() || Line.at(at - 1) != kBlank))
        return {};
    qsizetype start = at;
    while (start > 0 && Line.at(start - 1) != kBlank)
        --start;
    // The word runs from the caret to the next blank: in "one two" with caret 5 it is "two".
    qsizetype end = at;
    while (end < Line.size() && Line.at(end) != kBlank)
        ++end;
    return Line.mid(start, end - start);
}

TEditReader::TEditReader(TEditSource& source, std::intptr_t target, EventLoop& loop)
    : TTimerThread(false, loop), source_(source), FTarget(target), FWndReader(source) {
    // The reader looks at the control again every 300 ms.
    SetInterval(kIntervalMs);
}

void TEditReader::Execute() {
    RunStepOnce([this] {
        // Both focus targets read the program's focused control; any other value is watched as a
        // fixed window.
        const bool focused = FTarget == kFocusedOfThisProgram || FTarget == kFocusedOfForeground;
        FWndReader.Examine(focused ? source_.FocusedWindow() : FTarget);
    });
}
