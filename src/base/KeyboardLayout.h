#pragma once
// The keyboard layout the program types with. A desktop does not let a
// program switch the system's layout in general, so the program keeps its
// own choice: with the Farsi layout chosen, the user interface maps the keys
// of a Latin keyboard onto the standard Persian layout (FarsiKeyFor).

#include <QChar>

inline constexpr int kLayoutOther = 0;
inline constexpr int kLayoutFarsi = 1;
inline constexpr int kLayoutEnglish = 2;

// The kind of the layout in use: kLayoutFarsi, kLayoutEnglish or kLayoutOther.
int KeyboardLayoutKind();
// Kind 1 chooses Farsi, 2 English (nothing when already chosen); others are ignored.
void SwitchKeyboardLayout(int kind);

// The Persian letter that the standard Persian layout puts on the key that
// types `latin` on a US keyboard; a null QChar for keys it leaves alone.
QChar FarsiKeyFor(QChar latin);
