// The virtual console on its own: the BIOS frames, lines and power, the cartridge models and the
// cost model of the bridge.
#include <gtest/gtest.h>

#include "harness.h"
#include "link/io.h"
#include "platform/bridge/bridge.h"
#include "platform/sys/clock.h"
#include "startup/config.h"
#include "startup/device_choice.h"
#include "state/settings.h"
#include "vcon/cartridge.h"
#include "vcon/writable_cartridge.h"

using harness::Box;
using harness::Harness;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes Image(int mapper, int prg16, int chr8, bool battery = false, bool trainer = false) {
    Bytes image =
        harness::Ines{
            .prg16 = prg16, .chr8 = chr8, .mapper = mapper, .battery = battery, .trainer = trainer}
            .Header();
    // Every 1 KiB of PRG and CHR starts with its own index, so a bank shows which it is.
    for (int i = 0; i < prg16 * 16; ++i) {
        image.push_back(static_cast<uint8_t>(i));
        image.resize(image.size() + 1023, 0xEE);
    }
    for (int i = 0; i < chr8 * 8; ++i) {
        image.push_back(static_cast<uint8_t>(0x80 + i));
        image.resize(image.size() + 1023, 0xCC);
    }
    return image;
}

std::unique_ptr<vcon::Cartridge> Load(const Bytes& image, std::string* note = nullptr) {
    std::string error, n;
    auto cart = vcon::Cartridge::FromImage(image, &error, &n);
    EXPECT_TRUE(cart) << error;
    if (note) *note = n;
    return cart;
}

// One step of a bank-switching case: a bus access, and what it must read.
struct Step {
    enum Op {
        CpuWrite,
        Mmc1Write,  // five serial writes of the value's low bits
        CpuRead,
        PpuWrite,
        PpuRead,
        WramByte,  // the cartridge's WRAM at an offset
    } op;
    uint16_t address;
    int value;  // written, or expected
};

}  // namespace

