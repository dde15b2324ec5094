// Start-up and shutdown end to end against the virtual console.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "dialogs/status_window.h"
#include "harness.h"
#include "link/io.h"
#include "startup/config.h"
#include "startup/device_choice.h"
#include "state/catalogue.h"
#include "state/settings.h"

using harness::Box;
using harness::ControlEvents;
using harness::Harness;
using harness::LineEvent;
using Kind = ui::BoxKind;

namespace {

// The four lines of a query that gets no answer, in display order. The failure table below picks
// them by index: the no-reply case uses all four, the other two cases take only the closing hint
// at index 3.
const std::vector<std::string> kNoReplyLines = {
    "Querying USB Korvane BIOS version...",
    "Waiting for reply...",
    "Version reply not received!",
    "Make sure your USB Korvane is plugged in and turned on!",
};

// The steps of one reset into the BIOS, in the order the log must show them. Entry i pairs with
// offsets[i] in the test below, so the two lists must keep the same length and order. RTS is set
// first here; the release at shutdown clears it instead.
const std::vector<std::string> kResetNames = {"SetRts", "ClrDtr", "SetDtr",
                                              "Modem",  "PurgeA", "PurgeB"};

}  // namespace

TEST(Startup, IdentifiesTheConsoleAndClosesTheStatusWindowAfterOneSecond) {
    Harness h;
    h.WriteCatalogue();
    uint64_t t0 = h.clock().NowUs() / 1000;
    int result = 0;
    ASSERT_TRUE(h.Run([&] { result = Startup(); }));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(HWVer, 4u);
    EXPECT_EQ(h.StatusLines(), (std::vector<std::string>{"Querying USB Korvane BIOS version...",
                                                         "Waiting for reply...",
                                                         "USB Korvane identified as version 4."}));
    EXPECT_TRUE(h.Boxes().empty());
    EXPECT_EQ(DlgStatus, ui::kNoWindow);

    // Two resets into the BIOS a second apart, then the one after the version is shown.
    std::vector<LineEvent> expected;
    // Each start is 1300 ms after the one before, and the offsets add the waits inside a reset.
    // For the second reset, SetRts and ClrDtr fall at t0 + 1300, SetDtr at t0 + 1400, and the
    // modem and purge steps at t0 + 1500.
    for (uint64_t start : {t0, t0 + 1300, t0 + 2600}) {
        const uint64_t offsets[] = {0, 0, 100, 200, 200, 200};
        for (size_t i = 0; i < kResetNames.size(); ++i)
            expected.push_back({kResetNames[i], start + offsets[i]});
    }
    EXPECT_EQ(ControlEvents(h.console()), expected);
    // A single byte is the whole traffic of a start, so the three resets work through the control
    // lines alone.
    EXPECT_EQ(h.console().HostBytes(), std::vector<uint8_t>{0xA2});

    // The window closed by itself one second after the version line.
    uint64_t lineAt = 0, closedAt = 0;
    // lineAt is overwritten by each line and so ends as the time of the last one. Both times are
    // unsigned: if the window never closed, closedAt stays 0 and the difference wraps to a huge
    // value, which fails the check.
    for (const auto& e : h.user().Events()) {
        if (e.kind == ui::headless::Event::ListLine) lineAt = e.timeUs;
        if (e.kind == ui::headless::Event::WindowClosed) closedAt = e.timeUs;
    }
    EXPECT_EQ(closedAt - lineAt, 1'000'000u);
}

// The values sit on both sides of the sign bit. Taken as a signed char, 255 would widen to -1 and
// 128 to -128, which would spoil both the stored number and the text. Version 0 is a valid reply
// as well, so HWVer alone does not tell it from no answer.
TEST(Startup, VersionByteIsKeptUnsigned) {
    for (unsigned version : {0u, 1u, 2u, 3u, 4u, 127u, 128u, 254u, 255u}) {
        Harness h;
        h.WriteCatalogue();
        h.console().SetBiosVersion(version);
        ASSERT_TRUE(h.Run([] { Startup(); }));
        EXPECT_EQ(HWVer, version);
        EXPECT_EQ(h.StatusLines().back(),
                  "USB Korvane identified as version " + std::to_string(version) + ".");
    }
}

