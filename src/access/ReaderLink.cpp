/*
 * Finds the screen reader bridge, checks that it is alive, and sends it the organizer's messages
 * as datagrams on a Unix socket. ReadReaderWindow takes the reader's process id from the shared
 * block. IsWindow probes that process, and Connect opens or keeps a socket to the socket file in
 * the private runtime folder. Every send goes through Send, which asks IsWindow first, so with no
 * reader each message is dropped. LastRegistration and LastMode keep what was last sent, so
 * SendDisplayText can register again when the reader has come back.
 */
#include "ReaderLink.h"

#include "SystemUtils.h"

#include <QCoreApplication>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace ReaderRecord;

namespace {

constexpr std::size_t kReaderWindowSize = 4;
constexpr mode_t kPrivateFolderMode = 0700;
constexpr mode_t kOthersAccess = 077;
constexpr unsigned char kFirstPrintable = 32;

std::string EnvOrEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A folder owned by this user, closed to everybody else.
bool IsPrivateFolder(const std::string& folder) {
    // lstat does not follow a symbolic link, so a link standing in the folder's place is not a
    // directory and is refused.
    struct stat status {};
    return lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == getuid() && (status.st_mode & kOthersAccess) == 0;
}

// The id of the calling thread: the application id is made of it, so that
// every message of one run carries the same one.
std::uint32_t UserInterfaceThreadId() {
    // The static keeps the id of the first thread that calls it, so later calls from any thread
    // return that same value.
    static const auto id = static_cast<std::uint32_t>(gettid());
    return id;
}

AnsiString WithoutControlCharacters(const AnsiString& text) {
    AnsiString cleaned;
    // Keeps bytes from 32 up and stops at 500 kept bytes: "a\tb" becomes "ab", and 600 letters
    // keep their first 500.
    cleaned.reserve(std::min(text.size(), kMaxDisplayChars));
    for (const char ch : text) {
        if (static_cast<unsigned char>(ch) < kFirstPrintable)
            continue;
        cleaned += ch;
        if (cleaned.size() == kMaxDisplayChars)
            break;
    }
    return cleaned;
}

} // namespace

std::string SharedName(const std::string& name) {
    return name + EnvOrEmpty("SEVRA_BLOCK_SUFFIX");
}

std::string ReaderRuntimeFolder() {
    std::string folder = EnvOrEmpty("XDG_RUNTIME_DIR");
    if (folder.empty()) {
        folder = "/tmp/sevra-" + std::to_string(getuid());
        // An existing folder makes mkdir fail; either way IsPrivateFolder below decides whether
        // the folder is used.
        mkdir(folder.c_str(), kPrivateFolderMode);
    }
    return IsPrivateFolder(folder) ? folder : std::string();
}

std::string ReaderSocketPath() {
    const std::string folder = ReaderRuntimeFolder();
    return folder.empty() ? folder : folder + "/" + SharedName(kReaderBlockName);
}

TReaderLink::TReaderLink(std::string blockName) : blockName_(std::move(blockName)) {}

TReaderLink::~TReaderLink() {
    Disconnect();
}

void TReaderLink::ReadReaderWindow() {
    // The old socket is closed so the next Connect opens a new one toward the reader the block
    // names now; when the block cannot be opened the id stays 0 and IsWindow fails.
    Disconnect();
    ReaderWindow = 0;
    if (const void* block = OpenSharedBlock(kReaderWindowSize, blockName_))
        std::memcpy(&ReaderWindow, block, sizeof ReaderWindow);
}

bool TReaderLink::IsWindow() {
    // Signal 0 only checks that the process can be signalled; nothing is delivered.
    if (ReaderWindow <= 0 || kill(ReaderWindow, 0) != 0) {
        Disconnect();
        return false;
    }
    return Connect();
}

