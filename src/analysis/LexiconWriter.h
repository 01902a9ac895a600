#pragma once
// Writes lexicon files in the container the engine reads (LexiconFormat.h):
// used by sevra-lexbuild and by the tests that need small lexicons.

#include "LexiconFormat.h"

#include <functional>
#include <string>
#include <vector>

// One record of a file being written. The payload is made once the record's
// number (records carry their own number) and its sound's place are known.
struct TLexiconEntry {
    AnsiString Key;
    AnsiString SecondKey; // two-word file: the joined form
    std::function<std::string(std::int64_t number, std::int64_t blobOffset, std::int64_t blobSize)>
        Payload;
    std::string Blob; // syllable file: the recorded sound, empty for none
};

// An entry for a record; a record with an Index field gets its number there,
// one with a sound gets the sound's offset and size.
template <typename Record>
TLexiconEntry EntryOf(const AnsiString& key, Record record, const AnsiString& secondKey = {},
                      std::string blob = {}) {
    return {key, secondKey,
            [record](std::int64_t number, std::int64_t blobOffset, std::int64_t blobSize) mutable {
                if constexpr (requires { record.Index; })
                    record.Index = number;
                if constexpr (requires { record.BlobOffset; }) {
                    record.BlobOffset = blobOffset;
                    record.BlobSize = blobSize;
                }
                return EncodeRecord(record);
            },
            std::move(blob)};
}

// Sorts entries in the order the file's key search expects; equal keys keep
// their order.
void SortForFind(TLexiconKind kind, std::vector<TLexiconEntry>& entries);

// The bytes of a whole file: header, key block(s), records. The wrapped
// blocks' masks come from a fixed seed, so equal entries give equal bytes.
std::string BuildLexiconFile(TLexiconKind kind, std::vector<TLexiconEntry> entries);
