/*
 * Turns .pho text into a list of PhoItems, one line at a time. Each trimmed line is tried, in
 * order, as a time ratio, a pitch ratio, a tag and then a phoneme. Numbers are clamped to the
 * limits in PhoText.h. A line that is not read and does not begin with ';' or '#' only raises
 * SkippedLines.
 */
#include "PhoText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace diphone {

namespace {

constexpr std::string_view kTimeRatioPrefix = ";; T=";
constexpr std::string_view kPitchRatioPrefix = ";; F=";
constexpr std::string_view kTagPrefix = ";TAG";
constexpr double kFullPercent = 100;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Runs of blanks collapse and no empty field is produced: "a  50\t" gives {"a", "50"}.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && !IsBlank(line[i]))
            ++i;
        if (i > start)
            fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// A finite decimal number making up the whole field.
bool ReadNumber(std::string_view field, double& value) {
    if (!field.empty() && field.front() == '+')
        field.remove_prefix(1);
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    return error == std::errc() && end == field.data() + field.size() && std::isfinite(value);
}

// A zero, negative or unreadable ratio is rejected; the line begins with ';', so it is then
// ignored like a comment.
bool ReadRatio(std::string_view line, std::string_view prefix, PhoItem::Kind kind, PhoItem& item) {
    if (!line.starts_with(prefix))
        return false;
    double ratio = 0;
    if (!ReadNumber(Trimmed(line.substr(prefix.size())), ratio) || ratio <= 0)
        return false;
    item.What = kind;
    item.Value = std::clamp(ratio, kMinRatio, kMaxRatio);
    return true;
}

// Only the prefix is checked, and the trimmed rest, possibly empty, becomes the tag's text.
bool ReadTag(std::string_view line, PhoItem& item) {
    if (!line.starts_with(kTagPrefix))
        return false;
    item.What = PhoItem::Kind::Tag;
    item.Name = std::string(Trimmed(line.substr(kTagPrefix.size())));
    return true;
}

// "name duration [percent pitch]...": an odd field out, a negative or
// unreadable number makes the line garbage.
bool ReadPhoneme(std::string_view line, PhoItem& item) {
    const std::vector<std::string_view> fields = Fields(line);
    // The count must be even: a name, a duration and whole pairs of points. "a 50 20" has three
    // fields and is rejected, as is a name longer than eight characters.
    if (fields.size() < 2 || fields.size() % 2 != 0 || fields[0].size() > kMaxNameLength)
        return false;
    double duration = 0;
    if (!ReadNumber(fields[1], duration) || duration < 0)
        return false;
    item.What = PhoItem::Kind::Phoneme;
    item.Name = std::string(fields[0]);
    item.Value = std::min(duration, kMaxPhonemeMs);
    for (std::size_t k = 2; k + 1 < fields.size(); k += 2) {
        PitchPoint point;
        if (!ReadNumber(fields[k], point.Percent) || !ReadNumber(fields[k + 1], point.Hz) ||
            point.Hz <= 0)
            return false;
        point.Percent = std::clamp(point.Percent, 0.0, kFullPercent);
        point.Hz = std::clamp(point.Hz, kMinPitchHz, kMaxPitchHz);
        item.Pitch.push_back(point);
    }
    // MBROLA lets the points of a phoneme come in any order; the contour needs them sorted.
    std::stable_sort(
        item.Pitch.begin(), item.Pitch.end(),
        [](const PitchPoint& a, const PitchPoint& b) { return a.Percent < b.Percent; });
    return true;
}

} // namespace

PhoText ParsePho(std::string_view text) {
    PhoText result;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        // The last line may lack a newline; npos then consumes the rest of the text.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const std::string_view line = Trimmed(raw);
        if (line.empty())
            continue;
        PhoItem item;
        // The prefixes are tried before the phoneme, and a line that begins with ';' is never read
        // as a phoneme.
        const bool read = ReadRatio(line, kTimeRatioPrefix, PhoItem::Kind::TimeRatio, item) ||
                          ReadRatio(line, kPitchRatioPrefix, PhoItem::Kind::PitchRatio, item) ||
                          ReadTag(line, item) || (line.front() != ';' && ReadPhoneme(line, item));
        if (read)
            result.Items.push_back(std::move(item));
        else if (line.front() != ';' && line.front() != '#')
            ++result.SkippedLines;
    }
    return result;
}

} // namespace diphone
