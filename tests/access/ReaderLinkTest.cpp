/*
 * Tests the link to an outside screen reader. The ReaderRecord builders lay out registration,
 * unregistration, display text and mode records at fixed offsets. PackDatagram puts a kind and a
 * parameter in front of a record, and ParseDatagram reads one back or refuses it whole.
 * TReaderLink finds the reader through a process id in a shared block, sends datagrams to a socket
 * path under the runtime folder, and registers again before the next text when a reader appears
 * late. FakeReader stands in for the reader, so the tests read exactly what the link sent, in
 * order.
 */
#include "ReaderLink.h"

#include "ReaderRecords.h"
#include "ReaderSession.h"
#include "SystemUtils.h"

#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using namespace ReaderRecord;

namespace {

// Builds an expected byte run from int literals.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> bytes;
    for (const int value : values)
        bytes.push_back(static_cast<std::uint8_t>(value));
    return bytes;
}

// Copies size bytes starting at at; the callers keep at + size within the record, whose size is
// asserted first.
std::vector<std::uint8_t> Slice(const TRecord& record, std::size_t at, std::size_t size) {
    return {record.begin() + static_cast<std::ptrdiff_t>(at),
            record.begin() + static_cast<std::ptrdiff_t>(at + size)};
}

// A reader of the test's own: it publishes this process in the block and
// takes the datagrams at the socket.
class FakeReader {
public:
    explicit FakeReader(const std::string& path) : path_(path) {
        // Binds a datagram socket at the link's socket path, so a link that reads the published id
        // sends here. The path is copied at most one byte short of sun_path, so the zero-filled
        // address stays terminated.
        socket_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        bound_ = bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        Publish(getpid());
    }
    // Removes the socket file as well, so a later link finds no socket at that path.
    ~FakeReader() {
        close(socket_);
        unlink(path_.c_str());
    }
    // Writes a process id into the 4-byte shared block the link reads its reader from; on failure,
    // ASSERT_NE returns from this void function.
    static void Publish(std::int32_t pid) {
        auto* block = static_cast<std::int32_t*>(OpenSharedBlock(4, SharedName(kReaderBlockName)));
        ASSERT_NE(block, nullptr);
        *block = pid;
    }
    bool Bound() const { return bound_; }
    // The next datagram already queued, parsed, and its raw bytes.
    std::optional<TReaderEvent> Next(std::vector<std::uint8_t>* raw = nullptr) {
        // One byte beyond the largest datagram, so an oversized datagram arrives with a byte too
        // many rather than cut to a size that looks right.
        std::vector<std::uint8_t> buffer(kMaxDatagramSize + 1);
        // MSG_DONTWAIT takes only datagrams already queued; an empty queue gives -1 and so
        // nullopt.
        const auto size = recv(socket_, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (size < 0)
            return std::nullopt;
        buffer.resize(static_cast<std::size_t>(size));
        if (raw)
            *raw = buffer;
        return ParseDatagram(buffer.data(), buffer.size());
    }
    // Drains the queue, keeping each event's kind. It stops at the first empty receive or
    // unparsable datagram.
    std::vector<TReaderMessage> Kinds() {
        std::vector<TReaderMessage> kinds;
        while (auto event = Next())
            kinds.push_back(event->Kind);
        return kinds;
    }

private:
    std::string path_;
    int socket_ = -1;
    bool bound_ = false;
};

// Each record against its table of offsets, byte for byte.
TEST(ReaderRecords, RecordsAreLaidOutByteForByte) {
    // The id is split into two literals so that \x01 and the 7 are not read as a single hex
    // escape.
    const TAppId appId = MakeAppId("Org\x01"
                                   "7");
    TRegistration registration;
    registration.Mode = kModeActive;
    registration.Value = 0;
    registration.ThreadId = 0x01020304;
    registration.Window = -1;
    registration.AppId = appId;
    const TRecord reg = BuildRegistration(registration);
    const TRecord unreg = BuildUnregistration(appId);
    const TRecord text = BuildDisplayText(appId, kModeUnregistered, "abc", -2);
    const TRecord mode = BuildMode(kModeActive);

    // The sizes are asserted first, so the offsets below are known to fall inside each record.
    ASSERT_EQ(reg.size(), 48u);
    ASSERT_EQ(unreg.size(), 35u);
    ASSERT_EQ(text.size(), 8045u);
    ASSERT_EQ(mode.size(), 5u);
    // The application id is stored as a length byte followed by its characters.
    const auto appIdBytes = Bytes({5, 'O', 'r', 'g', 1, '7'});
    struct Field {
        const TRecord& record;
        std::size_t at;
        std::vector<std::uint8_t> expected;
        const char* what;
    };
    // Numbers are little-endian: thread id 0x01020304 is 4 3 2 1, window -1 is four 0xFF, and
    // caret -2 is 0xFE then three 0xFF.
    const Field fields[] = {
        {reg, 0, Bytes({1}), "registration mode"},
        {reg, 4, Bytes({0, 0, 0, 0}), "registration value"},
        {reg, 8, Bytes({4, 3, 2, 1}), "registration thread id"},
        {reg, 12, Bytes({0xFF, 0xFF, 0xFF, 0xFF}), "registration window -1"},
        {reg, 16, appIdBytes, "registration application id"},
        {unreg, 0, Bytes({1, 0, 0, 0}), "unregistration tag"},
        {unreg, 4, appIdBytes, "unregistration application id"},
        {text, 0, Bytes({100, 0, 0, 0}), "display tag"},
        {text, 4, appIdBytes, "display application id"},
        {text, 39, Bytes({4}), "display mode"},
        {text, 40, Bytes({'a', 'b', 'c', 0}), "display text and its zero"},
        {text, 8041, Bytes({0xFE, 0xFF, 0xFF, 0xFF}), "display caret -2"},
        {mode, 0, Bytes({106, 0, 0, 0, 1}), "mode record"},
    };
    for (const Field& field : fields)
        EXPECT_EQ(Slice(field.record, field.at, field.expected.size()), field.expected)
            << field.what;
}

// Forty x's give a length byte of 30, with the thirtieth character at index 30, because index 0
// holds the length.
TEST(ReaderRecords, ApplicationIdIsCutToThirtyCharacters) {
    const TAppId appId = MakeAppId(std::string(40, 'x'));
    EXPECT_EQ(appId[0], 30);
    EXPECT_EQ(appId[30], 'x');
}

TEST(ReaderRecords, EveryRecordReadsBackFromItsDatagram) {
    const TAppId appId = MakeAppId("Sevra");
    TRegistration registration;
    registration.Mode = kModeActive;
    registration.ThreadId = 77;
    registration.Window = 1234;
    registration.AppId = appId;
    // Each datagram is parsed at exactly the size that a header and its record take.
    auto reg = ParseDatagram(
        PackDatagram(TReaderMessage::Registration, 77, BuildRegistration(registration)).data(),
        kDatagramHeaderSize + kRegistrationSize);
    ASSERT_TRUE(reg);
    EXPECT_EQ(reg->Kind, TReaderMessage::Registration);
    EXPECT_EQ(reg->WParam, 77u);
    EXPECT_EQ(reg->Window, 1234);
    EXPECT_EQ(reg->AppId, "Sevra");

    const auto datagram =
        PackDatagram(TReaderMessage::DisplayText, 77, BuildDisplayText(appId, 1, "Hello", 3));
    auto text = ParseDatagram(datagram.data(), datagram.size());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->Text, "Hello");
    EXPECT_EQ(text->Pos, 3);
    EXPECT_EQ(text->Mode, 1);

