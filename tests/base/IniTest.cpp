/*
 * Tests the INI reader on files written to a temporary folder. Sections and keys match without
 * regard to case, and the first key wins. UTF-8 files with a byte-order mark give the same cp1256
 * values as cp1256 files. Numbers that cannot be read fall back to a default or are held to a
 * bound, and a file changed on disk is read again.
 */
#include "Ini.h"

#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>

namespace {

class IniFile : public testing::Test {
protected:
    std::string Write(const std::string& bytes) {
        // Each call writes a new file, t0.ini, t1.ini and so on, in binary so the bytes land
        // unchanged.
        const std::string path =
            dir_.filePath(QStringLiteral("t%1.ini").arg(count_++)).toStdString();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    QTemporaryDir dir_;
    int count_ = 0;
};

TEST_F(IniFile, MissingFileOrKeyGivesTheDefault) {
    EXPECT_EQ(ReadIniString(dir_.filePath("none.ini").toStdString(), "Speech", "Data", "d"), "d");
    const std::string path = Write("[Speech]\nData=x\n");
    EXPECT_EQ(ReadIniString(path, "Speech", "Other", "d"), "d");
    EXPECT_EQ(ReadIniString(path, "Other", "Data", "d"), "d");
}

TEST_F(IniFile, SectionsAndKeysIgnoreCaseAndTheFirstKeyWins) {
    // The second SpeechType in [SPEECH] is ignored, and the later [speech] section is still
    // searched for Data.
    const std::string path = Write("[SPEECH]\nspeechtype = 1\nSpeechType=2\n[speech]\nData=x\n");
    EXPECT_EQ(ReadIniString(path, "Speech", "SpeechType", ""), "1");
    EXPECT_EQ(ReadIniString(path, "sPeEcH", "DATA", ""), "x");
}

TEST_F(IniFile, Utf8AndCp1256FilesBothGiveCp1256Values) {
    const AnsiString expected = "\xCA\xDA\xD8\xED\xE1"; // تعطيل
    // The leading bytes are the UTF-8 byte-order mark, which marks this file for conversion.
    const std::string utf8 = Write("\xEF\xBB\xBF[Days]\n1403/01/01=" + AnsiToUtf8(expected) + "\n");
    const std::string ansi = Write("[Days]\n1403/01/01=" + expected + "\n");
    EXPECT_EQ(ReadIniString(utf8, "Days", "1403/01/01", ""), expected);
    EXPECT_EQ(ReadIniString(ansi, "Days", "1403/01/01", ""), expected);
}

TEST_F(IniFile, IntegersFallBackToTheirDefault) {
    // Spaces around 42 are allowed. The values 4x, empty text and a number beyond int range each
    // give the default.
    const std::string path = Write("[S]\na= 42 \nb=4x\nc=\nd=-7\ne=99999999999\n");
    EXPECT_EQ(ReadIniInteger(path, "S", "a", 0), 42);
    EXPECT_EQ(ReadIniInteger(path, "S", "b", 5), 5);
    EXPECT_EQ(ReadIniInteger(path, "S", "c", 5), 5);
    EXPECT_EQ(ReadIniInteger(path, "S", "d", 5), -7);
    EXPECT_EQ(ReadIniInteger(path, "S", "e", 5), 5);
    EXPECT_EQ(ReadIniInteger(path, "S", "missing", 5), 5);
}

TEST_F(IniFile, FloatsFallBackToTheirDefault) {
    const std::string path = Write("[S]\na= 0.42 \nb=3\nc=1,5\nd=inf\ne=\nf=nan\n");
    const struct {
        const char* key;
        double expected;
    } cases[] = {{"a", 0.42}, {"b", 3}, {"c", 9}, {"d", 9}, {"e", 9}, {"f", 9}, {"missing", 9}};
    for (const auto& c : cases)
        EXPECT_EQ(ReadIniFloat(path, "S", c.key, 9), c.expected) << c.key;
}

TEST_F(IniFile, SettingsAreHeldToTheirRange) {
    const std::string path = Write("[S]\nin=7\nlow=-2147483648\nhigh=2147483647\n"
                                   "huge=-99999999999999999999999\nword=fast\nedge=-10\n");
    const struct {
        const char* key;
        int expected;
    } cases[] = {
        {"in", 7},   {"low", -10},  {"high", 20},   {"huge", -10},
        {"word", 3}, {"edge", -10}, {"missing", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadIniSetting(path, {"S", c.key, 3, -10, 20}), c.expected) << c.key;
}

TEST_F(IniFile, ASectionListsItsKeysInFileOrder) {
    const std::string path = Write("[XPSpeech]\n65=a\n66=b\n[Other]\nx=y\n");
    // The lower-case name matches [XPSpeech], and the list stops at [Other].
    const auto entries = ReadIniSection(path, "xpspeech");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], (std::pair<AnsiString, AnsiString>("65", "a")));
    EXPECT_EQ(entries[1], (std::pair<AnsiString, AnsiString>("66", "b")));
    EXPECT_TRUE(ReadIniSection(path, "none").empty());
}

TEST_F(IniFile, DamagedLinesAreSkipped) {
    const std::string path =
        Write(std::string("[S]\n\x01\x02garbage\na=1\n[unclosed\nb=2\0\xFF", 27));
    EXPECT_EQ(ReadIniString(path, "S", "a", ""), "1");
}

// A value read once is not kept after the file changes.
TEST_F(IniFile, AChangedFileIsReadAgain) {
    const std::string path = Write("[S]\na=1\n");
    EXPECT_EQ(ReadIniString(path, "S", "a", ""), "1");
    std::ofstream(path, std::ios::binary) << "[S]\na=22\n";
    EXPECT_EQ(ReadIniString(path, "S", "a", ""), "22");
}

} // namespace
