#pragma once
// The reader bridge: it stands where the screen reader stands for the
// organizer. It publishes its process id in the reader's shared block, takes
// the organizer's records at a Unix socket in the user's runtime folder, and
// shows each display line with its caret on a braille display, only while the
// organizer is registered and active and the braille output flag says the
// display is the organizer's.

#include "ReaderRecords.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

// What the bridge needs of a braille display.
class TBrailleDisplay {
public:
    virtual ~TBrailleDisplay() = default;
    // The number of cells of one line; 0 while there is no display.
    virtual int Width() const = 0;
    // Shows exactly Width() characters, the cursor on cell `cursor` (1-based;
    // 0: none). False when the display could not take them.
    virtual bool Show(const QString& cells, int cursor) = 0;
    // Gives the display back to the screen it showed before.
    virtual void Release() = 0;
};

class TReaderBridge {
public:
    explicit TReaderBridge(TBrailleDisplay& display) : display_(display) {}
    // Leaves the block empty (when it still names this process) and removes the socket.
    ~TReaderBridge();
    TReaderBridge(const TReaderBridge&) = delete;
    TReaderBridge& operator=(const TReaderBridge&) = delete;

    // Opens the socket (mode 0600) and publishes this process in the block.
    // False, with the reason, when the runtime folder is not private or
    // another bridge already answers at the socket.
    bool Open(std::string& error);
    int SocketDescriptor() const { return socket_; }
    // False once the socket file is gone or replaced, or the organizer that
    // registered has ended: the bridge lives as long as its organizer.
    bool StillNeeded() const;
    // The organizer that started the bridge, before it has registered.
    void SetOrganizer(pid_t organizer) { organizer_ = organizer; }

    // Takes every datagram waiting at the socket. Datagrams from another
    // user's process, longer than the longest record or malformed are dropped.
    void ReceivePending();
    // Applies one datagram as if it had arrived at the socket from the user.
    void Take(const std::uint8_t* data, std::size_t size);

    // Shows the line's part under the window, or gives the display back when
    // the line is not the organizer's to show.
    void Refresh();
    // Moves the window over a line longer than the display.
    void PanLeft();
    void PanRight();

    bool Registered() const { return registered_; }
    bool Active() const { return active_; }
    const QString& Line() const { return line_; }
    int Caret() const { return caret_; }
    int WindowStart() const { return windowStart_; }
    int Dropped() const { return dropped_; }

private:
    void Apply(const TReaderEvent& event);
    bool Showing() const;
    void ShowLine(const TReaderEvent& event);

    TBrailleDisplay& display_;
    int socket_ = -1;
    std::string socketPath_;
    unsigned long socketInode_ = 0;
    pid_t sender_ = 0;    // the process of the datagram being taken
    pid_t organizer_ = 0; // the process that registered
    bool registered_ = false;
    bool active_ = false;
    bool shown_ = false;
    QString line_;
    int caret_ = -1; // 0-based, negative: no caret
    int windowStart_ = 0;
    int dropped_ = 0;
};