TEST(Startup, NoDeviceLeavesVersionZero) {
    Harness h;
    h.WriteCatalogue();
    h.console().FailCall(vcon::Call::OpenA);
    // A stale non-zero value, so that the 0 checked below proves start-up clears HWVer itself. The
    // result is still 1, because a missing device does not end start-up, unlike a missing
    // catalogue.
    HWVer = 9;
    int result = 0;
    ASSERT_TRUE(h.Run([&] { result = Startup(); }));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(HWVer, 0u);
    EXPECT_EQ(
        h.Boxes(),
        (std::vector<Box>{{"OpenPort", "USB Error: Open USB Korvane A Failed!", Kind::Error}}));
    EXPECT_TRUE(h.StatusLines().empty());
}

TEST(Startup, UnansweredQueriesWaitForOk) {
    // The transcript holds window lines and message boxes in one sequence, so a case also fixes
    // where the box comes between the lines. When the request cannot be sent, the waiting line is
    // absent because there is no reply to wait for.
    struct Case {
        const char* name;
        std::function<void(vcon::Console&)> fault;
        std::vector<std::string> transcript;
    } cases[] = {
        {"no reply",
         [](vcon::Console& c) { c.DropDeviceByte(0); },
         {"line: " + kNoReplyLines[0], "line: " + kNoReplyLines[1], "line: " + kNoReplyLines[2],
          "line: " + kNoReplyLines[3]}},
        {"request not sent",
         [](vcon::Console& c) { c.FailCall(vcon::Call::Write); },
         {"line: Querying USB Korvane BIOS version...", "line: FT STATUS = 4",
          "box: [WriteByteEx] USB Error: Write Failed", "line: Failed to send version request!",
          "line: " + kNoReplyLines[3]}},
        {"read fails",
         [](vcon::Console& c) { c.FailCall(vcon::Call::Read); },
         {"line: Querying USB Korvane BIOS version...", "line: Waiting for reply...",
          "box: [ReadByteEx] USB Error: Read Failed", "line: Version reply not received!",
          "line: " + kNoReplyLines[3]}},
    };
    for (const Case& c : cases) {
        Harness h;
        h.WriteCatalogue();
        c.fault(h.console());
        // After a failure the window stays open until OK, while a successful start closes it by
        // itself. The click is therefore scripted before the run, and ScriptDone below confirms
        // that it was used.
        h.user().ClickAfterPumps(status_ids::kResource, status_ids::kOk, 5);
        ASSERT_TRUE(h.Run([] { Startup(); })) << c.name;
        EXPECT_EQ(HWVer, 0u) << c.name;
        EXPECT_EQ(h.Transcript(), c.transcript) << c.name;
        EXPECT_TRUE(h.user().ScriptDone()) << c.name;
        EXPECT_EQ(DlgStatus, ui::kNoWindow) << c.name;
    }
}

TEST(Startup, MissingCatalogueEndsStartupBeforeTheLink) {
    Harness h;
    // Starts at 1 so that the 0 checked below must come from Startup.
    int result = 1;
    ASSERT_TRUE(h.Run([&] { result = Startup(); }));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(h.Boxes(),
              (std::vector<Box>{
                  {"USB Korvane", "Unable to open mappers.dat plugin list!", Kind::Error}}));
    EXPECT_TRUE(h.console().Log().empty());
    // The window then shuts down: settings are written, no link boxes for the unopened link.
    Shutdown();
    EXPECT_EQ(h.Boxes().size(), 1u);
    EXPECT_TRUE(h.Exists("USB Korvane.ini"));
}

namespace {

// What can stand where a file is expected; each makes `name` in the program directory.
struct StandIn {
    const char* what;
    std::function<void(Harness&, const std::string&)> make;
    const char* reason;  // as the message names it, after the path
};

// The content passed in would be accepted in a plain file of normal size, so the oversized variant
// can be refused for its length alone. It must not be empty: the padding is exactly 1024 KiB, and
// only the bytes in front of it take the file over that size.
std::vector<StandIn> StandIns(const std::string& validContent) {
    return {
        {"FIFO",
         [](Harness& h, const std::string& name) {
             // Opening a FIFO for reading blocks until a writer appears, and none does here.
             ASSERT_EQ(mkfifo(h.PathOf(name).c_str(), 0600), 0);
         },
         " is not a regular file."},
        {"link to /dev/zero",
         [](Harness& h, const std::string& name) {
             // The link itself is harmless, but a read through it never reaches an end of file, so
             // the type that counts is that of the target.
             std::filesystem::create_symlink("/dev/zero", h.PathOf(name));
         },
         " is not a regular file."},
        {"directory", [](Harness& h, const std::string& name) { h.MakeDir(name); },
         " is not a regular file."},
        {"larger than 1 MiB",
         [validContent](Harness& h, const std::string& name) {
             h.WriteFile(name, validContent + std::string(1 << 20, '\n'));
         },
         " is larger than 1024 KiB."},
    };
}

}  // namespace

