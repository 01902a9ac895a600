#pragma once
// What the talking message box says and how its buttons are laid out. The
// form itself belongs to the organizer's widgets; this part knows no widgets.

#include "AnsiText.h"

#include <QString>
#include <cstdint>
#include <vector>

class TStrMan;

// Flags of ShowTalkingDialog.
inline constexpr int kDialogRightToLeft = 0x100000;
inline constexpr int kDialogStayOnTop = 0x40000;

// Icon kinds.
enum class TDialogIcon { None = 0, Question = 1, Information = 2, Error = 3, Warning = 4 };

// Button sets used by the organizer (bits of the button table).
inline constexpr std::uint16_t kButtonsYesNo = 0x3;
inline constexpr std::uint16_t kButtonsOk = 0x4;

// Modal results.
inline constexpr int kResultNone = 0; // the Help button: the dialog stays open
inline constexpr int kResultOk = 1;
inline constexpr int kResultCancel = 2; // also: closed without a button
inline constexpr int kResultYes = 6;
inline constexpr int kResultNo = 7;

struct TDialogButton {
    int Bit = 0;
    QString Caption;
    int ModalResult = kResultNone;
};

// The buttons that the set bits 0 to 10 of `buttons` make, in bit order.
std::vector<TDialogButton> DialogButtons(std::uint16_t buttons);

struct TButtonPlace {
    int Left = 0;
    int Width = 0;
};
inline constexpr int kDialogButtonTop = 65;

// Where `count` buttons stand on a form `formWidth` pixels wide: equal widths
// of at most 75 pixels, 3 pixels apart, centred.
std::vector<TButtonPlace> LayoutDialogButtons(int formWidth, int count);

// The dialogs' speaking rule. Text equal to "", " ", "~", " ~", " ~ " or "~ "
// says nothing. "~" is never spoken; a text that carried "~" is not cut off
// by the next Say with Flush.
void Say(TStrMan* strMan, const AnsiString& text, bool flush, bool toDisplay);

// The last text said by any dialog, "~" marks kept.
extern AnsiString LastSaid;
