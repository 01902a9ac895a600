/*
 * Checks ShowHelp, which opens index.htm from the program's own folder under help/ in the home
 * through the replaceable OpenHelpPage. Also checks StartCompanion, which starts the program named
 * by OpenAfterClose in the settings file only when that file exists, and returns its path.
 */
#include "Help.h"

#include "SystemUtils.h"
#include "TempHome.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

TEST(Help, OpensThePageOfTheProgramOrNothing) {
    TempHome home;
    std::string opened;
    // Replaced by a recorder, so no page is really opened; it returns true as if the page had
    // opened.
    OpenHelpPage = [&](const std::string& path) {
        opened = path;
        return true;
    };
    EXPECT_FALSE(ShowHelp(""));
    EXPECT_EQ(opened, "");
    const std::string folder = home.Path() + "help/" + ExeName(false);
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/index.htm") << "<html></html>";
    EXPECT_TRUE(ShowHelp(""));
    EXPECT_EQ(opened, folder + "/index.htm");
    // A name with no folder of its own under help/ opens nothing.
    EXPECT_FALSE(ShowHelp("Other"));
}

TEST(Help, TheCompanionStartsOnlyWhenNamedAndPresent) {
    TempHome home;
    EXPECT_EQ(StartCompanion("Sevra 5 Organizer          "), ""); // "-1" and no companion
    const std::string marker = home.Path() + "started";
    const std::string script = home.Path() + "companion.sh";
    std::ofstream(script) << "#!/bin/sh\ntouch '" << marker << "'\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    std::ofstream(home.Path() + "Zozevar.ini") << "[QorJaws]\nOpenAfterClose=" << script << "\n";
    // The settings file now names an executable script, so its path comes back; a path to no file
    // gives an empty string.
    EXPECT_EQ(StartCompanion("Sevra 5 Organizer          "), script);
    std::ofstream(home.Path() + "Zozevar.ini") << "[QorJaws]\nOpenAfterClose=/no/such/file\n";
    EXPECT_EQ(StartCompanion("Sevra 5 Organizer          "), "");
}
