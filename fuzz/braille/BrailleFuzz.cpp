// The reader bridge's record reader on random datagrams: every datagram is
// either dropped or taken within its length, and the display is only ever
// given exactly its width.

#include "Braille.h"
#include "ReaderBridge.h"
#include "ReaderLink.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

class CheckingDisplay : public TBrailleDisplay {
public:
    int Width() const override { return 12; }
    bool Show(const QString& cells, int cursor) override {
        if (cells.size() != Width() || cursor < 0 || cursor > Width())
            std::abort();
        return true;
    }
    void Release() override {}
};

void RemoveBlocks() {
    for (const char* block : {kReaderBlockName, kBrailleFlagName})
        shm_unlink(std::string("/").append(SharedName(block)).c_str());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Blocks of the fuzzer's own, never the user's, removed at the end.
    setenv("SEVRA_BLOCK_SUFFIX", ("-fuzz-" + std::to_string(getpid())).c_str(), 1);
    std::atexit(RemoveBlocks);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static CheckingDisplay display;
    static TReaderBridge bridge(display);
    bridge.Take(data, size);
    bridge.PanRight();
    bridge.PanLeft();
    return 0;
}
