/*
 * Catches standard exceptions thrown while any event is delivered and passes their message to
 * OnException, or logs it.
 */
#include "OrganizerApplication.h"

TOrganizerApplication::TOrganizerApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TOrganizerApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        const QString message = QString::fromUtf8(error.what());
        if (OnException)
            OnException(message);
        else
            qWarning("%s", error.what());
    }
    // A caught exception counts as an unhandled event.
    return false;
}
