/*
 * Prepares the program folder on a first start. It creates the folder with a Database subfolder
 * and proves it writable with a probe file. It then copies the settings and the holiday calendar
 * from the installed data folder and links Data and Help to it. A target that already exists, or a
 * source that is missing, is left alone. A failure to create or write the folder raises
 * TStartupError naming the program folder.
 */
#include "FirstStart.h"

#include "OrganizerDatabase.h"
#include "SystemUtils.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Marks the place in the seeded settings where this installation's data folder goes.
constexpr std::string_view kDataFolderMark = "@SEVRA_DATA@";

[[noreturn]] void FailSeeding(const std::string& what) {
    throw TStartupError(TStartupError::TPlace::Folder, ProgramFolder(),
                        "The folder " + ProgramFolder() + " cannot be prepared: " + what);
}

std::string ReadWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Writes beside the target and renames, so a file is either whole or absent.
void WriteNewFile(const fs::path& target, const std::string& contents) {
    // For a target of Zozevar.ini the partial file is Zozevar.ini.new; if writing stops early,
    // only that file is left and never a half-written target.
    const fs::path partial = target.string() + ".new";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << contents;
        if (!out.flush())
            FailSeeding("cannot write " + partial.string());
    }
    std::error_code error;
    fs::rename(partial, target, error);
    if (error)
        FailSeeding(error.message());
}

void SeedFile(const std::string& name, const std::string& dataFolder, bool fillDataFolder) {
    const fs::path target = FindPathIgnoringCase(ProgramFolder(), name);
    const fs::path source = fs::path(dataFolder) / name;
    if (fs::exists(target) || !fs::exists(source))
        return;
    std::string contents = ReadWhole(source);
    // Each mark is replaced by the data folder path, and the next search starts where the
    // replacement was made; when fillDataFolder is false the loop does not run at all.
    for (auto at = contents.find(kDataFolderMark); fillDataFolder && at != std::string::npos;
         at = contents.find(kDataFolderMark, at))
        contents.replace(at, kDataFolderMark.size(), dataFolder);
    WriteNewFile(target, contents);
}

void SeedLink(const std::string& name, const fs::path& installed) {
    const fs::path link = FindPathIgnoringCase(ProgramFolder(), name);
    std::error_code error;
    // symlink_status also finds a link that exists but points nowhere, so such a dangling link is
    // kept rather than replaced.
    if (fs::exists(fs::symlink_status(link, error)) || !fs::exists(installed, error))
        return;
    fs::create_directory_symlink(installed, link,
                                 error); // a folder that refuses links does without
}

} // namespace

std::string InstalledDataFolder() {
    // An empty SEVRA_DATA_DIR counts as unset.
    if (const char* folder = std::getenv("SEVRA_DATA_DIR"); folder && *folder)
        return IncludeBackslash(folder);
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error).parent_path();
    // The candidates are tried in this order from the executable's folder, and the first one that
    // is a directory wins; if neither is, the one-level path is returned without a check.
    for (const char* relative : {"../../share/sevra", "../share/sevra"}) {
        const fs::path candidate = (program / relative).lexically_normal();
        if (fs::is_directory(candidate, error))
            return IncludeBackslash(candidate.string());
    }
    return IncludeBackslash((program / "../share/sevra").lexically_normal().string());
}

void SeedProgramFolder() {
    const fs::path folder = ProgramFolder();
    std::error_code error;
    fs::create_directories(folder / "Database", error);
    if (error)
        FailSeeding(error.message());
    // Creating a file is the test of whether the folder can be written; the probe is removed
    // afterwards, and a failed removal is ignored.
    const fs::path probe = folder / ".write-test";
    {
        std::ofstream out(probe);
        if (!out)
            FailSeeding("it is not writable");
    }
    fs::remove(probe, error);
    const std::string data = InstalledDataFolder();
    SeedFile("Zozevar.ini", data, true);
    SeedFile("Taghvim.INI", data, false);
    SeedLink("Data", data);
    SeedLink("Help", fs::path(data) / "Help");
}
