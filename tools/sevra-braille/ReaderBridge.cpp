/*
 * Sets up a private datagram socket for the organizer's records, filters what arrives there and
 * turns it into what the braille display shows. Open must succeed first: it binds the socket,
 * records the socket file's inode and writes this process id into the shared reader block.
 * ReceivePending drains the socket, Take parses one datagram, and Apply updates the registered and
 * active flags or the line. Each applied event ends in Refresh, which cuts the window out of the
 * line or hands the display back. PanLeft and PanRight move windowStart_ by whole display widths.
 */
#include "ReaderBridge.h"

#include "Braille.h"
#include "ReaderLink.h"
#include "SystemUtils.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using namespace ReaderRecord;

namespace {

constexpr std::size_t kReaderWindowSize = 4;
constexpr mode_t kSocketMode = 0600;
// Room for one credentials message; a larger control payload sets MSG_CTRUNC and the datagram is
// dropped.
constexpr std::size_t kCredentialSpace = CMSG_SPACE(sizeof(ucred));

std::int32_t* ReaderBlock() {
    return static_cast<std::int32_t*>(
        OpenSharedBlock(kReaderWindowSize, SharedName(kReaderBlockName)));
}

bool OutputIsOurs() {
    const auto* flag =
        static_cast<const std::uint8_t*>(OpenSharedBlock(1, SharedName(kBrailleFlagName)));
    // When the flag block cannot be opened, the output counts as the organizer's.
    return flag == nullptr || *flag == kBrailleOutputOurs;
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
    // The length check keeps at least one byte of sun_path unused, and the caller passes a
    // zero-initialised address, so that byte ends the path.
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    return true;
}

// True when a bridge is listening at the address.
bool Answers(const sockaddr_un& address) {
    const int probe = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // Connecting a datagram socket fails when no socket is bound at the path, so a file left
    // behind by an ended bridge counts as not answering.
    const bool answers = probe >= 0 && connect(probe, reinterpret_cast<const sockaddr*>(&address),
                                               sizeof address) == 0;
    if (probe >= 0)
        close(probe);
    return answers;
}

// The sender's process when it is this user's, from the credentials the
// kernel attaches; 0 otherwise.
pid_t SenderOfThisUser(msghdr& message) {
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_CREDENTIALS)
            continue;
        ucred credentials{};
        std::memcpy(&credentials, CMSG_DATA(header), sizeof credentials);
        // Only the first credentials message decides; a sender of another user gives 0, and the
        // caller drops its datagram.
        return credentials.uid == getuid() ? credentials.pid : 0;
    }
    return 0;
}

bool ProcessExists(pid_t pid) {
    // EPERM means the process exists but may not be signalled, so it still counts as alive.
    return kill(pid, 0) == 0 || errno == EPERM;
}

} // namespace

TReaderBridge::~TReaderBridge() {
    if (socket_ < 0)
        return;
    close(socket_);
    unlink(socketPath_.c_str());
    // The block is cleared only while it still names this process, so a newer bridge's id is kept.
    if (std::int32_t* block = ReaderBlock(); block && *block == getpid())
        *block = 0;
}

bool TReaderBridge::StillNeeded() const {
    struct stat status {};
    // A bridge that has since rebound the path has a new inode, so this one sees the mismatch and
    // ends.
    if (socket_ < 0 || lstat(socketPath_.c_str(), &status) != 0 || status.st_ino != socketInode_)
        return false;
    return organizer_ == 0 || ProcessExists(organizer_);
}

