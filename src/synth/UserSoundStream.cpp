#include "UserSoundStream.h"

#include "Ini.h"
#include "SpeechDatabaseFormat.h"
#include "SystemUtils.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view WordFileName = "UserDataWord.Stm";
constexpr std::string_view SoundFileName = "UserDataSound.Stm";
constexpr std::string_view DataBaseFolder = "DataBase";

// Record layout: two short strings (a length byte and up to 15 characters),
// the record number, the sound's length and its position in the sound file.
constexpr std::size_t ShortStringSize = 16;
constexpr std::size_t NumberOffset = 32;
constexpr std::size_t LengthOffset = 36;
constexpr std::size_t PositionOffset = 40;
// One byte in this many at the head of a stored sound is kept shifted by one.
constexpr std::uint32_t ShiftedShare = 100;
constexpr int AccessModeMask = 0x0003;
constexpr mode_t NewFilePermissions = 0644;

// A short string: a length byte and up to 15 characters.
AnsiString ShortString(std::string_view field) {
    const std::size_t length =
        std::min<std::size_t>(static_cast<unsigned char>(field[0]), ShortStringSize - 1);
    return AnsiString(field.substr(1, length));
}

// Without the control characters and blanks at either end.
AnsiString Trimmed(const AnsiString& text) {
    const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    const auto first = std::find_if_not(text.begin(), text.end(), isBlank);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), isBlank).base();
    return first < last ? AnsiString(first, last) : AnsiString();
}

bool IsFolder(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(path, error);
}

bool IsFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// The program folder's "DataBase" folder (found in any spelling), with "/".
std::string ProgramDataBaseFolder() {
    return IncludeBackslash(FindPathIgnoringCase(ProgramFolder(), std::string(DataBaseFolder)));
}

// A path from the settings: cp1256 with backslashes, as the file system's UTF-8 with "/".
std::string SettingPath(const AnsiString& value) {
    std::string path = AnsiToUtf8(value);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

bool HoldsRecordings(const std::string& folder) {
    return IsFile(FindPathIgnoringCase(folder, std::string(SoundFileName))) &&
           IsFile(FindPathIgnoringCase(folder, std::string(WordFileName)));
}

std::uint64_t FileSize(int file) {
    struct stat info {};
    return fstat(file, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

// Opens folder's file in any spelling, creating it empty under its own name when missing.
int OpenOrCreate(const std::string& folder, std::string_view name, int mode) {
    std::string path = FindPathIgnoringCase(folder, std::string(name));
    const int access = (mode & AccessModeMask) != 0 ? O_RDWR : O_RDONLY;
    if (!IsFile(path)) {
        path = folder + std::string(name);
        const int created = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, NewFilePermissions);
        if (created < 0)
            return -1;
        close(created);
    }
    return open(path.c_str(), access | O_CLOEXEC);
}

} // namespace

TUserSoundStream::TUserSoundStream(const std::string& folder, int mode) {
    std::string chosen = IncludeBackslash(folder);
    if (!IsFolder(chosen))
        chosen = ProgramDataBaseFolder();
    if (!IsFolder(chosen))
        return;
    FWordFile = OpenOrCreate(chosen, WordFileName, mode);
    FSoundFile = OpenOrCreate(chosen, SoundFileName, mode);
    if (FWordFile < 0 || FSoundFile < 0)
        return;
    FFolder = chosen;
    FEnabled = true;
    LoadIndex();
}

TUserSoundStream::~TUserSoundStream() {
    if (FWordFile >= 0)
        close(FWordFile);
    if (FSoundFile >= 0)
        close(FSoundFile);
}

void TUserSoundStream::LoadIndex() {
    AnsiString bytes;
    const std::uint64_t count = FileSize(FWordFile) / RecordSize;
    if (!SpeechDb::ReadAt(FWordFile, 0, count * RecordSize, bytes))
        return;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view record = std::string_view(bytes).substr(i * RecordSize, RecordSize);
        FRecords.push_back(
            {static_cast<std::uint32_t>(SpeechDb::LittleEndian(record.substr(LengthOffset, 4))),
             SpeechDb::LittleEndian(record.substr(PositionOffset, 8))});
        const auto number =
            static_cast<std::int32_t>(SpeechDb::LittleEndian(record.substr(NumberOffset, 4)));
        for (const std::string_view field : {record, record.substr(ShortStringSize)}) {
            AnsiString name = Trimmed(ShortString(field));
            if (!name.empty())
                FNames.push_back({std::move(name), number, i});
        }
    }
    // Stable, so that among equal names the first record to claim one comes first.
    const auto byName = [](const TNameEntry& a, const TNameEntry& b) {
        return SpeechDb::CompareNames(a.Name, b.Name) < 0;
    };
    std::stable_sort(FNames.begin(), FNames.end(), byName);
    const auto sameName = [](const TNameEntry& a, const TNameEntry& b) {
        return SpeechDb::CompareNames(a.Name, b.Name) == 0;
    };
    FNames.erase(std::unique(FNames.begin(), FNames.end(), sameName), FNames.end());
}

