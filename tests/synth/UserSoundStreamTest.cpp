// The user's own recordings: the index of the record file, the restored
// sounds, the choice of their folder, and their precedence over the voice.

#include "UserSoundStream.h"

#include "SpeechDatabaseFormat.h"
#include "SpeechStream.h"
#include "TempHome.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// Converts UTF-8 test text to the AnsiString bytes that the recordings store and the lookups
// compare, so the Persian names match byte for byte.
AnsiString A(std::string_view utf8) {
    return Utf8ToAnsi(utf8);
}

// Writes the bytes unchanged and replaces any earlier file; the temporary stream is flushed and
// closed when the statement ends.
void WriteFile(const std::string& path, const AnsiString& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Reads the whole file as raw bytes; a missing file gives an empty string because the stream fails
// at once.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Appends the low size bytes of value, least significant first, and drops the higher bytes; value
// 0x0102 with size 4 gives 02 01 00 00.
void AppendLittleEndian(AnsiString& out, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i)
        out.push_back(static_cast<char>(value >> (8 * i)));
}

// Builds a 16-byte field with the length in byte 0, the text after it and zeros after that; "Ali"
// gives 03 'A' 'l' 'i' followed by 12 zero bytes.
AnsiString ShortString(const AnsiString& text) {
    AnsiString field(16, '\0');
    field[0] = static_cast<char>(text.size());
    field.replace(1, text.size(), text);
    return field;
}

// Writes the two files of the user's recordings, storing each sound as the
// recorder does: 1 added to each of its first (length div 100) bytes.
class UserRecordings {
public:
    // Each record is 48 bytes: two 16-byte names, a 4-byte number, a 4-byte length and an 8-byte
    // offset. With no number given, the record's index is used: once the names of record k are
    // appended, words_ holds 48k+32 bytes, and dividing by 48 gives k. For the third record that
    // is 128/48 = 2.
    void Add(const AnsiString& first, const AnsiString& second, const AnsiString& sound,
             std::int32_t number = -1) {
        AnsiString stored = sound;
        // A 250-byte sound has bytes 0 and 1 altered, and a sound under 100 bytes is stored
        // unchanged; the unsigned addition wraps 0xFF round to 0x00.
        for (std::size_t i = 0; i < sound.size() / 100; ++i)
            stored[i] = static_cast<char>(static_cast<unsigned char>(stored[i]) + 1);
        words_ += ShortString(first) + ShortString(second);
        AppendLittleEndian(words_, number >= 0 ? number : words_.size() / 48, 4);
        AppendLittleEndian(words_, sound.size(), 4);
        // The offset is the sound file's size before this sound is appended, so the sounds lie
        // back to back in the order they were added.
        AppendLittleEndian(words_, sounds_.size(), 8);
        sounds_ += stored;
    }
    void Write(const std::string& folder) const {
        WriteFile(folder + "UserDataWord.Stm", words_);
        WriteFile(folder + "UserDataSound.Stm", sounds_);
    }
    // Mutable access lets a test append hand-made or truncated records after Add and then write
    // them again.
    AnsiString& Words() { return words_; }

private:
    AnsiString words_, sounds_;
};

// 250 bytes cycling FF, FE, FD, so when stored the first two bytes change and byte 0 wraps to 00;
// restoring it must undo that wrap.
AnsiString LongSound() {
    AnsiString sound;
    for (int i = 0; i < 250; ++i)
        sound.push_back(static_cast<char>(0xFF - i % 3)); // 0xFF wraps when stored
    return sound;
}

class UserSoundStreamTest : public ::testing::Test {
protected:
    // Creates home/name/ with its trailing slash, since the stream file names are appended
    // straight onto the folder.
    std::string Folder(const std::string& name) {
        const std::string folder = home.Path() + name + "/";
        std::filesystem::create_directories(folder);
        return folder;
    }
    TempHome home;
};

