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
#include "BuildFiles.h"
#include "EspeakRender.h"
#include "SpeechDatabaseFormat.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sndfile.h>
#include <string>
#include <vector>

namespace {

using EspeakRender::Encode;
using EspeakRender::Speak;
using EspeakRender::StoredRate;
using EspeakRender::TrimmedAndResampled;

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
    const bool read = ForEachSourceLine(path, [&](int number, const std::string& line) {
        const std::size_t tab = line.find('\t');
        VocabularyLine entry{line.substr(0, tab),
                             tab == std::string::npos ? "" : line.substr(tab + 1),
                             path + ":" + std::to_string(number)};
        if (entry.TextUtf8.empty())
            entry.TextUtf8 = entry.NameUtf8;
        lines.push_back(std::move(entry));
    });
    if (!read) {
        std::cerr << "cannot read vocabulary " << path << "\n";
        ok = false;
    }
    return lines;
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
        const std::vector<float> samples =
            TrimmedAndResampled(Speak(FarsiSpelling(line.TextUtf8)), FRate);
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

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::cerr << "usage: sevra-voicebuild --output FILE --main VOCABULARY... [--extra "
                     "VOCABULARY...]\n";
        return 2;
    }
    const auto started = std::chrono::steady_clock::now();
    const int rate = EspeakRender::Initialise("fa");
    if (rate == 0) {
        std::cerr << "eSpeak NG or its Farsi voice is not available\n";
        return 1;
    }

    Builder builder(rate);
    std::vector<SpeechDb::TPieceImage> mainList{
        Piece(AnsiString(SentinelName),
              Encode(std::vector<float>(SentinelSamples), SF_FORMAT_FLAC | SF_FORMAT_PCM_16), 0)};
    std::vector<SpeechDb::TPieceImage> extraList;
    const bool read = builder.AddFiles(options.MainFiles, mainList) &&
                      builder.AddFiles(options.ExtraFiles, extraList);
    EspeakRender::Terminate();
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
