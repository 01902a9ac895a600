#pragma once
// Which keys are held down, as the program's own key events report them. A
// desktop offers no global key state to poll, so the user interface records
// presses and releases here and the timers that poll hot keys read it.
// Keys are Qt key codes (Qt::Key_Control, Qt::Key_PageUp, ...).

namespace KeyState {

void SetDown(int key, bool down);
bool IsDown(int key);
// Forgets every key (the program lost the keyboard: releases go elsewhere).
void ReleaseAll();

} // namespace KeyState
