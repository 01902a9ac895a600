/*
 * Builds a whole lexicon file in memory. Entries are first sorted into the order the file's key
 * search expects. One TMaskSource then wraps, in a fixed sequence, the key block(s), each sound
 * blob, the header and each record, so moving any of these steps changes every byte after it. The
 * key block's size fixes where the records start, and each blob's place must be known before the
 * records are encoded, because each entry's Payload receives its record number and its sound's
 * offset and size.
 */
#include "LexiconWriter.h"

#include "Lexicon.h"
#include "WideStrings.h"

#include <algorithm>
#include <sstream>

namespace {

// Masks and key digits for the wrapped blocks: a fixed sequence (splitmix64).
class TMaskSource {
public:
    // Makes one mask byte per payload byte, each the low byte of a fresh draw; an empty payload
    // draws nothing.
    std::string Mask(std::size_t size) {
        std::string mask(size, '\0');
        for (char& c : mask)
            c = static_cast<char>(Next() & 0xFF);
        return mask;
    }
    // Takes the top byte of one draw, so each Wrap advances the state by the payload size plus
    // one.
    std::uint8_t Key() { return static_cast<std::uint8_t>(Next() >> 56); }
    std::string Wrap(std::string_view payload, TWrapForm form) {
        // The mask is drawn before the key; swapping the two calls changes the output for the same
        // sources.
        const std::string mask = Mask(payload.size());
        return WrapBlock(payload, mask, Key(), form);
    }

private:
    std::uint64_t Next() {
        std::uint64_t z = (FState += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    std::uint64_t FState = 0x5365767261; // fixed seed: the same sources give the same bytes
};

// Converts the keys from cp1256 to wide strings in entry order, so key n belongs to record n;
// second picks SecondKey for the two-word file's second block.
std::string WideKeyBlock(const std::vector<TLexiconEntry>& entries, bool second) {
    TWStringList list;
    for (const TLexiconEntry& entry : entries)
        list.Add(AnsiToWide(second ? entry.SecondKey : entry.Key));
    std::ostringstream bytes;
    list.SaveToStream(bytes);
    return bytes.str();
}

// Each key is followed by CRLF, and an empty key still makes a line, so line n stays record n.
std::string AnsiKeyBlock(const std::vector<TLexiconEntry>& entries) {
    std::string text;
    for (const TLexiconEntry& entry : entries)
        text += entry.Key + "\r\n";
    return text;
}

} // namespace

// The syllable file uses CompareSyllableKeys on the raw keys; every other kind compares the wide
// forms with CompareWideBytes.
void SortForFind(TLexiconKind kind, std::vector<TLexiconEntry>& entries) {
    if (kind == TLexiconKind::Heja) {
        std::stable_sort(entries.begin(), entries.end(),
                         [](const TLexiconEntry& a, const TLexiconEntry& b) {
                             return CompareSyllableKeys(a.Key, b.Key) < 0;
                         });
        return;
    }
    // Sorts (wide key, original index) pairs so that each key is converted once, then moves the
    // entries into that order.
    std::vector<std::pair<WideString, std::size_t>> order;
    for (std::size_t i = 0; i < entries.size(); ++i)
        order.emplace_back(AnsiToWide(entries[i].Key), i);
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        return CompareWideBytes(a.first, b.first) < 0;
    });
    std::vector<TLexiconEntry> sorted;
    sorted.reserve(entries.size());
    for (const auto& item : order)
        sorted.push_back(std::move(entries[item.second]));
    entries = std::move(sorted);
}

// The whole file: header, key block(s), records.
std::string BuildLexiconFile(TLexiconKind kind, std::vector<TLexiconEntry> entries) {
    // Sorting comes first so that the record numbers and blob places handed to Payload are the
    // sorted positions.
    SortForFind(kind, entries);
    TMaskSource masks;
    std::string keys;
    if (kind == TLexiconKind::Heja) {
        keys = masks.Wrap(AnsiKeyBlock(entries), TWrapForm::Ansi);
    } else {
        keys = masks.Wrap(WideKeyBlock(entries, false), TWrapForm::Wide);
        if (kind == TLexiconKind::WordTwo) {
            // The separator must not occur inside the first block; draw new masks until it does
            // not.
            while (keys.find(WordTwoKeySeparator) != std::string::npos)
                keys = masks.Wrap(WideKeyBlock(entries, false), TWrapForm::Wide);
            // The second block lists the joined forms in the same order as the first block.
            keys += std::string(WordTwoKeySeparator) +
                    masks.Wrap(WideKeyBlock(entries, true), TWrapForm::Wide);
        }
    }
    TLexiconHeader header;
    header.Count = static_cast<std::int32_t>(entries.size());
    // The key block starts right after the wrapped header, whose size depends only on the kind.
    header.KeysOffset = static_cast<std::int64_t>(WrappedHeaderSize(kind));
    header.KeysSize = static_cast<std::int64_t>(keys.size());
    header.RecordsOffset = header.KeysOffset + header.KeysSize;
    // Sounds follow the records, each a wrapped block; -1 marks a record without one.
    std::string blobs;
    // places[n] is the blob place of entries[n]; offsets are counted from the start of the blob
    // area.
    std::vector<std::pair<std::int64_t, std::int64_t>> places;
    for (const TLexiconEntry& entry : entries) {
        if (entry.Blob.empty()) {
            places.emplace_back(-1, 0);
            continue;
        }
        const std::string wrapped = masks.Wrap(entry.Blob, TWrapForm::Ansi);
        places.emplace_back(static_cast<std::int64_t>(blobs.size()),
                            static_cast<std::int64_t>(wrapped.size()));
        blobs += wrapped;
    }
    // The blob area is recorded as starting after all the records, counted from the records'
    // start; for example, 10 records of wrapped size 40 give 400.
    header.BlobsOffset = static_cast<std::int64_t>(entries.size() * WrappedRecordSize(kind));
    // The header is wrapped only now, after the blobs, so its masks come later in the sequence
    // than theirs.
    std::string file = masks.Wrap(EncodeHeader(header, kind), TWrapForm::Ansi) + keys;
    for (std::size_t n = 0; n < entries.size(); ++n)
        file += masks.Wrap(
            entries[n].Payload(static_cast<std::int64_t>(n), places[n].first, places[n].second),
            TWrapForm::Ansi);
    file += blobs;
    return file;
}
