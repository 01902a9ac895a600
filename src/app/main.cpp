// The organizer's entry: one instance per user, the splash while the main
// window is created, then the event loop until the main window closes.

#include "FirstStart.h"
#include "Logo.h"
#include "MainForm.h"
#include "OrganizerApplication.h"
#include "SingleInstance.h"
#include "SystemUtils.h"
#include "Texts.h"

#include <QMessageBox>
#include <QScreen>
#include <cstdio>

namespace {

bool HasScreenForDialogs() {
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

int FailStart(const std::exception& error) {
    std::fprintf(stderr, "sevra-organizer: %s\n", error.what());
    if (HasScreenForDialogs())
        QMessageBox::critical(nullptr, Texts::ErrorCaption, QString::fromUtf8(error.what()));
    return 1;
}

std::vector<TWindowInfo> OwnTopLevelWindows() {
    std::vector<TWindowInfo> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible())
            windows.push_back({static_cast<std::intptr_t>(widget->winId()), widget->windowTitle(),
                               QString::fromLatin1(widget->metaObject()->className())});
    return windows;
}

} // namespace

int main(int argc, char** argv) {
    TOrganizerApplication app(argc, argv);
    TInstanceClaim claim;
    if (WindowExists(Texts::MainCaption) || !claim.Claim(Texts::MainCaption))
        return 0;
    SetWindowSource(OwnTopLevelWindows);
    try {
        SeedProgramFolder();
    } catch (const std::exception& error) {
        return FailStart(error);
    }

    auto splash = std::make_unique<TfLogo>();
    splash->show();
    QApplication::processEvents();

    std::unique_ptr<TfrmMain> main;
    try {
        main = std::make_unique<TfrmMain>(TOrganizerDatabase::DefaultPath());
    } catch (const std::exception& error) {
        splash.reset();
        return FailStart(error);
    }
    main->setWindowTitle(Texts::MainCaption);
    app.OnException = [&main](const QString& message) {
        main->ApplicationEvents1Exception(message);
    };
    splash.reset();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        main->move(screen->availableGeometry().center() - main->rect().center());
    main->show();
    main->activateWindow();
    return app.exec();
}
