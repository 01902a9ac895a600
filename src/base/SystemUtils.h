#pragma once
// Small operating-system operations used throughout the program: the program's
// instance folder and file name, the platform kind, named shared memory blocks,
// the search of the program's top-level windows and starting other programs.
// Paths are byte strings in the file system's encoding (UTF-8) and use "/".

#include <QString>
#include <functional>
#include <string>
#include <vector>

// The instance folder: $SEVRA_HOME when set, else $XDG_DATA_HOME/sevra/, else
// ~/.local/share/sevra/; always ending with "/". Read anew on every call so
// that tests can point it elsewhere.
std::string ProgramFolder();

// folder + relativePath, each part of relativePath matched against what exists
// without regard to case ("DataBase/Data.STM" finds "Database/data.stm"). Parts
// that exist in no spelling are kept as written.
std::string FindPathIgnoringCase(const std::string& folder, const std::string& relativePath);

// The program file's name; without the extension it is cut before the first ".".
std::string ExeName(bool withExtension);

std::string RepeatChar(char ch, int count);

// Path with a final "/"; an empty path stays empty.
std::string IncludeBackslash(const std::string& path);

// The platform family: 0 old 32-bit, 1 the 9x family, 2 the NT family. This
// system always answers 2, so the rules and settings sections of the NT family apply.
int OsKind();

// Starts file with parameters (split at blanks), detached, in the file's own
// folder. False only when the program could not be started.
bool RunProgram(const std::string& file, const std::string& parameters);

// A read/write view of the shared memory block name (POSIX shared memory).
// The first call for a name creates the block with size bytes and maps it; a
// later call maps the same block anew (size is then ignored) and releases the
// earlier view. nullptr on any error. Blocks stay until the program ends.
void* OpenSharedBlock(std::size_t size, const std::string& name);

struct TWindowInfo {
    std::intptr_t Handle = 0;
    QString Title;
    QString ClassName;
};

// The program's own top-level windows are listed by a source that the user
// interface installs (the base library knows no widgets).
using WindowSource = std::function<std::vector<TWindowInfo>()>;
void SetWindowSource(WindowSource source);

// The top-level windows that match: (includeUntitled or a title) and the title
// contains titlePart (when not empty) and the class name contains classPart
// (when not empty) and handle is -1 or the window's own.
std::vector<TWindowInfo> FindTopWindows(const QString& titlePart, const QString& classPart,
                                        std::intptr_t handle, bool includeUntitled);
std::vector<TWindowInfo> FindTopWindowsByTitles(const std::vector<QString>& titleParts);

// True when a window of this program, or of another running instance that has
// claimed the title (see SingleInstance.h), has exactly this title.
bool WindowExists(const QString& title);
