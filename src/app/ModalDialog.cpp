#include "ModalDialog.h"

std::function<void(QDialog&)> OnModalDialogShown;

int ExecModal(QDialog& dialog) {
    if (OnModalDialogShown)
        OnModalDialogShown(dialog);
    return RunModalAndReturn(dialog);
}

int RunModalAndReturn(QDialog& dialog) {
    // Once shown, the dialog takes the keys: without a window manager nobody
    // else activates it, and every key would go to the blocked window.
    QMetaObject::invokeMethod(
        &dialog, [&dialog] { dialog.activateWindow(); }, Qt::QueuedConnection);
    const int result = dialog.exec();
    if (QWidget* parent = dialog.parentWidget(); parent != nullptr && parent->isVisible())
        parent->window()->activateWindow();
    return result;
}
