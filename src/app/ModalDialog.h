#pragma once
// Shows the organizer's own modal dialogs (password, search, archive list,
// font choice) through one place, so that tests can answer them.

#include <QDialog>
#include <functional>

// Called with each dialog just before it is shown modally.
extern std::function<void(QDialog&)> OnModalDialogShown;

// Runs dialog modally and returns its result.
int ExecModal(QDialog& dialog);
