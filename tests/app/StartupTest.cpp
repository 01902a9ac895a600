// The organizer program itself, started as a user would start it.

#include "SingleInstance.h"
#include "TempHome.h"

#include <QProcess>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

constexpr int kStartTimeoutMs = 20000;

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
