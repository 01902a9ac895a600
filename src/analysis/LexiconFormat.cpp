/*
 * Converts lexicon records and file headers to and from fixed-size little-endian payloads, and
 * describes each lexicon kind by its file name and payload size. One Layout per record type lists
 * each field's offset. The same walk drives TFieldWriter when encoding and TFieldReader when
 * decoding, so moving a field's offset changes both directions at once. EncodeRecord and
 * DecodeRecord are generated per record type, each bound to one kind for its payload size. Headers
 * carry an extra blobs offset for Heja only, and CompareSyllableKeys orders syllable keys.
 */
#include "LexiconFormat.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

namespace {

constexpr std::array<TLexiconKindInfo, LexiconKindCount> Kinds = {{
    {"Heja.Dat", 141, true},
    {"Words.Dat", 111, false},
    {"Pas1.Dat", 111, false},
    {"Pish1.Dat", 111, false},
    {"Afal.Dat", 143, false},
    {"Afal2.Dat", 92, false},
    {"Word_Two.Dat", 266, false},
    {"Abberviation.Dat", 149, false},
    {"Ebarat.Dat", 199, false},
    {"Ebarat_All.Dat", 199, false},
    {"Word_Word.Dat", 108, false},
    {"Word2.Dat", 50, false},
    {"Word2_1.Dat", 58, false},
}};

// Writes fields into a zeroed payload of fixed size.
class TFieldWriter {
public:
    // The payload starts zeroed, so any byte no layout writes, and the unused tail of each string
    // field, stays zero.
    explicit TFieldWriter(std::size_t size) : FBytes(size, '\0') {}
    // Writes the low width bytes of value, least significant first: value 0x1234 with width 4
    // gives 34 12 00 00. The offset plus width must lie inside the payload.
    void Int(std::size_t at, std::uint64_t value, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i)
            FBytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    void Int64(std::size_t at, const std::int64_t& value) {
        Int(at, static_cast<std::uint64_t>(value), 8);
    }
    void Byte(std::size_t at, const std::uint8_t& value) { FBytes[at] = static_cast<char>(value); }
    void Word16(std::size_t at, const std::uint16_t& value) { Int(at, value, 2); }
    void Tags(std::size_t at, const TTagSet& tags) { Int(at, tags.Bits, 8); }
    // Stores a length byte and then the text, truncated to capacity: a 30-byte text with capacity
    // 20 stores length 20 and its first 20 bytes. The layout must keep at + 1 + capacity within
    // the payload.
    void String(std::size_t at, std::size_t capacity, const AnsiString& text) {
        const std::size_t length = std::min(text.size(), capacity);
        FBytes[at] = static_cast<char>(length);
        std::memcpy(FBytes.data() + at + 1, text.data(), length);
    }
    // Moves the bytes out and leaves the writer empty, so each writer serves one record.
    std::string Take() { return std::move(FBytes); }

private:
    std::string FBytes;
};

// Reads fields from a payload; whatever lies past its end reads as zero.
class TFieldReader {
public:
    explicit TFieldReader(std::string_view bytes) : FBytes(bytes) {}
    // Bytes beyond the payload's end contribute nothing, so a truncated payload reads its missing
    // high bytes as zero: the bytes 34 12 read with width 4 give 0x1234.
    std::uint64_t Int(std::size_t at, std::size_t width) const {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width && at + i < FBytes.size(); ++i)
            value |= std::uint64_t{static_cast<unsigned char>(FBytes[at + i])} << (8 * i);
        return value;
    }
    void Int64(std::size_t at, std::int64_t& value) const {
        value = static_cast<std::int64_t>(Int(at, 8));
    }
    void Byte(std::size_t at, std::uint8_t& value) const {
        value = static_cast<std::uint8_t>(Int(at, 1));
    }
    void Word16(std::size_t at, std::uint16_t& value) const {
        value = static_cast<std::uint16_t>(Int(at, 2));
    }
    void Tags(std::size_t at, TTagSet& tags) const { tags.Bits = Int(at, 8); }
    // The length is the smallest of three values: the stored length byte, the capacity, and the
    // bytes left after the length byte. At offset 10 in a 15-byte payload, with length byte 20 and
    // capacity 30, it reads 4 bytes. A field that starts past the end reads as empty.
    void String(std::size_t at, std::size_t capacity, AnsiString& text) const {
        if (at >= FBytes.size()) {
            text.clear();
            return;
        }
        const std::size_t length = std::min<std::size_t>(
            {static_cast<unsigned char>(FBytes[at]), capacity, FBytes.size() - at - 1});
        text.assign(FBytes.substr(at + 1, length));
    }

private:
    std::string_view FBytes;
};

// Accepts both T and const T, so one Layout overload serves the writer, which gets const records,
// and the reader, which gets records to fill.
template <typename R, typename T>
concept RecordOf = std::is_same_v<std::remove_const_t<R>, T>;

