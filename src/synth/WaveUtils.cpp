/*
 * Builds and reshapes in-memory 16-bit PCM WAV images held as std::string bytes. It writes and
 * reads headers at fixed little-endian offsets, decodes sound files through the audio layer,
 * resamples and stretches images, and makes a one-sample silent image. SoundToWave decodes pieces
 * to mono, optionally silenced or normalised, and keeps the results in a process-wide cache
 * bounded in bytes and keyed on the source and both switches. Header sizes are usually set by
 * PatchWaveSizes once the data is in place.
 */
#include "WaveUtils.h"

#include "AudioLayer.h"
#include "BassStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <list>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

constexpr std::size_t kDecodeBlock = 10240;  // DecodeToWave's fetch and write size
constexpr std::size_t kSoundBlock = 10000;   // SoundToWave's fetch size
constexpr std::int16_t kQuietLimit = 99;     // |sample| <= this is quiet
constexpr std::size_t kNormalizeSkip = 1000; // samples left out of the peak search
constexpr double kNormalizePeak = 32766.0;
constexpr int kStretchRate = 16000;
constexpr int kSilentRate = 8000;
constexpr int kBitsPerSample = 16;
constexpr std::size_t kUnitBytes = 4; // ResampleWave's unit: two 16-bit samples
constexpr std::size_t kSampleBytes = 2;
constexpr std::size_t kRiffSizeOffset = 4;
constexpr std::size_t kDataSizeOffset = 40;
constexpr std::uint32_t kRiffHeaderRest = 8; // "RIFF" and its size field
constexpr std::uint16_t kPcmFormat = 1;
constexpr std::uint32_t kFmtChunkSize = 16;

