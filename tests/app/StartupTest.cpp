// The organizer program itself, started as a user would start it.

#include "Dialog.h"
#include "OrganizerDatabase.h"
#include "SingleInstance.h"
#include "Spoken.h"
#include "StartFailure.h"
#include "StrMan.h"
#include "TempHome.h"
#include "Texts.h"

#include <QLabel>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/prctl.h>

namespace {

constexpr int kStartTimeoutMs = 20000;
// Long enough for the greeting of the first page to be spoken.
constexpr int kSpeakingMs = 1500;

class OrganizerProcess : public testing::Test {
protected:
    void Start(QProcess& process) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("SEVRA_HOME", QString::fromStdString(home_.Path()));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        // Each test gets a runtime folder of its own, so no other organizer interferes.
        environment.insert("XDG_RUNTIME_DIR", runtime_.path());
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8());
        process.setProcessEnvironment(environment);
        // An organizer left running when the test program is ended ends with it.
        process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        process.start(SEVRA_ORGANIZER_PATH, {});
        ASSERT_TRUE(process.waitForStarted());
    }

    TempHome home_;
    QTemporaryDir runtime_;
};

TEST_F(OrganizerProcess, TheFirstStartSeedsTheFolderAndASecondStartEndsAtOnce) {
    QProcess first;
    Start(first);
    const QString title = "Sevra 5 Organizer          ";
    const auto database = home_.Path() + "Database/Pravate.db";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return InstanceHoldsTitle(title) && std::filesystem::exists(database); },
        kStartTimeoutMs))
        << first.readAllStandardError().toStdString();
    EXPECT_TRUE(std::filesystem::exists(home_.Path() + "Zozevar.ini"));

    QProcess second;
    Start(second);
    ASSERT_TRUE(second.waitForFinished(kStartTimeoutMs));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(first.state() == QProcess::Running);
    first.kill();
    first.waitForFinished();
}

TEST_F(OrganizerProcess, ADamagedDatabaseIsReportedAndKept) {
    std::filesystem::create_directories(home_.Path() + "Database");
    const std::string path = home_.Path() + "Database/Pravate.db";
    const std::string garbage(4096, '\x5A');
    std::ofstream(path, std::ios::binary) << garbage;
    QProcess organizer;
    Start(organizer);
    ASSERT_TRUE(organizer.waitForFinished(kStartTimeoutMs));
    EXPECT_EQ(organizer.exitCode(), 1);
    const std::string message = organizer.readAllStandardError().toStdString();
    EXPECT_NE(message.find(path), std::string::npos) << message;
    std::ifstream in(path, std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after, garbage);
}

// A database of ours that lacks a column the window reads: the start fails
// with the database's error, and the window built so far is taken down cleanly
// (the sanitizers of the test build end the program on any misuse).
TEST_F(OrganizerProcess, ADatabaseLackingAColumnIsReported) {
    std::filesystem::create_directories(home_.Path() + "Database");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "lacking");
        db.setDatabaseName(QString::fromStdString(home_.Path() + "Database/Pravate.db"));
        ASSERT_TRUE(db.open());
        for (const char* statement :
             {"CREATE TABLE PrivTel (PrivTelSN INTEGER PRIMARY KEY, UserID INTEGER, Name TEXT)",
              "CREATE TABLE PrivSarResid (PrivSarResidSn INTEGER PRIMARY KEY, UserID INTEGER)",
              "CREATE TABLE PrivUser (UserSN INTEGER PRIMARY KEY, Name TEXT, Password TEXT,"
              " Active BOOLEAN, Def BOOLEAN)"})
            ASSERT_TRUE(QSqlQuery(db).exec(statement)) << statement;
        db.close();
    }
    QSqlDatabase::removeDatabase("lacking");
    QProcess organizer;
    Start(organizer);
    ASSERT_TRUE(organizer.waitForFinished(kStartTimeoutMs));
    const std::string message = organizer.readAllStandardError().toStdString();
    EXPECT_EQ(organizer.exitCode(), 1) << message;
    EXPECT_NE(message.find("no such column"), std::string::npos) << message;
}

