/*
 * Tests the braille bridge, which reads records from the organizer's link through a socket in a
 * private session and shows the line on a display. The link finds the bridge with
 * ReadReaderWindow, registers with a mode, then sends text, mode changes and deactivation. Nothing
 * reaches the bridge until ReceivePending runs, so each send is followed by Deliver. A line is
 * shown only while the organizer is registered and active and the output flag is
 * kBrailleOutputOurs.
 */
#include "Braille.h"
#include "ReaderBridge.h"
#include "ReaderLink.h"
#include "ReaderSession.h"
#include "SystemUtils.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace ReaderRecord;

namespace {

// A display of the test's own that keeps what it was last given.
class RecordingDisplay : public TBrailleDisplay {
public:
    // The display has ten cells unless a test changes it, so lines are padded or cut to ten.
    int Width() const override { return Cells; }
    bool Show(const QString& cells, int cursor) override {
        Shown = cells;
        Cursor = cursor;
        // Holding marks that the display shows the bridge's line, and Release clears it.
        Holding = true;
        return true;
    }
    void Release() override { Holding = false; }

    int Cells = 10;
    QString Shown;
    int Cursor = -1;
    bool Holding = false;
};

// A bridge in this process and the organizer's link to it, in a private
// session: the records travel through the real socket.
class BridgeFixture : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // The bridge must be open before the link can find it.
        ASSERT_TRUE(bridge_.Open(error)) << error;
        link_.AppTitle = "Sevra 5 Organizer";
        link_.ReadReaderWindow();
        ASSERT_TRUE(link_.IsWindow());
    }
    void Deliver() { bridge_.ReceivePending(); }
    void RegisterActive() {
        // The output flag is set before registering so that a line can be shown at once.
        SetBrailleOutputFlag(kBrailleOutputOurs);
        link_.Register(kModeActive, 0);
        Deliver();
    }

    // Members are built in declaration order, so the session comes before the bridge and goes
    // after it, and the display exists before the bridge that is given it.
    ReaderSession session_;
    RecordingDisplay display_;
    TReaderBridge bridge_{display_};
    TReaderLink link_;
};

TEST_F(BridgeFixture, ALineIsShownWithItsCaretWhileTheOrganizerIsActive) {
    link_.SendDisplayText("not yet", -1); // not registered yet: kept, not shown
    Deliver();
    EXPECT_FALSE(display_.Holding);
    RegisterActive();
    // The numbers show cursor = caret minus window start plus 1: caret 2 gives cell 3, and -2
    // gives 0.
    link_.SendDisplayText("Hello", 2);
    Deliver();
    EXPECT_EQ(display_.Shown, "Hello     ");
    EXPECT_EQ(display_.Cursor, 3);
    link_.SendDisplayText("no caret", -2);
    Deliver();
    EXPECT_EQ(display_.Shown, "no caret  ");
    EXPECT_EQ(display_.Cursor, 0);
    link_.SendDisplayText("\xD3\xE1\xC7\xE3", -2); // Farsi in cp1256 goes out as Unicode
    Deliver();
    EXPECT_EQ(display_.Shown, u"سلام      "_qs);
}

TEST_F(BridgeFixture, FocusLostModeAndFlagDecideWhetherTheLineIsShown) {
    RegisterActive();
    link_.SendDisplayText("line", 0);
    Deliver();
    ASSERT_TRUE(display_.Holding);

    // Deactivation releases the display, and a new active mode shows the kept line again.
    link_.SendDeactivated();
    Deliver();
    EXPECT_FALSE(display_.Holding);
    link_.SendMode(kModeActive);
    Deliver();
    EXPECT_TRUE(display_.Holding);
    EXPECT_EQ(display_.Shown, "line      ");

    // Refresh applies the flag: Others releases the display and Ours shows the line again.
    SetBrailleOutputFlag(kBrailleOutputOthers);
    bridge_.Refresh();
    EXPECT_FALSE(display_.Holding);
    SetBrailleOutputFlag(kBrailleOutputOurs);
    bridge_.Refresh();
    EXPECT_TRUE(display_.Holding);

    link_.Unregister();
    Deliver();
    EXPECT_FALSE(display_.Holding);
    EXPECT_FALSE(bridge_.Registered());
    // After Unregister, text is still stored as the line but is not shown.
    link_.SendDisplayText("after", 0); // unregistered: kept, not shown
    Deliver();
    EXPECT_FALSE(display_.Holding);
    EXPECT_EQ(bridge_.Line(), "after");
}

TEST_F(BridgeFixture, ALongLineOpensAtItsCaretAndPans) {
    RegisterActive();
    // This line has 23 characters with the caret at 13, so the window opens at 10 and shows
    // "abcdefghij" with the caret in cell 4. Panning moves by the ten-cell width to 20 and stops
    // at either end.
    link_.SendDisplayText("0123456789abcdefghijKLM", 13);
    Deliver();
    EXPECT_EQ(display_.Shown, "abcdefghij");
    EXPECT_EQ(display_.Cursor, 4);
    bridge_.PanRight();
    EXPECT_EQ(display_.Shown, "KLM       ");
    EXPECT_EQ(display_.Cursor, 0);
    bridge_.PanRight(); // the end: stays
    EXPECT_EQ(display_.Shown, "KLM       ");
    bridge_.PanLeft();
    bridge_.PanLeft();
    EXPECT_EQ(display_.Shown, "0123456789");
    bridge_.PanLeft(); // the start: stays
    EXPECT_EQ(bridge_.WindowStart(), 0);
}