TEST(Startup, CatalogueThatIsNoRegularFileOrTooLargeEndsStartupNamingIt) {
    Harness probe;
    probe.WriteCatalogue();
    const std::string valid = probe.ReadFile("mappers.dat");
    for (const StandIn& s : StandIns(valid)) {
        SCOPED_TRACE(s.what);
        Harness h;
        s.make(h, "mappers.dat");
        // The child goes first because a start that blocks on the FIFO or reads /dev/zero without
        // end would hang the whole test program. If the child does not return, the assertion stops
        // the test before the same call is made in this process.
        ASSERT_TRUE(harness::ReturnsInChild([&] { h.Run([] { Startup(); }); }));
        int result = 1;
        ASSERT_TRUE(h.Run([&] { result = Startup(); }));
        EXPECT_EQ(result, 0);
        EXPECT_EQ(h.Boxes(), (std::vector<Box>{{"USB Korvane",
                                                "Unable to open mappers.dat plugin list!\n" +
                                                    h.PathOf("mappers.dat") + s.reason,
                                                Kind::Error}}));
        EXPECT_TRUE(h.console().Log().empty());
    }
}

TEST(Startup, SettingsFileThatIsNoRegularFileOrTooLargeGivesTheDefaultsAndIsLeftAlone) {
    const std::string valid = "[USB Korvane]\nPRGPath=/srv/elsewhere\n";
    for (const StandIn& s : StandIns(valid)) {
        SCOPED_TRACE(s.what);
        Harness h;
        h.WriteCatalogue();
        s.make(h, "USB Korvane.ini");
        const std::string ini = h.PathOf("USB Korvane.ini");
        // symlink_status does not follow links, so the link to /dev/zero is recorded as a link.
        // Saving that replaced it with a regular file would show up in the comparison at the end.
        const auto typeBefore = std::filesystem::symlink_status(ini).type();
        const bool regular = typeBefore == std::filesystem::file_type::regular;
        // Only the oversized file can be read back for comparison; reading the FIFO or the endless
        // device here would hang the test itself.
        const std::string contentBefore = regular ? h.ReadFile("USB Korvane.ini") : "";
        ASSERT_TRUE(harness::ReturnsInChild([&] {
            h.Run([] { Startup(); });
            Shutdown();
        }));
        int result = 0;
        ASSERT_TRUE(h.Run([&] { result = Startup(); }));
        EXPECT_EQ(result, 1);
        // The oversized file does contain a PRGPath, so the default here shows that no part of a
        // refused file is used.
        EXPECT_EQ(Path_PRG, h.Dir() + "Parts/");
        EXPECT_EQ(HWVer, 4u);
        Shutdown();
        std::vector<Box> boxes = h.Boxes();
        // One box comes from reading at start-up and one from saving at shutdown.
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0], (Box{"USB Korvane",
                                 "Unable to read the settings: " + ini + s.reason +
                                     "\nThe default settings apply; the file is left as it is.",
                                 Kind::Warning}));
        EXPECT_EQ(boxes[1].kind, Kind::Error);
        EXPECT_NE(boxes[1].text.find("Unable to save the settings to " + ini), std::string::npos);
        EXPECT_EQ(std::filesystem::symlink_status(ini).type(), typeBefore);
        if (regular) {
            EXPECT_EQ(h.ReadFile("USB Korvane.ini"), contentBefore);
        }
    }
}

