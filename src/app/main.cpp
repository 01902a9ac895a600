// The organizer's entry: one instance per user, the splash while the main
// window is created, then the event loop until the main window closes.

#include "FirstStart.h"
#include "Logo.h"
#include "MainForm.h"
#include "OrganizerApplication.h"
#include "ReadString.h"
#include "SingleInstance.h"
#include "StartFailure.h"
#include "StrMan.h"
#include "SystemUtils.h"
#include "TerminationSignals.h"
#include "Texts.h"

#include <QScreen>
#include <cstdio>

namespace {

bool HasScreenForDialogs() {
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// The failure is told in Farsi through the talking dialog, with the recorded
// voice when it loads; the details go to the error output.
int FailStart(const std::exception& error) {
    std::fprintf(stderr, "sevra-organizer: %s\n", StartFailureDetails(error).c_str());
    if (!HasScreenForDialogs())
        return 1;
    try {
        ReaderInit(LoadTactileSettings().DataPath);
    } catch (const std::exception&) {
        // without the voice the Farsi words stay silent; the dialog still shows them
    }
    {
        TStrMan strMan;
        ShowStartFailure(error, &strMan);
    }
    ReaderDone();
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
    std::unique_ptr<TfrmMain> main;
    TTerminationSignals terminationSignals([&main] {
        if (main)
            main->close();
    });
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
