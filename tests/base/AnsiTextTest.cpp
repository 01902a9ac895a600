#include "AnsiText.h"

#include <gtest/gtest.h>

TEST(AnsiText, PersianLettersMapToTheirCodePageBytes) {
    // "كاربران" in cp1256: kaf 0xDF, alef 0xC7, reh 0xD1, beh 0xC8, reh, alef, noon 0xE4.
    EXPECT_EQ(ToAnsi(QStringLiteral(u"كاربران")), "\xDF\xC7\xD1\xC8\xD1\xC7\xE4");
    // Keheh has a byte of its own; Farsi yeh and Persian digits are fitted.
    EXPECT_EQ(ToAnsi(QStringLiteral(u"ک")), "\x98");
    EXPECT_EQ(ToAnsi(QStringLiteral(u"ی")), "\xED");
    EXPECT_EQ(ToAnsi(QStringLiteral(u"۱۴۰۳/٠۱")), "1403/01");
}

TEST(AnsiText, EveryByteSurvivesTheRoundTrip) {
    AnsiString all;
    for (int byte = 0; byte < 256; ++byte)
        all.push_back(static_cast<char>(byte));
    EXPECT_EQ(ToAnsi(FromAnsi(all)), all);
    EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all)), all);
}

TEST(AnsiText, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    EXPECT_EQ(ToAnsi(QStringLiteral(u"a\u4E2Db")), "a?b");
    EXPECT_EQ(ToAnsi(QString::fromUcs4(U"\U0001F600")), "?");
}

TEST(AnsiText, RecognisesUtf8) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {"\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", true}, // سلام
        {"\xD3\xE1\xC7\xE3", false},                // سلام in cp1256
        {"\xC0\x80", false},                        // overlong NUL
        {"\xED\xA0\x80", false},                    // surrogate
        {"\xE2\x82", false},                        // cut short
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}