TEST(Startup, DirectorySettingsEndAtANulOrCr) {
    Harness h;
    h.WriteCatalogue();
    // The NUL is added as a separate string because one inside the literal would end the text
    // there. The first value is cut to "out/P" and the second to "Parts", and each then gets its
    // final separator.
    h.WriteIni("[USB Korvane]\nPRGPath=out/P" + std::string(1, '\0') + "arts\nCHRPath=Parts\rX\n");
    ASSERT_TRUE(h.Run([] { Startup(); }));
    EXPECT_EQ(Path_PRG, h.Dir() + "out/P/");
    EXPECT_EQ(Path_CHR, h.Dir() + "Parts/");
    Shutdown();
    std::string written = h.ReadFile("USB Korvane.ini");
    // The line breaks at both ends make the search match a whole line, so a leftover "arts" after
    // the cut would fail it.
    EXPECT_NE(written.find("\nPRGPath=out/P/\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\nCHRPath=Parts/\n"), std::string::npos) << written;
    ASSERT_TRUE(h.Run([] { GetConfig(); }));
    EXPECT_EQ(Path_PRG, h.Dir() + "out/P/");
    EXPECT_EQ(Path_CHR, h.Dir() + "Parts/");
}

TEST(Startup, BrokenCatalogueIsReportedOnceAndStartupGoesOn) {
    Harness h;
    h.WriteFile("mappers.dat",
                "48 1 11 24 30 80\n"
                "1 3 5 7 9\n"
                "Stray     stray.bin    0     before any category\n"
                "*         -            0     Dumps\n"
                "NROM      nrom.bin     0     NROM\n");
    ASSERT_TRUE(h.Run([] { Startup(); }));
    std::vector<Box> boxes = h.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "USB Korvane");
    EXPECT_EQ(boxes[0].kind, Kind::Warning);
    EXPECT_NE(boxes[0].text.find(h.PathOf("mappers.dat") + ", line 3"), std::string::npos)
        << boxes[0].text;
    EXPECT_EQ(HWVer, 4u);
    ASSERT_GE(Plugins.size(), 3u);
    EXPECT_EQ(Plugins[0]->name, "Dumps");
    EXPECT_EQ(Plugins[1]->type, -1);
    EXPECT_EQ(Plugins[2], nullptr);
}

TEST(Startup, SettingsDefaultsAndTheirWayBack) {
    Harness h;
    h.WriteCatalogue();
    ASSERT_TRUE(h.Run([] { Startup(); }));
    const std::string dir = h.Dir();
    EXPECT_EQ(Path_MAIN, dir);
    EXPECT_EQ(Path_PRG, dir + "Parts/");
    EXPECT_EQ(Path_CHR, dir + "Parts/");
    EXPECT_EQ(Path_WRAM, dir + "Finished/");
    EXPECT_EQ(Path_NES, dir + "Finished/");
    EXPECT_EQ(Path_CRC, dir + "CRC/");
    EXPECT_EQ(Path_NSF, dir + "NSF/");
    EXPECT_EQ(Path_PLUG, dir + "Plugdone/");
    EXPECT_EQ(SaveCRC + SaveFiles + MakeUnif, 0);
    Shutdown();
    // With no settings file beforehand, all keys are written in this fixed order with plain line
    // feeds, and paths below the program directory are stored relative to it.
    EXPECT_EQ(h.ReadFile("USB Korvane.ini"),
              "[USB Korvane]\n"
              "SaveCRC=0\nSaveFiles=0\nMakeUnif=0\n"
              "PRGPath=Parts/\nCHRPath=Parts/\nWRAMPath=Finished/\nNESPath=Finished/\n"
              "CRCPath=CRC/\nNSFPath=NSF/\nPluginPath=Plugdone/\n");
}

