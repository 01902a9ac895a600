#include "Contour.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <string_view>

namespace {

// Factors of the vowel's duration and pitch, for its first and second syllable.
struct TContourFactors {
    double FirstDuration, FirstPitch, SecondDuration, SecondPitch;
};

std::optional<TContourFactors> FactorsOf(int kind) {
    switch (kind) {
    case kStatementContour:
        return TContourFactors{0.85, 0.8, 0.75, 0.7};
    case kQuestionContour:
        return TContourFactors{1.0, 1.1, 0.9, 1.0};
    case kExclamationContour:
        return TContourFactors{1.5, 1.8, 1.35, 1.55};
    default:
        return std::nullopt;
    }
}

// Where the contour's single pitch point sits, in percent of the vowel.
constexpr const char* kContourPointPercent = "75";
// A syllable's vowel is its second letter.
constexpr std::size_t kVowelIndex = 1;

// Shortest decimal form with at most 15 significant digits: 0.85 x 115 is
// written 97.75, not 97.7499999999999.
AnsiString Decimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t k = 0;
    while (k < line.size()) {
        while (k < line.size() && IsBlank(line[k]))
            ++k;
        const std::size_t start = k;
        while (k < line.size() && !IsBlank(line[k]))
            ++k;
        if (k > start)
            fields.push_back(line.substr(start, k - start));
    }
    return fields;
}

std::optional<double> Number(std::string_view field) {
    double value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size())
        return std::nullopt;
    return value;
}

// One line of the text, without its line break.
struct TLine {
    std::size_t Begin = 0, End = 0;
};

std::vector<TLine> Lines(const AnsiString& text) {
    std::vector<TLine> lines;
    for (std::size_t begin = 0; begin < text.size();) {
        const std::size_t feed = text.find('\n', begin);
        const std::size_t next = feed == AnsiString::npos ? text.size() : feed + 1;
        std::size_t end = feed == AnsiString::npos ? text.size() : feed;
        if (end > begin && text[end - 1] == '\r')
            --end;
        lines.push_back({begin, end});
        begin = next;
    }
    return lines;
}

// The voice's name for a syllable's vowel letter.
AnsiString VowelName(const AnsiString& syllable) {
    if (syllable.size() <= kVowelIndex)
        return {};
    const char vowel = syllable[kVowelIndex];
    return vowel == 'A' ? AnsiString("a:") : AnsiString(1, vowel);
}

// Index of the first line from `from` whose phoneme is `name`.
std::optional<std::size_t> FindLine(const AnsiString& text, const std::vector<TLine>& lines,
                                    std::size_t from, const AnsiString& name) {
    for (std::size_t k = from; k < lines.size(); ++k) {
        const std::vector<std::string_view> fields =
            Fields(std::string_view(text).substr(lines[k].Begin, lines[k].End - lines[k].Begin));
        if (!name.empty() && !fields.empty() && fields[0] == name)
            return k;
    }
    return std::nullopt;
}

// The vowel line with its duration and first pitch scaled and that pitch
// moved to the contour's point; later pitch points stay. None when the line
// has no duration and pitch point to scale.
std::optional<AnsiString> Rewritten(std::string_view line, double durationFactor,
                                    double pitchFactor) {
    const std::vector<std::string_view> fields = Fields(line);
    constexpr std::size_t kName = 0, kDuration = 1, kPitch = 3, kLeast = 4;
    if (fields.size() < kLeast)
        return std::nullopt;
    const std::optional<double> duration = Number(fields[kDuration]);
    const std::optional<double> pitch = Number(fields[kPitch]);
    if (!duration || !pitch)
        return std::nullopt;
    AnsiString result = AnsiString(fields[kName]) + ' ' + Decimal(*duration * durationFactor) +
                        ' ' + kContourPointPercent + ' ' + Decimal(*pitch * pitchFactor);
    for (std::size_t k = kLeast; k < fields.size(); ++k)
        result += ' ' + AnsiString(fields[k]);
    return result;
}

} // namespace

AnsiString ApplyContour(const AnsiString& PhoText, int Kind,
                        const std::vector<AnsiString>& Syllables) {
    const std::optional<TContourFactors> factors = FactorsOf(Kind);
    if (!factors || PhoText.empty() || Syllables.empty())
        return PhoText;
    const AnsiString& first = Syllables[0];
    if ((first.size() > kVowelIndex && first[kVowelIndex] == 'E') || first == "HA" || first == "TA")
        return PhoText;
    const std::vector<TLine> lines = Lines(PhoText);
    // (line index, duration factor, pitch factor) of each vowel to rewrite.
    struct TChange {
        std::size_t Line;
        double Duration, Pitch;
    };
    std::vector<TChange> changes;
    const std::optional<std::size_t> firstVowel = FindLine(PhoText, lines, 0, VowelName(first));
    if (!firstVowel)
        return PhoText;
    changes.push_back({*firstVowel, factors->FirstDuration, factors->FirstPitch});
    if (Syllables.size() >= 2)
        if (const auto secondVowel =
                FindLine(PhoText, lines, *firstVowel + 1, VowelName(Syllables[1])))
            changes.push_back({*secondVowel, factors->SecondDuration, factors->SecondPitch});
    AnsiString result = PhoText;
    // From the back, so that the earlier lines keep their positions.
    for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
        const TLine& line = lines[change->Line];
        const std::optional<AnsiString> rewritten =
            Rewritten(std::string_view(PhoText).substr(line.Begin, line.End - line.Begin),
                      change->Duration, change->Pitch);
        if (rewritten)
            result.replace(line.Begin, line.End - line.Begin, *rewritten);
    }
    return result;
}
