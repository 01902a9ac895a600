#pragma once
// What the user is told when the organizer cannot start: a Farsi sentence,
// spoken through the talking dialog like every other message of the program.

#include <QString>
#include <exception>
#include <string>

class TStrMan;

// The Farsi message for a start-up failure: the database or the program's
// folder cannot be used, or the recorded voice is missing; any other failure
// keeps its own message. Where it helps, the file concerned follows.
QString StartFailureMessage(const std::exception& error);

// The failure for the error output, in English, with the file concerned.
std::string StartFailureDetails(const std::exception& error);

// Shows and speaks the message in the talking dialog, through strMan.
void ShowStartFailure(const std::exception& error, TStrMan* strMan);
