/*
 * Encodes, decodes and lays out the recorded-speech database. EncodeEntry and DecodeEntry undo
 * each other byte for byte: each byte gets a rotation that depends on its position and a one-byte
 * xor, and a byte-sum check guards every entry. BuildDatabaseImage builds a whole file from two
 * piece lists. It encodes each piece, records where its length prefix lands, patches the index
 * position into the header, then appends the name lists and the offset table. Readers fetch fields
 * with ReadAt and LittleEndian, rebuild the lists with SplitNameList, and share CompareNames with
 * the builder so both agree on name order.
 */
#include "SpeechDatabaseFormat.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <unistd.h>

namespace SpeechDb {
namespace {

// The check byte is the complement of the payload's byte sum: payload 0x10 0x20 sums to 0x30, so
// its check byte is 0xCF, and 0x30 xor 0xCF is 0xFF.
constexpr std::uint8_t CheckSumComplement = 0xFF;
constexpr int BitsPerByte = 8;
constexpr std::string_view HeaderSignature = "Sevra recorded speech";
constexpr std::string_view LineBreak = "\r\n";

// Only ASCII A-Z is folded; bytes 128 and up, where the cp1256 letters lie, pass through
// unchanged.
unsigned char FoldLatin(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// bits is reduced mod 8, and the left shift's count is also taken mod 8, so a rotation by 0 shifts
// by 0 rather than by 8. For example, 0x81 rotated right by 1 gives 0x40 | 0x80 = 0xC0.
std::uint8_t RotateRight(std::uint8_t value, int bits) {
    bits %= BitsPerByte;
    return static_cast<std::uint8_t>((value >> bits) |
                                     (value << ((BitsPerByte - bits) % BitsPerByte)));
}

// A left rotation by b is a right rotation by 8 - b; the outer mod 8 turns b = 0 (or 8) into a
// rotation by 0.
std::uint8_t RotateLeftBy(std::uint8_t value, int bits) {
    return RotateRight(value, (BitsPerByte - bits % BitsPerByte) % BitsPerByte);
}

// Rotation of payload byte n in the direction the flags ask for (or against it).
std::uint8_t Rotate(std::uint8_t value, std::size_t n, std::uint8_t flags, bool inverse) {
    // n is the 1-based byte position, so byte 8 is not rotated and byte 9 rotates like byte 1.
    // inverse flips the direction, which lets EncodeEntry undo DecodeEntry's rotation.
    const int bits = static_cast<int>(n % BitsPerByte);
    const bool left = ((flags & RotateLeft) != 0) != inverse;
    return left ? RotateLeftBy(value, bits) : RotateRight(value, bits);
}

// Summed in unsigned and truncated to 8 bits, i.e. mod 256; an empty payload sums to 0.
std::uint8_t ByteSum(std::string_view bytes) {
    unsigned sum = 0;
    for (unsigned char b : bytes)
        sum += b;
    return static_cast<std::uint8_t>(sum);
}

void AppendU32(AnsiString& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (BitsPerByte * i)) & 0xFF));
}

void PutU32(AnsiString& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<char>((value >> (BitsPerByte * i)) & 0xFF);
}

AnsiString NameListText(const std::vector<TPieceImage>& pieces) {
    AnsiString text;
    for (const TPieceImage& piece : pieces) {
        text += piece.Name;
        text += LineBreak;
    }
    return text;
}

// Empty when the piece can be written. A name holding CR or LF would split into two names in the
// list and shift the offset table out of step, and the entry must fit its 16-bit length prefix.
std::string CheckPiece(const TPieceImage& piece, const AnsiString& entry) {
    if (piece.Name.find_first_of("\r\n") != AnsiString::npos)
        return "piece name holds a line break: " + piece.Name;
    if (entry.size() > MaxEntrySize)
        return "piece \"" + piece.Name + "\" needs " + std::to_string(entry.size()) +
               " bytes; an entry holds at most " + std::to_string(MaxEntrySize);
    return {};
}

} // namespace

