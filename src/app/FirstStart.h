#pragma once
// The instance folder and its first start: the folder is created and seeded
// with the settings, the holiday calendar and links to the installed data.
// An existing file is never overwritten.

#include <string>

// Where the installed read-only data lives: $SEVRA_DATA_DIR when set, else
// share/sevra beside the program (a build tree runs in place), else the
// installation's share/sevra.
std::string InstalledDataFolder();

// Creates and seeds ProgramFolder(). TStartupError when it cannot be written.
void SeedProgramFolder();
