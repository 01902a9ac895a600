// Feeds arbitrary bytes to every reader of sound images: the decoders of the
// audio layer and the WAV utilities. None may crash, hang or read astray.

#include "AudioLayer.h"
#include "WaveUtils.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void DrainDecoder(const std::string& image, std::uint32_t flags) {
    const audio::AudioHandle decoder =
        audio::StreamCreateMemory(image.data(), image.size(), flags | audio::kDecode);
    char buffer[4096];
    while (audio::ChannelGetData(decoder, buffer, sizeof buffer) > 0) {
    }
    audio::ChannelGetLength(decoder);
    audio::StreamFree(decoder);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string image(reinterpret_cast<const char*>(data), size);
    DrainDecoder(image, 0);
    DrainDecoder(image, audio::kMono | audio::kFloat);
    DecodeToWave(image, true);
    std::string out;
    SoundToWave(image, false, out);
    ResampleWave(image, out, 22050, 11025);
    ResampleWave(image, out, 8000, 44100);
    StretchWave(image, out);
    return 0;
}
