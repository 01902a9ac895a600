#pragma once
// The recorded-speech database file ("Data.stm"): its layout, the encoding of
// its entries and the order of its piece names. The reader (TSpeechStream) and
// the voice builder both work from this one description, so that whatever the
// builder writes the reader reads.
//
// Layout (all integers little-endian):
//   0        268 bytes header; the 32-bit value at 260 is the index position I
//   I        u32 L1, then L1 bytes: first name list, one name per CR LF line
//   next     u32 L2, then L2 bytes: second name list, same form
//   next     u32 S, then S bytes: u32 entry positions, first list's names first
//   at each entry position: u16 length E, then E bytes of encoded sound file
//
// Entry encoding: byte 1 holds flags. With KeyInFront the key and check byte
// follow the flags; otherwise they are the last two bytes. Payload byte n
// (1-based) is turned back into sound byte by rotating it n mod 8 bits and
// xoring it with the key; XorBeforeRotate gives the order, RotateLeft the
// direction. The payload's byte sum xor the check byte is 255.

#include "AnsiText.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace SpeechDb {

inline constexpr std::size_t HeaderSize = 268;
inline constexpr std::size_t IndexPositionOffset = 260;
// Largest encoded entry: its length is stored in 16 bits.
inline constexpr std::size_t MaxEntrySize = 0xFFFF;
// Bytes an entry's encoding adds to the sound file: flags, key, check byte.
inline constexpr std::size_t EntryOverhead = 3;
// The rate of every recorded sound the data builders make: the pieces of this
// database and the syllable sounds of the lexicons (mono).
inline constexpr int SoundRate = 16000;

// Flag bits of an entry's first byte.
inline constexpr std::uint8_t RotateLeft = 1;
inline constexpr std::uint8_t XorBeforeRotate = 2;
inline constexpr std::uint8_t KeyInFront = 4;

// The one order of piece names, used to sort and to search them: cp1256 bytes
// compared as unsigned values after folding the ASCII letters A-Z to a-z (so
// Latin names are found without regard to case; Farsi letters have no case).
// Negative, zero or positive like strcmp.
int CompareNames(std::string_view a, std::string_view b);
struct NameLess {
    bool operator()(std::string_view a, std::string_view b) const { return CompareNames(a, b) < 0; }
};

// The sound file held by an encoded entry; empty when the entry is too short
// or its check byte does not match.
AnsiString DecodeEntry(std::string_view entry);

// The entry that DecodeEntry turns back into sound, encoded with the given
// flags and key. The caller checks that it fits MaxEntrySize.
AnsiString EncodeEntry(std::string_view sound, std::uint8_t flags, std::uint8_t key);

// The unsigned little-endian number held by bytes (at most 8 of them).
std::uint64_t LittleEndian(std::string_view bytes);

// count bytes of the open file from position into out, whatever the file's
// current position; false when the file ends first or cannot be read.
bool ReadAt(int file, std::uint64_t position, std::uint64_t count, AnsiString& out);

// A name list's text split into names: lines end with CR LF, LF or CR, and a
// final line break adds no empty name.
std::vector<AnsiString> SplitNameList(std::string_view text);

// One piece to be written: its name, its sound file and how it is encoded.
struct TPieceImage {
    AnsiString Name;
    AnsiString Sound;
    std::uint8_t Flags = 0;
    std::uint8_t Key = 0;
};

struct TDatabaseImage {
    AnsiString Bytes;  // the whole file; empty when Error is set
    std::string Error; // why the image could not be made
};

// The bytes of a database holding the two lists. With sortNames each list is
// written in name order (stable), so the file also serves readers that do not
// re-sort; without it the lists keep the given order. Fails on a name holding
// a line break and on an entry that does not fit its 16-bit length.
TDatabaseImage BuildDatabaseImage(std::vector<TPieceImage> mainList,
                                  std::vector<TPieceImage> extraList, bool sortNames = true);

} // namespace SpeechDb