TEST_F(UserSoundStreamTest, EitherNameFindsTheRecordAndTheFirstClaimKeepsAName) {
    const std::string folder = Folder("voice");
    UserRecordings recordings;
    // The first record's spaced name and the second record's "ali" both claim the same name after
    // trimming and case folding; the checks below show that record 0 keeps it.
    recordings.Add(A("  علي "), A("Ali"), LongSound());
    recordings.Add(A("ali"), A("رضا"), "second");
    recordings.Add("", "", "nameless");
    recordings.Write(folder);
    recordings.Words().append(20, 'x'); // a partial record at the end is ignored
    // Only the word index is rewritten, so the sound file still matches the three complete
    // records.
    WriteFile(folder + "UserDataWord.Stm", recordings.Words());

    TUserSoundStream sounds(folder);
    ASSERT_TRUE(sounds.Enabled());
    // Starts at 7 so the test can see Exists overwrite the number on a hit and set it to -1 on a
    // miss.
    int number = 7;
    EXPECT_TRUE(sounds.Exists(A("علي"), number));
    EXPECT_EQ(number, 0);
    EXPECT_TRUE(sounds.Exists("ALI", number));
    EXPECT_EQ(number, 0);
    EXPECT_EQ(sounds.GetSound(A("علي")), LongSound());
    EXPECT_EQ(sounds.GetSound("ali"), LongSound());
    EXPECT_EQ(sounds.GetSound(A("رضا")), "second");
    // The nameless record does not make the empty name findable.
    EXPECT_FALSE(sounds.Exists("", number));
    EXPECT_EQ(number, -1);
    EXPECT_EQ(sounds.GetSound("x"), "");
}

TEST_F(UserSoundStreamTest, RecordsPointingPastTheSoundFileGiveNothing) {
    const std::string folder = Folder("voice");
    UserRecordings recordings;
    recordings.Add("a", "", "sound");
    // A hand-built record numbered 1 whose length and offset lie far beyond the 5-byte sound file;
    // the offset plus the length even overflows 64 bits. Exists still finds the name, but GetSound
    // must return nothing rather than read past the file.
    AnsiString words = ShortString("b") + ShortString("");
    AppendLittleEndian(words, 1, 4);
    AppendLittleEndian(words, 0xFFFFFFFFu, 4);
    AppendLittleEndian(words, 0xFFFFFFFFFFFFFFF0ull, 8);
    recordings.Words() += words;
    recordings.Write(folder);
    TUserSoundStream sounds(folder);
    EXPECT_TRUE(sounds.Exists("b"));
    EXPECT_EQ(sounds.GetSound("b"), "");
    EXPECT_EQ(sounds.GetSound("a"), "sound");
}

TEST_F(UserSoundStreamTest, MissingFilesAreCreatedEmptyAndAMissingFolderFallsBack) {
    const std::string dataBase = Folder("DataBase");
    // "nowhere" does not exist, so the stream falls back to home/DataBase/ and creates both of its
    // files empty there.
    TUserSoundStream fallback(home.Path() + "nowhere");
    EXPECT_TRUE(fallback.Enabled());
    EXPECT_EQ(fallback.Folder(), dataBase);
    EXPECT_TRUE(std::filesystem::exists(dataBase + "UserDataWord.Stm"));
    EXPECT_EQ(ReadFile(dataBase + "UserDataSound.Stm"), "");
    EXPECT_FALSE(fallback.Exists("a"));

    std::filesystem::remove_all(dataBase);
    // With DataBase removed as well, there is no folder left, so the stream is disabled and every
    // lookup comes back empty.
    TUserSoundStream disabled(home.Path() + "nowhere");
    EXPECT_FALSE(disabled.Enabled());
    EXPECT_FALSE(disabled.Exists("a"));
    EXPECT_EQ(disabled.GetSound("a"), "");
}

