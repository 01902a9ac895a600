/*
 * Implements the system helpers with POSIX calls and Qt. Folder and path lookups read the
 * environment and the file system anew on every call. Shared memory blocks are kept by name in a
 * process-wide map under a mutex, so later calls remap one descriptor. Window searches filter the
 * installed source's list, with WindowExists falling back to the single-instance socket.
 */
#include "SystemUtils.h"

#include "SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

struct SharedBlock {
    int descriptor = -1;
    std::size_t size = 0;
    void* view = nullptr;
};

std::mutex sharedBlocksMutex;
std::map<std::string, SharedBlock>& SharedBlocks() {
    static std::map<std::string, SharedBlock> blocks;
    return blocks;
}

std::mutex windowSourceMutex;
WindowSource& InstalledWindowSource() {
    static WindowSource source;
    return source;
}

} // namespace

std::string ProgramFolder() {
    // Example: with SEVRA_HOME unset and XDG_DATA_HOME "/d", gives "/d/sevra/"; with both unset
    // and HOME "/h", gives "/h/.local/share/sevra/".
    std::string folder = EnvironmentValue("SEVRA_HOME");
    if (folder.empty()) {
        std::string dataHome = EnvironmentValue("XDG_DATA_HOME");
        if (dataHome.empty())
            dataHome = EnvironmentValue("HOME") + "/.local/share";
        folder = IncludeBackslash(dataHome) + "sevra";
    }
    return IncludeBackslash(folder);
}

std::string FindPathIgnoringCase(const std::string& folder, const std::string& relativePath) {
    std::filesystem::path found(folder);
    for (const auto& part : std::filesystem::path(relativePath)) {
        std::filesystem::path next = found / part;
        std::error_code error;
        // Only a part missing in this spelling is searched; the first case-insensitive match in
        // listing order is taken. A folder that cannot be listed ends the search, keeping the part
        // as written.
        if (!std::filesystem::exists(next, error)) {
            const QString wanted = QString::fromStdString(part.string());
            for (const auto& entry : std::filesystem::directory_iterator(found, error)) {
                const QString name = QString::fromStdString(entry.path().filename().string());
                if (name.compare(wanted, Qt::CaseInsensitive) == 0) {
                    next = entry.path();
                    break;
                }
            }
        }
        found = next;
    }
    return found.string();
}

std::string ExeName(bool withExtension) {
    std::error_code error;
    // Example: "tool.bin.x" without extension gives "tool"; a failed read of the link gives an
    // empty name.
    std::string name = std::filesystem::read_symlink("/proc/self/exe", error).filename().string();
    if (!withExtension) {
        const auto dot = name.find('.');
        if (dot != std::string::npos)
            name.erase(dot);
    }
    return name;
}

std::string RepeatChar(char ch, int count) {
    return count > 0 ? std::string(static_cast<std::size_t>(count), ch) : std::string();
}

std::string IncludeBackslash(const std::string& path) {
    if (path.empty() || path.back() == '/')
        return path;
    return path + '/';
}

int OsKind() {
    return 2;
}

bool RunProgram(const std::string& file, const std::string& parameters) {
    const QString program = QString::fromStdString(file);
    // Blanks always split, quotes included, so "a  b" gives the two arguments a and b; runs of
    // blanks give no empty argument.
    const QStringList arguments =
        QString::fromStdString(parameters).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return QProcess::startDetached(program, arguments, QFileInfo(program).absolutePath());
}

void* OpenSharedBlock(std::size_t size, const std::string& name) {
    // shm_open takes a name with one leading slash and no other, so names with "/" are refused and
    // the slash is added below.
    if (name.empty() || name.find('/') != std::string::npos)
        return nullptr;
    std::lock_guard lock(sharedBlocksMutex);
    auto& blocks = SharedBlocks();
    auto it = blocks.find(name);
    if (it == blocks.end()) {
        if (size == 0)
            return nullptr;
        // Mode 0600 limits the block to this user; the descriptor stays open in the map for every
        // later remap.
        const int descriptor = shm_open(("/" + name).c_str(), O_CREAT | O_RDWR, 0600);
        if (descriptor < 0)
            return nullptr;
        struct stat status {};
        // Another process may have made the block already; never shrink it.
        if (fstat(descriptor, &status) != 0 ||
            (static_cast<std::size_t>(status.st_size) < size &&
             ftruncate(descriptor, static_cast<off_t>(size)) != 0)) {
            close(descriptor);
            return nullptr;
        }
        // Records this first call's size; later views map that many bytes even when the block is
        // larger.
        it = blocks.emplace(name, SharedBlock{descriptor, size, nullptr}).first;
    }
    SharedBlock& block = it->second;
    // Pointers from an earlier call for this name become invalid here; if mmap then fails, the
    // block is left with no view.
    if (block.view != nullptr) {
        munmap(block.view, block.size);
        block.view = nullptr;
    }
    void* view = mmap(nullptr, block.size, PROT_READ | PROT_WRITE, MAP_SHARED, block.descriptor, 0);
    if (view == MAP_FAILED)
        return nullptr;
    block.view = view;
    return view;
}

void SetWindowSource(WindowSource source) {
    std::lock_guard lock(windowSourceMutex);
    InstalledWindowSource() = std::move(source);
}

std::vector<TWindowInfo> FindTopWindows(const QString& titlePart, const QString& classPart,
                                        std::intptr_t handle, bool includeUntitled) {
    std::vector<TWindowInfo> windows;
    {
        std::lock_guard lock(windowSourceMutex);
        // The source is called with the mutex held and filtering runs on the copy; with no source
        // installed nothing is found.
        if (InstalledWindowSource())
            windows = InstalledWindowSource()();
    }
    std::vector<TWindowInfo> matches;
    for (const TWindowInfo& window : windows) {
        // Title and class are matched case-sensitively; handle -1 matches every window.
        if ((includeUntitled || !window.Title.isEmpty()) &&
            (titlePart.isEmpty() || window.Title.contains(titlePart)) &&
            (classPart.isEmpty() || window.ClassName.contains(classPart)) &&
            (handle == -1 || window.Handle == handle))
            matches.push_back(window);
    }
    return matches;
}

std::vector<TWindowInfo> FindTopWindowsByTitles(const std::vector<QString>& titleParts) {
    std::vector<TWindowInfo> all;
    for (const QString& part : titleParts) {
        auto found = FindTopWindows(part, QString(), -1, false);
        all.insert(all.end(), found.begin(), found.end());
    }
    return all;
}

bool WindowExists(const QString& title) {
    // Own windows need the exact title; the socket probe after them may wait up to its connect
    // timeout.
    for (const TWindowInfo& window : FindTopWindows(title, QString(), -1, false))
        if (window.Title == title)
            return true;
    return InstanceHoldsTitle(title);
}
