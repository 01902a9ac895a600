/*
 * Implements TWStringList over a vector of text and 32-bit object items, with loading and saving
 * of UTF-16 or 8-bit text. Every mutator calls Changing before and Changed after the edit; both
 * are silent while BeginUpdate calls outnumber EndUpdate calls, and EndUpdate fires one Changed
 * when the count returns to zero. Sorted lists are searched by Find in CompareWideBytes order,
 * while IndexOf on an unsorted list and Sort use the locale-aware CompareStrings. Loading always
 * ends in SetTextStr and saving always starts from GetTextStr.
 */
#include "WideStrings.h"

#include "AnsiText.h"

#include <QString>
#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

constexpr char16_t ByteOrderMark = 0xFEFF;
constexpr char16_t SwappedByteOrderMark = 0xFFFE;
// A first code unit at or above this has a nonzero second byte, which LoadFromStream takes as a
// sign the file is not UTF-16LE.
constexpr unsigned FirstNonAnsiUnit = 256;

// Both conversions count lengths in UTF-16 code units, so surrogate pairs pass through unchanged.
QString ToQString(const WideString& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

WideString FromQString(const QString& text) {
    return WideString(reinterpret_cast<const char16_t*>(text.utf16()),
                      static_cast<std::size_t>(text.size()));
}

// An odd trailing byte is dropped; with swap set the first byte of each pair is the high byte
// (big-endian input).
WideString UnitsFromBytes(const std::string& bytes, bool swap) {
    WideString text(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto low = static_cast<unsigned char>(bytes[2 * i + (swap ? 1 : 0)]);
        const auto high = static_cast<unsigned char>(bytes[2 * i + (swap ? 0 : 1)]);
        text[i] = static_cast<char16_t>(low | (high << 8));
    }
    return text;
}

} // namespace

// Returns the first differing byte difference, low byte first. Example: U+0100 against U+00FF
// compares low bytes 0x00 and 0xFF and yields -255, so U+0100 sorts first although it is
// numerically larger.
int CompareWideBytes(const WideString& a, const WideString& b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (a[i] == b[i])
            continue;
        const int lowA = a[i] & 0xFF, lowB = b[i] & 0xFF;
        if (lowA != lowB)
            return lowA - lowB;
        return (a[i] >> 8) - (b[i] >> 8);
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// The reference points into the vector and is invalidated by any insertion or deletion.
const WideString& TWStringList::Get(int index) const {
    CheckIndex(index);
    return FList[index].Text;
}

std::int32_t TWStringList::GetObject(int index) const {
    CheckIndex(index);
    return FList[index].Object;
}

void TWStringList::Put(int index, const WideString& text) {
    CheckIndex(index);
    Changing();
    FList[index].Text = text;
    Changed();
}

void TWStringList::PutObject(int index, std::int32_t object) {
    CheckIndex(index);
    Changing();
    FList[index].Object = object;
    Changed();
}

// On an unsorted list index stays Count(), so the item is appended. On a sorted list Find supplies
// either the insertion point or the position of an equal entry; with dupAccept the new item goes
// in before the first equal entry.
int TWStringList::AddObject(const WideString& text, std::int32_t object) {
    int index = Count();
    if (Sorted && Find(text, index)) {
        if (Duplicates == TDuplicates::dupIgnore)
            return index;
        if (Duplicates == TDuplicates::dupError)
            throw EListError("Dotas");
    }
    Changing();
    FList.insert(FList.begin() + index, TItem{text, object});
    Changed();
    return index;
}

// Sorted is not checked here, so inserting into a sorted list can break the order Find relies on.
// Count() itself is a valid index and appends.
void TWStringList::InsertObject(int index, const WideString& text, std::int32_t object) {
    if (index < 0 || index > Count())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    Changing();
    FList.insert(FList.begin() + index, TItem{text, object});
    Changed();
}

void TWStringList::Delete(int index) {
    CheckIndex(index);
    Changing();
    FList.erase(FList.begin() + index);
    Changed();
}

// An already empty list sends no notifications.
void TWStringList::Clear() {
    if (FList.empty())
        return;
    Changing();
    FList.clear();
    Changed();
}

void TWStringList::Exchange(int a, int b) {
    CheckIndex(a);
    CheckIndex(b);
    Changing();
    std::swap(FList[a], FList[b]);
    Changed();
}

// An equal entry sets high below middle; unless duplicates are accepted, low is pinned to middle
// so the loop ends there, while with dupAccept the search keeps narrowing left to the first equal
// entry. Example: searching "b" in ["a","b","b"] with dupAccept ends at index 1.
bool TWStringList::Find(const WideString& text, int& index) const {
    int low = 0;
    int high = Count() - 1;
    bool found = false;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const int order = CompareWideBytes(FList[middle].Text, text);
        if (order < 0) {
            low = middle + 1;
        } else {
            high = middle - 1;
            if (order == 0) {
                found = true;
                if (Duplicates != TDuplicates::dupAccept)
                    low = middle;
            }
        }
    }
    index = low;
    return found;
}

