#pragma once
// The recorded voice's database ("Data.stm"): opens it read-only, indexes its
// pieces by name, answers whether a piece exists and returns its sound file.
// The user's own recordings are asked first. See SpeechDatabaseFormat.h for
// the file's layout.
//
// Used on one thread; the index is read at creation and never changes.

#include "Analyser.h"
#include "AnsiText.h"
#include "UserSoundStream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TSpeechStream {
public:
    // Modes: read-only with others free to read and write the file, and the
    // mode that opens the file without loading its index.
    static constexpr int ReadShared = 0x0040;
    static constexpr int NoIndex = -1;

    // Opens fileName and, unless mode is NoIndex, loads its index, re-sorting
    // the names when "XPSort" (section "Zozevar" of the program folder's
    // "Zozevar.ini", default 1) is 1. A file that cannot be opened or whose
    // index is damaged leaves the stream closed: IsOpen() is false, Error()
    // says why, and every lookup finds nothing. userSounds (may be null) are
    // asked before the database.
    explicit TSpeechStream(const std::string& fileName, int mode = ReadShared,
                           TUserSoundStream* userSounds = UserSoundStream());
    ~TSpeechStream();
    TSpeechStream(const TSpeechStream&) = delete;
    TSpeechStream& operator=(const TSpeechStream&) = delete;

    bool IsOpen() const { return FError.empty(); }
    const std::string& Error() const { return FError; }

    // True when the user recordings or either list holds the name; "پ" and "چ"
    // are also found as "په" and "چه", and a name with tanvin also without it.
    bool Exists(const AnsiString& name) const;

    // The decoded sound file of the piece, or empty. The first name of the
    // first list is never played (it holds the database's sentinel).
    AnsiString GetSound(const AnsiString& name);

    // Entry number index of the offset table (the first list's entries
    // first), decoded; empty when out of range, damaged or not loaded.
    AnsiString ReadEntry(int index);

    // The best cut of word into recorded pieces, separated by blanks; empty
    // when none works.
    AnsiString Segment(const AnsiString& word);

    const std::vector<AnsiString>& MainIndex() const { return FMainIndex; }
    const std::vector<AnsiString>& ExtraIndex() const { return FExtraIndex; }
    TAnalyser& Analyser() { return *FAnalyser; }

private:
    bool LoadIndex(bool reSort);
    bool ExistsInLists(const AnsiString& name) const;
    int FindInMain(const AnsiString& name) const;
    AnsiString LookUp(AnsiString name);

    int FFile = -1;
    std::uint64_t FFileSize = 0;
    std::string FError;
    TUserSoundStream* FUserSounds = nullptr;
    std::vector<AnsiString> FMainIndex;
    std::vector<AnsiString> FExtraIndex;
    std::vector<std::uint32_t> FOffsets; // first list's entries, then the second's
    std::unique_ptr<TAnalyser> FAnalyser;
};