// Connected while the socket file is still the one connected to: a reader
// that ended or was started anew leaves another file, or none.
bool TReaderLink::Connect() {
    const std::string path = ReaderSocketPath();
    sockaddr_un address{};
    struct stat status {};
    // A path as long as sun_path or longer is refused, so the zeroed address keeps a terminating
    // zero after the copied bytes.
    if (path.empty() || path.size() >= sizeof address.sun_path ||
        lstat(path.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode) ||
        status.st_uid != getuid()) {
        Disconnect();
        return false;
    }
    // The inode tells the connected socket file from a new one that a restarted reader makes at
    // the same path.
    if (socket_ >= 0 && status.st_ino == socketInode_)
        return true;
    Disconnect();
    socket_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    if (connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        Disconnect();
        return false;
    }
    socketInode_ = status.st_ino;
    return true;
}

void TReaderLink::Disconnect() {
    if (socket_ >= 0)
        close(socket_);
    socket_ = -1;
}

// Never waits: a reader that cannot take the message now misses it, and one
// that has gone is looked for again by the next display text.
void TReaderLink::Send(TReaderMessage kind, std::uint32_t wParam, const TRecord& record) {
    if (!IsWindow())
        return;
    const auto datagram = PackDatagram(kind, wParam, record);
    // MSG_NOSIGNAL keeps a gone peer from raising SIGPIPE. EAGAIN only means the reader's queue is
    // full, so the socket is kept; any other error closes it, and the next message connects again.
    if (send(socket_, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL) < 0 &&
        errno != EAGAIN)
        Disconnect();
}

TAppId TReaderLink::AppId() const {
    // With title "Org" and thread 1234 the text is 8 characters. MakeAppId keeps at most 30, so a
    // title of 30 or more characters leaves no thread id in it.
    return MakeAppId(AppTitle + '\x01' + std::to_string(UserInterfaceThreadId()));
}

std::uint32_t TReaderLink::LastThreadId() const {
    return ReadRegistration(LastRegistration).ThreadId;
}

void TReaderLink::Register(std::uint8_t mode, std::int32_t value,
                           std::optional<std::int32_t> control) {
    TRegistration registration;
    registration.Mode = mode;
    registration.Value = value;
    if (mode != kModeNoWindow)
        registration.Window = control ? *control : (MainWindow ? MainWindow() : -1);
    // This thread id becomes, through LastThreadId, the wParam of later unregistration and display
    // text messages.
    registration.ThreadId = registration.Window == -1 ? 0 : UserInterfaceThreadId();
    registration.AppId = AppId();
    LastRegistration = BuildRegistration(registration);
    Send(TReaderMessage::Registration, registration.ThreadId, LastRegistration);
    SendMode(mode);
}

void TReaderLink::Unregister() {
    // Before any registration LastRegistration is all zeros, so this thread id is 0.
    Send(TReaderMessage::Unregistration, LastThreadId(), BuildUnregistration(AppId()));
    SendMode(kModeUnregistered);
}

void TReaderLink::SendDisplayText(const AnsiString& text, std::int32_t pos) {
    const TRecord record = BuildDisplayText(AppId(), LastMode, WithoutControlCharacters(text), pos);
    if (!IsWindow()) {
        ReadReaderWindow();
        // Registers again with the last registration's mode and value 0, so a restarted reader
        // learns of this program before the text arrives.
        Register(ReadRegistration(LastRegistration).Mode, 0);
    }
    Send(TReaderMessage::DisplayText, LastThreadId(), record);
}

void TReaderLink::SendMode(std::uint8_t mode) {
    LastMode = mode;
    Send(TReaderMessage::Mode, mode, BuildMode(mode));
}

void TReaderLink::SendDeactivated() {
    Send(TReaderMessage::Deactivated, 0, {});
}

TReaderLink& ReaderLink() {
    static TReaderLink link;
    return link;
}

std::string ReaderBridgeProgram() {
    if (const char* program = std::getenv("SEVRA_BRAILLE"))
        return program;
    const std::string beside =
        QCoreApplication::applicationDirPath().toStdString() + "/sevra-braille";
    std::error_code error;
    return std::filesystem::is_regular_file(beside, error) ? beside : std::string();
}

bool StartReaderBridge() {
    TReaderLink& link = ReaderLink();
    link.ReadReaderWindow();
    // A reader that already answers is left alone: nothing is started and the result is false.
    if (link.IsWindow())
        return false;
    const std::string program = ReaderBridgeProgram();
    return !program.empty() && RunProgram(program, "--organizer " + std::to_string(getpid()));
}