void Put16(std::string& out, std::uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

void Put32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void Patch32(std::string& image, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        image[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Little-endian: the loop starts at the highest byte and shifts it up as each lower one is or'ed
// in, so bytes 01 02 03 04 give 0x04030201.
std::uint32_t Get32(std::string_view bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

std::uint16_t Get16(std::string_view bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                                      (static_cast<unsigned char>(bytes[offset + 1]) << 8));
}

std::int16_t SampleAt(std::string_view bytes, std::size_t offset) {
    return static_cast<std::int16_t>(Get16(bytes, offset));
}

void PutSample(std::string& out, int value) {
    Put16(out, static_cast<std::uint16_t>(value));
}

// Halves-to-even rounding, as the arithmetic these images were first made with.
long long RoundEven(double value) {
    // Under the default rounding mode llrint gives 2 for 2.5 and 4 for 3.5.
    return std::llrint(value);
}

// The channel field of the images made here: 1 for mono, 2 otherwise.
std::uint16_t ChannelField(int channels) {
    return channels == 1 ? 1 : 2;
}

// Reads a decode-only stream to its end in blocks of `block` bytes.
template <typename Append>
void ReadAll(audio::AudioHandle decoder, std::size_t block, Append append) {
    std::vector<char> buffer(block);
    while (audio::ChannelIsActive(decoder) == audio::ChannelState::Playing) {
        // The buffer is zeroed each time so the tail of a short final block is silence, which
        // DecodeToWave relies on when it appends whole blocks.
        std::fill(buffer.begin(), buffer.end(), 0);
        const std::int64_t got = audio::ChannelGetData(decoder, buffer.data(), block);
        if (got < 0)
            break;
        // The position is taken after the fetch, and once it reaches the stream's length no
        // further block is asked for. A negative count from ChannelGetData, or the channel leaving
        // the playing state, also ends the loop.
        const std::int64_t position = audio::ChannelGetPosition(decoder);
        append(buffer.data(), static_cast<std::size_t>(got));
        if (position >= audio::ChannelGetLength(decoder))
            break;
    }
}

} // namespace

TWaveHeader PcmWaveHeader(int channels, int sampleRate, int bitsPerSample, std::uint32_t dataSize) {
    TWaveHeader header;
    header.Channels = static_cast<std::uint16_t>(channels);
    header.SampleRate = static_cast<std::uint32_t>(sampleRate);
    header.BitsPerSample = static_cast<std::uint16_t>(bitsPerSample);
    // Bytes per frame: 2 channels of 16 bits give 4, so 44100 Hz gives 176400 bytes a second.
    // RiffSize counts the whole image less the 8 bytes of "RIFF" and its own field.
    header.BlockAlign = static_cast<std::uint16_t>(channels * bitsPerSample / 8);
    header.BytesPerSecond = header.SampleRate * header.BlockAlign;
    header.DataSize = dataSize;
    header.RiffSize = dataSize + static_cast<std::uint32_t>(kWaveHeaderSize) - kRiffHeaderRest;
    return header;
}

// Fields go in RIFF order, little-endian: the RIFF chunk, a 16-byte fmt chunk with format tag 1,
// and the data chunk's name and size, 44 bytes in all. Callers append the data.
std::string WaveHeaderBytes(const TWaveHeader& header) {
    std::string out;
    out.reserve(kWaveHeaderSize);
    out += "RIFF";
    Put32(out, header.RiffSize);
    out += "WAVEfmt ";
    Put32(out, kFmtChunkSize);
    Put16(out, kPcmFormat);
    Put16(out, header.Channels);
    Put32(out, header.SampleRate);
    Put32(out, header.BytesPerSecond);
    Put16(out, header.BlockAlign);
    Put16(out, header.BitsPerSample);
    out += "data";
    Put32(out, header.DataSize);
    return out;
}

bool ReadWaveHeader(std::string_view image, TWaveHeader& header) {
    if (image.size() < kWaveHeaderSize)
        return false;
    // Reads the fields at the fixed offsets WaveHeaderBytes writes. Chunk names, the format tag
    // and the fmt size are not looked at, so only images of that layout read correctly.
    header.RiffSize = Get32(image, 4);
    header.Channels = Get16(image, 22);
    header.SampleRate = Get32(image, 24);
    header.BytesPerSecond = Get32(image, 28);
    header.BlockAlign = Get16(image, 32);
    header.BitsPerSample = Get16(image, 34);
    header.DataSize = Get32(image, 40);
    return true;
}

void PatchWaveSizes(std::string& image) {
    if (image.size() < kWaveHeaderSize)
        return;
    // The sizes come from the image's real length, whatever the header said: a 1044-byte image
    // gets a RIFF size of 1036 and, after the 44-byte header, a data size of 1000.
    const auto size = static_cast<std::uint32_t>(image.size());
    Patch32(image, kRiffSizeOffset, size - kRiffHeaderRest);
    Patch32(image, kDataSizeOffset, size - static_cast<std::uint32_t>(kWaveHeaderSize));
}

std::string SamplesToBytes(std::span<const std::int16_t> samples) {
    std::string bytes;
    bytes.reserve(samples.size() * kSampleBytes);
    for (std::int16_t sample : samples)
        PutSample(bytes, sample);
    return bytes;
}

std::vector<std::int16_t> BytesToSamples(std::string_view bytes) {
    std::vector<std::int16_t> samples(bytes.size() / kSampleBytes);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = SampleAt(bytes, i * kSampleBytes);
    return samples;
}

std::string MakeWave(int channels, int sampleRate, int bitsPerSample, std::string_view data) {
    std::string image = WaveHeaderBytes(PcmWaveHeader(channels, sampleRate, bitsPerSample,
                                                      static_cast<std::uint32_t>(data.size())));
    image.append(data);
    return image;
}

bool IsQuietSample(std::int16_t value) {
    return value >= -kQuietLimit && value <= kQuietLimit;
}

std::string DecodeToWave(const std::string& source, bool fromMemory) {
    const audio::AudioHandle probe =
        fromMemory ? audio::StreamCreateMemory(source.data(), source.size(), audio::kDecode)
                   : audio::StreamCreateFile(source, audio::kDecode);
    audio::ChannelInfo info;
    audio::ChannelGetInfo(probe, &info);
    // The image holds one or two channels: more are mixed down to one, so
    // that the header tells the truth about the data.
    audio::AudioHandle decoder = probe;
    if (info.Channels > 2) {
        audio::StreamFree(probe);
        decoder = fromMemory ? audio::StreamCreateMemory(source.data(), source.size(),
                                                         audio::kDecode | audio::kMono)
                             : audio::StreamCreateFile(source, audio::kDecode | audio::kMono);
        info.Channels = 1;
    }
    const int channels = info.Channels == 2 ? 2 : 1;
    TWaveHeader header = PcmWaveHeader(channels, info.Rate, kBitsPerSample, 0);
    // PcmWaveHeader derived a RIFF size from the zero data size. It is zeroed here, and
    // PatchWaveSizes fills in both sizes once every block is appended.
    header.RiffSize = 0;
    std::string image = WaveHeaderBytes(header);
    ReadAll(decoder, kDecodeBlock, [&image](const char* bytes, std::size_t) {
        image.append(bytes, kDecodeBlock); // the last block is padded with zeros
    });
    PatchWaveSizes(image);
    audio::StreamFree(decoder);
    return image;
}

void ResampleWave(std::string_view source, std::string& target, int sourceRate, int targetRate) {
    TWaveHeader header;
    ReadWaveHeader(source, header);
    // A unit is one 4-byte frame read as two samples, and the bytes after the header are cut down
    // to whole units.
    const std::size_t units =
        source.size() > kWaveHeaderSize ? (source.size() - kWaveHeaderSize) / kUnitBytes : 0;
    const bool ratesValid = sourceRate > 0 && targetRate > 0;
    // The count is one more unit than the scaled length: 100 units taken from 22050 to 11025 Hz
    // give 51.
    const long long count =
        ratesValid ? RoundEven(static_cast<double>(units) * targetRate / sourceRate) + 1 : 0;
    // Output unit i is source unit round(i * S / T); past the end it reads as silence.
    auto unit = [&](long long i, std::int16_t& first, std::int16_t& second) {
        const long long index = RoundEven(static_cast<double>(i) * sourceRate / targetRate);
        first = second = 0;
        if (index < 0 || static_cast<std::size_t>(index) >= units)
            return;
        const std::size_t offset = kWaveHeaderSize + kUnitBytes * static_cast<std::size_t>(index);
        first = SampleAt(source, offset);
        second = SampleAt(source, offset + kSampleBytes);
    };
    std::int16_t a = 0;
    std::int16_t b = 0;
    // Trailing quiet is dropped by scanning back from unit count - 2 to the latest unit whose two
    // samples are both louder than kQuietLimit. In the example above the scan starts at unit 49,
    // which reads source unit 98. When no unit qualifies, last ends at -1 and the data stays
    // empty.
    long long last = count - 2;
    for (; last >= 0; --last) {
        unit(last, a, b);
        if (!IsQuietSample(a) && !IsQuietSample(b))
            break;
    }
    std::string data;
    bool started = false;
    for (long long i = 0; i <= last; ++i) {
        unit(i, a, b);
        // Leading quiet is dropped too, but here one loud sample is enough to start. From then on
        // every unit up to last is kept, quiet or not.
        started = started || !IsQuietSample(a) || !IsQuietSample(b);
        if (!started)
            continue;
        PutSample(data, a);
        PutSample(data, b);
    }
    // Only the rate fields of the source header change, and the sizes are patched from the new
    // length.
    header.SampleRate = static_cast<std::uint32_t>(targetRate);
    header.BytesPerSecond = 2 * static_cast<std::uint32_t>(targetRate);
    target = WaveHeaderBytes(header) + data;
    PatchWaveSizes(target);
}

bool StretchWave(std::string_view source, std::string& target) {
    target.clear();
    TWaveHeader header;
    if (!ReadWaveHeader(source, header))
        return true; // nothing could be read: the target stays empty
    std::string data;
    // Each pair a, b becomes a, their mean, b, so the data grows by half: 100, 200 gives 100, 150,
    // 200. The mean uses integer division, which truncates towards zero, so -3 and 0 give -1.
    const std::size_t samples = (source.size() - kWaveHeaderSize) / kSampleBytes;
    for (std::size_t i = 0; i < samples; i += 2) {
        const int a = SampleAt(source, kWaveHeaderSize + i * kSampleBytes);
        // An odd last sample has no partner and is written three times, which keeps the 2-to-3
        // ratio: five samples give nine.
        if (i + 1 == samples) {
            for (int copy = 0; copy < 3; ++copy)
                PutSample(data, a);
            break;
        }
        const int b = SampleAt(source, kWaveHeaderSize + (i + 1) * kSampleBytes);
        PutSample(data, a);
        PutSample(data, (a + b) / 2);
        PutSample(data, b);
    }
    header.SampleRate = kStretchRate;
    header.BytesPerSecond = 2 * kStretchRate;
    target = WaveHeaderBytes(header) + data;
    PatchWaveSizes(target);
    return true;
}

namespace {

// Scales the samples so that the loudest one from kNormalizeSkip on reaches
// kNormalizePeak. Samples before that point may be louder than the peak: they
// are held at the limits of 16 bits instead of wrapping round.
void Normalize(std::string& data) {
    const std::size_t samples = data.size() / kSampleBytes;
    int peak = 0;
    // The first kNormalizeSkip samples are left out of the search. With 1000 or fewer samples the
    // peak stays 0 and the data is left as it is.
    for (std::size_t i = kNormalizeSkip; i < samples; ++i)
        peak = std::max(peak, std::abs(static_cast<int>(SampleAt(data, i * kSampleBytes))));
    if (peak == 0)
        return;
    // A peak of 16383 gives a factor of 2.0, so a sample of 1000 becomes 2000. A louder one from
    // the skipped head, say 20000, reaches 40000 and is held at 32767.
    const double factor = kNormalizePeak / peak;
    for (std::size_t i = 0; i < samples; ++i) {
        const long long scaled = RoundEven(SampleAt(data, i * kSampleBytes) * factor);
        const auto clamped = std::clamp<long long>(scaled, std::numeric_limits<std::int16_t>::min(),
                                                   std::numeric_limits<std::int16_t>::max());
        const auto value = static_cast<std::uint16_t>(clamped);
        data[i * kSampleBytes] = static_cast<char>(value & 0xFF);
        data[i * kSampleBytes + 1] = static_cast<char>(value >> 8);
    }
}

} // namespace

namespace {

// Images made by SoundToWave, by what they were made from. A text says the
// same words again and again; decoding and normalising a piece costs more
// than finding it here. Least recently used images leave first, so that the
// cache never holds more than kDecodedCacheBytes.
class TDecodedSounds {
public:
    static TDecodedSounds& Get() {
        static auto* sounds = new TDecodedSounds; // used until the process ends
        return *sounds;
    }

    bool Find(const std::string& key, std::string& image) {
        std::lock_guard lock(mutex_);
        const auto it = entries_.find(key);
        if (it == entries_.end())
            return false;
        // A hit moves its key to the front of order_, marking it most recently used, and the image
        // is copied out while the lock is held.
        order_.splice(order_.begin(), order_, it->second.place);
        image = it->second.image;
        return true;
    }

    void Add(std::string key, const std::string& image) {
        const std::size_t bytes = key.size() + image.size();
        // An image larger than the whole cache is never stored. This check comes before the lock
        // because it reads no shared state.
        if (bytes > kDecodedCacheBytes)
            return;
        std::lock_guard lock(mutex_);
        const auto [it, added] = entries_.try_emplace(std::move(key));
        // A key already present keeps its first image, and the byte count is left unchanged.
        if (!added)
            return;
        it->second.image = image;
        // order_ holds pointers to the map's keys. unordered_map nodes keep their addresses across
        // rehashing, so these pointers stay valid until their entry is erased.
        order_.push_front(&it->first);
        it->second.place = order_.begin();
        bytes_ += bytes;
        // Entries are evicted from the back. The new entry sits at the front and fits under the
        // limit by itself, so it is never the one evicted.
        while (bytes_ > kDecodedCacheBytes) {
            const auto oldest = entries_.find(*order_.back());
            bytes_ -= oldest->first.size() + oldest->second.image.size();
            order_.pop_back();
            entries_.erase(oldest);
        }
    }

private:
    // 8 MiB (8388608 bytes). The count includes each key, which holds the whole source, as well as
    // its image.
    static constexpr std::size_t kDecodedCacheBytes = 8 << 20;

    using Order = std::list<const std::string*>; // keys, most recently used first
    struct Entry {
        std::string image;
        Order::iterator place;
    };
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
    Order order_;
    std::size_t bytes_ = 0;
};

// What SoundToWave's result depends on: the source and the two switches.
std::string DecodedSoundKey(std::string_view source, bool silence, bool normalize) {
    std::string key;
    key.reserve(source.size() + 2);
    // The two switch bytes come first, so one source asked for with different switches gets
    // separate entries.
    key.push_back(silence ? 1 : 0);
    key.push_back(normalize ? 1 : 0);
    key.append(source);
    return key;
}

void DecodeSound(std::string_view source, bool silence, bool normalize, std::string& image) {
    const audio::AudioHandle decoder =
        audio::StreamCreateMemory(source.data(), source.size(), audio::kDecode | audio::kMono);
    audio::ChannelInfo info;
    info.Channels = 1;
    audio::ChannelGetInfo(decoder, &info);
    std::string data;
    ReadAll(decoder, kSoundBlock,
            [&data](const char* bytes, std::size_t size) { data.append(bytes, size); });
    audio::StreamFree(decoder);
    if (silence)
        std::fill(data.begin(), data.end(), 0); // 16-bit silence
    if (normalize)
        Normalize(data);
    TWaveHeader header = PcmWaveHeader(info.Channels, info.Rate, info.BitsPerSample,
                                       static_cast<std::uint32_t>(data.size()));
    // Only the channel field is brought to 1 or 2; block align and bytes per second stay as
    // PcmWaveHeader derived them from the decoder's count.
    header.Channels = ChannelField(info.Channels);
    image = WaveHeaderBytes(header) + data;
}

} // namespace

void SoundToWave(std::string_view source, bool silence, std::string& image) {
    // The setting is read on each call and is part of the key, so changing it leads to new images
    // rather than cached ones made under the old setting.
    const bool normalize = BassStreamSettings().Normalize;
    std::string key = DecodedSoundKey(source, silence, normalize);
    TDecodedSounds& decoded = TDecodedSounds::Get();
    if (decoded.Find(key, image))
        return;
    DecodeSound(source, silence, normalize, image);
    // Decoding happens outside the cache's lock, so concurrent misses for the same key may both
    // decode, and Add keeps the first result.
    decoded.Add(std::move(key), image);
}

void SilentWave(std::string& image) {
    const std::string oneZeroSample(kSampleBytes, '\0');
    // One zero sample, mono at 8000 Hz: the header plus two data bytes.
    image = MakeWave(1, kSilentRate, kBitsPerSample, oneZeroSample);
}