bool TReaderBridge::Open(std::string& error) {
    socketPath_ = ReaderSocketPath();
    sockaddr_un address{};
    if (!FillAddress(socketPath_, address)) {
        error = "no private runtime folder for the reader's socket (set XDG_RUNTIME_DIR)";
        return false;
    }
    if (Answers(address)) {
        error = "another bridge is already running at " + socketPath_;
        return false;
    }
    // Answers found no bridge, so any file still at the path is left over; removing it lets bind
    // succeed.
    unlink(socketPath_.c_str()); // a socket left by a bridge that ended
    socket_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int on = 1;
    if (socket_ < 0 ||
        bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        chmod(socketPath_.c_str(), kSocketMode) != 0 ||
        setsockopt(socket_, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0) {
        error = "cannot open " + socketPath_ + ": " + std::strerror(errno);
        if (socket_ >= 0)
            close(socket_);
        socket_ = -1;
        return false;
    }
    struct stat status {};
    if (stat(socketPath_.c_str(), &status) == 0)
        socketInode_ = status.st_ino;
    std::int32_t* block = ReaderBlock();
    if (block == nullptr) {
        error = "cannot open the shared block " + SharedName(kReaderBlockName);
        return false;
    }
    *block = getpid();
    return true;
}

void TReaderBridge::ReceivePending() {
    // One byte beyond the longest record; a longer datagram comes back with MSG_TRUNC and is
    // dropped.
    std::vector<std::uint8_t> buffer(kMaxDatagramSize + 1);
    alignas(cmsghdr) char control[kCredentialSpace];
    for (;;) {
        iovec part{buffer.data(), buffer.size()};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t size = recvmsg(socket_, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        // This includes EAGAIN once the socket is drained, which ends the loop.
        if (size < 0)
            return;
        const pid_t sender = SenderOfThisUser(message);
        if ((message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0 || sender == 0) {
            ++dropped_;
            continue;
        }
        // Set before Take, so a Registration records this sender as the organizer.
        sender_ = sender;
        Take(buffer.data(), static_cast<std::size_t>(size));
    }
}

void TReaderBridge::Take(const std::uint8_t* data, std::size_t size) {
    const auto event = ParseDatagram(data, size);
    if (!event) {
        ++dropped_;
        return;
    }
    Apply(*event);
}

void TReaderBridge::Apply(const TReaderEvent& event) {
    switch (event.Kind) {
    case TReaderMessage::Registration:
        // A registration without a window still names its sender as the organizer.
        registered_ = event.Mode != kModeNoWindow;
        organizer_ = sender_;
        break;
    case TReaderMessage::Unregistration:
        registered_ = active_ = false;
        break;
    case TReaderMessage::Mode:
        if (event.Mode == kModeUnregistered)
            registered_ = false;
        active_ = event.Mode == kModeActive;
        break;
    case TReaderMessage::Deactivated:
        active_ = false;
        break;
    case TReaderMessage::DisplayText:
        ShowLine(event);
        break;
    }
    Refresh();
}

// A new line opens the window on the part that holds the caret.
void TReaderBridge::ShowLine(const TReaderEvent& event) {
    line_ = FromAnsi(event.Text);
    caret_ = event.Pos;
    const int width = display_.Width();
    // Example: width 40 and caret 85 give 85 / 40 * 40 = 80; with no caret or no display the
    // window starts at 0.
    windowStart_ = width > 0 && caret_ > 0 ? caret_ / width * width : 0;
}

bool TReaderBridge::Showing() const {
    return registered_ && active_ && OutputIsOurs();
}

void TReaderBridge::Refresh() {
    if (!Showing()) {
        // Release only after something was shown, so repeated refreshes do not release again.
        if (shown_)
            display_.Release();
        shown_ = false;
        return;
    }
    const int width = display_.Width();
    // Without a display, the line, caret and window are kept for the next connection.
    if (width <= 0)
        return;
    const QString cells = line_.mid(windowStart_, width).leftJustified(width, QLatin1Char(' '));
    const bool caretInWindow = caret_ >= windowStart_ && caret_ < windowStart_ + width;
    // The cursor is 1-based: caret 85 in a window starting at 80 gives cell 6.
    shown_ = display_.Show(cells, caretInWindow ? caret_ - windowStart_ + 1 : 0);
}

void TReaderBridge::PanLeft() {
    const int width = display_.Width();
    if (width <= 0 || windowStart_ == 0)
        return;
    windowStart_ = std::max(0, windowStart_ - width);
    Refresh();
}

void TReaderBridge::PanRight() {
    const int width = display_.Width();
    // The limit is the line's length or just past the caret, whichever is larger; a line of 50
    // cells on a 40-cell display pans from 0 to 40, then stops since 80 >= 50.
    if (width <= 0 || windowStart_ + width >= std::max<int>(line_.size(), caret_ + 1))
        return;
    windowStart_ += width;
    Refresh();
}
