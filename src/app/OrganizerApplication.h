#pragma once
// The application object: exceptions that escape an event handler reach the
// main window's handler, which shows them and lets the program carry on.

#include <QApplication>
#include <functional>

class TOrganizerApplication : public QApplication {
public:
    TOrganizerApplication(int& argc, char** argv);

    // Called with the message of every exception that reaches the event loop.
    std::function<void(const QString&)> OnException;

    bool notify(QObject* receiver, QEvent* event) override;
};
