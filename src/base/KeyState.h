#pragma once
// Which keys are held down, as the program's own key events report them. A
// desktop offers no global key state to poll, so the user interface records
// presses and releases here and the timers that poll hot keys read it.
// Keys are Qt key codes (Qt::Key_Control, Qt::Key_PageUp, ...).

namespace KeyState {

// A press or release of `key`. `physicalKey` names the key on the keyboard
// (its native scan code, 0 when unknown): a release lifts whatever its press
// put down, even when it is reported under another code, as the digit "5"
// released after Shift is, though it was pressed as "%".
void SetDown(int key, bool down, unsigned physicalKey = 0);
bool IsDown(int key);
// Forgets every key (the program lost the keyboard: releases go elsewhere).
void ReleaseAll();

} // namespace KeyState