TEST(Startup, SettingsFileKeepsEverythingElseByteForByte) {
    Harness h;
    h.WriteCatalogue();
    const std::string before =
        "; settings of the copier\r\n"
        "[Other Tool]\r\n"
        "PRGPath=elsewhere\r\n"
        "\r\n"
        "[usb korvane]\r\n"
        "savecrc=1abc\r\n"
        "; keep me\r\n"
        "PRGPATH=.\r\n"
        "NESPath=" +
        std::string(300, 'n') +
        "\r\n"
        "SaveFiles=yes\r\n"
        "[Virtual Console]\r\n"
        "BiosVersion=6\r\n";
    // The PRGPath under the other section must be neither used nor changed. Section and key names
    // match in any letter case, "1abc" counts as 1 and "yes" as 0.
    h.WriteIni(before);
    ASSERT_TRUE(h.Run([] { Startup(); }));
    EXPECT_EQ(SaveCRC, 1);
    EXPECT_EQ(SaveFiles, 0);
    EXPECT_EQ(Path_PRG, h.Dir());                                // "." is the program directory
    // The 300 letters are cut to 259 before the separator is added, so 260 characters are saved.
    // Reading that back cuts the separator off and adds it again, which keeps the value stable.
    EXPECT_EQ(Path_NES, h.Dir() + std::string(259, 'n') + "/");  // a path value is cut at 259
    Shutdown();
    // Known keys are rewritten where they stand, with their own spelling and CRLF endings. Missing
    // ones are added at the end of their section, before the next header, so that they do not land
    // in another section.
    EXPECT_EQ(h.ReadFile("USB Korvane.ini"),
              "; settings of the copier\r\n"
              "[Other Tool]\r\n"
              "PRGPath=elsewhere\r\n"
              "\r\n"
              "[usb korvane]\r\n"
              "savecrc=1\r\n"
              "; keep me\r\n"
              "PRGPATH=.\r\n"
              "NESPath=" +
                  std::string(259, 'n') +
                  "/\r\n"
                  "SaveFiles=0\r\n"
                  "MakeUnif=0\r\n"
                  "CHRPath=Parts/\r\n"
                  "WRAMPath=Finished/\r\n"
                  "CRCPath=CRC/\r\n"
                  "NSFPath=NSF/\r\n"
                  "PluginPath=Plugdone/\r\n"
                  "[Virtual Console]\r\n"
                  "BiosVersion=6\r\n");
}

TEST(Startup, AbsolutePathsElsewhereReadBackTheSame) {
    Harness h;
    h.WriteCatalogue();
    h.WriteIni("[USB Korvane]\nCRCPath=/srv/dumps/crc\nNSFPath=../music/./nsf/\n");
    ASSERT_TRUE(h.Run([] { Startup(); }));
    EXPECT_EQ(Path_CRC, "/srv/dumps/crc/");
    // The directory ends in a separator, so the search starts one character before it. For
    // "/tmp/ab/" it starts at index 6, finds the separator at index 4 and keeps "/tmp/".
    std::string parent = h.Dir().substr(0, h.Dir().rfind('/', h.Dir().size() - 2) + 1);
    EXPECT_EQ(Path_NSF, parent + "music/nsf/");
    Shutdown();
    // Written relative to the program directory, they resolve to the same place again.
    ASSERT_TRUE(h.Run([] { GetConfig(); }));
    EXPECT_EQ(Path_CRC, "/srv/dumps/crc/");
    EXPECT_EQ(Path_NSF, parent + "music/nsf/");
}

TEST(Startup, SettingsThatCannotBeWrittenAreReported) {
    Harness h;
    h.WriteCatalogue();
    ASSERT_TRUE(h.Run([] { Startup(); }));
    // Made only after start-up has read the settings, so that saving is the one step that fails.
    h.MakeDir("USB Korvane.ini");  // a directory where the file should be
    Shutdown();
    std::vector<Box> boxes = h.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "USB Korvane");
    EXPECT_EQ(boxes[0].kind, Kind::Error);
    EXPECT_NE(boxes[0].text.find("USB Korvane.ini"), std::string::npos);
}

TEST(Shutdown, ReleasesTheConsoleIntoTheCartridgeAndClosesBothChannels) {
    Harness h;
    h.WriteCatalogue();
    ASSERT_TRUE(h.Run([] { Startup(); }));
    h.console().ClearLog();
    uint64_t t0 = h.clock().NowUs() / 1000;
    Shutdown();
    // RTS is cleared where start-up sets it, and that decides what runs once DTR rises again: the
    // console ends in cartridge mode, not in the BIOS.
    EXPECT_EQ(ControlEvents(h.console()), (std::vector<LineEvent>{{"ClrRts", t0},
                                                                  {"ClrDtr", t0},
                                                                  {"SetDtr", t0 + 100},
                                                                  {"Modem", t0 + 200},
                                                                  {"PurgeA", t0 + 200},
                                                                  {"PurgeB", t0 + 200}}));
    std::vector<char> closed;
    for (const auto& r : h.console().Log())
        if (r.kind == vcon::Record::Close) closed.push_back(r.channel);
    EXPECT_EQ(closed, (std::vector<char>{'A', 'B'}));
    EXPECT_EQ(h.console().CurrentMode(), vcon::Mode::Cartridge);
    EXPECT_FALSE(CatalogueBuilt());
    EXPECT_TRUE(Plugins.empty());
    EXPECT_FALSE(PortIsOpen());
    EXPECT_TRUE(h.Boxes().empty());
}