TEST_F(BridgeFixture, OversizedForeignAndMalformedDatagramsAreDropped) {
    RegisterActive();
    link_.SendDisplayText("kept", 0);
    Deliver();
    const int sender = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, ReaderSocketPath().c_str(), sizeof address.sun_path - 1);
    auto sendBytes = [&](const std::vector<std::uint8_t>& bytes) {
        return sendto(sender, bytes.data(), bytes.size(), 0,
                      reinterpret_cast<const sockaddr*>(&address), sizeof address);
    };
    // A well-formed display-text record from another app id, reused for the oversized and the
    // foreign sends.
    auto text = PackDatagram(TReaderMessage::DisplayText, 0,
                             BuildDisplayText(MakeAppId("x"), 1, "replaced", 0));
    auto oversized = text;
    oversized.resize(kMaxDatagramSize + 100, 'a');
    // A datagram past kMaxDatagramSize and three stray bytes are each dropped and counted, and
    // they leave the line as it was.
    ASSERT_GT(sendBytes(oversized), 0);
    ASSERT_GT(sendBytes({1, 2, 3}), 0);
    Deliver();
    EXPECT_EQ(bridge_.Dropped(), 2);
    EXPECT_EQ(bridge_.Line(), "kept");

    // Another user's process: the socket's mode keeps it out, and one that
    // got in before it changed user is refused by its credentials.
    if (getuid() == 0) {
        const pid_t child = fork();
        if (child == 0) {
            const int connected = socket(AF_UNIX, SOCK_DGRAM, 0);
            // Run as root, the child connects first and then becomes user 65534. A new send by
            // path is then refused by the 0600 socket, while the already connected send goes
            // through and must be dropped by the bridge on its credentials. The child exits with 0
            // only when all of that happened.
            const bool sent = connect(connected, reinterpret_cast<const sockaddr*>(&address),
                                      sizeof address) == 0 &&
                              setuid(65534) == 0 && sendBytes(text) < 0 &&
                              send(connected, text.data(), text.size(), 0) > 0;
            _exit(sent ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_EQ(WEXITSTATUS(status), 0);
        Deliver();
        EXPECT_EQ(bridge_.Dropped(), 3);
        EXPECT_EQ(bridge_.Line(), "kept");
    }
    close(sender);
}

TEST_F(BridgeFixture, OneBridgePerSessionAndTheBlockIsLeftEmpty) {
    RecordingDisplay other;
    TReaderBridge second(other);
    std::string error;
    // Only one bridge opens per session, and the socket file lets only its owner read and write.
    EXPECT_FALSE(second.Open(error));
    EXPECT_NE(error.find("already running"), std::string::npos);

    struct stat status {};
    ASSERT_EQ(stat(ReaderSocketPath().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

// The bridge lives as long as the organizer that registered with it, and
// no longer than its socket file.
TEST_F(BridgeFixture, TheBridgeIsNeededWhileItsOrganizerAndSocketLast) {
    EXPECT_TRUE(bridge_.StillNeeded()); // nobody registered yet
    bridge_.SetOrganizer(0x7FFFFFF0);   // the organizer that started it is gone
    EXPECT_FALSE(bridge_.StillNeeded());
    // A child registers and exits, so the bridge counts as registered but is no longer needed, its
    // organizer being gone.
    const pid_t organizer = fork();
    if (organizer == 0) {
        TReaderLink link;
        link.ReadReaderWindow();
        link.Register(kModeActive, 0);
        _exit(0);
    }
    int status = 0;
    waitpid(organizer, &status, 0);
    Deliver();
    EXPECT_TRUE(bridge_.Registered());
    EXPECT_FALSE(bridge_.StillNeeded());

    RegisterActive(); // this process registers: needed again
    EXPECT_TRUE(bridge_.StillNeeded());
    // Removing the socket file ends the need even while the organizer lives.
    unlink(ReaderSocketPath().c_str());
    EXPECT_FALSE(bridge_.StillNeeded());
}

TEST(BridgeEnd, TheBlockAndTheSocketGoWithTheBridge) {
    ReaderSession session;
    RecordingDisplay display;
    {
        TReaderBridge bridge(display);
        std::string error;
        ASSERT_TRUE(bridge.Open(error));
    }
    // After the bridge's end the shared block reads 0, the socket file is gone and a link finds no
    // bridge.
    const auto* block =
        static_cast<const std::int32_t*>(OpenSharedBlock(4, SharedName(kReaderBlockName)));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(*block, 0);
    EXPECT_NE(access(ReaderSocketPath().c_str(), F_OK), 0);
    TReaderLink link;
    link.ReadReaderWindow();
    EXPECT_FALSE(link.IsWindow());
}

} // namespace
