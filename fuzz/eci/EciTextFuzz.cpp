// Arbitrary text through the Latin voice's preparation and the engine's reading
// of annotations: neither may crash, hang or read astray.

#include "ECIPlayer.h"
#include "EciAnnotations.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // The first byte chooses the speed (-1..254) and whether a file is written.
    const int speed = static_cast<int>(data[0] >> 1) * 2 - 1;
    const bool toFile = (data[0] & 1) != 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const TEciPreparedText prepared = PrepareEciText(text, toFile, speed);
    eci::VoiceSettings voice;
    eci::ParseText(prepared.Text, true, voice);
    return 0;
}