TEST(VirtualCartridge, BankSwitchingOfEachModel) {
    // Every 1 KiB of the images starts with its index (PRG) or 0x80 + its index (CHR).
    struct Case {
        const char* name;
        Bytes image;
        bool chrRam;
        bool mapperMirroring;
        std::vector<Step> steps;
    } cases[] = {
        {"NROM-128 mirrors its 16 KiB",
         Image(0, 1, 1),
         false,
         false,
         {{Step::CpuRead, 0x8000, 0},
          {Step::CpuRead, 0xC000, 0},
          {Step::CpuRead, 0xFC00, 15},
          {Step::PpuRead, 0x1C00, 0x87}}},
        {"UNROM: switchable $8000, last bank fixed, CHR RAM",
         Image(2, 8, 0),
         true,
         false,
         {{Step::CpuWrite, 0x8000, 3},
          {Step::CpuRead, 0x8000, 3 * 16},
          {Step::CpuRead, 0xC000, 7 * 16},
          {Step::PpuWrite, 0x0123, 0x5A},
          {Step::PpuRead, 0x0123, 0x5A}}},
        {"CNROM: 8 KiB CHR banks of ROM",
         Image(3, 2, 4),
         false,
         false,
         {{Step::CpuWrite, 0x8000, 2},
          {Step::PpuRead, 0x0000, 0x80 + 16},
          {Step::PpuWrite, 0x0000, 0x11},
          {Step::PpuRead, 0x0000, 0x80 + 16}}},
        {"AxROM: 32 KiB PRG banks, one-screen bit beside the bank",
         Image(7, 8, 0),
         true,
         true,
         {{Step::CpuWrite, 0x8000, 0x12}, {Step::CpuRead, 0x8000, 64}}},
        {"MMC1: serial writes, 16 KiB PRG mode, 4 KiB CHR mode, battery WRAM",
         Image(1, 16, 16, /*battery=*/true),
         false,
         true,
         {{Step::CpuRead, 0xC000, 15 * 16},  // power-on: last bank fixed at $C000
          {Step::CpuWrite, 0x8000, 0x80},
          {Step::Mmc1Write, 0x8000, 0x1C},
          {Step::Mmc1Write, 0xE000, 5},
          {Step::CpuRead, 0x8000, 5 * 16},
          {Step::Mmc1Write, 0xA000, 9},
          {Step::PpuRead, 0x0000, 0x80 + 9 * 4},
          {Step::CpuWrite, 0x6010, 0x42},
          {Step::WramByte, 0x0010, 0x42},
          {Step::Mmc1Write, 0xE000, 0x10},  // WRAM disabled: open bus
          {Step::CpuRead, 0x6010, 0x60}}},
        // 128 KiB PRG: 8 KiB bank b starts with 8 * b; 64 KiB CHR: 1 KiB bank k with 0x80 + k.
        {"MMC3 PRG: R6 and R7, the last two banks fixed, mode 1 swaps $8000 and $C000",
         Image(4, 8, 8),
         false,
         true,
         {{Step::CpuRead, 0x8000, 0},  // power-on: mode 0, R6 = R7 = 0
          {Step::CpuRead, 0xA000, 0},
          {Step::CpuRead, 0xC000, 14 * 8},
          {Step::CpuRead, 0xE000, 15 * 8},
          {Step::CpuWrite, 0x8000, 6},
          {Step::CpuWrite, 0x8001, 5},
          {Step::CpuWrite, 0x9FFE, 7},  // the registers repeat every two bytes up to $9FFF
          {Step::CpuWrite, 0x9FFF, 9},
          {Step::CpuRead, 0x8000, 5 * 8},
          {Step::CpuRead, 0x9C00, 5 * 8 + 7},  // the last 1 KiB of the same 8 KiB bank
          {Step::CpuRead, 0xA000, 9 * 8},
          {Step::CpuRead, 0xC000, 14 * 8},
          {Step::CpuRead, 0xE000, 15 * 8},
          {Step::CpuWrite, 0x8000, 0x46},  // mode 1
          {Step::CpuRead, 0x8000, 14 * 8},
          {Step::CpuRead, 0xA000, 9 * 8},
          {Step::CpuRead, 0xC000, 5 * 8},
          {Step::CpuRead, 0xE000, 15 * 8},
          {Step::CpuWrite, 0x8000, 0x06},  // back to mode 0
          {Step::CpuRead, 0x8000, 5 * 8},
          {Step::CpuRead, 0xC000, 14 * 8}}},
        {"MMC3 CHR: 2 KiB banks R0 R1 and 1 KiB banks R2-R5, mode 1 swaps the halves",
         Image(4, 8, 8),
         false,
         true,
         {{Step::CpuWrite, 0x8000, 0},
          {Step::CpuWrite, 0x8001, 5},  // a 2 KiB bank ignores the low bit: 1 KiB banks 4, 5
          {Step::CpuWrite, 0x8000, 1},
          {Step::CpuWrite, 0x8001, 10},
          {Step::CpuWrite, 0x8000, 2},
          {Step::CpuWrite, 0x8001, 0x21},
          {Step::CpuWrite, 0x8000, 5},
          {Step::CpuWrite, 0x8001, 0x3F},
          {Step::PpuRead, 0x0000, 0x80 + 4},
          {Step::PpuRead, 0x0400, 0x80 + 5},
          {Step::PpuRead, 0x0800, 0x80 + 10},
          {Step::PpuRead, 0x0C00, 0x80 + 11},
          {Step::PpuRead, 0x1000, 0x80 + 0x21},
          {Step::PpuRead, 0x1C00, 0x80 + 0x3F},
          {Step::CpuWrite, 0x8000, 0x80},  // mode 1: R2-R5 at $0000, R0 R1 at $1000
          {Step::PpuRead, 0x0000, 0x80 + 0x21},
          {Step::PpuRead, 0x0C00, 0x80 + 0x3F},
          {Step::PpuRead, 0x1000, 0x80 + 4},
          {Step::PpuRead, 0x1400, 0x80 + 5},
          {Step::PpuRead, 0x1800, 0x80 + 10},
          {Step::PpuWrite, 0x1000, 0x11},  // CHR ROM is not written
          {Step::PpuRead, 0x1000, 0x80 + 4}}},
        {"MMC3 battery WRAM switched by $A001",
         Image(4, 8, 8, /*battery=*/true),
         false,
         true,
         {{Step::CpuWrite, 0x7FFF, 0x42},  // enabled at power-on
          {Step::WramByte, 0x1FFF, 0x42},
          {Step::CpuWrite, 0xA001, 0x00},
          {Step::CpuRead, 0x7FFF, 0x7F},  // open bus
          {Step::CpuWrite, 0x7FFF, 0x24},
          {Step::WramByte, 0x1FFF, 0x42},
          {Step::CpuWrite, 0xBFFF, 0x80},
          {Step::CpuRead, 0x7FFF, 0x42}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto c = Load(k.image);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->HasChrRam(), k.chrRam);
        EXPECT_EQ(c->MapperControlsMirroring(), k.mapperMirroring);
        EXPECT_EQ(c->ModelNumber(), c->MapperNumber());
        for (size_t i = 0; i < k.steps.size(); ++i) {
            const Step& s = k.steps[i];
            SCOPED_TRACE("step " + std::to_string(i));
            const uint8_t v = static_cast<uint8_t>(s.value);
            switch (s.op) {
                case Step::CpuWrite:
                    c->CpuWrite(s.address, v);
                    break;
                case Step::Mmc1Write:
                    for (int bit = 0; bit < 5; ++bit) c->CpuWrite(s.address, (v >> bit) & 1);
                    break;
                case Step::CpuRead:
                    EXPECT_EQ(c->CpuRead(s.address), s.value);
                    break;
                case Step::PpuWrite:
                    c->PpuWrite(s.address, v);
                    break;
                case Step::PpuRead:
                    EXPECT_EQ(c->PpuRead(s.address), s.value);
                    break;
                case Step::WramByte:
                    EXPECT_EQ(c->Wram().at(s.address), s.value);
                    break;
            }
        }
    }
}

TEST(VirtualCartridge, ImagesItCannotUseOrReadsFlat) {
    const Bytes nrom = Image(0, 1, 1);
    struct Case {
        const char* name;
        Bytes image;
        bool usable;
        bool note;
    } cases[] = {
        {"not iNES", Bytes{'N', 'E', 'S', 0}, false, false},
        {"header only", Bytes(nrom.begin(), nrom.begin() + 16), false, false},
        {"CHR cut short", Bytes(nrom.begin(), nrom.end() - 1), false, false},
        {"no PRG", Image(0, 0, 1), false, false},
        {"unknown mapper", Image(85, 1, 1), true, true},
        {"trainer skipped",
         [] {
             Bytes i = Image(0, 1, 1, /*battery=*/false, /*trainer=*/true);
             i.insert(i.begin() + 16, 512, 0x77);
             return i;
         }(),
         true, false},
    };
    for (const Case& c : cases) {
        std::string error, note;
        auto cart = vcon::Cartridge::FromImage(c.image, &error, &note);
        EXPECT_EQ(cart != nullptr, c.usable) << c.name;
        EXPECT_EQ(!note.empty(), c.note) << c.name << ": " << note;
        if (cart) {
            EXPECT_EQ(cart->CpuRead(0x8000), 0) << c.name;
        } else {
            EXPECT_FALSE(error.empty()) << c.name;
        }
    }
}

TEST(VirtualConsole, CartridgeFromTheSettingsAndWhatItSays) {
    Harness h;
    h.WriteCatalogue();
    Bytes odd = Image(85, 1, 1);
    h.WriteFile("carts/odd.nes", std::string(odd.begin(), odd.end()));
    h.WriteIni("[Virtual Console]\nEnabled=1\nCartridge=carts/odd.nes\n");
    SetDriverOverride(nullptr);
    ASSERT_TRUE(h.Run([] { Startup(); }));
    ASSERT_NE(ActiveVirtualConsole(), nullptr);
    ASSERT_NE(ActiveVirtualConsole()->Cart(), nullptr);
    EXPECT_EQ(ActiveVirtualConsole()->Cart()->MapperNumber(), 85);
    std::vector<Box> boxes = h.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, ui::BoxKind::Information);
    EXPECT_NE(boxes[0].text.find("mapper 85"), std::string::npos);
    EXPECT_EQ(HWVer, 4u);
    // A different image chosen in Options arrives at the next reconnect.
    Bytes good = Image(2, 8, 0);
    h.WriteFile("carts/good.nes", std::string(good.begin(), good.end()));
    h.WriteIni("[Virtual Console]\nEnabled=1\nCartridge=carts/good.nes\n");
    ClosePort();
    SelectDriver();
    EXPECT_EQ(ActiveVirtualConsole()->Cart()->MapperNumber(), 2);
    EXPECT_EQ(h.Boxes().size(), 1u);
}

