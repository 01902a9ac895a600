#pragma once
// Lets a date control drive a QLineEdit: the edit's text, caret and selection
// in cp1256 characters, and its key, change and focus events in the order of
// a native edit (key-down, key-press, change, key-up, enter).

#include "DateControl.h"

#include <QObject>
#include <QString>

class QLineEdit;
class QKeyEvent;

class TDateEditAdapter : public QObject, public TDateEdit {
public:
    explicit TDateEditAdapter(QLineEdit* edit);

    AnsiString Text() const override;
    void SetText(const AnsiString& text) override;
    int SelStart() const override;
    void SetSelStart(int position) override;
    int SelLength() const override;
    void SetSelLength(int length) override;
    void SetMaxLength(int length) override;

    QLineEdit* Widget() const { return edit_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool KeyDown(QKeyEvent* event);
    void KeyUp(QKeyEvent* event);

    QLineEdit* edit_;
};

// Text with its Persian and Arabic-Indic digits replaced by ASCII digits.
QString WithAsciiDigits(QString text);
// The Windows virtual key code of a Qt key (letters, digits, editing keys), 0 for others.
int VirtualKeyOf(const QKeyEvent& event);
// The modifiers of a key event as a shift state.
TShiftState ShiftStateOf(const QKeyEvent& event);