// One layout per record kind, walked by the writer (const records) and by the
// reader (records to fill).
template <typename Io, RecordOf<TWordsREC> R> void Layout(Io& io, R& r) {
    io.Int64(0, r.Index);
    io.String(8, FieldCapacity::Word, r.Word);
    io.String(31, FieldCapacity::WordVocalized, r.Vocalized);
    io.Tags(67, r.Tags);
    io.String(75, FieldCapacity::WordPhonemes, r.Phonemes);
    io.Byte(98, r.Preferred);
    io.Byte(99, r.Secondary);
}

template <typename Io, RecordOf<TPasPishREC> R> void Layout(Io& io, R& r) {
    io.Int64(0, r.Index);
    io.String(8, FieldCapacity::Short, r.Affix);
    io.String(29, FieldCapacity::Short, r.Phonemes);
    io.Byte(50, r.Side);
    io.String(51, FieldCapacity::Short, r.Vocalized);
    io.Word16(72, r.Features);
    io.Tags(95, r.AttachTo);
    io.Tags(103, r.ResultTags);
}

template <typename Io, RecordOf<TAfalREC> R> void Layout(Io& io, R& r) {
    io.Int64(0, r.Index);
    io.String(8, FieldCapacity::Short, r.Verb);
    io.String(29, FieldCapacity::Short, r.Vocalized);
    io.String(50, FieldCapacity::Short, r.Phonemes);
    io.Tags(71, r.Tags);
    io.String(100, FieldCapacity::Short, r.Infinitive);
    io.String(121, FieldCapacity::Short, r.InfinitiveReading);
    io.Byte(142, r.Variant);
}

template <typename Io, RecordOf<TAfal2REC> R> void Layout(Io& io, R& r) {
    io.Int64(0, r.Index);
    io.String(8, FieldCapacity::Short, r.Noun);
    io.String(29, FieldCapacity::Short, r.NounPhonemes);
    io.String(50, FieldCapacity::Short, r.Infinitive);
    io.String(71, FieldCapacity::Short, r.InfinitiveReading);
}

// Fields start at offset 4 and there is no Index, so the first four bytes are written as zero and
// never read.
template <typename Io, RecordOf<TWordTwoREC> R> void Layout(Io& io, R& r) {
    io.String(4, FieldCapacity::TwoWord, r.Word1);
    io.String(55, FieldCapacity::TwoWord, r.Word2);
    io.String(106, FieldCapacity::TwoWord, r.Joined);
    io.String(157, FieldCapacity::TwoWordPhonemes, r.Phonemes);
    io.Tags(258, r.Tags);
}

template <typename Io, RecordOf<TWordWordREC> R> void Layout(Io& io, R& r) {
    io.Int64(0, r.Index);
    io.String(8, FieldCapacity::Short, r.Word1);
    io.String(29, FieldCapacity::Short, r.Word2);
    io.String(50, FieldCapacity::Short, r.Phonemes1);
    io.String(71, FieldCapacity::Short, r.Phonemes2);
    io.Tags(92, r.Tags1);
    io.Tags(100, r.Tags2);
}

template <typename Io, RecordOf<TAbbreviationREC> R> void Layout(Io& io, R& r) {
    io.Int64(0, r.Index);
    io.String(8, FieldCapacity::Short, r.Abbreviation);
    io.String(29, FieldCapacity::Expansion, r.Expansion);
}

template <typename Io, RecordOf<TEbaratREC> R> void Layout(Io& io, R& r) {
    io.Int64(0, r.Index);
    io.String(8, FieldCapacity::Phrase, r.Key);
    io.String(69, FieldCapacity::Phrase, r.Text);
    io.Tags(130, r.Tags);
    io.String(138, FieldCapacity::Phrase, r.Phonemes);
}

template <typename Io, RecordOf<TWord2REC> R> void Layout(Io& io, R& r) {
    io.Int64(0, r.Id);
    io.String(8, FieldCapacity::Short, r.Stem);
    io.String(29, FieldCapacity::Short, r.Phonemes);
}

template <typename Io, RecordOf<TWord2_1REC> R> void Layout(Io& io, R& r) {
    io.Int64(0, r.Index);
    io.Int64(8, r.ReadingId);
    io.String(16, FieldCapacity::ContextWord, r.ContextWord);
}

// Bytes 0 to 7 are neither written nor read. The two Int64 fields end at byte 141, which is the
// table's payload size for Heja.Dat.
template <typename Io, RecordOf<THejaREC> R> void Layout(Io& io, R& r) {
    io.String(8, FieldCapacity::Syllable, r.Syllable);
    io.String(14, FieldCapacity::EciForm, r.EciForm);
    io.String(53, FieldCapacity::PhoList, r.PhoList);
    io.String(69, FieldCapacity::PhoList, r.PhoValues1);
    io.String(85, FieldCapacity::PhoList, r.PhoValues2);
    io.String(101, FieldCapacity::PhoList, r.PhoValues3);
    io.Int64(125, r.BlobOffset);
    io.Int64(133, r.BlobSize);
}