const TUserSoundStream::TNameEntry* TUserSoundStream::Find(const AnsiString& name) const {
    const auto it = std::lower_bound(FNames.begin(), FNames.end(), name,
                                     [](const TNameEntry& entry, const AnsiString& wanted) {
                                         return SpeechDb::CompareNames(entry.Name, wanted) < 0;
                                     });
    if (it == FNames.end() || SpeechDb::CompareNames(it->Name, name) != 0)
        return nullptr;
    return &*it;
}

bool TUserSoundStream::Exists(const AnsiString& name, int& number) const {
    const TNameEntry* entry = Find(name);
    number = entry ? entry->Number : -1;
    return entry != nullptr;
}

bool TUserSoundStream::Exists(const AnsiString& name) const {
    return Find(name) != nullptr;
}

AnsiString TUserSoundStream::GetSound(const AnsiString& name) const {
    const TNameEntry* entry = Find(name);
    if (!entry)
        return {};
    // The record that claimed the name, wherever its stored number points.
    const TRecord& record = FRecords[entry->Record];
    const std::uint64_t size = FileSize(FSoundFile);
    AnsiString sound;
    if (record.Position > size || record.Length > size - record.Position ||
        !SpeechDb::ReadAt(FSoundFile, record.Position, record.Length, sound))
        return {};
    const std::size_t shifted = record.Length / ShiftedShare;
    for (std::size_t i = 0; i < shifted; ++i)
        sound[i] = static_cast<char>(static_cast<unsigned char>(sound[i]) - 1);
    return sound;
}

std::string ChooseUserSoundFolder() {
    const std::string settings = ProgramFolder() + "Zozevar.ini";
    const std::string dataBase = ProgramDataBaseFolder();
    const std::string userPath =
        SettingPath(ReadIniString(settings, "Speech", "UserSoundPath", ""));
    if (!userPath.empty())
        return IsFolder(userPath) ? IncludeBackslash(userPath) : dataBase;
    if (HoldsRecordings(dataBase))
        return dataBase;
    // The voice's folder is the installed, read-only data: recordings kept
    // there are read, but nothing is ever created there.
    const std::string voiceFolder = IncludeBackslash(
        std::filesystem::path(SettingPath(ReadIniString(settings, "Speech", "Data", "")))
            .parent_path()
            .string());
    return IsFolder(voiceFolder) && HoldsRecordings(voiceFolder) ? voiceFolder : dataBase;
}

TUserSoundStream* UserSoundStream() {
    static const std::unique_ptr<TUserSoundStream> instance =
        std::make_unique<TUserSoundStream>(ChooseUserSoundFolder(), TUserSoundStream::ReadShared);
    return instance.get();
}
