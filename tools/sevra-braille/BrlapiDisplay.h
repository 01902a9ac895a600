#pragma once
// A braille display reached through BrlAPI, the client interface of the
// BRLTTY daemon. The connection is tried again every few seconds while BRLTTY
// is not there; the first failure of a run of failures is said once on
// standard error. While it shows a line, the display's own keys for moving
// the window left and right come back to the bridge; every other key stays
// with BRLTTY.

#include "ReaderBridge.h"

#include <cstdint>
#include <memory>
#include <string>

struct brlapi_handle_t;

class TBrlapiDisplay : public TBrailleDisplay {
public:
    enum class TPan { None, Left, Right };

    explicit TBrlapiDisplay(int retryMs);
    ~TBrlapiDisplay() override;

    // Connects when a try is due; true when the connection was just made.
    bool Connect(std::int64_t nowMs);
    bool Connected() const { return connected_; }
    // Milliseconds until the next try (-1 while connected).
    int MsToNextTry(std::int64_t nowMs) const;
    int Descriptor() const { return descriptor_; }
    // The next pan key waiting, or None; a lost connection is noticed here.
    TPan ReadPan();

    int Width() const override { return connected_ ? width_ : 0; }
    bool Show(const QString& cells, int cursor) override;
    void Release() override;

private:
    void Disconnect(const std::string& why);
    bool TakeTty();

    std::unique_ptr<unsigned char[]> handleStorage_;
    brlapi_handle_t* handle_ = nullptr;
    int retryMs_;
    std::int64_t nextTry_ = 0;
    bool connected_ = false;
    bool inTty_ = false;
    bool failureSaid_ = false;
    int descriptor_ = -1;
    int width_ = 0;
};
