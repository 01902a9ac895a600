#pragma once
// TWStringList: the list of UTF-16 strings (each with a 32-bit object value)
// that holds the lexicon key lists. Sorted lists are searched by the bytes of
// their UTF-16LE text, so that a list written by the lexicon builder in that
// order is found without sorting it again.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

using WideString = std::u16string;

enum class TDuplicates { dupIgnore, dupAccept, dupError };

// Raised for a duplicate in a list that refuses them and for an index outside the list.
class EListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Flags of LoadFromStream / SaveToStream.
constexpr unsigned WideFlagAnsi = 1; // bit 0: 8-bit text in the system code page
constexpr unsigned WideFlagBom = 2;  // bit 1: write a byte-order mark

// The order of Find: the UTF-16LE byte sequences compared byte by byte (a code
// unit's low byte before its high byte), a prefix before the longer string.
int CompareWideBytes(const WideString& a, const WideString& b);

class TWStringList {
public:
    using TNotify = std::function<void(TWStringList& sender)>;

    WideString LineSeparator = u"\r\n";
    bool Sorted = false;
    TDuplicates Duplicates = TDuplicates::dupIgnore;
    bool CaseSensitive = false;
    TNotify OnChange;
    TNotify OnChanging;

    int Count() const { return static_cast<int>(FList.size()); }
    const WideString& Get(int index) const;
    const WideString& operator[](int index) const { return Get(index); }
    std::int32_t GetObject(int index) const;
    void Put(int index, const WideString& text);
    void PutObject(int index, std::int32_t object);

    int Add(const WideString& text) { return AddObject(text, 0); }
    int AddObject(const WideString& text, std::int32_t object);
    void Insert(int index, const WideString& text) { InsertObject(index, text, 0); }
    void InsertObject(int index, const WideString& text, std::int32_t object);
    void Delete(int index);
    void Clear();
    void Exchange(int a, int b);

    // Binary search in byte order; with dupAccept, the first of the equal entries.
    // Without a match, Index is the insertion point.
    bool Find(const WideString& text, int& index) const;
    int IndexOf(const WideString& text) const;
    int IndexOfObject(std::int32_t object) const;
    // Locale-aware comparison, ignoring case unless CaseSensitive.
    int CompareStrings(const WideString& a, const WideString& b) const;
    // Sorts an unsorted list with CompareStrings; a sorted list is left alone.
    void Sort();
    void CustomSort(const std::function<int(const TWStringList&, int, int)>& compare);

    WideString GetTextStr() const;
    // Clears the list and splits text into lines at CR, LF or CR LF; a zero
    // character ends the text; the last line needs no line break.
    void SetTextStr(const WideString& text);

    bool LoadFromFile(const std::string& path, unsigned flags = 0);
    void LoadFromStream(std::istream& stream, unsigned flags = 0);
    bool SaveToFile(const std::string& path, unsigned flags = 0) const;
    void SaveToStream(std::ostream& stream, unsigned flags = 0) const;

    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();

private:
    struct TItem {
        WideString Text;
        std::int32_t Object = 0;
    };
    void CheckIndex(int index) const;
    void Changing();
    void Changed();

    std::vector<TItem> FList;
    int FUpdateCount = 0;
};
