// The recorded voice's database: entry encoding, lookups with their special
// letters, the re-sort of the index, cutting words into pieces, and damaged
// files. Fixtures are written with the builder's own writer.

#include "SpeechStream.h"

#include "SoundSource.h"
#include "SpeechDatabaseFormat.h"
#include "TempHome.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using SpeechDb::TPieceImage;

namespace {

AnsiString A(std::string_view utf8) {
    return Utf8ToAnsi(utf8);
}

// A recognisable stand-in for a piece's sound file.
AnsiString SoundOf(const AnsiString& name) {
    return "RIFF<" + name + ">";
}

// Names get flags 0..7 in turn and key bytes counting up from 0x5A; for example, the third name
// gets flags 2 and key 0x5C, and the ninth starts again at flags 0.
std::vector<TPieceImage> Pieces(std::initializer_list<std::string_view> utf8Names) {
    std::vector<TPieceImage> pieces;
    std::uint8_t variant = 0;
    for (std::string_view name : utf8Names) {
        const AnsiString ansi = A(name);
        pieces.push_back({ansi, SoundOf(ansi), static_cast<std::uint8_t>(variant % 8),
                          static_cast<std::uint8_t>(0x5A + variant)});
        ++variant;
    }
    return pieces;
}

// The byte count is passed explicitly, so NULs inside the image are written; an existing file at
// the path is truncated.
void WriteFile(const std::string& path, const AnsiString& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every Database call writes the same Data.stm, so each call replaces the fixture written before
// it.
class SpeechStreamTest : public ::testing::Test {
protected:
    // Writes a database with the two lists and returns its path.
    std::string Database(std::vector<TPieceImage> mainList, std::vector<TPieceImage> extraList = {},
                         bool sortNames = true) {
        // With sortNames false, the builder keeps the given order, which is how a test gets an
        // index written out of order.
        const SpeechDb::TDatabaseImage image =
            SpeechDb::BuildDatabaseImage(std::move(mainList), std::move(extraList), sortNames);
        EXPECT_EQ(image.Error, "");
        const std::string path = home.Path() + "Data.stm";
        WriteFile(path, image.Bytes);
        return path;
    }

    TempHome home;
};

// The first name of the first list is never played; "!" sorts before every letter.
const std::initializer_list<std::string_view> Vocabulary = {"!",    "په",   "چه",   "كتاب", "خانه",
                                                            "دوست", "سلام", "فورا", "ABC"};

TEST(SpeechEntryTest, DecodesHandMadeEntriesOfEachVariant) {
    // flags 0: key and check byte last; byte 1 rotated right by 1, then xored with 0x0F.
    EXPECT_EQ(SpeechDb::DecodeEntry(std::string("\x00\x02\x0F\xFD", 4)), "\x0E");
    // flags 7: key and check byte first; xored with 0x0F, then rotated left by 1.
    EXPECT_EQ(SpeechDb::DecodeEntry(std::string("\x07\x0F\x7E\x81", 4)), "\x1D");
}

TEST(SpeechEntryTest, EveryVariantRoundTripsAndCarriesItsCheckByte) {
    std::string sound;
    for (int i = 0; i < 600; ++i)
        sound.push_back(static_cast<char>(i * 37 + 11));
    for (std::uint8_t flags = 0; flags < 8; ++flags) {
        SCOPED_TRACE(static_cast<int>(flags));
        const AnsiString entry = SpeechDb::EncodeEntry(sound, flags, 0xA7);
        ASSERT_EQ(entry.size(), sound.size() + SpeechDb::EntryOverhead);
        EXPECT_EQ(SpeechDb::DecodeEntry(entry), sound);
        const bool keyInFront = flags & SpeechDb::KeyInFront;
        // With the key in front, an entry is laid out as flags, key, check and then payload;
        // otherwise it is flags, payload, key and check. In both layouts three bytes lie outside
        // the payload.
        const std::string_view payload = keyInFront
                                             ? std::string_view(entry).substr(3)
                                             : std::string_view(entry).substr(1, entry.size() - 3);
        unsigned sum = 0;
        for (unsigned char b : payload)
            sum += b;
        const auto check = static_cast<unsigned char>(entry[keyInFront ? 2 : entry.size() - 1]);
        // The check byte is the complement of the low byte of the payload's sum: a sum of 0x1234
        // keeps 0x34 and stores 0xCB.
        EXPECT_EQ(check, (sum & 0xFF) ^ 0xFF);
        EXPECT_EQ(static_cast<unsigned char>(entry[keyInFront ? 1 : entry.size() - 2]), 0xA7);

        // Flipping one bit of the check byte is enough to make decoding return an empty string
        // instead of wrong bytes.
        AnsiString damaged = entry;
        damaged[keyInFront ? 2 : damaged.size() - 1] ^= 1;
        EXPECT_EQ(SpeechDb::DecodeEntry(damaged), "");
    }
}

// Entries too short to hold their fixed bytes decode to an empty string rather than reading past
// their end.
TEST(SpeechEntryTest, ShortEntriesDecodeToNothing) {
    for (const char* entry : {"", "\x04", "\x04\x01"})
        EXPECT_EQ(SpeechDb::DecodeEntry(entry), "");
}

TEST(SpeechNameOrderTest, FoldsLatinCaseOnlyAndComparesBytesUnsigned) {
    EXPECT_EQ(SpeechDb::CompareNames("Abc", "aBC"), 0);
    EXPECT_LT(SpeechDb::CompareNames("ab", "abc"), 0);
    EXPECT_LT(SpeechDb::CompareNames("z", A("ا")), 0); // Farsi letters are above 0x7F
    EXPECT_NE(SpeechDb::CompareNames(A("ك"), A("ل")), 0);
}

// The first list holds Vocabulary and the second holds two short pieces; each case checks both
// Exists and the sound found for the same name.
TEST_F(SpeechStreamTest, FindsPiecesOfBothListsAndTheirSounds) {
    TSpeechStream stream(Database(Pieces(Vocabulary), Pieces({"ب", "تا"})),
                         TSpeechStream::ReadShared, nullptr);
    ASSERT_TRUE(stream.IsOpen()) << stream.Error();
    struct Case {
        std::string_view name;
        bool exists;
        std::string_view soundOf; // empty: no sound
    } cases[] = {
        {"كتاب", true, "كتاب"}, {"abc", true, "ABC"},   // Latin names without regard to case
        {"تا", true, "تا"},                             // second list
        {"پ", true, "په"},                              // letters recorded under their spoken names
        {"چ", true, "چه"},      {"فوراً", true, "فورا"}, // tanvin dropped when needed
        {"!", true, ""}, // the first name of the first list is never played
        {"كتا", false, ""},     {"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        EXPECT_EQ(stream.Exists(A(c.name)), c.exists);
        EXPECT_EQ(stream.GetSound(A(c.name)), c.soundOf.empty() ? "" : SoundOf(A(c.soundOf)));
    }
}

// The second list here also contains "!", and its sound, not the first list's, is the one returned
// for "!".
TEST_F(SpeechStreamTest, FirstNameOfTheFirstListIsPlayedFromTheSecondList) {
    TSpeechStream stream(Database(Pieces({"!", "كتاب"}), {{"!", "extra", 4, 1}}),
                         TSpeechStream::ReadShared, nullptr);
    EXPECT_EQ(stream.GetSound("!"), "extra");
}

// Indexes run through the first list and then the second, so with two main names, index 2 is the
// first extra name; 3 and -1 fall outside and give an empty string.
TEST_F(SpeechStreamTest, ReadEntryCountsTheFirstListFirstAndRejectsOtherIndexes) {
    TSpeechStream stream(Database(Pieces({"!", "كتاب"}), Pieces({"تا"})), TSpeechStream::ReadShared,
                         nullptr);
    EXPECT_EQ(stream.ReadEntry(0), SoundOf("!"));
    EXPECT_EQ(stream.ReadEntry(2), SoundOf(A("تا")));
    EXPECT_EQ(stream.ReadEntry(3), "");
    EXPECT_EQ(stream.ReadEntry(-1), "");
}

// The names are written unsorted; by default the stream re-sorts its index on opening, so every
// name is still found.
TEST_F(SpeechStreamTest, ReSortsAnIndexWrittenOutOfOrderUnlessTurnedOff) {
    const std::string path =
        Database(Pieces({"!", "سلام", "خانه", "دوست", "ABC", "كتاب", "په"}), {}, false);
    TSpeechStream sorted(path, TSpeechStream::ReadShared, nullptr);
    for (std::string_view name : {"سلام", "خانه", "دوست", "ABC", "كتاب", "په"})
        EXPECT_EQ(sorted.GetSound(A(name)), SoundOf(A(name))) << name;

    // The settings file is read when the stream is constructed, so only streams opened after this
    // write keep the file's order.
    WriteFile(home.Path() + "Zozevar.ini", "[Zozevar]\nXPSort=0\n");
    TSpeechStream fileOrder(path, TSpeechStream::ReadShared, nullptr);
    // Index 0 is "!", so index 1 still holding the first name written shows that no re-sort took
    // place.
    EXPECT_EQ(fileOrder.MainIndex()[1], A("سلام"));
    int found = 0;
    for (std::string_view name : {"سلام", "خانه", "دوست", "abc", "كتاب", "په"})
        found += fileOrder.Exists(A(name));
    EXPECT_LT(found, 6) << "the binary search must see the file's own order";
}

// The three-space name is kept as a single space and sorts ahead of "!", since 0x20 is below 0x21.
TEST_F(SpeechStreamTest, BlankNamesStayFindableAfterTheReSort) {
    TSpeechStream stream(Database(Pieces({"!", "   ", "كتاب"})), TSpeechStream::ReadShared,
                         nullptr);
    EXPECT_EQ(stream.MainIndex()[0], " ");
    EXPECT_TRUE(stream.Exists(" "));
}

TEST_F(SpeechStreamTest, SegmentCutsAWordIntoRecordedPieces) {
    TSpeechStream stream(
        Database(Pieces({"!", "كتاب", "خانه", "كتابخانه", "دوست", "ها"}), Pieces({"دو", "ست"})),
        TSpeechStream::ReadShared, nullptr);
    struct Case {
        std::string_view word, pieces;
    } cases[] = {
        {"كتابها", "كتاب ها"},
        {"دوستها", "دوست ها"},    // one long piece beats two short ones
        {"كتابخانه", "كتابخانه"}, // the whole word when it is recorded
        {"كتابخانهها", "كتابخانه ها"},
        {"مكتب", ""}, // no cut works
        {"ك", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stream.Segment(A(c.word)), A(c.pieces)) << c.word;
}

// A piece of m letters weighs (m+1)² when m is at least 2 and m² otherwise, and the higher weight
// wins.
TEST_F(SpeechStreamTest, SegmentPrefersRecordedCharactersThenFewerPieces) {
    TSpeechStream stream(Database(Pieces({"!", "ab", "abc", "cd", "d"})), TSpeechStream::ReadShared,
                         nullptr);
    // "abc d" and "ab cd" both cover four letters; "ab cd" weighs 9 + 9 against 16 + 1.
    EXPECT_EQ(stream.Segment("abcd"), "ab cd");
    // A single unrecorded letter is allowed as a step but counts for nothing.
    EXPECT_EQ(stream.Segment("xabc"), "x abc");
    // "ab c" and "a bc" weigh 9 + 1 each; only the recorded "c" tells them apart.
    TSpeechStream other(Database(Pieces({"!", "ab", "bc", "c"})), TSpeechStream::ReadShared,
                        nullptr);
    EXPECT_EQ(other.Segment("abc"), "ab c");
}

// Every cut, tried one by one and scored as a line that sorts as text: the
// rule the word cutter must agree with.
class ExhaustiveCutter {
public:
    explicit ExhaustiveCutter(const TSpeechStream& stream) : stream_(stream) {}
    // Cuts come from Search, and the whole word is added as one candidate when it is recorded as
    // it stands.
    AnsiString Segment(const AnsiString& word) {
        best_.clear();
        Search({}, word);
        if (!word.empty() && stream_.Exists(word))
            Consider(word);
        // The fixed-width score is stripped from the winning line, and the '-' separators become
        // the spaces Segment uses.
        AnsiString cut = best_.empty() ? AnsiString() : best_.substr(kScoreWidth);
        std::replace(cut.begin(), cut.end(), '-', ' ');
        return cut;
    }

private:
    // Only the first piece of a step may be a single unrecorded letter; longer left pieces must
    // exist. A candidate ends when the rest is recorded, and a one-letter rest that is not
    // recorded gives no candidate.
    void Search(const AnsiString& prefix, const AnsiString& rest) {
        for (std::size_t b = 1; rest.size() >= 2 && b < rest.size(); ++b) {
            const AnsiString left = rest.substr(0, b), right = rest.substr(b);
            if (b != 1 && !stream_.Exists(left))
                continue;
            if (stream_.Exists(right))
                Consider(prefix + left + "-" + right);
            else
                Search(prefix + left + "-", right);
        }
    }
    // The score line holds the covered letters in two columns and the weight in six, padded with
    // spaces, so comparing lines as names ranks by coverage, then by weight, then by the cut's
    // text; "ab-cd" over recorded pieces becomes " 4    18 ab-cd".
    void Consider(const AnsiString& candidate) {
        long covered = 0, weight = 0;
        std::size_t start = 0;
        // find returns npos after the last '-', which min turns into the candidate's size, so the
        // last piece is counted; end+1 then passes the size and ends the loop.
        for (std::size_t end; start <= candidate.size(); start = end + 1) {
            end = std::min(candidate.find('-', start), candidate.size());
            const long m = static_cast<long>(end - start);
            covered += stream_.Exists(candidate.substr(start, end - start)) ? m : 0;
            weight += m >= 2 ? (m + 1) * (m + 1) : m * m;
        }
        char score[32];
        std::snprintf(score, sizeof score, "%2ld%6ld ", covered, weight);
        const AnsiString line = score + candidate;
        if (best_.empty() || SpeechDb::CompareNames(best_, line) < 0)
            best_ = line;
    }
    static constexpr std::size_t kScoreWidth = 9; // "%2ld%6ld "
    const TSpeechStream& stream_;
    AnsiString best_;
};

// Each test word is built from a linear congruential sequence over "abcx", with lengths 1 to 11.
// The letter "x" is never recorded, so it forces the single-letter steps that count for nothing.
TEST_F(SpeechStreamTest, SegmentFindsTheBestOfEveryCut) {
    TSpeechStream stream(Database(Pieces({"!", "ab", "abc", "ba", "bca", "c", "cab", "aa", "bb"})),
                         TSpeechStream::ReadShared, nullptr);
    ExhaustiveCutter exhaustive(stream);
    std::uint32_t seed = 7;
    for (int i = 0; i < 300; ++i) {
        AnsiString word;
        const int length = 1 + i % 11;
        for (int k = 0; k < length; ++k) {
            seed = seed * 1103515245u + 12345u;
            word += "abcx"[(seed >> 16) % 4];
        }
        EXPECT_EQ(stream.Segment(word), exhaustive.Segment(word)) << word;
    }
}

// With every one- to three-letter piece of a and b recorded, a naive search of all cuts would take
// exponential time.
TEST_F(SpeechStreamTest, SegmentOfTheLongestWordIsQuick) {
    // Every single letter may start a cut, so a long word has countless cuts.
    TSpeechStream stream(Database(Pieces({"!", "a", "b", "ab", "ba", "aa", "bb", "aba", "bab"})),
                         TSpeechStream::ReadShared, nullptr);
    AnsiString word;
    for (std::size_t i = 0; i < 400; ++i)
        word += (i * i) % 7 < 3 ? 'a' : 'b';
    word += 'x'; // nothing ends the word: every cut is tried
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(stream.Segment(word).find('x'), AnsiString::npos) << "cut within the first part";
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::milliseconds(250)) << "well below the old one-second budget";
    // A word cut to the analyser's maximum length must still yield a cut.
    EXPECT_FALSE(stream.Segment(word.substr(0, TAnalyser::MaxWordLength)).empty());
}

// The texts are bytes with no meaning, long runs of one diacritic, and a word followed by 5000
// NULs; the call must only return without failing.
TEST_F(SpeechStreamTest, SegmentTakesAnyBytes) {
    TSpeechStream stream(Database(Pieces({"!", "كتاب", "ها"})), TSpeechStream::ReadShared, nullptr);
    AnsiString noise;
    for (int i = 0; i < 10000; ++i)
        noise.push_back(static_cast<char>(i * 131 + 7));
    const AnsiString fathas(10000, '\xF3'); // lone diacritics
    for (const AnsiString& text : {noise, fathas, A("كتابها") + std::string(5000, '\0')})
        EXPECT_NO_FATAL_FAILURE(stream.Segment(text));
}

// Damaged files: the index is checked when the file is opened, the entries
// when they are read.
TEST_F(SpeechStreamTest, DamagedFilesFailToOpenOrGiveEmptySounds) {
    // The index is located from the builder's own bytes. At the index position come the main
    // names' length and names, then the extra names' length and names, a table size and then the
    // table. All fields are read as little-endian 32-bit values.
    const AnsiString good =
        SpeechDb::BuildDatabaseImage(Pieces({"!", "كتاب", "خانه"}), Pieces({"تا"})).Bytes;
    const auto u32At = [&](std::size_t at) {
        return std::uint32_t(static_cast<unsigned char>(good[at])) |
               std::uint32_t(static_cast<unsigned char>(good[at + 1])) << 8 |
               std::uint32_t(static_cast<unsigned char>(good[at + 2])) << 16 |
               std::uint32_t(static_cast<unsigned char>(good[at + 3])) << 24;
    };
    const std::size_t index = u32At(SpeechDb::IndexPositionOffset);
    // The bytes are taken by value, so each case patches its own copy and good stays intact for
    // the others.
    const auto put32 = [](AnsiString bytes, std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>(value >> (8 * i));
        return bytes;
    };
    const std::size_t mainLength = u32At(index);
    const std::size_t extraLengthAt = index + 4 + mainLength;
    const std::size_t tableAt = extraLengthAt + 4 + u32At(extraLengthAt) + 4;
    // Table slot 0 belongs to "!", and slot 1 holds the offset of "خانه"; the entry starts with
    // its 4-byte length.
    const std::size_t khaneEntry = u32At(tableAt + 4); // "خانه" sorts before "كتاب"

    struct Case {
        const char* what;
        AnsiString bytes;
        bool opens;
    } cases[] = {
        {"shorter than the header", good.substr(0, 200), false},
        {"index position past the end", put32(good, SpeechDb::IndexPositionOffset, 0xFFFFFFF0u),
         false},
        {"name list longer than the file", put32(good, index, 0x7FFFFFFFu), false},
        {"index cut short", good.substr(0, good.size() - 3), false},
        {"table size not matching the names", put32(good, tableAt - 4, 8), false},
        {"entry offset past the end", put32(good, tableAt + 4, 0xFFFFFFFFu), true},
        {"entry length past the end", put32(good, khaneEntry, 0xFFFF), true},
        {"wrong check byte",
         [&] {
             AnsiString bytes = good;
             // The flipped byte lies past the entry's length field, so the stored data no longer
             // matches its check byte.
             bytes[khaneEntry + 6] ^= 0x40;
             return bytes;
         }(),
         true},
        {"empty file", "", false},
    };
    // Whether or not a file opens, a damaged entry or index must give an empty sound and an empty
    // cut.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(home.Path() + "Data.stm", c.bytes);
        TSpeechStream stream(home.Path() + "Data.stm", TSpeechStream::ReadShared, nullptr);
        EXPECT_EQ(stream.IsOpen(), c.opens) << stream.Error();
        EXPECT_EQ(stream.Error().empty(), c.opens);
        EXPECT_EQ(stream.GetSound(A("خانه")), "");
        EXPECT_EQ(stream.Segment(A("خانهها")), "");
    }
}

// A folder path fails like a missing file, and the error names the path it was given.
TEST_F(SpeechStreamTest, MissingFilesAndFoldersFailToOpen) {
    for (const std::string& path : {home.Path() + "none.stm", home.Path()}) {
        TSpeechStream stream(path, TSpeechStream::ReadShared, nullptr);
        EXPECT_FALSE(stream.IsOpen());
        EXPECT_NE(stream.Error().find(path), std::string::npos);
        EXPECT_FALSE(stream.Exists(A("كتاب")));
    }
}

TEST_F(SpeechStreamTest, OpeningWithoutTheIndexFindsNothing) {
    // With NoIndex, the file opens but no name can be looked up.
    TSpeechStream stream(Database(Pieces(Vocabulary)), TSpeechStream::NoIndex, nullptr);
    EXPECT_TRUE(stream.IsOpen());
    EXPECT_FALSE(stream.Exists(A("كتاب")));
    EXPECT_EQ(stream.GetSound(A("كتاب")), "");
}

// The voice database the build makes from the vocabulary.
TEST(BuiltVoiceTest, SpeaksTheOrganizersWords) {
    // The test is skipped when the data directory is not set or holds no built database.
    const char* dataDir = std::getenv("SEVRA_DATA_DIR");
    const std::string path = dataDir ? std::string(dataDir) + "/Data.stm" : "";
    if (path.empty() || !std::filesystem::exists(path))
        GTEST_SKIP() << "no built Data.stm";
    TSpeechStream stream(path, TSpeechStream::ReadShared, nullptr);
    ASSERT_TRUE(stream.IsOpen()) << stream.Error();
    for (std::string_view word : {"دفترچه", "تلفن", "نام", "خطا", "سيصد", "پ", "ب", "هزار"}) {
        SCOPED_TRACE(std::string(word));
        const AnsiString sound = stream.GetSound(A(word));
        ASSERT_FALSE(sound.empty());
        const auto decoded = audio::OpenSoundMemory(sound.data(), sound.size());
        ASSERT_NE(decoded, nullptr);
        ASSERT_GT(decoded->TotalFrames(), 0);
        // Each piece is heard from its first millisecond: no silence leads in.
        std::vector<float> opening(static_cast<std::size_t>(decoded->Rate() / 1000));
        decoded->Read(opening.data(), static_cast<std::int64_t>(opening.size()));
        const float loudest =
            std::abs(*std::max_element(opening.begin(), opening.end(),
                                       [](float a, float b) { return std::abs(a) < std::abs(b); }));
        EXPECT_GT(loudest, 100.0f / 32768);
    }
    EXPECT_NE(stream.Segment(A("فرهادپور")), "");
}

} // namespace
