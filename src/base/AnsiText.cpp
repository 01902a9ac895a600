#include "AnsiText.h"

#include <array>
#include <iconv.h>
#include <stdexcept>
#include <unordered_map>

namespace {

constexpr char kMissingCharacter = '?';

// Characters a Persian keyboard produces that cp1256 has no byte for, written
// as the letter or digit that cp1256 does have (as Windows' best fit does):
// Farsi yeh as Arabic yeh, heh with yeh as heh, Persian and Arabic-Indic
// digits as ASCII digits.
char BestFit(char16_t code) {
    constexpr char16_t kFarsiYeh = 0x06CC;
    constexpr char16_t kHehWithYeh = 0x06C0;
    constexpr char16_t kPersianDigitZero = 0x06F0;
    constexpr char16_t kArabicIndicDigitZero = 0x0660;
    constexpr char kArabicYeh = '\xED';
    constexpr char kHeh = '\xE5';
    if (code == kFarsiYeh)
        return kArabicYeh;
    if (code == kHehWithYeh)
        return kHeh;
    for (char16_t zero : {kPersianDigitZero, kArabicIndicDigitZero})
        if (code >= zero && code < zero + 10)
            return static_cast<char>('0' + (code - zero));
    return 0;
}

// The code page's 256 characters, read once through iconv, and the reverse map.
// Tables make each conversion a lookup per character instead of an iconv call
// per string, which matters for the thousands of strings the speech code converts.
class Cp1256Table {
public:
    Cp1256Table() {
        iconv_t cd = iconv_open("UTF-16LE", "CP1256");
        if (cd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("iconv has no CP1256 converter");
        for (int byte = 0; byte < 256; ++byte) {
            char in = static_cast<char>(byte);
            char out[4] = {};
            char* inPtr = &in;
            char* outPtr = out;
            size_t inLeft = 1;
            size_t outLeft = sizeof out;
            char16_t unit = 0;
            if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1))
                unit = static_cast<char16_t>(static_cast<unsigned char>(out[0]) |
                                             (static_cast<unsigned char>(out[1]) << 8));
            toUnicode_[byte] = unit;
            if (unit != 0 || byte == 0)
                fromUnicode_.emplace(unit, static_cast<char>(byte));
        }
        iconv_close(cd);
    }

    char16_t ToUnicode(unsigned char byte) const { return toUnicode_[byte]; }

    char FromUnicode(char16_t code) const {
        if (code < 0x80)
            return static_cast<char>(code);
        if (auto fitted = BestFit(code))
            return fitted;
        auto it = fromUnicode_.find(code);
        return it != fromUnicode_.end() ? it->second : kMissingCharacter;
    }

private:
    std::array<char16_t, 256> toUnicode_{};
    std::unordered_map<char16_t, char> fromUnicode_;
};

const Cp1256Table& Table() {
    static const Cp1256Table table;
    return table;
}

} // namespace

AnsiString ToAnsi(const QString& text) {
    const Cp1256Table& table = Table();
    AnsiString result;
    result.reserve(static_cast<size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text[i];
        // A character beyond the 16-bit range is one character, as two units.
        if (unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        result.push_back(unit.isSurrogate() ? kMissingCharacter
                                            : table.FromUnicode(unit.unicode()));
    }
    return result;
}

QString FromAnsi(std::string_view text) {
    const Cp1256Table& table = Table();
    QString result(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
    for (size_t i = 0; i < text.size(); ++i)
        result[static_cast<qsizetype>(i)] =
            QChar(table.ToUnicode(static_cast<unsigned char>(text[i])));
    return result;
}

AnsiString Utf8ToAnsi(std::string_view utf8) {
    return ToAnsi(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

std::string AnsiToUtf8(std::string_view ansi) {
    return FromAnsi(ansi).toStdString();
}

bool IsValidUtf8(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        size_t length = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        if (i + length > bytes.size())
            return false;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        static constexpr char32_t kSmallestOfLength[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kSmallestOfLength[length] || code > 0x10FFFF ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}
