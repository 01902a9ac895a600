#pragma once
// The user's own recordings, which take precedence over the recorded voice.
// Two files in one folder: "UserDataWord.Stm", an array of 48-byte records
// (two names as short strings, the record number, the sound's length and
// position), and "UserDataSound.Stm", the sounds, each stored with 1 added to
// every byte of its first (length div 100) bytes.

#include "AnsiText.h"

#include <cstdint>
#include <string>
#include <vector>

class TUserSoundStream {
public:
    // File modes of the kind the callers pass: read-only sharing with other
    // programs, or read-write.
    static constexpr int ReadShared = 0x0040;
    static constexpr int ReadWrite = 0x0002;

    static constexpr std::size_t RecordSize = 48;

    // Opens the two files in folder (or, when it does not exist, in the
    // program folder's "DataBase"); missing files are created empty. When
    // neither folder exists the object stays disabled and finds nothing.
    TUserSoundStream(const std::string& folder, int mode = ReadShared);
    ~TUserSoundStream();
    TUserSoundStream(const TUserSoundStream&) = delete;
    TUserSoundStream& operator=(const TUserSoundStream&) = delete;

    bool Enabled() const { return FEnabled; }
    // The folder in use, ending with "/"; empty when disabled.
    const std::string& Folder() const { return FFolder; }

    // True when a record claims the name; number is its record number, else -1.
    bool Exists(const AnsiString& name, int& number) const;
    bool Exists(const AnsiString& name) const;

    // The recording restored to its sound file, or empty.
    AnsiString GetSound(const AnsiString& name) const;

private:
    struct TNameEntry {
        AnsiString Name;
        std::int32_t Number = 0; // the record number stored in the record
        std::size_t Record = 0;  // the record's place in the file
    };
    struct TRecord {
        std::uint32_t Length = 0;
        std::uint64_t Position = 0;
    };

    void Open(int mode);
    void LoadIndex();
    const TNameEntry* Find(const AnsiString& name) const;

    bool FEnabled = false;
    std::string FFolder;
    int FWordFile = -1;
    int FSoundFile = -1;
    std::vector<TRecord> FRecords;
    std::vector<TNameEntry> FNames; // sorted by name, one entry a name
};

// The folder of the user's recordings, chosen from the "UserSoundPath" and
// "Data" keys of section "Speech" in the program folder's "Zozevar.ini";
// always ends with "/".
std::string ChooseUserSoundFolder();

// The program's one set of user recordings, opened on first use in the folder
// ChooseUserSoundFolder gives.
TUserSoundStream* UserSoundStream();