    // A focus-lost datagram carries no record and still parses.
    const auto lost = PackDatagram(TReaderMessage::Deactivated, 0, {});
    ASSERT_TRUE(ParseDatagram(lost.data(), lost.size()));
}

// A malformed datagram is dropped whole; nothing outside it is read (the
// sanitizers watch the reads of these exact-size buffers).
TEST(ReaderRecords, MalformedDatagramsAreDropped) {
    const TAppId appId = MakeAppId("Sevra");
    auto good = PackDatagram(TReaderMessage::DisplayText, 1, BuildDisplayText(appId, 1, "x", 0));
    // Each bad datagram is a copy of a good one with a single fault. The faults are: a text field
    // with no zero, an id length of 31, a record tag of 99, a kind of 42, one byte added or
    // removed, and data on a kind that takes none.
    auto noZero = good;
    std::fill(noZero.begin() + kDatagramHeaderSize + kTextAt,
              noZero.begin() + kDatagramHeaderSize + kTextAt + kTextFieldSize, 'a');
    auto longAppId = good;
    longAppId[kDatagramHeaderSize + kTextAppIdAt] = 31;
    auto wrongTag = good;
    wrongTag[kDatagramHeaderSize] = 99;
    auto unknownKind = good;
    unknownKind[0] = 42;
    auto oversized = good;
    oversized.push_back(0);
    auto shortMode = PackDatagram(TReaderMessage::Mode, 1, BuildMode(1));
    shortMode.pop_back();
    auto lostWithData = PackDatagram(TReaderMessage::Deactivated, 0, {1});
    const std::vector<std::uint8_t> header(4, 0);
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char* what;
    };
    const Case cases[] = {
        {noZero, "text without its zero byte"}, {longAppId, "application id of 31"},
        {wrongTag, "wrong record tag"},         {unknownKind, "unknown kind"},
        {oversized, "one byte too many"},       {shortMode, "one byte too few"},
        {lostWithData, "focus lost with data"}, {header, "shorter than a header"},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> exact(c.bytes); // its own allocation, exactly its size
        EXPECT_FALSE(ParseDatagram(exact.data(), exact.size())) << c.what;
    }
    // A null pointer with size 0 is refused too.
    EXPECT_FALSE(ParseDatagram(nullptr, 0));
}

