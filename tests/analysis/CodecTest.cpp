// The wrapped block, the record layouts, the wide string lists and the tag texts.

#include "Define.h"
#include "LexiconFixture.h"
#include "LexiconFormat.h"
#include "WideStrings.h"
#include "WrappedBlock.h"

#include <gtest/gtest.h>
#include <sstream>

namespace {

TEST(WrappedBlock, PinnedBytesOfAOneBytePayload) {
    // Payload "A", mask 00, key 00: K = FF, S = 'A' ^ FF ^ ~00 = 'A'; C = ~(41 ^ 1).
    const std::string block = WrapBlock("A", std::string(1, '\0'), 0, TWrapForm::Ansi);
    // The eight bytes are the four-byte check, one mask byte per payload byte, the key as two hex
    // digits, then the scrambled payload; the explicit length keeps the embedded NUL.
    EXPECT_EQ(block, std::string("\xBF\xFF\xFF\xFF\x00"
                                 "00"
                                 "A",
                                 8));
    EXPECT_EQ(UnwrapBlock(block, TWrapForm::Ansi), std::optional<std::string>("A"));
}

TEST(WrappedBlock, RoundTripsInBothForms) {
    // The explicit length 12 keeps the leading NUL and the high bytes in the payload.
    const std::string payload("\x00\x01"
                              "Farsi \xC7\xE1\xDF\xFF",
                              12);
    for (TWrapForm form : {TWrapForm::Ansi, TWrapForm::Wide}) {
        const std::string block = WrapBlock(payload, "masks-bytes!", 0x3C, form);
        EXPECT_EQ(block.size(), WrappedSize(payload.size(), form));
        EXPECT_EQ(UnwrapBlock(block, form), std::optional<std::string>(payload));
        EXPECT_EQ(UnwrapBlock("", form), std::nullopt);
    }
}

TEST(WrappedBlock, OneFlippedByteOfTheCheckOrTheScrambledHalfIsRefused) {
    const std::string payload = "a record payload";
    for (TWrapForm form : {TWrapForm::Ansi, TWrapForm::Wide}) {
        const std::string block = WrapBlock(payload, std::string(payload.size(), 'm'), 0xA7, form);
        const std::size_t checkSize = form == TWrapForm::Ansi ? 4 : 8;
        // For the Ansi form and this 16-byte payload, bytes 4 to 21 hold mask and key and are
        // skipped, while each of bytes 0 to 3 and 22 to 37 must be refused when flipped.
        const std::size_t scrambled = checkSize + payload.size() + 2;
        for (std::size_t at = 0; at < block.size(); ++at) {
            if (at >= checkSize && at < scrambled)
                continue; // mask and key digits are not covered by the check
            std::string damaged = block;
            damaged[at] = static_cast<char>(damaged[at] ^ 0x10);
            EXPECT_EQ(UnwrapBlock(damaged, form), std::nullopt) << "byte " << at;
        }
    }
}

TEST(WrappedBlock, OddLengthsAndNonHexKeysAreRefused) {
    std::string block = WrapBlock("xy", "mm", 0x12, TWrapForm::Ansi);
    EXPECT_EQ(UnwrapBlock(block + "z", TWrapForm::Ansi), std::nullopt);
    // Index 6 is the first key digit, after four check bytes and the two mask bytes of "xy"; G is
    // no hex digit.
    block[4 + 2] = 'G';
    EXPECT_EQ(UnwrapBlock(block, TWrapForm::Ansi), std::nullopt);
}

TEST(RecordLayout, WordRecordFieldsSitAtTheirOffsets) {
    TWordsREC record = WordRec(A("کتاب"), "ketAb", {TType::N1, TType::AB}, 1, 0);
    record.Index = 0x0102030405060708;
    const std::string bytes = EncodeRecord(record);
    ASSERT_EQ(bytes.size(), 111U);
    // Records are 111 bytes; Index is written low byte first from offset 0, and tag bits start at
    // 67, so bit 62 lands in byte 67 + 62 / 8 = 74 as bit 6, that is 0x40.
    EXPECT_EQ(bytes[0], '\x08');
    EXPECT_EQ(bytes[8], 4);                                 // length of the written form
    EXPECT_EQ(bytes.substr(76, 5), "ketAb");                // phonemes after their length byte
    EXPECT_EQ(bytes[67], '\x01');                           // N1 is bit 0
    EXPECT_EQ(static_cast<unsigned char>(bytes[74]), 0x40); // AB is bit 62
    EXPECT_EQ(bytes[98], 1);
    TWordsREC back;
    DecodeRecord(bytes, back);
    EXPECT_EQ(back.Word, record.Word);
    EXPECT_EQ(back.Phonemes, "ketAb");
    EXPECT_EQ(back.Tags, record.Tags);
    EXPECT_EQ(back.Index, record.Index);
}

TEST(RecordLayout, DamagedLengthBytesAndShortPayloadsStayInside) {
    // With every length at 255, Word and Phonemes still come out at 22 bytes, and a 40-byte input
    // gives an 8-byte Vocalized and no Phonemes.
    std::string bytes(111, '\xFF'); // every length byte claims 255
    TWordsREC record;
    DecodeRecord(bytes, record);
    EXPECT_EQ(record.Word.size(), 22U);
    EXPECT_EQ(record.Phonemes.size(), 22U);
    DecodeRecord(bytes.substr(0, 40), record); // a cut payload
    EXPECT_EQ(record.Vocalized.size(), 8U);
    EXPECT_TRUE(record.Phonemes.empty());
}

TEST(WideStrings, FindFollowsTheByteOrderOfUtf16le) {
    // U+200C sorts before U+0627: its low byte 0C is smaller than 27.
    EXPECT_LT(CompareWideBytes(u"\u200C", u"\u0627"), 0);
    EXPECT_LT(CompareWideBytes(u"ab", u"abc"), 0);
    // The writer's sort and the list's search agree on Farsi keys with duplicates.
    std::vector<TLexiconEntry> entries;
    for (const char* word : {"کتاب", "کتابخانه", "\u200Cها", "ا", "آب", "کتاب", "ب", "یک", "پ"})
        entries.push_back(EntryOf(A(word), TWord2REC{}));
    // Find must land on the first of equal keys in the order SortForFind gave, and an absent key
    // returns false.
    SortForFind(TLexiconKind::Word2, entries);
    TWStringList list;
    for (const TLexiconEntry& entry : entries)
        list.Add(AnsiToWide(entry.Key));
    list.Sorted = true;
    list.Duplicates = TDuplicates::dupAccept;
    for (int i = 0; i < list.Count(); ++i) {
        int found = -1;
        ASSERT_TRUE(list.Find(list[i], found));
        EXPECT_EQ(list[found], list[i]);
        EXPECT_TRUE(found == 0 || list[found - 1] != list[i]) << "not the first of equal keys";
    }
    int at = -1;
    EXPECT_FALSE(list.Find(AnsiToWide(A("کتابی")), at));
}

TEST(WideStrings, SortedListsTreatDuplicatesAsAsked) {
    TWStringList list;
    list.Sorted = true;
    // Add returns the insertion index; by default a duplicate is ignored and Add returns the
    // existing index, dupError throws without adding, and dupAccept inserts it.
    EXPECT_EQ(list.Add(u"b"), 0);
    EXPECT_EQ(list.Add(u"a"), 0);
    EXPECT_EQ(list.Add(u"b"), 1); // ignore: the existing entry
    EXPECT_EQ(list.Count(), 2);
    list.Duplicates = TDuplicates::dupError;
    try {
        list.Add(u"a");
        ADD_FAILURE() << "a duplicate was accepted";
    } catch (const EListError& error) {
        EXPECT_STREQ(error.what(), "Dotas");
    }
    EXPECT_EQ(list.Count(), 2);
    list.Duplicates = TDuplicates::dupAccept;
    list.Add(u"a");
    EXPECT_EQ(list.Count(), 3);
    EXPECT_THROW(list.Get(3), EListError);
}

TEST(WideStrings, TextSplitsAtEveryLineBreakKind) {
    TWStringList list;
    // CR, CRLF and LF each end a line, giving a, an empty line, b, c and d; text stops at a NUL,
    // and GetTextStr ends every line, the last included, with CRLF.
    list.SetTextStr(u"a\r\r\nb\nc\rd");
    ASSERT_EQ(list.Count(), 5);
    EXPECT_EQ(list[1], u"");
    EXPECT_EQ(list[4], u"d");
    list.SetTextStr(std::u16string(u"x\ny") + u'\0' + u"z");
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetTextStr(), u"x\r\ny\r\n");
}