// A name that is a prefix of the other sorts first: "ab" comes before "abc", while "AB" and "ab"
// compare equal.
int CompareNames(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned char x = FoldLatin(static_cast<unsigned char>(a[i]));
        const unsigned char y = FoldLatin(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

AnsiString DecodeEntry(std::string_view entry) {
    // Shorter than flags, key and check byte means there is no entry; exactly three bytes can only
    // decode to an empty sound.
    if (entry.size() < EntryOverhead)
        return {};
    const auto flags = static_cast<std::uint8_t>(entry[0]);
    std::uint8_t key = 0;
    std::uint8_t check = 0;
    std::string_view payload;
    if (flags & KeyInFront) {
        key = static_cast<std::uint8_t>(entry[1]);
        check = static_cast<std::uint8_t>(entry[2]);
        payload = entry.substr(EntryOverhead);
    } else {
        key = static_cast<std::uint8_t>(entry[entry.size() - 2]);
        check = static_cast<std::uint8_t>(entry[entry.size() - 1]);
        payload = entry.substr(1, entry.size() - EntryOverhead);
    }
    // An entry whose check fails is rejected whole rather than partly decoded.
    if ((ByteSum(payload) ^ check) != CheckSumComplement)
        return {};
    AnsiString sound(payload.size(), '\0');
    for (std::size_t i = 0; i < payload.size(); ++i) {
        const auto d = static_cast<std::uint8_t>(payload[i]);
        const std::size_t n = i + 1;
        // Decoding either rotates (key xor d) or xors the rotated d with the key; EncodeEntry
        // applies the same two steps inverted and in reverse order.
        const std::uint8_t out = (flags & XorBeforeRotate)
                                     ? Rotate(static_cast<std::uint8_t>(key ^ d), n, flags, false)
                                     : static_cast<std::uint8_t>(Rotate(d, n, flags, false) ^ key);
        sound[i] = static_cast<char>(out);
    }
    return sound;
}

AnsiString EncodeEntry(std::string_view sound, std::uint8_t flags, std::uint8_t key) {
    AnsiString payload(sound.size(), '\0');
    for (std::size_t i = 0; i < sound.size(); ++i) {
        const auto out = static_cast<std::uint8_t>(sound[i]);
        const std::size_t n = i + 1;
        const std::uint8_t d = (flags & XorBeforeRotate)
                                   ? static_cast<std::uint8_t>(Rotate(out, n, flags, true) ^ key)
                                   : Rotate(static_cast<std::uint8_t>(out ^ key), n, flags, true);
        payload[i] = static_cast<char>(d);
    }
    const auto check = static_cast<char>(ByteSum(payload) ^ CheckSumComplement);
    AnsiString entry;
    entry.reserve(payload.size() + EntryOverhead);
    entry.push_back(static_cast<char>(flags));
    if (flags & KeyInFront) {
        entry.push_back(static_cast<char>(key));
        entry.push_back(check);
        entry += payload;
    } else {
        entry += payload;
        entry.push_back(static_cast<char>(key));
        entry.push_back(check);
    }
    return entry;
}

std::uint64_t LittleEndian(std::string_view bytes) {
    std::uint64_t value = 0;
    // Walks from the last byte, so the first byte ends up lowest: bytes 01 02 give 0x0201.
    for (auto it = bytes.rbegin(); it != bytes.rend(); ++it)
        value = (value << BitsPerByte) | static_cast<unsigned char>(*it);
    return value;
}

bool ReadAt(int file, std::uint64_t position, std::uint64_t count, AnsiString& out) {
    out.resize(count);
    std::uint64_t done = 0;
    // pread may return fewer bytes than asked, hence the loop. A return of 0 (end of file) or -1
    // ends with false, leaving out sized to count with only its first done bytes filled.
    while (done < count) {
        const ssize_t got =
            pread(file, out.data() + done, count - done, static_cast<off_t>(position + done));
        if (got <= 0)
            return false;
        done += static_cast<std::uint64_t>(got);
    }
    return true;
}

std::vector<AnsiString> SplitNameList(std::string_view text) {
    std::vector<AnsiString> names;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            names.emplace_back(text.substr(start));
            break;
        }
        names.emplace_back(text.substr(start, end - start));
        // A CR directly followed by LF is one break, and a lone CR or LF is one break too, so
        // "a\n\nb" yields a, an empty name, then b.
        if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return names;
}

TDatabaseImage BuildDatabaseImage(std::vector<TPieceImage> mainList,
                                  std::vector<TPieceImage> extraList, bool sortNames) {
    auto byName = [](const TPieceImage& a, const TPieceImage& b) {
        return CompareNames(a.Name, b.Name) < 0;
    };
    if (sortNames) {
        std::stable_sort(mainList.begin(), mainList.end(), byName);
        std::stable_sort(extraList.begin(), extraList.end(), byName);
    }
    TDatabaseImage image;
    AnsiString& bytes = image.Bytes;
    // The header is zero beyond the signature; the index position at IndexPositionOffset is
    // patched in once all entries are written.
    bytes.assign(HeaderSize, '\0');
    std::memcpy(bytes.data(), HeaderSignature.data(), HeaderSignature.size());

    std::vector<std::uint32_t> offsets;
    // Entries are written in main-list order, then extra-list order, so offsets[i] matches the
    // i-th name when both lists are read in that order.
    for (const auto* list : {&mainList, &extraList}) {
        for (const TPieceImage& piece : *list) {
            const AnsiString entry = EncodeEntry(piece.Sound, piece.Flags, piece.Key);
            if (std::string problem = CheckPiece(piece, entry); !problem.empty())
                return {{}, problem};
            // Keeps both the entry's start and its end within a u32, so every recorded offset fits
            // the table.
            if (bytes.size() + 2 + entry.size() > std::numeric_limits<std::uint32_t>::max())
                return {{}, "the database would pass 4 GiB"};
            // The offset points at the two-byte length prefix, not at the entry itself; the reader
            // reads the length there first.
            offsets.push_back(static_cast<std::uint32_t>(bytes.size()));
            bytes.push_back(static_cast<char>(entry.size() & 0xFF));
            bytes.push_back(static_cast<char>(entry.size() >> BitsPerByte));
            bytes += entry;
        }
    }
    PutU32(bytes, IndexPositionOffset, static_cast<std::uint32_t>(bytes.size()));
    for (const auto* list : {&mainList, &extraList}) {
        const AnsiString text = NameListText(*list);
        AppendU32(bytes, static_cast<std::uint32_t>(text.size()));
        bytes += text;
    }
    // The table's length is in bytes, four per offset, and the reader checks it against the number
    // of names.
    AppendU32(bytes, static_cast<std::uint32_t>(offsets.size() * sizeof(std::uint32_t)));
    for (std::uint32_t offset : offsets)
        AppendU32(bytes, offset);
    return image;
}

} // namespace SpeechDb