class ReaderLinkFixture : public testing::Test {
protected:
    ReaderSession session_;
    TReaderLink link_;
};

TEST_F(ReaderLinkFixture, RegistrationSendsTheRecordThenTheMode) {
    FakeReader reader(ReaderSocketPath());
    ASSERT_TRUE(reader.Bound());
    link_.AppTitle = "Sevra 5 Organizer";
    link_.MainWindow = [] { return 4321; };
    // The link finds the reader only through ReadReaderWindow, so it is called after FakeReader
    // has published; ReaderWindow then holds this process's id.
    link_.ReadReaderWindow();
    EXPECT_EQ(link_.ReaderWindow, getpid());
    link_.Register(kModeActive, 0);

    std::vector<std::uint8_t> raw;
    auto reg = reader.Next(&raw);
    ASSERT_TRUE(reg);
    EXPECT_EQ(raw.size(), kDatagramHeaderSize + kRegistrationSize);
    EXPECT_EQ(reg->Kind, TReaderMessage::Registration);
    EXPECT_EQ(reg->Mode, kModeActive);
    EXPECT_EQ(reg->Window, 4321);
    // A registration's datagram parameter carries its thread id, which must be nonzero.
    EXPECT_EQ(reg->WParam, reg->ThreadId);
    EXPECT_NE(reg->ThreadId, 0u);
    // The id starts with the title and byte 1, the first 18 bytes; what follows them is not
    // checked.
    EXPECT_EQ(reg->AppId.substr(0, 18), "Sevra 5 Organizer\x01");
    auto mode = reader.Next();
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->Kind, TReaderMessage::Mode);
    EXPECT_EQ(mode->WParam, kModeActive);
    EXPECT_EQ(mode->Mode, kModeActive);

    // Every later message carries the same application id and thread id.
    link_.SendDisplayText("abc", 1);
    auto text = reader.Next();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->AppId, reg->AppId);
    EXPECT_EQ(text->WParam, reg->ThreadId);
    EXPECT_EQ(text->Text, "abc");
    EXPECT_EQ(text->Pos, 1);
    EXPECT_EQ(text->Mode, kModeActive);
}

TEST_F(ReaderLinkFixture, ModeThreeRegistersNoWindow) {
    FakeReader reader(ReaderSocketPath());
    link_.MainWindow = [] { return 4321; };
    link_.ReadReaderWindow();
    // In kModeNoWindow the window field is -1 even with a control given.
    link_.Register(kModeNoWindow, 0, 99);
    auto reg = reader.Next();
    ASSERT_TRUE(reg);
    EXPECT_EQ(reg->Window, -1);
    link_.Register(kModeActive, 0, 99); // a given control comes before the main window
    ASSERT_TRUE(reader.Next());         // the mode of the first registration
    reg = reader.Next();
    ASSERT_TRUE(reg);
    EXPECT_EQ(reg->Window, 99);
}

// Each text is sent with caret -2 and read back. More than 500 bytes are cut to 500, control bytes
// including tab, CR and LF are dropped, and bytes above 127 are kept. The byte right after the
// shown text must be its terminating zero.
TEST_F(ReaderLinkFixture, DisplayTextIsCleanedAndCut) {
    FakeReader reader(ReaderSocketPath());
    link_.ReadReaderWindow();
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {std::string(600, 'a'), std::string(500, 'a')},
        {"\x01\x02\t\r\n", ""},
        {"a\tb\x01"
         "c",
         "abc"},
        {"\xD3\xE1\xC7\xE3", "\xD3\xE1\xC7\xE3"}, // Farsi in cp1256 is kept
    };
    for (const Case& c : cases) {
        link_.SendDisplayText(c.text, -2);
        std::vector<std::uint8_t> raw;
        auto text = reader.Next(&raw);
        ASSERT_TRUE(text);
        EXPECT_EQ(text->Text, c.shown);
        EXPECT_EQ(raw[kDatagramHeaderSize + kTextAt + c.shown.size()], 0);
        EXPECT_EQ(text->Pos, -2);
    }
}

