// korvane-cli --usb as a process of its own on the emulated bridge: this test process hosts the
// device (on the real clock), the program's libusb talks to it through umockdev.
#include <gtest/gtest.h>

#include "cli_testkit.h"
#include "emulated_bridge.h"
#include "vcon/console.h"

using clitest::Has;
using clitest::ProgramDir;
using clitest::Result;
using clitest::RunIn;

namespace {

std::string Rom(const std::string& name) {
    return clitest::DataFile("roms/" + name);
}

// A console with `rom` in its slot behind the emulated bridge.
struct UsbDevice {
    explicit UsbDevice(const std::string& rom) {
        std::string error;
        EXPECT_TRUE(console.LoadCartridge(rom, &error)) << error;
    }
    vcon::Console console;
    usbemu::EmulatedBridge bridge{console, nullptr};
};

}  // namespace

struct OracleRom {
    const char* file;
    const char* plugin;
    size_t imageBytes;  // the image without what follows it in the file
    bool battery;
};

void PrintTo(const OracleRom& rom, std::ostream* os) {
    *os << rom.file;
}

// One process each, so that the real-clock runs go side by side.
class UsbCliOracle : public testing::TestWithParam<OracleRom> {};

TEST_P(UsbCliOracle, InfoAndDumpGiveTheVersionAndTheImage) {
    const OracleRom& rom = GetParam();
    UsbDevice device(Rom(rom.file));
    ASSERT_TRUE(device.bridge.Ready()) << device.bridge.Error();
    ProgramDir dir;
    Result info = RunIn(dir, {"--usb", "info"});
    EXPECT_EQ(info.code, 0) << info.out << info.err;
    EXPECT_TRUE(Has(info.out, "identified as version")) << info.out;

    std::vector<std::string> args = {"--usb", "dump", "--plugin", rom.plugin, "--name", "out"};
    if (rom.battery) args.push_back("--yes");
    Result r = RunIn(dir, args);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(dir.Read("Finished/out.nes") ==
                clitest::ReadFile(Rom(rom.file)).substr(0, rom.imageBytes));
    EXPECT_TRUE(Has(r.out, "Wrote " + dir.PathOf("Finished/out.nes") + "\n")) << r.out;
    EXPECT_EQ(dir.Exists("Finished/out.sav"), rom.battery);
    EXPECT_GT(device.bridge.Counters().inTransfers, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Roms, UsbCliOracle,
    testing::Values(OracleRom{"nes15-NTSC.nes", "NES-NROM", 16 + 16384 + 8192, false},
                    OracleRom{"snrom-template.nes", "nes-slrom", 262160, true}),
    [](const testing::TestParamInfo<OracleRom>& info) {
        return info.param.battery ? std::string("Mmc1Battery") : std::string("Nrom");
    });

TEST(UsbCli, UnpluggedDuringADumpFailsWithTheLinksMessage) {
    UsbDevice device(Rom("nes15-NTSC.nes"));
    ASSERT_TRUE(device.bridge.Ready()) << device.bridge.Error();
    ProgramDir dir;
    device.bridge.UnplugAfterBytesToHost(8000);
    Result r = RunIn(dir, {"--usb", "dump", "--plugin", "NES-NROM", "--name", "out"});
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_TRUE(Has(r.out + r.err, "USB Error: Read Failed")) << r.out << r.err;
    EXPECT_FALSE(dir.Exists("Finished/out.nes"));
    // What arrived is in the raw file.
    const std::string prg = dir.Read("Parts/out.prg");
    EXPECT_GT(prg.size(), 4000u);
    EXPECT_TRUE(prg == clitest::ReadFile(Rom("nes15-NTSC.nes")).substr(16, prg.size()));
}