TEST(VirtualConsole, BiosFramesAndResets) {
    Harness h;
    ASSERT_EQ(OpenPort(), 1);
    ResetNES(0);
    EXPECT_EQ(h.console().CurrentMode(), vcon::Mode::Bios);
    // A load frame with a wrong trailer is ignored: the next byte is a command again.
    ASSERT_EQ(WriteCommand(0x4B, 0x00, 0x04, 0x04, 0x00), 1);
    ASSERT_EQ(WriteByte(0xA2), 1);
    uint8_t b = 0;
    ASSERT_EQ(ReadByte(&b), 1);
    EXPECT_EQ(b, 4);
    // A load of one page stores it in work RAM.
    ASSERT_EQ(WriteCommand(0x4B, 0x00, 0x03, 0x01, 0xB4), 1);
    std::vector<uint8_t> page(256);
    for (int i = 0; i < 256; ++i) page[i] = static_cast<uint8_t>(255 - i);
    ASSERT_EQ(WriteBlock(page.data(), 256), 1);
    ASSERT_EQ(WriteByte(0xA2), 1);  // the BIOS is back to commands after the data
    ASSERT_EQ(ReadByte(&b), 1);
    EXPECT_EQ(h.console().AsDevice().Ram()[0x300], 255);
    EXPECT_EQ(h.console().AsDevice().Ram()[0x3FF], 0);
    // While held in reset the console takes nothing.
    ASSERT_EQ(bridge::ClrDtr(ftHandleB), 0);
    EXPECT_EQ(h.console().CurrentMode(), vcon::Mode::Held);
    ASSERT_EQ(WriteByte(0xA2), 1);
    EXPECT_EQ(ReadByteSilent(&b), 0);
    // Switched off: nothing answers and the power check says so.
    ResetNES(0);
    h.console().SetPower(false);
    InitPort();
    ASSERT_EQ(WriteByte(0xA2), 1);
    EXPECT_EQ(ReadByteSilent(&b), 0);
    h.console().SetPower(true);
    EXPECT_EQ(h.console().CurrentMode(), vcon::Mode::Bios);
    EXPECT_EQ(
        h.Boxes(),
        (std::vector<Box>{{"InitPort", "NES is OFF - turn on then hit OK", ui::BoxKind::Error}}));
}