TEST_F(ReaderLinkFixture, LastModeAfterUnregisterTravelsWithTheNextText) {
    FakeReader reader(ReaderSocketPath());
    link_.ReadReaderWindow();
    link_.Register(kModeActive, 0);
    // Unregister sends its record and then a mode datagram, and it leaves LastMode unregistered;
    // later display texts carry that mode.
    link_.Unregister();
    EXPECT_EQ(link_.LastMode, kModeUnregistered);
    link_.SendDisplayText("bye", -1);
    EXPECT_EQ(reader.Kinds(), (std::vector{TReaderMessage::Registration, TReaderMessage::Mode,
                                           TReaderMessage::Unregistration, TReaderMessage::Mode,
                                           TReaderMessage::DisplayText}));
    link_.SendDisplayText("again", -1);
    auto text = reader.Next();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->Mode, kModeUnregistered);
}

// With no reader every message is a no-op; the display text looks for the
// reader again and registers with the stored mode, and nothing is sent.
TEST_F(ReaderLinkFixture, WithoutReaderNothingIsSentAndTheRegistrationIsKept) {
    // With no reader published, ReaderWindow stays 0 and every send is dropped, yet the
    // registration and the mode are still stored for later.
    link_.ReadReaderWindow();
    EXPECT_EQ(link_.ReaderWindow, 0);
    EXPECT_FALSE(link_.IsWindow());
    link_.Register(kModeActive, 0);
    link_.SendDisplayText("abc", 0);
    link_.SendDeactivated();
    EXPECT_EQ(ReadRegistration(link_.LastRegistration).Mode, kModeActive);
    EXPECT_EQ(link_.LastMode, kModeActive);

    // A reader that comes later is found by the next display text, which
    // registers the program again before it shows its line.
    FakeReader reader(ReaderSocketPath());
    link_.SendDisplayText("found", 0);
    // The late reader gets only the registration, its mode and the text: nothing sent before it
    // bound reaches it.
    EXPECT_EQ(reader.Kinds(), (std::vector{TReaderMessage::Registration, TReaderMessage::Mode,
                                           TReaderMessage::DisplayText}));
}

// IsWindow checks the reader each time rather than trusting ReaderWindow, so a closed socket, a
// socket that does not answer and an id of no process all give false.
TEST_F(ReaderLinkFixture, AReaderThatIsGoneOrNotOursIsNoWindow) {
    {
        FakeReader reader(ReaderSocketPath());
        link_.ReadReaderWindow();
        EXPECT_TRUE(link_.IsWindow());
    }
    EXPECT_FALSE(link_.IsWindow()); // its socket went with it

    // The process exists but its socket does not answer.
    link_.ReadReaderWindow();
    EXPECT_FALSE(link_.IsWindow());

    // A process id that names no process.
    FakeReader reader(ReaderSocketPath());
    FakeReader::Publish(0x7FFFFFF0);
    link_.ReadReaderWindow();
    EXPECT_FALSE(link_.IsWindow());

    // A socket of another user is refused.
    FakeReader::Publish(getpid());
    // Changing the socket's owner needs root, so this case runs only there; uid and gid 1 are not
    // root's.
    if (getuid() == 0) {
        ASSERT_EQ(chown(ReaderSocketPath().c_str(), 1, 1), 0);
        link_.ReadReaderWindow();
        EXPECT_FALSE(link_.IsWindow());
    }
}

// The environment setting names the bridge program when it is set. Its old value is kept and put
// back, so other tests see the environment as it was.
TEST(ReaderBridgeProgram, TheSettingNamesTheProgramElseNoneBesideTheTests) {
    const char* old = std::getenv("SEVRA_BRAILLE");
    const std::string kept = old ? old : "";
    setenv("SEVRA_BRAILLE", "/opt/bridge", 1);
    EXPECT_EQ(ReaderBridgeProgram(), "/opt/bridge");
    unsetenv("SEVRA_BRAILLE");
    EXPECT_EQ(ReaderBridgeProgram(), ""); // no sevra-braille beside the test program
    if (old)
        setenv("SEVRA_BRAILLE", kept.c_str(), 1);
}

// The runtime folder must not be open to others: at 0755 both the folder and the socket path come
// back empty. The mode is set back to 0700 afterwards.
TEST(ReaderRuntimeFolder, AFolderOpenToOthersIsRefused) {
    ReaderSession session;
    EXPECT_EQ(ReaderRuntimeFolder(), session.Folder());
    EXPECT_EQ(ReaderSocketPath(), session.Folder() + "/E9I1J2o3h9V2o6h" + session.Suffix());
    ASSERT_EQ(chmod(session.Folder().c_str(), 0755), 0);
    EXPECT_EQ(ReaderRuntimeFolder(), "");
    EXPECT_EQ(ReaderSocketPath(), "");
    chmod(session.Folder().c_str(), 0700);
}

} // namespace
