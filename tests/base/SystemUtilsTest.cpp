/*
 * Tests process helpers: the program folder chosen from environment variables, small string
 * helpers, file lookup ignoring case, named POSIX shared memory, window lookup over a list the
 * test supplies, and the single-instance claim. The claim holds a socket for each title and can
 * take over one left by a process that died.
 */
#include "SystemUtils.h"

#include "SingleInstance.h"
#include "TempHome.h"

#include <QCoreApplication>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

TEST(SystemUtils, ProgramFolderFollowsTheEnvironmentAndEndsWithASlash) {
    TempHome home;
    // Unsetting in turn shows the order: SEVRA_HOME first, then XDG_DATA_HOME plus sevra/, then
    // HOME plus .local/share/sevra/, each ending with a slash.
    EXPECT_EQ(ProgramFolder(), home.Path());
    unsetenv("SEVRA_HOME");
    setenv("XDG_DATA_HOME", "/tmp/xdg", 1);
    EXPECT_EQ(ProgramFolder(), "/tmp/xdg/sevra/");
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(ProgramFolder(), "/home/someone/.local/share/sevra/");
}

TEST(SystemUtils, SmallStringHelpers) {
    // An empty path gets no slash, a path that already ends with one gets no second, and a
    // negative count repeats nothing.
    EXPECT_EQ(IncludeBackslash(""), "");
    EXPECT_EQ(IncludeBackslash("/a"), "/a/");
    EXPECT_EQ(IncludeBackslash("/a/"), "/a/");
    EXPECT_EQ(RepeatChar('-', 3), "---");
    EXPECT_EQ(RepeatChar('-', -1), "");
    EXPECT_EQ(ExeName(true), "base_tests");
    EXPECT_EQ(OsKind(), 2);
}

TEST(SystemUtils, PathsAreFoundWithoutRegardToCase) {
    TempHome home;
    std::filesystem::create_directories(home.Path() + "Database");
    std::ofstream(home.Path() + "Database/data.stm") << "x";
    // Each existing part takes its spelling on disk, and from the first missing part on the asked
    // spelling is kept.
    EXPECT_EQ(FindPathIgnoringCase(home.Path(), "DataBase/Data.STM"),
              home.Path() + "Database/data.stm");
    EXPECT_EQ(FindPathIgnoringCase(home.Path(), "DataBase/None.STM"),
              home.Path() + "Database/None.STM");
    EXPECT_EQ(FindPathIgnoringCase(home.Path() + "missing", "a/b"), home.Path() + "missing/a/b");
}

TEST(SystemUtils, SharedBlockIsMappedAgainOnTheSecondCall) {
    // The process id keeps the name apart from other runs, and the block is unlinked under the
    // name with a leading slash.
    const std::string name = "sevra-test-" + std::to_string(getpid());
    auto* first = static_cast<char*>(OpenSharedBlock(64, name));
    ASSERT_NE(first, nullptr);
    std::strcpy(first, "kept");
    // Size 0 opens an existing block and sees what the first mapping wrote. It gives null when no
    // such block exists, as does a name with a slash.
    auto* second = static_cast<char*>(OpenSharedBlock(0, name));
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second, "kept");
    EXPECT_EQ(OpenSharedBlock(0, "never-made-" + name), nullptr);
    EXPECT_EQ(OpenSharedBlock(8, "bad/name"), nullptr);
    shm_unlink(("/" + name).c_str());
}

TEST(SystemUtils, FindTopWindowsMatchesTitleAndClassParts) {
    SetWindowSource([] {
        return std::vector<TWindowInfo>{{1, QStringLiteral("Sevra 5 Help          "), "Help"},
                                        {2, QString(), "Untitled"},
                                        {3, QStringLiteral("Other"), "Main"}};
    });
    // Title parts match inside the padded title. Without the last flag the untitled window is left
    // out, and with it all three count.
    EXPECT_EQ(FindTopWindows("Help", "", -1, false).size(), 1u);
    EXPECT_EQ(FindTopWindows("", "", -1, false).size(), 2u);
    EXPECT_EQ(FindTopWindows("", "", -1, true).size(), 3u);
    EXPECT_EQ(FindTopWindows("", "Main", 3, false).size(), 1u);
    EXPECT_EQ(FindTopWindowsByTitles({"Help", "Other"}).size(), 2u);
    EXPECT_TRUE(WindowExists(QStringLiteral("Other")));
    SetWindowSource(nullptr);
}

TEST(SingleInstance, ASecondClaimFailsWhileTheFirstLives) {
    const QString title = QStringLiteral("Sevra test %1          ").arg(getpid());
    EXPECT_FALSE(InstanceHoldsTitle(title));
    {
        // The claim lasts as long as its object: a second claim fails and the title counts as an
        // existing window until first leaves scope, and then a third claim succeeds.
        TInstanceClaim first;
        ASSERT_TRUE(first.Claim(title));
        TInstanceClaim second;
        EXPECT_FALSE(second.Claim(title));
        EXPECT_TRUE(WindowExists(title));
    }
    TInstanceClaim third;
    EXPECT_TRUE(third.Claim(title));
}

TEST(SingleInstance, ASocketLeftByACrashIsTakenOver) {
    const QString title = QStringLiteral("Sevra crash %1").arg(getpid());
    // A crashed instance leaves its socket file behind with nobody listening.
    const QByteArray path = InstanceSocketPath(title).toLocal8Bit();
    // The socket is bound and closed without listening, leaving its file as a crashed instance
    // would. The zeroed address supplies the path's terminating NUL, which the size check leaves
    // room for.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(static_cast<size_t>(path.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);

    // Nothing answers on the stale file, so the title is free and a new claim takes the socket
    // over.
    EXPECT_FALSE(InstanceHoldsTitle(title));
    TInstanceClaim next;
    EXPECT_TRUE(next.Claim(title));
    EXPECT_TRUE(InstanceHoldsTitle(title));
}