// A sorted list matches by exact bytes via Find; an unsorted one matches through CompareStrings,
// which ignores case unless CaseSensitive is set.
int TWStringList::IndexOf(const WideString& text) const {
    if (Sorted) {
        int index = 0;
        return Find(text, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (CompareStrings(FList[i].Text, text) == 0)
            return i;
    return -1;
}

int TWStringList::IndexOfObject(std::int32_t object) const {
    for (int i = 0; i < Count(); ++i)
        if (FList[i].Object == object)
            return i;
    return -1;
}

int TWStringList::CompareStrings(const WideString& a, const WideString& b) const {
    if (CaseSensitive)
        return QString::localeAwareCompare(ToQString(a), ToQString(b));
    return QString::localeAwareCompare(ToQString(a).toCaseFolded(), ToQString(b).toCaseFolded());
}

// A list marked Sorted is assumed already ordered by the byte order of Find and is left untouched.
void TWStringList::Sort() {
    if (Sorted)
        return;
    CustomSort([](const TWStringList& list, int a, int b) {
        return list.CompareStrings(list.FList[a].Text, list.FList[b].Text);
    });
}

// Indexes are sorted while FList stays unchanged, so compare can read items by position
// throughout; stable_sort keeps equal items in their old order. Items are moved into place only
// afterwards.
void TWStringList::CustomSort(const std::function<int(const TWStringList&, int, int)>& compare) {
    if (Count() < 2)
        return;
    Changing();
    // Sort positions (the comparison takes indexes), then reorder the items.
    std::vector<int> order(FList.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return compare(*this, a, b) < 0; });
    std::vector<TItem> sorted;
    sorted.reserve(FList.size());
    for (int i : order)
        sorted.push_back(std::move(FList[i]));
    FList = std::move(sorted);
    Changed();
}

// Every line, the last included, is followed by LineSeparator.
WideString TWStringList::GetTextStr() const {
    WideString text;
    for (const TItem& item : FList)
        text += item.Text + LineSeparator;
    return text;
}

// Example: "a\r\nb\rc\n\nd" yields "a", "b", "c", "", "d". A trailing break adds no empty line,
// because the loop stops once start reaches end. BeginUpdate keeps Clear from notifying, so a
// single Changed fires at EndUpdate.
void TWStringList::SetTextStr(const WideString& text) {
    BeginUpdate();
    Clear();
    // find returns npos when there is no zero character, and min turns that into the full length.
    const std::size_t end = std::min(text.find(u'\0'), text.size());
    std::size_t start = 0;
    while (start < end) {
        std::size_t stop = start;
        while (stop < end && text[stop] != u'\r' && text[stop] != u'\n')
            ++stop;
        FList.push_back(TItem{text.substr(start, stop - start), 0});
        if (stop < end && text[stop] == u'\r') {
            ++stop;
            if (stop < end && text[stop] == u'\n')
                ++stop;
        } else if (stop < end && text[stop] == u'\n') {
            ++stop;
        }
        start = stop;
    }
    EndUpdate();
}

// Returns false only when the file cannot be opened; read errors are not reported.
bool TWStringList::LoadFromFile(const std::string& path, unsigned flags) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    LoadFromStream(in, flags);
    return true;
}

// The first two bytes are read as a little-endian unit; with fewer than two bytes first is 0 and
// the content is decoded as UTF-16, so a single byte gives an empty list.
void TWStringList::LoadFromStream(std::istream& stream, unsigned flags) {
    std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    const char16_t first = bytes.size() >= 2
                               ? static_cast<char16_t>(static_cast<unsigned char>(bytes[0]) |
                                                       (static_cast<unsigned char>(bytes[1]) << 8))
                               : 0;
    const bool isMark = first == ByteOrderMark || first == SwappedByteOrderMark;
    // 8-bit decoding is chosen only when the caller allows it and the first unit is neither a
    // byte-order mark nor a value whose second byte is zero.
    if ((flags & WideFlagAnsi) && first >= FirstNonAnsiUnit && !isMark) {
        SetTextStr(FromQString(FromAnsi(bytes)));
        return;
    }
    if (isMark)
        bytes.erase(0, 2);
    // A mark read as 0xFFFE means the bytes were FE FF, so the units are big-endian and swapped;
    // otherwise little-endian is assumed.
    SetTextStr(UnitsFromBytes(bytes, first == SwappedByteOrderMark));
}

bool TWStringList::SaveToFile(const std::string& path, unsigned flags) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    SaveToStream(out, flags);
    // Reports the stream state after writing, so a failed write also returns false.
    return static_cast<bool>(out);
}

// The 8-bit form never gets a byte-order mark; the UTF-16 form is always little-endian, with the
// FF FE mark only when WideFlagBom is set.
void TWStringList::SaveToStream(std::ostream& stream, unsigned flags) const {
    const WideString text = GetTextStr();
    if (flags & WideFlagAnsi) {
        const AnsiString ansi = ToAnsi(ToQString(text));
        stream.write(ansi.data(), static_cast<std::streamsize>(ansi.size()));
        return;
    }
    if (flags & WideFlagBom)
        stream.write("\xFF\xFE", 2);
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void TWStringList::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate does nothing.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Changed();
}

void TWStringList::CheckIndex(int index) const {
    if (index < 0 || index >= Count())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

void TWStringList::Changing() {
    if (FUpdateCount == 0 && OnChanging)
        OnChanging(*this);
}

void TWStringList::Changed() {
    if (FUpdateCount == 0 && OnChange)
        OnChange(*this);
}
