#pragma once
// Shows the organizer's own modal dialogs (password, search, archive list,
// font choice) through one place, so that tests can answer them.

#include <QDialog>
#include <functional>

// Called with each dialog just before it is shown modally.
extern std::function<void(QDialog&)> OnModalDialogShown;

// Runs dialog modally and returns its result.
int ExecModal(QDialog& dialog);

// Runs dialog modally and active, gives the activation back to the window it
// came from and returns its result. A desktop's window manager would do that; on a
// display without one nobody does, and the keys would then move the focus
// through the window without any control being announced.
int RunModalAndReturn(QDialog& dialog);