TEST(WideStrings, StreamsAreReadByTheirByteOrderMark) {
    struct Case {
        std::string Bytes;
        unsigned Flags;
        std::u16string First;
    };
    const std::vector<Case> cases = {
        {std::string("\xFF\xFE"
                     "a\0b\0",
                     6),
         0, u"ab"},
        {std::string("\xFE\xFF\0a\0b", 6), 0, u"ab"},
        {std::string("a\0b\0", 4), 0, u"ab"},
        {"ab\r\ncd", WideFlagAnsi, u"ab"},
        {std::string("a\0b\0", 4), WideFlagAnsi, u"ab"},
    };
    // FF FE reads as little-endian, FE FF as big-endian, and zero-interleaved bytes without a mark
    // as little-endian; with WideFlagAnsi both plain and zero-interleaved bytes give "ab" first.
    for (const Case& c : cases) {
        std::istringstream in(c.Bytes);
        TWStringList list;
        list.LoadFromStream(in, c.Flags);
        ASSERT_GE(list.Count(), 1);
        EXPECT_EQ(list[0], c.First);
    }
    TWStringList list;
    list.Add(u"\u0627");
    std::ostringstream out;
    list.SaveToStream(out, WideFlagBom);
    EXPECT_EQ(out.str(), std::string("\xFF\xFE\x27\x06\r\0\n\0", 8));
}

TEST(Tags, TextFormsFollowTheFixedOrder) {
    const TTagSet tags{TType::F1, TType::N1, TType::S11, TType::SY, TType::Z5, TType::AB};
    // Tags print in a fixed order, each followed by a comma, whatever the set's order; TextToTags
    // ignores case and outer blanks, and "N1, S1,X" yields only N1.
    EXPECT_EQ(TagsToText(tags), "N1,S11,Z5,SY,F1,AB,");
    EXPECT_EQ(TextToTags(" n1,s11,Z5,sy,F1,AB, "), tags);
    EXPECT_EQ(TextToTags("N1, S1,X"), TTagSet{TType::N1});
    EXPECT_EQ(TagsToText({}), "");
    EXPECT_TRUE(ListMeetsTags(TagsToList(tags), {TType::AB}));
    EXPECT_FALSE(ListMeetsTags(TagsToList(tags), {TType::F}));
    EXPECT_EQ(FeaturesToText(TextToFeatures("Feal,bartar")), "bartar,Feal,");
}

} // namespace
