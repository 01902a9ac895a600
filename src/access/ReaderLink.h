#pragma once
// The organizer's link to the screen reader: it reads where the reader is
// from the shared block, registers the program, reports whether it is the
// active application, and sends every line meant for the braille display.
//
// The reader here is the bridge `sevra-braille`: the block holds its process
// id, and it takes the messages as datagrams on a Unix socket named after the
// block in the user's runtime folder. The reader counts as "a window" while
// that process exists and its socket answers; otherwise every message is a
// no-op, so the organizer works the same with no reader at all.

#include "AnsiText.h"
#include "ReaderRecords.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// A shared name as this session uses it: name + $SEVRA_BLOCK_SUFFIX (empty by
// default), so that tests and parallel sessions do not meet in one block.
std::string SharedName(const std::string& name);

// The folder of the reader's socket: $XDG_RUNTIME_DIR, else /tmp/sevra-<uid>
// (made with mode 0700). Empty when the folder is not the user's own and
// closed to others.
std::string ReaderRuntimeFolder();

// The reader's socket for this session's block; empty without a safe folder.
std::string ReaderSocketPath();

class TReaderLink {
public:
    // blockName: the shared block as named (SharedName applies it to the session).
    explicit TReaderLink(std::string blockName = SharedName(kReaderBlockName));
    ~TReaderLink();
    TReaderLink(const TReaderLink&) = delete;
    TReaderLink& operator=(const TReaderLink&) = delete;

    // Takes the reader's process id from the block (0 when the block fails).
    void ReadReaderWindow();
    // Stores the registration (mode 3: no window) and sends it, then SendMode(mode).
    void Register(std::uint8_t mode, std::int32_t value, std::optional<std::int32_t> control = {});
    // Sends the unregistration, then SendMode(4).
    void Unregister();
    // Shows text on the display with the caret at pos (0-based; negative: none).
    // Control characters are dropped and the text is cut to 500 characters.
    // When the reader has gone, it is looked for again and registered anew.
    void SendDisplayText(const AnsiString& text, std::int32_t pos);
    void SendMode(std::uint8_t mode);
    // The program stopped being the active application.
    void SendDeactivated();

    // The process exists and its socket (the user's own) takes datagrams.
    bool IsWindow();

    std::int32_t ReaderWindow = 0;
    TRecord LastRegistration = TRecord(ReaderRecord::kRegistrationSize, 0);
    std::uint8_t LastMode = 0;

    // The application's title, the first part of the application id.
    AnsiString AppTitle;
    // The main window's handle, or -1 while there is none.
    std::function<std::int32_t()> MainWindow;

private:
    TAppId AppId() const;
    std::uint32_t LastThreadId() const;
    bool Connect();
    void Disconnect();
    void Send(TReaderMessage kind, std::uint32_t wParam, const TRecord& record);

    std::string blockName_;
    int socket_ = -1;
    unsigned long socketInode_ = 0;
};

// The process's link, made on first use.
TReaderLink& ReaderLink();

// The reader bridge program: $SEVRA_BRAILLE when set (empty: none), else
// sevra-braille beside this program's executable when it is there.
std::string ReaderBridgeProgram();

// Starts the bridge when no reader answers for the process's link, telling it
// this process (it ends with it); true when it was started. Without the
// program the organizer goes on as before.
bool StartReaderBridge();
