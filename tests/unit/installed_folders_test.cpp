// Portable and installed copies: which folders the client reads and writes, from the program's
// place and the user's environment, and the first start of an installed copy.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "harness.h"
#include "link/io.h"
#include "platform/sys/folders.h"
#include "platform/sys/profile.h"
#include "platform/sys/progpath.h"
#include "startup/config.h"
#include "startup/device_choice.h"
#include "state/program_files.h"
#include "state/settings.h"
#include "vcon/config.h"

namespace fs = std::filesystem;
using harness::Harness;

namespace {

const sys::FolderNames kNames{"korvane", "USB Korvane", "../share/korvane"};

void Write(const std::string& path, const std::string& content) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every file and folder below `root`, with the contents of the files.
std::map<std::string, std::string> Snapshot(const std::string& root) {
    std::map<std::string, std::string> all;
    for (const auto& e : fs::recursive_directory_iterator(root))
        all[e.path().string()] = e.is_regular_file() ? Read(e.path().string()) : "(folder)";
    return all;
}

// A plugin file whose text after the code tells which copy was uploaded.
std::string PluginFile(const std::string& text) {
    std::string code(1024, '\0');
    code[0] = '\x4C';
    code[2] = '\x04';
    return std::string(128, '\0') + code + text;
}

// The environment of one test (each test runs in a process of its own).
void SetHome(const std::string& home) {
    setenv("HOME", home.c_str(), 1);
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) unsetenv(v);
}

// An unpacked package in the harness's folder (usr/bin, usr/share/korvane) and an empty home
// folder; the program file is the package's.
class InstalledCopy : public testing::Test {
  protected:
    void SetUp() override {
        root_ = h_.Dir() + "pkg/usr/";
        home_ = h_.Dir() + "home/";
        share_ = root_ + "share/korvane/";
        fs::create_directories(root_ + "bin");
        fs::create_directories(home_);
        Write(share_ + "mappers.dat", "shipped list");
        Write(share_ + "demo.nes", "NES\x1a");
        Write(share_ + "Plugdone/dump.bin", PluginFile("package"));
        SetHome(home_);
        sys::SetProgramFileOverride(root_ + "bin/korvane");
        GetProgPath();
        GetConfig();
        packageBefore_ = Snapshot(root_);
    }
    void TearDown() override {
        EXPECT_EQ(Snapshot(root_), packageBefore_) << "the package's folders were written";
        sys::SetCurrentFolders({});
    }

    Harness h_;
    std::string root_, home_, share_;
    std::map<std::string, std::string> packageBefore_;
};

}  // namespace

