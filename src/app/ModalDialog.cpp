#include "ModalDialog.h"

std::function<void(QDialog&)> OnModalDialogShown;

int ExecModal(QDialog& dialog) {
    if (OnModalDialogShown)
        OnModalDialogShown(dialog);
    return RunModalAndReturn(dialog);
}

int RunModalAndReturn(QDialog& dialog) {
    const int result = dialog.exec();
    if (QWidget* parent = dialog.parentWidget(); parent != nullptr && parent->isVisible())
        parent->window()->activateWindow();
    return result;
}