TEST(Shutdown, WithoutALinkShowsNoLinkBoxes) {
    for (vcon::Call call : {vcon::Call::OpenA, vcon::Call::OpenB}) {
        Harness h;
        h.WriteCatalogue();
        // With OpenB failing, channel A has already been opened when the error comes; with OpenA
        // failing there is nothing to close. Both must end with the same single box.
        h.console().FailCall(call);
        ASSERT_TRUE(h.Run([] { Startup(); }));
        ASSERT_EQ(h.Boxes().size(), 1u);  // the open error
        Shutdown();
        EXPECT_EQ(h.Boxes().size(), 1u);
        EXPECT_EQ(ftHandleA, nullptr);  // a half-open link is closed all the same
        EXPECT_TRUE(h.Exists("USB Korvane.ini"));
    }
}

TEST(Startup, VirtualConsoleChosenBySettings) {
    Harness h;
    h.WriteCatalogue();
    // Without an override, the settings file decides which device is used.
    SetDriverOverride(nullptr);
    h.WriteIni("[Virtual Console]\nEnabled=1\nBiosVersion=7\n");
    ASSERT_TRUE(h.Run([] { Startup(); }));
    EXPECT_EQ(HWVer, 7u);
    ASSERT_NE(ActiveVirtualConsole(), nullptr);
    EXPECT_EQ(ActiveVirtualConsole()->GetConfig().biosVersion, 7u);
    Shutdown();
    // Without the section the USB device is used; with no bridge registered, opening fails.
    h.WriteIni("[USB Korvane]\n");
    // Drops the choice made for the first start, so that the new file decides again. The events
    // are cleared as well, because the box list below must hold the second start's error alone.
    ResetDeviceChoice();
    h.user().ClearEvents();
    ASSERT_TRUE(h.Run([] { Startup(); }));
    EXPECT_EQ(HWVer, 0u);
    EXPECT_EQ(
        h.Boxes(),
        (std::vector<Box>{{"OpenPort", "USB Error: Open USB Korvane A Failed!", Kind::Error}}));
}

TEST(Config, RelpathInBothStyles) {
    struct Case {
        const char* path;
        const char* expected;
    };
    const Case windows[] = {
        {"C:\\Tools\\App\\Parts\\", "Parts\\"}, {"C:\\Tools\\App\\", "."},
        {"C:\\Tools\\Other\\", "..\\Other\\"},  {"C:\\Tools\\App2\\Parts\\", "..\\App2\\Parts\\"},
        {"D:\\Dumps\\", "D:\\Dumps\\"},         {"c:\\tools\\app\\parts\\", "parts\\"},
    };
    const Case posix[] = {
        {"/opt/tools/app/Parts/", "Parts/"},         {"/opt/tools/app/", "."},
        {"/opt/tools/other/", "../other/"},          {"/opt/tools/app2/Parts/", "../app2/Parts/"},
        {"/opt/Tools/app/x/", "../../Tools/app/x/"},
    };
    // Shared parts count by whole names: "App2" begins with "App" but is another directory, so its
    // path goes up one level first. Another drive has no relative form and stays absolute.
    for (const Case& c : windows) {
        std::string p = c.path;
        EXPECT_EQ(_relpath(p, "C:\\Tools\\App\\", sys::kWindowsStyle), c.expected) << c.path;
    }
    for (const Case& c : posix) {
        std::string p = c.path;
        EXPECT_EQ(_relpath(p, "/opt/tools/app/", sys::kPosixStyle), c.expected) << c.path;
        // A fresh copy, so the call without a style starts from the original path and not from
        // what the first call made of it.
        std::string q = c.path;
        EXPECT_EQ(_relpath(q, "/opt/tools/app/"), c.expected) << "native: " << c.path;
    }
    std::string empty;
    // An empty path becomes a lone separator, and a second call adds nothing to a path that
    // already ends in one.
    EXPECT_EQ(addSlash(empty), "/");
    std::string dir = "/x";
    EXPECT_EQ(addSlash(addSlash(dir)), "/x/");
}
