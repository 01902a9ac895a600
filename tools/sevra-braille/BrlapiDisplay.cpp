/*
 * Drives a braille display through BrlAPI for the bridge, connecting lazily and retrying no more
 * often than every retryMs. Connect opens the connection and learns the width, Show enters tty
 * mode on first use and writes the cells, ReadPan polls for the two pan commands, and Release
 * hands the display back. Any failed BrlAPI call, or the connectionBroken flag raised by
 * NoteException, goes through Disconnect, after which Connect may try again once MsToNextTry
 * reaches 0. The connectionBroken flag is shared by every instance in the process, and the handle
 * lives in a buffer sized by the library.
 */
#include "BrlapiDisplay.h"

#include <brlapi.h>
#include <cstdio>

namespace {

// Errors that arrive with a later packet end the connection; libbrlapi's own
// handler would end the program.
bool connectionBroken = false;

// Installed as the handle's exception handler; it only raises the flag, which Show and ReadPan
// check after their calls.
void NoteException(brlapi_handle_t*, int, brlapi_packetType_t, const void*, size_t) {
    connectionBroken = true;
}

std::string LastError() {
    return brlapi_strerror(&brlapi_error);
}

} // namespace

// The handle points into storage of the size the library reports; nothing is connected until
// Connect.
TBrlapiDisplay::TBrlapiDisplay(int retryMs)
    : handleStorage_(new unsigned char[brlapi_getHandleSize()]),
      handle_(reinterpret_cast<brlapi_handle_t*>(handleStorage_.get())), retryMs_(retryMs) {}

TBrlapiDisplay::~TBrlapiDisplay() {
    if (connected_)
        brlapi__closeConnection(handle_);
}

// Returns -1 while connected, otherwise the milliseconds left before the next try, never below 0:
// with nextTry_ at 5000 and now at 4200 it gives 800.
int TBrlapiDisplay::MsToNextTry(std::int64_t nowMs) const {
    if (connected_)
        return -1;
    return static_cast<int>(std::max<std::int64_t>(0, nextTry_ - nowMs));
}

bool TBrlapiDisplay::Connect(std::int64_t nowMs) {
    if (connected_ || nowMs < nextTry_)
        return false;
    // The next try is set before attempting, so a failure waits a full retryMs; with 5000 at time
    // 1000, the next try comes no sooner than 6000.
    nextTry_ = nowMs + retryMs_;
    // Host and authorization come from BRLAPI_HOST and BRLAPI_AUTH, else the defaults.
    descriptor_ = brlapi__openConnection(handle_, nullptr, nullptr);
    unsigned int columns = 0, rows = 0;
    if (descriptor_ < 0 || brlapi__getDisplaySize(handle_, &columns, &rows) < 0) {
        const std::string why = LastError();
        if (descriptor_ >= 0)
            brlapi__closeConnection(handle_);
        descriptor_ = -1;
        // The failure is reported once until a success clears failureSaid_; the seconds come from
        // integer division, so 2500 ms shows as 2.
        if (!failureSaid_)
            std::fprintf(stderr,
                         "sevra-braille: no braille display through BrlAPI (%s); trying again "
                         "every %d seconds\n",
                         why.c_str(), retryMs_ / 1000);
        failureSaid_ = true;
        return false;
    }
    brlapi__setExceptionHandler(handle_, NoteException);
    // Clears a flag left by an error on an earlier connection.
    connectionBroken = false;
    connected_ = true;
    failureSaid_ = false;
    width_ = static_cast<int>(columns);
    std::fprintf(stderr, "sevra-braille: braille display of %u cells through BrlAPI\n", columns);
    return true;
}

void TBrlapiDisplay::Disconnect(const std::string& why) {
    if (!connected_)
        return;
    brlapi__closeConnection(handle_);
    // Tty mode ends with the connection, so the next Show enters it again.
    connected_ = inTty_ = false;
    descriptor_ = -1;
    std::fprintf(stderr, "sevra-braille: lost the braille display (%s)\n", why.c_str());
}

// Takes the display for the bridge's lines and asks for the pan keys only.
bool TBrlapiDisplay::TakeTty() {
    if (inTty_)
        return true;
    if (brlapi__enterTtyModeWithPath(handle_, nullptr, 0, nullptr) < 0) {
        Disconnect(LastError());
        return false;
    }
    const brlapi_keyCode_t panKeys[] = {BRLAPI_KEY_TYPE_CMD | BRLAPI_KEY_CMD_FWINLT,
                                        BRLAPI_KEY_TYPE_CMD | BRLAPI_KEY_CMD_FWINRT};
    // All keys are ignored first, so only the two pan commands reach ReadPan.
    brlapi__ignoreAllKeys(handle_);
    brlapi__acceptKeys(handle_, brlapi_rangeType_key, panKeys, 2);
    inTty_ = true;
    return true;
}

bool TBrlapiDisplay::Show(const QString& cells, int cursor) {
    if (!connected_ || !TakeTty())
        return false;
    const QByteArray text = cells.toUtf8();
    brlapi_writeArguments_t arguments = BRLAPI_WRITEARGUMENTS_INITIALIZER;
    // The region starts at cell 1 and its size is the QString's count of UTF-16 units.
    arguments.regionBegin = 1;
    arguments.regionSize = static_cast<int>(cells.size());
    arguments.text = text.constData();
    arguments.textSize = static_cast<int>(text.size());
    arguments.charset = const_cast<char*>("UTF-8");
    arguments.cursor = cursor;
    // A flag raised by an earlier exception also disconnects, even when the write itself
    // succeeded.
    if (brlapi__write(handle_, &arguments) < 0 || connectionBroken) {
        Disconnect(LastError());
        return false;
    }
    return true;
}

void TBrlapiDisplay::Release() {
    if (!connected_ || !inTty_)
        return;
    // inTty_ is cleared first, so a failed leave is never tried again.
    inTty_ = false;
    if (brlapi__leaveTtyMode(handle_) < 0)
        Disconnect(LastError());
}

TBrlapiDisplay::TPan TBrlapiDisplay::ReadPan() {
    if (!connected_)
        return TPan::None;
    brlapi_keyCode_t key = 0;
    // Non-blocking: 0 means no key is waiting.
    const int read = brlapi__readKey(handle_, 0, &key);
    if (read < 0 || connectionBroken) {
        Disconnect(read < 0 ? LastError() : "the connection broke");
        return TPan::None;
    }
    if (read == 0 || (key & BRLAPI_KEY_TYPE_MASK) != BRLAPI_KEY_TYPE_CMD)
        return TPan::None;
    // Keeps the command and its argument and drops any flag bits before comparing with the pan
    // commands.
    const brlapi_keyCode_t command = key & (BRLAPI_KEY_CMD_BLK_MASK | BRLAPI_KEY_CMD_ARG_MASK);
    if (command == BRLAPI_KEY_CMD_FWINLT)
        return TPan::Left;
    if (command == BRLAPI_KEY_CMD_FWINRT)
        return TPan::Right;
    return TPan::None;
}