TEST(ChooseFolders, PortableUnlessTheProgramLiesInAnInstalledLayoutWithoutSettings) {
    Harness h;
    const sys::UserDirectories user{"/home/u/", "/home/u/.config/", "/home/u/.local/share/",
                                    "/home/u/.cache/"};
    fs::create_directories(h.Dir() + "installed/bin");
    fs::create_directories(h.Dir() + "installed/share/korvane");
    fs::create_directories(h.Dir() + "portable/bin");
    Write(h.Dir() + "withini/bin/USB Korvane.ini", "");
    fs::create_directories(h.Dir() + "withini/share/korvane");
    const struct {
        const char* program;
        sys::UserDirectories user;
        bool installed;
    } cases[] = {
        {"installed/bin/", user, true},
        // The settings file beside the program makes any copy portable, as run/ is.
        {"withini/bin/", user, false},
        // A build tree: no package data beside the program.
        {"portable/bin/", user, false},
        // Nowhere to keep the user's files: beside the program as before.
        {"installed/bin/", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const std::string program = h.Dir() + c.program;
        const sys::Folders f = sys::ChooseFolders(program, "USB Korvane.ini", kNames, c.user);
        EXPECT_EQ(f.installed, c.installed);
        EXPECT_EQ(f.program, program);
        if (!c.installed) {
            for (const std::string* dir : {&f.settings, &f.documents, &f.userData, &f.cache})
                EXPECT_EQ(*dir, program);
            EXPECT_EQ(f.packageData, "");
            continue;
        }
        EXPECT_EQ(f.settings, "/home/u/.config/korvane/");
        EXPECT_EQ(f.userData, "/home/u/.local/share/korvane/");
        EXPECT_EQ(f.cache, "/home/u/.cache/korvane/");
        EXPECT_EQ(f.documents, "/home/u/USB Korvane/");
        EXPECT_EQ(f.packageData, h.Dir() + "installed/share/korvane/");
    }
}

TEST(ChooseFolders, TakesTheXdgFoldersOnlyWhenAbsolute) {
    const struct {
        const char* config;
        const char* data;
        const char* cache;
        sys::UserDirectories expected;
    } cases[] = {
        {nullptr, nullptr, nullptr, {"/h/", "/h/.config/", "/h/.local/share/", "/h/.cache/"}},
        {"/cfg", "/d/./x//", "/c/", {"/h/", "/cfg/", "/d/x/", "/c/"}},
        // Relative or empty values are ignored, as the base directory rules ask.
        {"cfg", "", "./c", {"/h/", "/h/.config/", "/h/.local/share/", "/h/.cache/"}},
    };
    for (const auto& c : cases) {
        setenv("HOME", "/h", 1);
        const std::pair<const char*, const char*> vars[] = {
            {"XDG_CONFIG_HOME", c.config}, {"XDG_DATA_HOME", c.data}, {"XDG_CACHE_HOME", c.cache}};
        for (const auto& [name, value] : vars) {
            if (value)
                setenv(name, value, 1);
            else
                unsetenv(name);
        }
        const sys::UserDirectories u = sys::ReadUserDirectories();
        EXPECT_EQ(u.home, c.expected.home);
        EXPECT_EQ(u.config, c.expected.config);
        EXPECT_EQ(u.data, c.expected.data);
        EXPECT_EQ(u.cache, c.expected.cache);
    }
}

TEST(UsbDeviceAttached, FindsTheBridgeByItsIdsWithoutOpeningIt) {
    Harness h;
    const std::string root = h.Dir() + "devices";
    EXPECT_FALSE(sys::UsbDeviceAttached(0x0403, 0x6010, root));  // no such folder
    Write(root + "/1-1/idVendor", "1d6b\n");
    Write(root + "/1-1/idProduct", "6010\n");
    Write(root + "/1-2/idVendor", "0403\n");
    Write(root + "/1-2/idProduct", "6001\n");
    Write(root + "/1-2:1.0/bInterfaceClass", "ff\n");
    EXPECT_FALSE(sys::UsbDeviceAttached(0x0403, 0x6010, root));
    Write(root + "/2-4/idVendor", "0403\n");
    Write(root + "/2-4/idProduct", "6010\n");
    EXPECT_TRUE(sys::UsbDeviceAttached(0x0403, 0x6010, root));
}

TEST_F(InstalledCopy, KeepsTheSettingsDataAndCacheInTheUsersFoldersAndMakesThemWhenUsed) {
    ASSERT_TRUE(RunsInstalled());
    const std::string own = home_ + "USB Korvane/";
    EXPECT_EQ(Path_MAIN, own);
    EXPECT_EQ(Path_PRG, own + "Parts/");
    EXPECT_EQ(Path_NES, own + "Finished/");
    EXPECT_EQ(Path_PLUG, home_ + ".local/share/korvane/Plugdone/");
    EXPECT_EQ(SettingsFile(), home_ + ".config/korvane/USB Korvane.ini");
    EXPECT_EQ(UserDataFile("slot.sav"), home_ + ".local/share/korvane/slot.sav");
    // Reading the settings makes nothing.
    EXPECT_TRUE(fs::is_empty(home_));

    // The user's own plugin list wins over the package's.
    EXPECT_EQ(CatalogueFile(), share_ + "mappers.dat");
    Write(home_ + ".local/share/korvane/mappers.dat", "own list");
    EXPECT_EQ(CatalogueFile(), home_ + ".local/share/korvane/mappers.dat");

    // Before a command: the output folders in the user's folder for the client, not one that
    // the user pointed elsewhere, nor the plugin folder.
    Path_CRC = h_.Dir() + "elsewhere/";
    PrepareOutputFolders();
    for (const char* sub : {"Parts", "Finished", "NSF"}) EXPECT_TRUE(fs::is_directory(own + sub));
    EXPECT_FALSE(fs::exists(h_.Dir() + "elsewhere"));
    EXPECT_FALSE(fs::exists(Path_PLUG));

    EXPECT_EQ(CacheFile("dumpdb.cache"), home_ + ".cache/korvane/dumpdb.cache");
    EXPECT_TRUE(fs::is_directory(home_ + ".cache/korvane"));

    // The settings go to the configuration folder, relative to the user's folder for the client,
    // and read back the same.
    ASSERT_TRUE(h_.Run([] { EXPECT_TRUE(WriteConfig()); }));
    const std::string ini = Read(SettingsFile());
    EXPECT_NE(ini.find("PRGPath=Parts/"), std::string::npos) << ini;
    EXPECT_NE(ini.find("PluginPath=../.local/share/korvane/Plugdone/"), std::string::npos) << ini;
    EXPECT_FALSE(fs::exists(root_ + "bin/USB Korvane.ini"));
    // The folders made in the user's base folders are the user's alone.
    for (const char* made : {".config", ".config/korvane", ".cache/korvane"})
        EXPECT_EQ(
            fs::status(home_ + made).permissions() & (fs::perms::group_all | fs::perms::others_all),
            fs::perms::none)
            << made;
    Path_PRG.clear();
    Path_PLUG.clear();
    GetConfig();
    EXPECT_EQ(Path_PRG, own + "Parts/");
    EXPECT_EQ(Path_PLUG, home_ + ".local/share/korvane/Plugdone/");
}

TEST_F(InstalledCopy, FirstStartComesUpOnTheVirtualConsoleWithTheDemoCartridgeAndSaysSoOnce) {
    bool first = false, second = true;
    ASSERT_TRUE(h_.Run([&] {
        first = FirstStartOnVirtualConsole();
        second = FirstStartOnVirtualConsole();
    }));
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    ASSERT_EQ(h_.Boxes().size(), 1u);
    EXPECT_EQ(h_.Boxes()[0].kind, ui::BoxKind::Information);
    EXPECT_NE(h_.Boxes()[0].text.find("virtual console with the demo cartridge"),
              std::string::npos);
    const vcon::Config c = vcon::ReadConfig(sys::IniFile(SettingsFile()), Path_MAIN);
    EXPECT_TRUE(c.enabled);
    EXPECT_EQ(c.cartridge, share_ + "demo.nes");
    EXPECT_EQ(c.biosVersion, 4u);
}

TEST(FirstStart, APortableCopyIsLeftAsItIs) {
    Harness h;
    GetProgPath();
    ASSERT_FALSE(RunsInstalled());
    bool setUp = true;
    ASSERT_TRUE(h.Run([&] { setUp = FirstStartOnVirtualConsole(); }));
    EXPECT_FALSE(setUp);
    EXPECT_FALSE(h.Exists("USB Korvane.ini"));
    EXPECT_TRUE(h.Boxes().empty());
}

TEST_F(InstalledCopy, PluginsComeFromTheUsersDataFolderFirstThenFromThePackage) {
    auto upload = [&](const char* file) {
        int result = -1;
        EXPECT_TRUE(h_.Run([&] {
            ASSERT_TRUE(OpenPort());
            result = LoadPlugin(file);
            ClosePort();
        }));
        return result;
    };
    ASSERT_EQ(upload("dump.bin"), 1);
    EXPECT_EQ(ROMstring, "package");
    Write(Path_PLUG + "dump.bin", PluginFile("user"));
    ASSERT_EQ(upload("dump.bin"), 1);
    EXPECT_EQ(ROMstring, "user");

    // A plugin folder of the user's choosing holds the device's own plugins: the package's
    // (made for the virtual console) never stand in for one that is missing there.
    Path_PLUG = h_.Dir() + "device-plugins/";
    fs::create_directories(Path_PLUG);
    EXPECT_EQ(upload("dump.bin"), 0);
    ASSERT_EQ(h_.Boxes().size(), 1u);
    EXPECT_EQ(h_.Boxes()[0].text, "Failed to open plugin file!");
}
