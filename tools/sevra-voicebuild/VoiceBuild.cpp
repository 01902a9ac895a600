// sevra-voicebuild: records the Farsi voice database ("Data.stm") from the
// vocabulary in data/voice. Every piece is spoken by eSpeak NG's Farsi voice,
// cut to its sound (silence trimmed), brought to a 16 kHz mono rate and
// stored as FLAC (Ogg Vorbis when FLAC would not fit an entry's 16-bit
// length). A piece that does not fit either way is left out with a message.
//
// Vocabulary lines (UTF-8): a piece's name, optionally a TAB and the text to
// speak for it; blank lines and lines starting with "#" are skipped. Names are
// stored in cp1256 with the Arabic yeh and kaf the lookups use.
//
// Usage: sevra-voicebuild --output FILE [--main VOCABULARY]... [--extra VOCABULARY]...
// Pieces of --main files go into the first name list, those of --extra files
// (unless already in the first) into the second.

#include "AnsiText.h"
#include "SpeechDatabaseFormat.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <espeak-ng/speak_lib.h>
#include <fstream>
#include <iostream>
#include <map>
#include <samplerate.h>
#include <set>
#include <sndfile.h>
#include <string>
#include <vector>

namespace {

constexpr int StoredRate = 16000;
// Samples quieter than this (of 32767) count as silence at the ends of a piece.
// A piece starts at its first sound, so that it is heard as soon as it plays;
// a short tail keeps the fading end of the word, and the words of a phrase
// follow each other without a pause between them.
constexpr int SilenceLevel = 300;
constexpr double TailSeconds = 0.010;
constexpr int EspeakBufferMs = 500;
// The first name of the first list is never played; this one sorts before
// every real name (character 1 marks Latin text and is never a piece).
constexpr std::string_view SentinelName = "\x01";
constexpr std::size_t SentinelSamples = StoredRate / 100;
constexpr std::uint8_t EncodingVariants = 8; // every combination of the three flag bits
constexpr unsigned KeyMultiplier = 151;
constexpr unsigned KeyOffset = 89;

struct VocabularyLine {
    std::string NameUtf8;
    std::string TextUtf8;
    std::string Where; // file:line, for messages
};

struct Options {
    std::string Output;
    std::vector<std::string> MainFiles;
    std::vector<std::string> ExtraFiles;
};

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The spelling the lookups use: Farsi yeh, kaf and heh folded to their Arabic forms.
std::string FoldForLookup(std::string utf8) {
    utf8 = ReplaceAll(std::move(utf8), "\u06CC", "\u064A"); // ی -> ي
    utf8 = ReplaceAll(std::move(utf8), "\u0649", "\u064A"); // ى -> ي
    utf8 = ReplaceAll(std::move(utf8), "\u06A9", "\u0643"); // ک -> ك
    return ReplaceAll(std::move(utf8), "\u06BE", "\u0647"); // ھ -> ه
}

// The spelling eSpeak's Farsi rules are written for.
std::string FarsiSpelling(std::string utf8) {
    utf8 = ReplaceAll(std::move(utf8), "\u064A", "\u06CC");
    return ReplaceAll(std::move(utf8), "\u0643", "\u06A9");
}

std::vector<VocabularyLine> ReadVocabulary(const std::string& path, bool& ok) {
    std::vector<VocabularyLine> lines;
    std::ifstream in(path);
    if (!in) {
        std::cerr << "cannot read vocabulary " << path << "\n";
        ok = false;
        return lines;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t tab = line.find('\t');
        VocabularyLine entry{line.substr(0, tab),
                             tab == std::string::npos ? "" : line.substr(tab + 1),
                             path + ":" + std::to_string(number)};
        if (entry.TextUtf8.empty())
            entry.TextUtf8 = entry.NameUtf8;
        lines.push_back(std::move(entry));
    }
    return lines;
}

// eSpeak hands its samples to this callback while espeak_Synth runs.
std::vector<short>* CurrentSamples = nullptr;
int CollectSamples(short* wav, int count, espeak_EVENT*) {
    if (wav && CurrentSamples)
        CurrentSamples->insert(CurrentSamples->end(), wav, wav + count);
    return 0;
}

std::vector<short> Speak(const std::string& textUtf8) {
    std::vector<short> samples;
    CurrentSamples = &samples;
    const std::string text = FarsiSpelling(textUtf8);
    espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
                 nullptr);
    CurrentSamples = nullptr;
    return samples;
}

