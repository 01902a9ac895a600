#include "ModalDialog.h"

std::function<void(QDialog&)> OnModalDialogShown;

int ExecModal(QDialog& dialog) {
    if (OnModalDialogShown)
        OnModalDialogShown(dialog);
    return dialog.exec();
}
