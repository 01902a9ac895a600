// The bridge program against a real BRLTTY whose braille driver is the
// virtual display: the test plays that display, reads back the text BRLTTY
// puts on it, and presses its keys.

#include "Braille.h"
#include "ReaderLink.h"
#include "ReaderSession.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCells = 20;
constexpr auto kPatience = std::chrono::seconds(10);
const QString kBrlApiFolder = QStringLiteral("/var/lib/BrlAPI/");

int MsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return std::max<int>(0, static_cast<int>(left.count()));
}

// The text of a "Visual" line of the virtual display's protocol.
QString VisualText(const QByteArray& line) {
    const QByteArray head = "Visual \"";
    if (!line.startsWith(head))
        return {};
    QByteArray text;
    for (qsizetype i = head.size(); i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            ++i;
            if ((line[i] == 'X' || line[i] == 'x') && i + 2 < line.size()) {
                text += static_cast<char>(line.mid(i + 1, 2).toInt(nullptr, 16));
                i += 2;
                continue;
            }
        }
        text += line[i];
    }
    return QString::fromUtf8(text);
}

// The display end of BRLTTY's virtual braille driver.
class VirtualDisplay {
public:
    ~VirtualDisplay() {
        if (socket_ >= 0)
            close(socket_);
    }
    bool Connect(const std::string& path, Clock::time_point deadline) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        while (Clock::now() < deadline) {
            socket_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
                return Send("cells " + std::to_string(kCells));
            close(socket_);
            socket_ = -1;
            poll(nullptr, 0, 20); // the driver is not listening yet
        }
        return false;
    }
    bool Send(const std::string& command) {
        const std::string line = command + "\n";
        return write(socket_, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    }
    // Waits for a visual line that `wanted` accepts; the last one seen.
    template <typename Wanted> QString WaitFor(Wanted wanted, Clock::time_point deadline) {
        QString last;
        while (MsLeft(deadline) > 0) {
            for (qsizetype end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
                const QByteArray line = pending_.left(end).trimmed();
                pending_.remove(0, end + 1);
                if (line.startsWith("Visual")) {
                    last = VisualText(line);
                    if (wanted(last))
                        return last;
                }
            }
            pollfd readable{socket_, POLLIN, 0};
            if (poll(&readable, 1, MsLeft(deadline)) <= 0)
                break;
            char buffer[4096];
            const ssize_t size = read(socket_, buffer, sizeof buffer);
            if (size <= 0)
                break;
            pending_.append(buffer, size);
        }
        return QStringLiteral("(timed out; last: ") + last + ")";
    }

private:
    int socket_ = -1;
    QByteArray pending_;
};

QString Padded(const QString& text) {
    return text.leftJustified(kCells, QLatin1Char(' '));
}

class BrlttyFixture : public testing::Test {
protected:
    void SetUp() override {
        brltty_ = QStandardPaths::findExecutable(QStringLiteral("brltty"),
                                                 {"/usr/sbin", "/usr/bin", "/sbin", "/bin"});
        if (brltty_.isEmpty())
            GTEST_SKIP() << "brltty is not installed (scripts/setup installs it)";
        // A BrlAPI server number of this test's own.
        for (host_ = 200 + getpid() % 5000; QFile::exists(kBrlApiFolder + QString::number(host_));)
            ++host_;
    }
    void TearDown() override {
        Stop(bridge_);
        // BRLTTY ends on SIGTERM while its display is still connected.
        Stop(daemon_);
        for (const QString& left : {QString::number(host_), "." + QString::number(host_)})
            QFile::remove(kBrlApiFolder + left);
    }
    static void Stop(QProcess& process) {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
    QProcessEnvironment BridgeEnvironment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("BRLAPI_HOST", ":" + QString::number(host_));
        environment.insert("BRLAPI_AUTH", "none");
        environment.insert("SEVRA_BRAILLE_RETRY_MS", "200");
        return environment; // the session's runtime folder and suffix are inherited
    }
    void StartBridge() {
        bridge_.setProcessEnvironment(BridgeEnvironment());
        bridge_.setProcessChannelMode(QProcess::MergedChannels);
        bridge_.start(SEVRA_BRAILLE_PATH, {});
        ASSERT_TRUE(bridge_.waitForStarted());
    }
    void StartBrltty() {
        const QString folder = work_.path();
        daemon_.setProcessChannelMode(QProcess::MergedChannels);
        daemon_.start(brltty_, {"-n",
                                "-e",
                                "-q",
                                "-f",
                                "/dev/null",
                                "-F",
                                "/dev/null",
                                "-b",
                                "vr",
                                "-d",
                                "server:" + folder + "/vr.socket",
                                "-x",
                                "no",
                                "-s",
                                "no",
                                "-A",
                                "host=:" + QString::number(host_) + ",auth=none",
                                "-W",
                                folder,
                                "-U",
                                folder,
                                "-l",
                                "warning"});
        ASSERT_TRUE(daemon_.waitForStarted());
        ASSERT_TRUE(display_.Connect(folder.toStdString() + "/vr.socket", Clock::now() + kPatience))
            << daemon_.readAll().toStdString();
    }
    // The organizer's side: registered and active once the bridge is there.
    void RegisterWhenTheBridgeIsUp() {
        const auto deadline = Clock::now() + kPatience;
        do {
            link_.ReadReaderWindow();
        } while (!link_.IsWindow() && poll(nullptr, 0, 20) == 0 && Clock::now() < deadline);
        ASSERT_TRUE(link_.IsWindow()) << bridge_.readAll().toStdString();
        SetBrailleOutputFlag(kBrailleOutputOurs);
        link_.AppTitle = "Sevra 5 Organizer";
        link_.Register(ReaderRecord::kModeActive, 0);
    }
    // Sends a line and waits until the display shows `shown`; the time it took.
    std::chrono::microseconds ShowAndWait(const AnsiString& text, int pos, const QString& shown) {
        const auto start = Clock::now();
        link_.SendDisplayText(text, pos);
        EXPECT_EQ(
            display_.WaitFor([&](const QString& seen) { return seen == shown; }, start + kPatience),
            shown);
        return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    }