// A logout or shutdown ends the program as closing its window does: the
// database closed (its journal folded back into the file) and the sound
// capture a whole WAV file.
TEST_F(OrganizerProcess, TerminationSignalsCloseTheProgramAsTheWindowDoes) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        const std::string capture = home_.Path() + "capture" + std::to_string(signal) + ".wav";
        qputenv("SEVRA_AUDIO", QByteArray::fromStdString("wav:" + capture));
        QProcess organizer;
        Start(organizer);
        qunsetenv("SEVRA_AUDIO");
        const auto database = home_.Path() + "Database/Pravate.db";
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return InstanceHoldsTitle("Sevra 5 Organizer          ") &&
                       std::filesystem::exists(database + "-wal");
            },
            kStartTimeoutMs));
        ::kill(static_cast<pid_t>(organizer.processId()), signal);
        ASSERT_TRUE(organizer.waitForFinished(kStartTimeoutMs)) << signal;
        EXPECT_EQ(organizer.exitStatus(), QProcess::NormalExit) << signal;
        EXPECT_EQ(organizer.exitCode(), 0) << signal;
        EXPECT_FALSE(std::filesystem::exists(database + "-wal")) << signal;
        std::ifstream wav(capture, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(wav)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 44u) << signal;
        std::uint32_t riffSize = 0;
        std::memcpy(&riffSize, bytes.data() + 4, sizeof riffSize);
        EXPECT_EQ(riffSize, bytes.size() - 8) << signal;
    }
}

// Every message a user can meet at start is told in Farsi through the talking dialog.
TEST(StartFailure, IsToldInFarsiThroughTheTalkingDialog) {
    struct Case {
        std::function<void()> fail;
        QString message;
    };
    const Case cases[] = {
        {[] { throw TStartupError(TStartupError::TPlace::Database, "/x/Pravate.db", "English"); },
         Texts::DatabaseUnusable + "\n/x/Pravate.db"},
        {[] { throw TStartupError(TStartupError::TPlace::Folder, "/x/", "English"); },
         Texts::FolderUnusable + "\n/x/"},
        {[] { throw TTactileError("Data.STM Not Find!!!", "/x/Data.stm"); },
         Texts::VoiceMissing + "\n/x/Data.stm"},
    };
    for (const Case& c : cases) {
        try {
            c.fail();
        } catch (const std::exception& error) {
            EXPECT_EQ(StartFailureMessage(error), c.message);
            TStrMan strMan;
            QString shown;
            QString spoken;
            OnTalkingDialogShown = [&](TfrmDialog& dialog) {
                QTimer::singleShot(0, &dialog, [&] {
                    shown = dialog.LCaption->text();
                    spoken = FromAnsi(strMan.SpokenText);
                    static_cast<QDialog&>(dialog).done(kResultOk);
                });
            };
            ShowStartFailure(error, &strMan);
            OnTalkingDialogShown = nullptr;
            EXPECT_EQ(shown, Spoken::OnScreen(c.message)); // the Persian forms on screen
            EXPECT_TRUE(spoken.contains(Texts::ErrorCaption + " " + c.message.section('\n', 0, 0)))
                << spoken.toStdString();
            // the file in Latin letters, which the English voice still reads
            EXPECT_TRUE(spoken.contains(c.message.section('\n', 1))) << spoken.toStdString();
        }
    }
}

// Settings at the ends of the integer range start the organizer and let it
// speak as usual (the sanitizers of the test build end it on any overflow).
TEST_F(OrganizerProcess, ExtremeNumericSettingsAreHeldToTheirRange) {
    const char* const keys[] = {"JoinSound",  "JoinKasreSound", "TimerJoinSound",
                                "KasreSleep", "FarSpeechSpeed", "EngSpeechSpeed"};
    for (const char* value : {"-2147483648", "2147483647", "0"}) {
        SCOPED_TRACE(value);
        std::string settings = "[Speech]\n";
        for (const char* key : keys)
            settings += std::string(key) + "=" + value + "\n";
        settings += std::string("[QorJaws]\nFarsiAnalizeTimeout=") + value + "\n";
        std::ofstream(home_.Path() + "Zozevar.ini") << settings;
        QProcess organizer;
        Start(organizer);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return InstanceHoldsTitle("Sevra 5 Organizer          "); }, kStartTimeoutMs))
            << organizer.readAllStandardError().toStdString();
        QTest::qWait(kSpeakingMs);
        ASSERT_EQ(organizer.state(), QProcess::Running)
            << organizer.readAllStandardError().toStdString();
        ::kill(static_cast<pid_t>(organizer.processId()), SIGTERM);
        ASSERT_TRUE(organizer.waitForFinished(kStartTimeoutMs));
        EXPECT_EQ(organizer.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(organizer.exitCode(), 0) << organizer.readAllStandardError().toStdString();
    }
}

TEST_F(OrganizerProcess, AnUnwritableFolderIsReported) {
    std::filesystem::remove_all(home_.Path());
    std::ofstream(home_.Path().substr(0, home_.Path().size() - 1)) << "a file, not a folder";
    QProcess organizer;
    Start(organizer);
    ASSERT_TRUE(organizer.waitForFinished(kStartTimeoutMs));
    EXPECT_EQ(organizer.exitCode(), 1);
    EXPECT_NE(organizer.readAllStandardError().indexOf("cannot be prepared"), -1);
}

} // namespace
