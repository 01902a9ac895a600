#include "DateEditAdapter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace {
constexpr int kVirtualKeyF1 = 112;
constexpr char16_t kPersianZero = 0x06F0;
constexpr char16_t kArabicIndicZero = 0x0660;
constexpr int kDigits = 10;

// The ASCII digit of a Persian or Arabic-Indic digit, 0 for any other character.
char16_t AsciiDigitOf(char16_t ch) {
    for (char16_t zero : {kPersianZero, kArabicIndicZero})
        if (ch >= zero && ch < zero + kDigits)
            return static_cast<char16_t>(u'0' + (ch - zero));
    return 0;
}
bool IsFocusKey(const QKeyEvent& event) {
    return event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab;
}
} // namespace

QString WithAsciiDigits(QString text) {
    for (QChar& ch : text)
        if (const char16_t ascii = AsciiDigitOf(ch.unicode()))
            ch = QChar(ascii);
    return text;
}

int VirtualKeyOf(const QKeyEvent& event) {
    const int key = event.key();
    if (const char16_t ascii = AsciiDigitOf(static_cast<char16_t>(key)); ascii && key < 0xFFFF)
        return ascii; // a digit key of a Persian keyboard layout
    if (event.modifiers() & Qt::KeypadModifier && key >= Qt::Key_0 && key <= Qt::Key_9)
        return DateKey::Numpad0 + (key - Qt::Key_0);
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return key; // Qt's codes for these are their ASCII capitals, as virtual keys are
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return kVirtualKeyF1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace:
        return DateKey::Backspace;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return DateKey::Enter;
    case Qt::Key_Escape:
        return DateKey::Escape;
    case Qt::Key_Left:
        return DateKey::Left;
    case Qt::Key_Up:
        return DateKey::Up;
    case Qt::Key_Right:
        return DateKey::Right;
    case Qt::Key_Down:
        return DateKey::Down;
    case Qt::Key_Delete:
        return DateKey::Delete;
    default:
        return 0;
    }
}

TShiftState ShiftStateOf(const QKeyEvent& event) {
    TShiftState state = 0;
    if (event.modifiers() & Qt::ShiftModifier)
        state |= ssShift;
    if (event.modifiers() & Qt::AltModifier)
        state |= ssAlt;
    if (event.modifiers() & Qt::ControlModifier)
        state |= ssCtrl;
    return state;
}

TDateEditAdapter::TDateEditAdapter(QLineEdit* edit) : QObject(edit), edit_(edit) {
    edit_->installEventFilter(this);
    // Entered once the edit itself has taken the focus: a line edit entered by
    // Tab selects its whole text, and the first digit typed would replace the
    // year; the control's caret on the first blank must come after that.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now != edit_)
            return;
        edit_->setCursorPosition(0);
        if (OnEnter)
            OnEnter();
    });
    // Dates are kept in ASCII digits, whatever the keyboard layout or a paste gave.
    connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (const QString ascii = WithAsciiDigits(text); ascii != text) {
            const int caret = edit_->cursorPosition();
            edit_->setText(ascii); // raises this handler again, with ASCII digits
            edit_->setCursorPosition(caret);
            return;
        }
        if (OnChange)
            OnChange();
    });
}

AnsiString TDateEditAdapter::Text() const {
    return ToAnsi(edit_->text());
}

void TDateEditAdapter::SetText(const AnsiString& text) {
    const QString unicode = FromAnsi(text);
    if (unicode != edit_->text())
        edit_->setText(unicode); // textChanged raises OnChange
}

int TDateEditAdapter::SelStart() const {
    return edit_->hasSelectedText() ? edit_->selectionStart() : edit_->cursorPosition();
}

void TDateEditAdapter::SetSelStart(int position) {
    edit_->setCursorPosition(position);
}

int TDateEditAdapter::SelLength() const {
    return edit_->selectionLength();
}

void TDateEditAdapter::SetSelLength(int length) {
    const int start = SelStart();
    if (length > 0)
        edit_->setSelection(start, length);
    else
        edit_->setCursorPosition(start);
}

void TDateEditAdapter::SetMaxLength(int length) {
    edit_->setMaxLength(length);
}

// Returns true when the key was consumed.
bool TDateEditAdapter::KeyDown(QKeyEvent* event) {
    int key = VirtualKeyOf(*event);
    if (OnKeyDown && key != 0) {
        OnKeyDown(key, ShiftStateOf(*event));
        if (key == 0)
            return true;
    }
    const QString typed = WithAsciiDigits(event->text());
    if (!OnKeyPress || typed.size() != 1 || (event->modifiers() & Qt::ControlModifier))
        return false;
    const AnsiString ansi = ToAnsi(typed);
    char ch = ansi.empty() ? '\0' : ansi.front();
    const char original = ch;
    OnKeyPress(ch);
    if (ch == original && typed == event->text())
        return false;
    if (ch != '\0')
        edit_->insert(FromAnsi(AnsiString(1, ch))); // the handler typed another character
    return true;
}

void TDateEditAdapter::KeyUp(QKeyEvent* event) {
    int key = VirtualKeyOf(*event);
    if (OnKeyUp && key != 0)
        OnKeyUp(key, ShiftStateOf(*event));
}

bool TDateEditAdapter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_) {
        switch (event->type()) {
        case QEvent::KeyPress:
            // A read-only edit is only read: the control must not type into it.
            // Tab and Shift+Tab always move on to the next control.
            if (!edit_->isReadOnly() && !IsFocusKey(*static_cast<QKeyEvent*>(event)) &&
                KeyDown(static_cast<QKeyEvent*>(event)))
                return true;
            break;
        case QEvent::KeyRelease:
            KeyUp(static_cast<QKeyEvent*>(event));
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