// The switch a loader asks the user to set: the simulated console sets it on a writable board and
// the slot shows it at once; a cartridge of ROMs, or none, has no switch.
TEST(VirtualConsole, OnlyAWritableCartridgeHasAMirroringSwitch) {
    Harness h;
    ASSERT_EQ(OpenPort(), 1);
    h.console().InsertCartridge(nullptr);
    EXPECT_EQ(bridge::SetCartridgeMirroring(ftHandleB, true), bridge::kNotSupported);
    h.console().InsertCartridge(Load(Image(0, 2, 1)));
    EXPECT_EQ(bridge::SetCartridgeMirroring(ftHandleB, true), bridge::kNotSupported);
    EXPECT_EQ(h.console().Cart()->HeaderMirroring(), vcon::Mirroring::Horizontal);
    std::string error;
    h.console().InsertCartridge(vcon::MakeSlotCartridge("ram-nrom", &error));
    for (bool vertical : {true, false}) {
        EXPECT_EQ(bridge::SetCartridgeMirroring(ftHandleB, vertical), bridge::kOk);
        EXPECT_EQ(h.console().Cart()->HeaderMirroring(),
                  vertical ? vcon::Mirroring::Vertical : vcon::Mirroring::Horizontal);
    }
    EXPECT_TRUE(h.console().HostBytes().empty());
}