std::vector<float> TrimmedAndResampled(const std::vector<short>& samples, int rate) {
    const auto loud = [](short s) { return std::abs(static_cast<int>(s)) > SilenceLevel; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    if (first == samples.end())
        return {};
    const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
    const auto tail = static_cast<long>(TailSeconds * rate);
    const long begin = first - samples.begin();
    const long end =
        std::min<long>(static_cast<long>(samples.size()), (last - samples.begin()) + tail);
    std::vector<float> in(end - begin);
    src_short_to_float_array(samples.data() + begin, in.data(), static_cast<int>(in.size()));
    const double ratio = static_cast<double>(StoredRate) / rate;
    std::vector<float> out(static_cast<std::size_t>(std::ceil(in.size() * ratio)) + 16);
    SRC_DATA data{};
    data.data_in = in.data();
    data.input_frames = static_cast<long>(in.size());
    data.data_out = out.data();
    data.output_frames = static_cast<long>(out.size());
    data.src_ratio = ratio;
    if (src_simple(&data, SRC_SINC_FASTEST, 1) != 0)
        return {};
    out.resize(data.output_frames_gen);
    return out;
}

// libsndfile writing into a byte string.
struct MemoryFile {
    std::string Bytes;
    sf_count_t Position = 0;
};
sf_count_t MemoryLength(void* user) {
    return static_cast<MemoryFile*>(user)->Bytes.size();
}
sf_count_t MemorySeek(sf_count_t offset, int whence, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    const sf_count_t base = whence == SEEK_CUR   ? file->Position
                            : whence == SEEK_END ? static_cast<sf_count_t>(file->Bytes.size())
                                                 : 0;
    file->Position = std::max<sf_count_t>(0, base + offset);
    return file->Position;
}
sf_count_t MemoryRead(void* ptr, sf_count_t count, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    const sf_count_t available =
        std::max<sf_count_t>(0, static_cast<sf_count_t>(file->Bytes.size()) - file->Position);
    const sf_count_t n = std::min(count, available);
    std::memcpy(ptr, file->Bytes.data() + file->Position, n);
    file->Position += n;
    return n;
}
sf_count_t MemoryWrite(const void* ptr, sf_count_t count, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    if (file->Position + count > static_cast<sf_count_t>(file->Bytes.size()))
        file->Bytes.resize(file->Position + count);
    std::memcpy(file->Bytes.data() + file->Position, ptr, count);
    file->Position += count;
    return count;
}
sf_count_t MemoryTell(void* user) {
    return static_cast<MemoryFile*>(user)->Position;
}

std::string Encode(const std::vector<float>& samples, int format) {
    SF_VIRTUAL_IO io{MemoryLength, MemorySeek, MemoryRead, MemoryWrite, MemoryTell};
    MemoryFile file;
    SF_INFO info{};
    info.samplerate = StoredRate;
    info.channels = 1;
    info.format = format;
    SNDFILE* sound = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (!sound)
        return {};
    const bool written =
        sf_writef_float(sound, samples.data(), static_cast<sf_count_t>(samples.size())) ==
        static_cast<sf_count_t>(samples.size());
    sf_close(sound);
    return written ? file.Bytes : std::string();
}

// The smallest-effort encoding that fits an entry: FLAC, else Ogg Vorbis.
std::string Compressed(const std::vector<float>& samples) {
    constexpr std::size_t Limit = SpeechDb::MaxEntrySize - SpeechDb::EntryOverhead;
    std::string sound = Encode(samples, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    if (sound.empty() || sound.size() > Limit)
        sound = Encode(samples, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    return sound.size() <= Limit ? sound : std::string();
}

SpeechDb::TPieceImage Piece(AnsiString name, std::string sound, std::size_t serial) {
    return {std::move(name), std::move(sound), static_cast<std::uint8_t>(serial % EncodingVariants),
            static_cast<std::uint8_t>((serial * KeyMultiplier + KeyOffset) & 0xFF)};
}

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--output")
            options.Output = argv[i + 1];
        else if (flag == "--main")
            options.MainFiles.push_back(argv[i + 1]);
        else if (flag == "--extra")
            options.ExtraFiles.push_back(argv[i + 1]);
        else
            return false;
    }
    return argc % 2 == 1 && !options.Output.empty() && !options.MainFiles.empty();
}

class Builder {
public:
    explicit Builder(int rate) : FRate(rate) {}

    // Records every new name of the files into list; false when a file is missing.
    bool AddFiles(const std::vector<std::string>& files, std::vector<SpeechDb::TPieceImage>& list) {
        bool ok = true;
        for (const std::string& file : files)
            for (const VocabularyLine& line : ReadVocabulary(file, ok))
                Add(line, list);
        return ok;
    }

    std::size_t LeftOut() const { return FLeftOut; }

private:
    void Add(const VocabularyLine& line, std::vector<SpeechDb::TPieceImage>& list) {
        const std::string folded = FoldForLookup(line.NameUtf8);
        const AnsiString name = Utf8ToAnsi(folded);
        if (!IsValidUtf8(line.NameUtf8) || AnsiToUtf8(name) != folded) {
            std::cerr << line.Where << ": \"" << line.NameUtf8
                      << "\" has no cp1256 spelling; left out\n";
            ++FLeftOut;
            return;
        }
        if (!FNames.insert(name).second)
            return; // the first line naming a piece records it
        const std::vector<float> samples = TrimmedAndResampled(Speak(line.TextUtf8), FRate);
        std::string sound = samples.empty() ? std::string() : Compressed(samples);
        if (sound.empty()) {
            std::cerr << line.Where << ": \"" << line.NameUtf8
                      << "\" gave no sound that fits an entry; left out\n";
            ++FLeftOut;
            return;
        }
        list.push_back(Piece(name, std::move(sound), FSerial++));
    }

    int FRate;
    std::size_t FSerial = 1;
    std::size_t FLeftOut = 0;
    std::set<AnsiString, SpeechDb::NameLess> FNames;
};

bool WriteAtomically(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())))
            return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::cerr << "usage: sevra-voicebuild --output FILE --main VOCABULARY... [--extra "
                     "VOCABULARY...]\n";
        return 2;
    }
    const auto started = std::chrono::steady_clock::now();
    const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, EspeakBufferMs, nullptr, 0);
    if (rate <= 0 || espeak_SetVoiceByName("fa") != EE_OK) {
        std::cerr << "eSpeak NG or its Farsi voice is not available\n";
        return 1;
    }
    espeak_SetSynthCallback(CollectSamples);

    Builder builder(rate);
    std::vector<SpeechDb::TPieceImage> mainList{
        Piece(AnsiString(SentinelName),
              Encode(std::vector<float>(SentinelSamples), SF_FORMAT_FLAC | SF_FORMAT_PCM_16), 0)};
    std::vector<SpeechDb::TPieceImage> extraList;
    const bool read = builder.AddFiles(options.MainFiles, mainList) &&
                      builder.AddFiles(options.ExtraFiles, extraList);
    espeak_Terminate();
    if (!read)
        return 1;

    const std::size_t pieces = mainList.size() + extraList.size() - 1;
    const SpeechDb::TDatabaseImage image =
        SpeechDb::BuildDatabaseImage(std::move(mainList), std::move(extraList));
    if (!image.Error.empty() || !WriteAtomically(options.Output, image.Bytes)) {
        std::cerr << "cannot write " << options.Output << ": " << image.Error << "\n";
        return 1;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << "voice database " << options.Output << ": " << pieces << " pieces, "
              << image.Bytes.size() << " bytes, " << builder.LeftOut() << " left out, "
              << static_cast<int>(seconds + 0.5) << " s\n";
    return 0;
}
