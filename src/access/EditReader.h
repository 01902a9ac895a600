#pragma once
// The edit reader: every 300 ms it looks at the focused edit control and
// reports what a blind user needs to hear after each key: the character typed
// or deleted, the character or word the caret moved onto, the text that became
// selected or unselected, or the whole line when the caret moved to another
// line or another control. The main window turns each report into speech and
// braille.
//
// `TWndReader` holds the state of the watched control and computes the
// report; `TEditReader` drives it from a timer. The controls are seen through
// `TEditSource`, which the user interface provides for its own edits.

#include "TimerThread.h"

#include <QString>
#include <cstdint>
#include <functional>

// What an edit control holds: its text (lines end with "\n" or "\r\n") and
// its selection bounds, start <= end; the caret is at the end bound.
struct TEditContents {
    QString Text;
    int SelStart = 0;
    int SelEnd = 0;
};

// The program's controls as the edit reader sees them. A window is an opaque
// handle; 0 means none.
class TEditSource {
public:
    virtual ~TEditSource() = default;
    // The control that has the keyboard focus in this program, or 0.
    virtual std::intptr_t FocusedWindow() = 0;
    virtual QString ClassName(std::intptr_t window) = 0;
    // False when the window is not an edit this source can read.
    virtual bool ReadEdit(std::intptr_t window, TEditContents& contents) = 0;
};

// An edit control by its class name: the lower-cased name contains "edit"
// (but is not "TEditControl"), or it is "TMemo" or "TDBMemo".
bool IsEditClass(const QString& className);

namespace EditReport {
inline const QString Space = QStringLiteral("Space");
inline const QString Selected = QStringLiteral(" Selected");
inline const QString UnSelected = QStringLiteral(" UnSelected");
inline const QString Blank = QStringLiteral("Blank");
inline const QString Deleted = QStringLiteral(" Deleted");
inline const QString TooLong = QStringLiteral("(TEXT IS TOO LONG !?)");
} // namespace EditReport

class TWndReader {
public:
    // The largest caret position the reader follows; beyond it the line is
    // reported as too long.
    static constexpr int kMaxCaretPosition = 0xFFFF;

    explicit TWndReader(TEditSource& source) : source_(source) {}

    // Looks at window w (nothing for 0 or -1) and reports when something changed.
    void Examine(std::intptr_t w);

    // The report: the caret's line, its 1-based caret column, the piece to speak.
    std::function<void(const QString& line, int caret, const QString& item)> OnNotify;
    // Optional: the focus moved to another window.
    std::function<void(bool isEdit)> OnWindowChange;

    std::intptr_t Window = 0, PrevWindow = 0;
    int Caret = 0, PrevCaret = 0;
    QString Line, PrevLine;
    bool IsEdit = false;
    QString Text, PrevText;
    int Column = 0, LineNo = 0, PrevColumn = 0, PrevLineNo = 0;
    QString Selected, PrevSelected;
    int SelStart = 0, PrevSelStart = 0, SelEnd = 0, PrevSelEnd = 0;

private:
    bool ReadState();
    QString SelectionReport() const;
    QString ChangeReport() const;
    QString EditChangeReport() const;
    QString CaretMoveReport() const;
    void KeepAsPrevious();

    TEditSource& source_;
};

class TEditReader : public TTimerThread {
public:
    static constexpr int kIntervalMs = 300;
    static constexpr std::intptr_t kFocusedOfForeground = 0;
    static constexpr std::intptr_t kFocusedOfThisProgram = -1;

    // target: a window to watch, or one of the two focus targets above. Only
    // the program's own controls can be seen, so both watch its focused one.
    TEditReader(TEditSource& source, std::intptr_t target, EventLoop& loop = EventLoop::Main());

    TWndReader& WndReader() { return FWndReader; }

protected:
    void Execute() override;

private:
    TEditSource& source_;
    std::intptr_t FTarget;
    TWndReader FWndReader;
};