template <typename Record> std::string Encoded(const Record& record, TLexiconKind kind) {
    TFieldWriter writer(KindInfo(kind).PayloadSize);
    Layout(writer, record);
    return writer.Take();
}

// Resets the record first, so a field the layout does not cover comes out as its default rather
// than as a value left from an earlier read.
template <typename Record> void Decoded(std::string_view payload, Record& record) {
    record = Record{};
    TFieldReader reader(payload);
    Layout(reader, record);
}

} // namespace

const TLexiconKindInfo& KindInfo(TLexiconKind kind) {
    return Kinds[static_cast<std::size_t>(kind)];
}

std::size_t WrappedRecordSize(TLexiconKind kind) {
    return WrappedSize(KindInfo(kind).PayloadSize, TWrapForm::Ansi);
}

// The Heja header payload is a different size because it alone adds BlobsOffset at 28.
std::size_t WrappedHeaderSize(TLexiconKind kind) {
    return WrappedSize(kind == TLexiconKind::Heja ? HejaHeaderPayloadSize : HeaderPayloadSize,
                       TWrapForm::Ansi);
}

std::string EncodeHeader(const TLexiconHeader& header, TLexiconKind kind) {
    TFieldWriter writer(kind == TLexiconKind::Heja ? HejaHeaderPayloadSize : HeaderPayloadSize);
    writer.Int(0, static_cast<std::uint32_t>(header.Count), 4);
    writer.Int64(4, header.KeysOffset);
    writer.Int64(12, header.KeysSize);
    writer.Int64(20, header.RecordsOffset);
    if (kind == TLexiconKind::Heja)
        writer.Int64(28, header.BlobsOffset);
    return writer.Take();
}

// Reads the layout that EncodeHeader writes; a short payload reads its missing fields as zero.
TLexiconHeader DecodeHeader(std::string_view payload, TLexiconKind kind) {
    TFieldReader reader(payload);
    TLexiconHeader header;
    header.Count = static_cast<std::int32_t>(reader.Int(0, 4));
    reader.Int64(4, header.KeysOffset);
    // Only the low four of the eight bytes written at 12 are read, so the value matches what was
    // written while it stays below 2^32.
    header.KeysSize = static_cast<std::int64_t>(reader.Int(12, 4));
    reader.Int64(20, header.RecordsOffset);
    if (kind == TLexiconKind::Heja)
        reader.Int64(28, header.BlobsOffset);
    return header;
}

// Twenty bytes that a wrapped block's own bytes are checked against by the builder.
const std::string_view WordTwoKeySeparator{"\0\xFF\0SevraKeyBlock2\0\xFF\0", 20};
// The literal holds zero bytes, so the view's length is given explicitly. The assertion checks
// that 20 plus the terminating zero matches the literal's size.
static_assert(sizeof("\0\xFF\0SevraKeyBlock2\0\xFF\0") == 21);

// Defines the EncodeRecord and DecodeRecord overloads for one record type. Kind only sets the
// encoded payload size, because decoding reads whatever payload it is given.
#define SEVRA_RECORD_CODEC(Type, Kind)                                                             \
    std::string EncodeRecord(const Type& record) {                                                 \
        return Encoded(record, Kind);                                                              \
    }                                                                                              \
    void DecodeRecord(std::string_view payload, Type& record) {                                    \
        Decoded(payload, record);                                                                  \
    }

// TPasPishREC is bound to Pas1 here, so its encoded payload always takes Pas1's size. The table
// gives Pish1 the same size of 111.
SEVRA_RECORD_CODEC(TWordsREC, TLexiconKind::Words)
SEVRA_RECORD_CODEC(TPasPishREC, TLexiconKind::Pas1)
SEVRA_RECORD_CODEC(TAfalREC, TLexiconKind::Afal)
SEVRA_RECORD_CODEC(TAfal2REC, TLexiconKind::Afal2)
SEVRA_RECORD_CODEC(TWordTwoREC, TLexiconKind::WordTwo)
SEVRA_RECORD_CODEC(TWordWordREC, TLexiconKind::WordWord)
SEVRA_RECORD_CODEC(TAbbreviationREC, TLexiconKind::Abbreviation)
SEVRA_RECORD_CODEC(TEbaratREC, TLexiconKind::Ebarat)
SEVRA_RECORD_CODEC(TWord2REC, TLexiconKind::Word2)
SEVRA_RECORD_CODEC(TWord2_1REC, TLexiconKind::Word2_1)
SEVRA_RECORD_CODEC(THejaREC, TLexiconKind::Heja)

int CompareSyllableKeys(std::string_view a, std::string_view b) {
    // Folds ASCII A to Z only; every other byte, including cp1256 letters above 127, compares by
    // its unsigned value.
    const auto folded = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u;
    };
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i)
        if (folded(a[i]) != folded(b[i]))
            return folded(a[i]) - folded(b[i]);
    // When one key is a prefix of the other, the shorter sorts first: "ab" against "AbC" gives -1.
    // Otherwise the result is the difference of the first unequal folded bytes, so "Ba" against
    // "ab" gives 1.
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}