namespace {

// A device program that takes a byte every 10 ms, as a plugin that paces its input does.
int g_pacedBytes = 0;

vcon::DeviceTask Paced(vcon::Console& c) {
    vcon::Device& d = c.AsDevice();
    for (;;) {
        co_await d.Receive();
        ++g_pacedBytes;
        co_await d.Delay(10'000);
    }
}

}  // namespace

// The reset that ends a program comes after what the program did until then: the device catches
// up on the line call itself, however long the host waited without calling the driver.
TEST(VirtualConsole, AResetComesAfterWhatTheDeviceDidUntilThen) {
    struct Case {
        unsigned waitMs;  // between the last write and the reset
        int taken;
    } cases[] = {{0, 1}, {205, 21}, {500, 40}};
    vcon::RegisterProgram("paced_reader", Paced);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.waitMs);
        Harness h;
        h.WritePlugin("paced.bin", "paced_reader");
        ASSERT_EQ(OpenPort(), 1);
        ResetNES(0);
        ASSERT_EQ(LoadPlugin("paced.bin"), 1);
        ASSERT_EQ(RunCode(), 1);
        g_pacedBytes = 0;
        const std::vector<uint8_t> frames(40, 0x55);
        ASSERT_EQ(WriteBlock(frames.data(), static_cast<int>(frames.size())), 1);
        sys::Sleep(c.waitMs);
        ASSERT_EQ(bridge::ClrDtr(ftHandleB), bridge::kOk);
        EXPECT_EQ(h.console().CurrentMode(), vcon::Mode::Held);
        EXPECT_EQ(g_pacedBytes, c.taken);
    }
}

namespace {

// The cost model's probe: each byte from the host asks for `g_probeBytes` bytes 0, 1, 2, ...,
// sent as fast as the device goes.
size_t g_probeBytes = 0;

vcon::DeviceTask Probe(vcon::Console& c) {
    vcon::Device& d = c.AsDevice();
    for (;;) {
        co_await d.Receive();
        for (size_t i = 0; i < g_probeBytes; ++i) d.Send(static_cast<uint8_t>(i));
    }
}

// Starts the probe, then switches the costs on with the default figures.
void StartProbe(Harness& h) {
    vcon::RegisterProgram("cost_probe", Probe);
    h.WritePlugin("probe.bin", "cost_probe");
    ASSERT_EQ(OpenPort(), 1);
    ResetNES(0);
    ASSERT_EQ(LoadPlugin("probe.bin"), 1);
    ASSERT_EQ(RunCode(), 1);
    ASSERT_EQ(h.console().RunningProgram(), "cost_probe");
    ASSERT_EQ(bridge::SetTimeouts(ftHandleA, 5000, 5000), bridge::kOk);
    h.console().Costs() = vcon::CostModel{};
    h.console().Costs().enabled = true;
}

}  // namespace