    ReaderSession session_;
    QTemporaryDir work_;
    QString brltty_;
    int host_ = 0;
    QProcess daemon_;
    QProcess bridge_;
    VirtualDisplay display_;
    TReaderLink link_;
};

TEST_F(BrlttyFixture, LinesReachTheDisplayAndPanWithItsKeys) {
    StartBrltty();
    StartBridge();
    RegisterWhenTheBridgeIsUp();

    // The first line after start-up is measured several times below.
    ShowAndWait("Hello braille", 3, Padded("Hello braille"));
    std::chrono::microseconds slowest{0};
    for (int i = 0; i < 5; ++i)
        slowest = std::max(slowest, ShowAndWait("line " + std::to_string(i), -2,
                                                Padded(QString("line %1").arg(i))));
    std::printf("[figure] display text from the link to the braille driver: at most %lld us\n",
                static_cast<long long>(slowest.count()));

    // Farsi goes out as Unicode (the organizer's text is cp1256, which
    // writes the Persian yeh as the Arabic one).
    const AnsiString farsi = ToAnsi(u"سلام دنیا"_qs);
    ShowAndWait(farsi, 0, Padded(FromAnsi(farsi)));

    const AnsiString longLine = "0123456789abcdefghijKLMNOP";
    ShowAndWait(longLine, 0, "0123456789abcdefghij");
    ASSERT_TRUE(display_.Send("FWINRT"));
    EXPECT_EQ(display_.WaitFor([](const QString& seen) { return seen.startsWith("KLMNOP"); },
                               Clock::now() + kPatience),
              Padded("KLMNOP"));
    ASSERT_TRUE(display_.Send("FWINLT"));
    EXPECT_EQ(display_.WaitFor([](const QString& seen) { return seen.startsWith("0123"); },
                               Clock::now() + kPatience),
              "0123456789abcdefghij");

    // While the organizer is not in front its lines wait; they appear when it
    // is active again. (The virtual driver shows nothing new when BRLTTY gets
    // the display back without a screen to show: the release itself is
    // checked with a display of the test's own.)
    link_.SendDeactivated();
    link_.SendDisplayText("while away", -2);
    link_.SendMode(ReaderRecord::kModeActive);
    EXPECT_EQ(display_.WaitFor([](const QString& seen) { return !seen.startsWith("0123"); },
                               Clock::now() + kPatience),
              Padded("while away"));
}

// Started before BRLTTY, the bridge says once that there is no display, keeps
// trying, and shows the organizer's line as soon as BRLTTY is there.
TEST_F(BrlttyFixture, TheBridgeWaitsForBrlttyAndSaysSoOnce) {
    StartBridge();
    RegisterWhenTheBridgeIsUp();
    link_.SendDisplayText("waiting line", 1);
    QByteArray said;
    const auto deadline = Clock::now() + kPatience;
    while (!said.contains("trying again") && bridge_.waitForReadyRead(MsLeft(deadline)))
        said += bridge_.readAll();
    ASSERT_TRUE(said.contains("trying again")) << said.toStdString();
    // Several more tries fail (200 ms apart) without another word.
    bridge_.waitForReadyRead(1000);
    said += bridge_.readAll();
    EXPECT_EQ(said.count("no braille display"), 1) << said.toStdString();

    StartBrltty();
    EXPECT_EQ(display_.WaitFor([](const QString& seen) { return seen.startsWith("waiting"); },
                               Clock::now() + kPatience),
              Padded("waiting line"));
}

} // namespace