TEST_F(UserSoundStreamTest, ChoosesTheFolderFromTheSettings) {
    const std::string dataBase = Folder("DataBase");
    const std::string own = Folder("own");
    const std::string voice = Folder("voice");
    // The expected folders show the order: an existing UserSoundPath comes first; next, the folder
    // of the Data file, if both recording files are there, with backslashes accepted as
    // separators; otherwise DataBase.
    struct Case {
        const char* what;
        std::string settings;
        std::string filesIn;
        std::string folder;
    } cases[] = {
        {"an existing UserSoundPath", "UserSoundPath=" + own.substr(0, own.size() - 1), "", own},
        {"a missing UserSoundPath", "UserSoundPath=" + home.Path() + "gone", "", dataBase},
        {"both files in DataBase", "Data=" + voice + "Data.stm", dataBase, dataBase},
        {"recordings beside the voice", "Data=" + voice + "Data.stm", voice, voice},
        {"backslashes", "Data=" + voice.substr(0, voice.size() - 1) + "\\Data.stm", voice, voice},
        {"none beside the voice", "Data=" + voice + "Data.stm", "", dataBase},
        {"a data file in a missing folder", "Data=" + home.Path() + "gone/Data.stm", "", dataBase},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case rewrites the settings and removes recording files from both candidate folders,
        // so no case sees files from the one before.
        WriteFile(home.Path() + "Zozevar.ini", "[Speech]\n" + c.settings + "\n");
        for (const std::string& folder : {dataBase, voice}) {
            std::filesystem::remove(folder + "UserDataWord.Stm");
            std::filesystem::remove(folder + "UserDataSound.Stm");
        }
        if (!c.filesIn.empty())
            UserRecordings().Write(c.filesIn);
        EXPECT_EQ(ChooseUserSoundFolder(), c.folder);
    }
}

// The folder of the installed voice is read-only data: the user's files go
// into the instance folder and nothing is added beside the voice.
TEST_F(UserSoundStreamTest, NothingIsWrittenBesideTheInstalledVoice) {
    const std::string dataBase = Folder("DataBase");
    const std::string voice = Folder("share");
    WriteFile(voice + "Data.stm", "voice");
    // The voice folder is made read-only (owner read and enter only), so any file the stream tried
    // to create there would fail.
    std::filesystem::permissions(voice, std::filesystem::perms::owner_read |
                                            std::filesystem::perms::owner_exec);
    WriteFile(home.Path() + "Zozevar.ini", "[Speech]\nData=" + voice + "Data.stm\n");
    TUserSoundStream sounds(ChooseUserSoundFolder());
    // Permissions are restored straight after the stream is built, so that a failed check below
    // does not leave the folder read-only.
    std::filesystem::permissions(voice, std::filesystem::perms::owner_all);
    EXPECT_TRUE(sounds.Enabled());
    EXPECT_EQ(sounds.Folder(), dataBase);
    EXPECT_TRUE(std::filesystem::exists(dataBase + "UserDataWord.Stm"));
    const auto entries = std::distance(std::filesystem::directory_iterator(voice),
                                       std::filesystem::directory_iterator());
    EXPECT_EQ(entries, 1) << "only Data.stm beside the voice";
}

TEST_F(UserSoundStreamTest, UserRecordingsComeBeforeTheVoice) {
    const std::string folder = Folder("voice");
    UserRecordings recordings;
    recordings.Add(A("سلام"), A("پ"), "mine");
    recordings.Write(folder);
    TUserSoundStream sounds(folder);

    // The voice also has سلام, with its own sound; پ exists only among the user's recordings.
    const SpeechDb::TDatabaseImage image = SpeechDb::BuildDatabaseImage(
        {{"!", "sentinel"}, {A("سلام"), "voice", 4, 9}, {A("خانه"), "house", 1, 3}}, {});
    WriteFile(home.Path() + "Data.stm", image.Bytes);
    // Passing &sounds makes the speech stream ask the user's recordings first; sounds must outlive
    // stream.
    TSpeechStream stream(home.Path() + "Data.stm", TSpeechStream::ReadShared, &sounds);
    EXPECT_EQ(stream.GetSound(A("سلام")), "mine");
    EXPECT_EQ(stream.GetSound(A("پ")), "mine");
    EXPECT_TRUE(stream.Exists(A("پ")));
    EXPECT_EQ(stream.GetSound(A("خانه")), "house");
    // Segmentation also knows سلام, so the run-together text splits into its two words.
    EXPECT_EQ(stream.Segment(A("سلامخانه")), A("سلام خانه"));
}

} // namespace