TEST(VirtualConsoleCosts, AStreamIsHeldUpByTheDeviceOrByTheBus) {
    // A frame carries 19 packets of 62 bytes: 1178 bytes a millisecond.
    constexpr uint64_t kBusBytesPerFrame = 19 * 62;
    struct Case {
        const char* name;
        uint64_t deviceByteUs;
        size_t bytes;
        uint64_t bytesPerFrame;  // arriving in each whole frame of the stream
        uint64_t streamUs;       // from the request to the last byte, within one frame
    } cases[] = {
        {"device limit: 10 us a byte", 10, 10'000, 100, 100'000},
        {"device limit just under the bus: 1 us a byte", 1, 11'780, 1000, 11'780},
        {"bus limit: the device keeps up with any frame", 0, 11'780, kBusBytesPerFrame, 10'000},
    };
    Harness h;
    StartProbe(h);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.console().Costs().deviceByteUs = c.deviceByteUs;
        g_probeBytes = c.bytes;
        const uint8_t request = 1;
        uint32_t n = 0;
        ASSERT_EQ(bridge::Write(ftHandleA, &request, 1, &n), bridge::kOk);
        const uint64_t start = sys::NowUs();
        // Halfway through each frame, count what has arrived: bytes come only at frame starts.
        const uint64_t firstFrame = (start / 1000 + 1) * 1000;
        std::vector<uint64_t> arrived;
        uint64_t lastFrameAt = 0;
        for (uint64_t frame = 0; frame < 1000; ++frame) {
            sys::SleepUntilUs(firstFrame + frame * 1000 + 500);
            uint32_t waiting = 0;
            ASSERT_EQ(bridge::GetQueueStatus(ftHandleA, &waiting), bridge::kOk);
            arrived.push_back(waiting);
            if (waiting == c.bytes) {
                lastFrameAt = firstFrame + frame * 1000;
                break;
            }
        }
        ASSERT_EQ(arrived.back(), c.bytes);
        EXPECT_NEAR(static_cast<double>(lastFrameAt - start), static_cast<double>(c.streamUs),
                    1000.0);
        // Every whole frame between the first and the last carries the same number of bytes.
        for (size_t k = 1; k + 1 < arrived.size(); ++k) {
            EXPECT_EQ(arrived[k] - arrived[k - 1], c.bytesPerFrame) << "frame " << k;
        }
        std::vector<uint8_t> got(c.bytes);
        ASSERT_EQ(bridge::Read(ftHandleA, got.data(), static_cast<uint32_t>(c.bytes), &n),
                  bridge::kOk);
        ASSERT_EQ(n, c.bytes);
        for (size_t i = 0; i < c.bytes; ++i) ASSERT_EQ(got[i], static_cast<uint8_t>(i)) << i;
    }
}

TEST(VirtualConsoleCosts, EachWriteIsOneTransferOfAtLeastAFrame) {
    Harness h;
    StartProbe(h);
    g_probeBytes = 0;
    // The link's single-byte writes: 1 ms each, the device sees each byte when its write ends.
    h.console().ClearLog();
    uint64_t start = sys::NowUs();
    for (int i = 0; i < 100; ++i) ASSERT_EQ(WriteByte(i), 1);
    EXPECT_EQ(sys::NowUs() - start, 100'000u);
    std::vector<uint64_t> times;
    for (const vcon::Record& r : h.console().Log())
        if (r.kind == vcon::Record::HostByte) times.push_back(r.timeUs);
    ASSERT_EQ(times.size(), 100u);
    for (size_t i = 0; i < times.size(); ++i) EXPECT_EQ(times[i], start + (i + 1) * 1000) << i;
    // A block is one transfer: 1 ms while it fits in a frame (19 packets of 64 bytes), then a
    // frame more for each further frame's worth.
    const struct {
        uint32_t bytes;
        uint64_t us;
    } blocks[] = {{1024, 1000}, {1216, 1000}, {1217, 2000}, {4096, 4000}};
    for (const auto& b : blocks) {
        SCOPED_TRACE(b.bytes);
        std::vector<uint8_t> data(b.bytes, 0x5A);
        uint32_t n = 0;
        start = sys::NowUs();
        ASSERT_EQ(bridge::Write(ftHandleA, data.data(), b.bytes, &n), bridge::kOk);
        EXPECT_EQ(n, b.bytes);
        EXPECT_EQ(sys::NowUs() - start, b.us);
    }
}
