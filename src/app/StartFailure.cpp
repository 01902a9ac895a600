/*
 * Turns a start-up exception into the user's message and the error-output line by testing its
 * dynamic type; ShowStartFailure shows that message in the talking dialog as an error with one OK
 * button.
 */
#include "StartFailure.h"

#include "Dialog.h"
#include "OrganizerDatabase.h"
#include "StrMan.h"
#include "Texts.h"

QString StartFailureMessage(const std::exception& error) {
    if (const auto* voice = dynamic_cast<const TTactileError*>(&error))
        return Texts::VoiceMissing + QLatin1Char('\n') + QString::fromStdString(voice->Path());
    // For a TStartupError, Place picks the database text; every other place gets the folder text.
    if (const auto* startup = dynamic_cast<const TStartupError*>(&error))
        return (startup->Place() == TStartupError::TPlace::Database ? Texts::DatabaseUnusable
                                                                    : Texts::FolderUnusable) +
               QLatin1Char('\n') + QString::fromStdString(startup->Path());
    return QString::fromUtf8(error.what());
}

std::string StartFailureDetails(const std::exception& error) {
    if (const auto* voice = dynamic_cast<const TTactileError*>(&error))
        return std::string(error.what()) + " " + voice->Path();
    return error.what();
}

void ShowStartFailure(const std::exception& error, TStrMan* strMan) {
    ShowTalkingDialog(StartFailureMessage(error), Texts::ErrorCaption, strMan, kDialogRightToLeft,
                      TDialogIcon::Error, kButtonsOk);
}
