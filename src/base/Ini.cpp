/*
 * Reads INI settings through one process-wide cache. A file is read whole, a leading byte order
 * mark is dropped, and valid UTF-8 is converted to cp1256. The inih parser's entries are then
 * stored per lower-cased section and key, keeping their spelling and file order. Each public
 * reader goes through Cache().Get, and the typed readers trim and convert the string, falling back
 * to the caller's default.
 */
#include "Ini.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <ini.h>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <utility>

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Folds only A to Z; cp1256 bytes above ASCII stay as they are, so only Latin letters match
// without regard to case.
std::string LowerAscii(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return result;
}

struct Section {
    std::vector<std::pair<AnsiString, AnsiString>> entries; // file order
    // Holds the first entry of each lower-cased key: "Key=1" then "KEY=2" keeps 1, spelled Key.
    std::map<std::string, size_t> byLowerKey;               // index into entries
};

// One parsed file. Keys and sections are kept in cp1256, lower-cased for lookup.
struct IniContents {
    std::map<std::string, Section> sections;

    const Section* Find(std::string_view section) const {
        auto it = sections.find(LowerAscii(section));
        return it == sections.end() ? nullptr : &it->second;
    }
};

// Called by the parser for each key; returning 1 lets it go on. A section enters the map only with
// its first key, so a header without keys is never found by lookup.
int CollectEntry(void* user, const char* section, const char* name, const char* value) {
    auto* contents = static_cast<IniContents*>(user);
    if (name == nullptr)
        return 1; // a section header with no keys yet
    Section& target = contents->sections[LowerAscii(section)];
    std::string lowerKey = LowerAscii(name);
    if (!target.byLowerKey.contains(lowerKey)) {
        target.byLowerKey.emplace(std::move(lowerKey), target.entries.size());
        target.entries.emplace_back(name, value);
    }
    return 1;
}

std::shared_ptr<const IniContents> Parse(std::string bytes) {
    if (bytes.starts_with(kUtf8ByteOrderMark))
        bytes.erase(0, kUtf8ByteOrderMark.size());
    // Any other bytes are taken as cp1256 already, so the parser always sees one encoding.
    if (IsValidUtf8(bytes))
        bytes = Utf8ToAnsi(bytes);
    auto contents = std::make_shared<IniContents>();
    // Lines the parser cannot read are skipped; the rest of the file still counts.
    ini_parse_string(bytes.c_str(), CollectEntry, contents.get());
    return contents;
}

// Parsed files are kept until the file's size or modification time changes:
// the holiday file is consulted for every row the diary speaks.
class IniCache {
public:
    std::shared_ptr<const IniContents> Get(const std::string& file) {
        std::error_code error;
        // A missing or unreadable file gives nullptr and leaves any cached entry as it was.
        const auto size = std::filesystem::file_size(file, error);
        if (error)
            return nullptr;
        const auto stamp = std::filesystem::last_write_time(file, error);
        if (error)
            return nullptr;
        std::lock_guard lock(mutex_);
        // Keyed by the path string as passed, so two spellings of one file are cached apart. The
        // lock is held through reading and parsing, and callers keep their shared_ptr, so contents
        // they hold stay valid when the entry is replaced.
        Entry& entry = entries_[file];
        if (entry.contents && entry.size == size && entry.stamp == stamp)
            return entry.contents;
        std::ifstream in(file, std::ios::binary);
        if (!in)
            return nullptr;
        std::ostringstream bytes;
        bytes << in.rdbuf();
        entry = Entry{size, stamp, Parse(bytes.str())};
        return entry.contents;
    }

private:
    struct Entry {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type stamp;
        std::shared_ptr<const IniContents> contents;
    };
    std::mutex mutex_;
    std::map<std::string, Entry> entries_;
};

IniCache& Cache() {
    static IniCache cache;
    return cache;
}

// The pointer lives inside contents, so it is valid only while the caller holds that shared_ptr;
// ReadIniString copies the value first.
const AnsiString* FindValue(const IniContents& contents, std::string_view section,
                            std::string_view key) {
    const Section* found = contents.Find(section);
    if (found == nullptr)
        return nullptr;
    auto it = found->byLowerKey.find(LowerAscii(key));
    return it == found->byLowerKey.end() ? nullptr : &found->entries[it->second].second;
}

} // namespace

AnsiString ReadIniString(const std::string& file, std::string_view section, std::string_view key,
                         const AnsiString& defaultValue) {
    const auto contents = Cache().Get(file);
    if (!contents)
        return defaultValue;
    const AnsiString* value = FindValue(*contents, section, key);
    return value ? *value : defaultValue;
}

namespace {

// The value as a whole decimal number of any size; nothing when it is not one.
std::optional<long long> ParseInteger(const AnsiString& text) {
    // Example: "  +42\t" trims to "+42", skips the plus and gives 42; "12a" stops early and gives
    // nothing.
    const auto first = text.find_first_not_of(" \t");
    if (first == AnsiString::npos)
        return std::nullopt;
    const auto last = text.find_last_not_of(" \t");
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    if (*begin == '+')
        ++begin;
    long long value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    // All digits but too large saturates: "-99999999999999999999" gives the long long minimum, so
    // ReadIniSetting clamps it to Min instead of taking the default.
    if (error == std::errc::result_out_of_range && stop == end)
        return *begin == '-' ? std::numeric_limits<long long>::min()
                             : std::numeric_limits<long long>::max();
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

} // namespace

int ReadIniInteger(const std::string& file, std::string_view section, std::string_view key,
                   int defaultValue) {
    const auto value = ParseInteger(ReadIniString(file, section, key, {}));
    // Beyond int this gives the default, not a bound.
    return value && std::in_range<int>(*value) ? static_cast<int>(*value) : defaultValue;
}

double ReadIniFloat(const std::string& file, std::string_view section, std::string_view key,
                    double defaultValue) {
    const AnsiString text = ReadIniString(file, section, key, {});
    const auto first = text.find_first_not_of(" \t");
    if (first == AnsiString::npos)
        return defaultValue;
    const char* end = text.data() + text.find_last_not_of(" \t") + 1;
    double value = 0;
    const auto [stop, error] = std::from_chars(text.data() + first, end, value);
    // from_chars also reads "inf" and "nan"; isfinite turns those into the default.
    return error == std::errc() && stop == end && std::isfinite(value) ? value : defaultValue;
}

int ReadIniSetting(const std::string& file, const TIntSetting& setting) {
    const auto value = ParseInteger(ReadIniString(file, setting.Section, setting.Key, {}));
    if (!value)
        return setting.Default;
    // Example: with Min 0 and Max 100, "250" gives 100, "-3" gives 0, "x" the default.
    return static_cast<int>(std::clamp<long long>(*value, setting.Min, setting.Max));
}

std::vector<std::pair<AnsiString, AnsiString>> ReadIniSection(const std::string& file,
                                                              std::string_view section) {
    const auto contents = Cache().Get(file);
    if (!contents)
        return {};
    const Section* found = contents->Find(section);
    return found ? found->entries : std::vector<std::pair<AnsiString, AnsiString>>{};
}
