#include "DateEditAdapter.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {
constexpr int kVirtualKeyF1 = 112;
} // namespace

int VirtualKeyOf(const QKeyEvent& event) {
    const int key = event.key();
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
    connect(edit_, &QLineEdit::textChanged, this, [this] {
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
    const QString typed = event->text();
    if (!OnKeyPress || typed.size() != 1 || (event->modifiers() & Qt::ControlModifier))
        return false;
    const AnsiString ansi = ToAnsi(typed);
    char ch = ansi.empty() ? '\0' : ansi.front();
    const char original = ch;
    OnKeyPress(ch);
    if (ch == original)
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
            if (!edit_->isReadOnly() && KeyDown(static_cast<QKeyEvent*>(event)))
                return true;
            break;
        case QEvent::KeyRelease:
            KeyUp(static_cast<QKeyEvent*>(event));
            break;
        case QEvent::FocusIn:
            if (OnEnter)
                OnEnter();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
