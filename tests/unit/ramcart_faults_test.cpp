// RAM Cart when things go wrong: the link fails at any step of any loader's exchange, or the
// cartridge does (an erase or a write that fails, a progress byte that comes too late, a
// write-protected or unsuitable cartridge).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "ramcart_testkit.h"
#include "vcon/loader_programs.h"

using namespace ramcart_test;
using harness::Box;

namespace {

constexpr size_t kK = 1024;

// Whether this process holds the file open.
bool HeldOpen(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path wanted = std::filesystem::canonical(path, ec);
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code link;
        if (std::filesystem::read_symlink(fd.path(), link) == wanted && !link) return true;
    }
    return false;
}

// Where in an exchange the link fails: the write call (counting from the first of the upload)
// or the device byte it should have read.
enum class Op { Frame, Block, Byte, Read };
struct Point {
    const char* step;
    Op op;
    int index;
    bool okFirst = false;  // the user's OK comes before this step (the write-protect wait)
};

struct Exchange {
    LoaderRow loader;
    const char* slot;
    Shape shape;
    long dataBytes;
    std::vector<Point> points;
};

enum class Fault { TimeOut, DriverFailure };

std::vector<Box> BoxesFor(Op op, Fault fault) {
    const bool timeOut = fault == Fault::TimeOut;
    const ui::BoxKind e = ui::BoxKind::Error;
    switch (op) {
        case Op::Frame:
            if (timeOut) return {{"WriteCommand", "USB Error: Timeout on data transfer!", e}};
            return {{"WriteByteEx", "USB Error: Write Failed", e},
                    {"WriteCommand", "USB Error: Timeout on data transfer!", e}};
        case Op::Block:
            return {{"WriteBlock", timeOut ? "USB Error: Write Timeout" : "USB Error: Write Failed",
                     e}};
        case Op::Byte:
            return {{"WriteByteEx",
                     timeOut ? "USB Error: Write Timeout" : "USB Error: Write Failed", e}};
        case Op::Read:
            return {
                {"ReadByteEx", timeOut ? "USB Error: Read Timeout" : "USB Error: Read Failed", e}};
    }
    return {};
}

}  // namespace

// Every step of every loader's exchange, with a time-out and with a driver failure: the link's
// box and nothing more, the status window closed, 0, and the image no longer open.
TEST(RamCartFaults, TheLinkFailsAtAnyStepOfAnyExchange) {
    // The upload is writes 0-4 (load frame) and 5 (code block), the start 6-10 (run frame); the
    // loader's own writes begin at 11.
    const std::vector<Point> upload = {
        {"load frame", Op::Frame, 0}, {"code block", Op::Block, 5}, {"run frame", Op::Frame, 8}};
    auto with = [&](std::vector<Point> own) {
        std::vector<Point> all = upload;
        all.insert(all.end(), own.begin(), own.end());
        return all;
    };
    // The UNROM flashers read the erase count (device byte 0), 64 progress bytes, the result (65).
    const std::vector<Point> flasher = {{"erase count", Op::Read, 0},
                                        {"first progress byte", Op::Read, 1},
                                        {"a later progress byte", Op::Read, 40},
                                        {"first block", Op::Block, 11},
                                        {"last block", Op::Block, 266},
                                        {"result byte", Op::Read, 65}};
    const Exchange exchanges[] = {
        {kKetra,
         "ram-nrom",
         {0, 2, 1},
         -1,
         with({{"mode byte", Op::Byte, 11},
               {"PRG count", Op::Byte, 12},
               {"first PRG block", Op::Block, 13},
               {"last PRG block", Op::Block, 44},
               {"CHR block", Op::Block, 45}})},
        {kDovetta,
         "ram-cnrom",
         {3, 2, 4},
         -1,
         with({{"CHR count", Op::Byte, 11},
               {"a CHR block", Op::Block, 20},
               {"PRG count", Op::Byte, 44},
               {"last PRG block", Op::Block, 76},
               {"0x55", Op::Byte, 77, true},
               {"0xAA", Op::Byte, 78, true}})},
        {kPellan, "flash-unrom", {2, 2, 0}, -1, with(flasher)},
        {kTrelliqLite,
         "ram-nrom",
         {0, 2, 1},
         -1,
         with({{"PRG count", Op::Byte, 11},
               {"a PRG block", Op::Block, 30},
               {"CHR count", Op::Byte, 44},
               {"CHR block", Op::Block, 45},
               {"config 1", Op::Byte, 53},
               {"config 2", Op::Byte, 54}})},
        {kTrelliq, "flash-unrom", {2, 4, 0}, -1, with(flasher)},
        {kSorvan, "flash-unrom", {2, 4, 0}, -1, with(flasher)},
        {kNollet,
         "flash-4m",
         {2, 0, 0},
         4096 * kK,
         with({{"bank byte", Op::Byte, 11},
               {"erase reply", Op::Read, 0},
               {"first block", Op::Block, 12},
               {"last block", Op::Block, 4107},
               {"result byte", Op::Read, 1}})},
    };
    for (const Exchange& x : exchanges) {
        for (const Point& point : x.points) {
            for (Fault fault : {Fault::TimeOut, Fault::DriverFailure}) {
                SCOPED_TRACE(std::string("loader ") + std::to_string(x.loader) + ", " + point.step +
                             (fault == Fault::TimeOut ? ", time-out" : ", driver failure"));
                RamCartBench b;
                ASSERT_TRUE(b.built && b.opened);
                b.Slot(x.slot);
                vcon::Console& c = b.h.console();
                if (point.op == Op::Read) {
                    if (fault == Fault::TimeOut)
                        c.DelayDeviceByte(static_cast<uint64_t>(point.index), 60'000'000);
                    else
                        b.tap.failReadAt = point.index;
                } else if (fault == Fault::TimeOut) {
                    c.ShortenWrites(point.index, 1);
                } else {
                    c.FailCall(vcon::Call::Write, point.index, 1);
                }
                b.ScriptLoad(x.loader, b.PutImage(Image(x.shape, 2, x.dataBytes)));
                if (point.okFirst) b.h.PressStatusOk();
                EXPECT_EQ(b.RamCart(), 0);
                EXPECT_EQ(b.LinkBoxes(), BoxesFor(point.op, fault));
                EXPECT_EQ(DlgStatus, ui::kNoWindow);
                EXPECT_FALSE(HeldOpen(b.h.PathOf("Finished/game.nes")));
            }
        }
    }
}

TEST(RamCartFaults, APluginThatIsNotThereEndsEveryLoaderBeforeAByteIsSent) {
    for (int loader = kKetra; loader <= kNollet; ++loader) {
        SCOPED_TRACE(loader);
        RamCartBench b;
        for (const char* f : {"ketra", "dovetta", "pellan", "tqlite", "tq", "sorvan", "nollet17"})
            std::filesystem::remove(b.h.PathOf(std::string("Plugdone/") + f + ".bin"));
        // An image each loader takes without a question.
        const Shape shapes[] = {{0, 2, 1}, {3, 2, 1}, {2, 2, 0}, {0, 2, 1},
                                {2, 4, 0}, {2, 4, 0}, {2, 0, 0}};
        b.ScriptLoad(loader,
                     b.PutImage(Image(shapes[loader], 1, loader == kNollet ? 64 * 1024 : -1)));
        EXPECT_EQ(b.RamCart(), 0);
        EXPECT_EQ(
            b.LinkBoxes(),
            (std::vector<Box>{{"LoadPlugin", "Failed to open plugin file!", ui::BoxKind::Error}}));
        EXPECT_EQ(DlgStatus, ui::kNoWindow);
        EXPECT_TRUE(b.tap.sent.empty());
        EXPECT_FALSE(HeldOpen(b.h.PathOf("Finished/game.nes")));
    }
}

TEST(RamCartFaults, TheImageIsHeldOpenOnlyWhileTheLoadNeedsIt) {
    RamCartBench b;
    b.Slot("ram-cnrom");
    const std::string path = b.h.PathOf("Finished/" + b.PutImage(Image({3, 2, 4})));
    bool openAtPrompt = false, openAtHandshake = true;
    b.ScriptLoad(kDovetta, "game.nes");
    b.h.user().DuringBox("mirroring", [&] { openAtPrompt = HeldOpen(path); });
    b.h.user().DuringPump([&](ui::Window) { openAtHandshake = HeldOpen(path); });
    b.h.PressStatusOk();
    b.h.PressStatusOk();
    ASSERT_EQ(b.RamCart(), 1);
    EXPECT_TRUE(openAtPrompt);
    EXPECT_FALSE(openAtHandshake) << "closed before the write-protect wait";
    EXPECT_FALSE(HeldOpen(path));
}

// What the cartridge in the slot does to a load: the flashers learn it from the result byte (or
// a progress byte that does not come); the RAM loaders have nothing to learn it from.
TEST(RamCartFaults, CartridgesThatFailOrTakeNothing) {
    enum Outcome { kLoaded, kWriteError, kReadTimeout };
    struct Case {
        const char* name;
        LoaderRow loader;
        const char* slot;  // "" for an empty slot
        std::function<void(vcon::WritableBoard&)> arrange;
        Outcome outcome;
        // What the board holds afterwards, as a function of what was sent.
        std::function<bool(const vcon::WritableBoard&, const Bytes& sent)> holds;
    } cases[] = {
        {"erase fails", kPellan, "flash-unrom",
         [](vcon::WritableBoard& w) { w.faults.eraseFails = true; }, kWriteError,
         // Programmed over the old (erased) contents: the data is there, the chip said no.
         [](const vcon::WritableBoard& w, const Bytes& sent) { return w.PrgMemory() == sent; }},
        {"writes fail from 100 KiB", kTrelliq, "flash-unrom",
         [](vcon::WritableBoard& w) { w.faults.writeFailsAt = 100 * 1024; }, kWriteError,
         [](const vcon::WritableBoard& w, const Bytes& sent) {
             Bytes expected = Slice(sent, 0, 100 * 1024);
             expected.resize(256 * 1024, 0xFF);
             return w.PrgMemory() == expected;
         }},
        {"a progress byte past the time-out", kSorvan, "flash-unrom",
         [](vcon::WritableBoard& w) { w.faults.lateProgressByte = 10; }, kReadTimeout,
         [](const vcon::WritableBoard& w, const Bytes&) {
             return w.PrgMemory() == Bytes(256 * 1024, 0xFF);
         }},
        {"write-protected flash", kPellan, "flash-unrom",
         [](vcon::WritableBoard& w) { w.writeProtected = true; }, kWriteError,
         [](const vcon::WritableBoard& w, const Bytes&) {
             return w.PrgMemory() == Bytes(256 * 1024, 0xFF);
         }},
        {"4 MB: erase fails", kNollet, "flash-4m",
         [](vcon::WritableBoard& w) { w.faults.eraseFails = true; }, kWriteError, nullptr},
        {"4 MB: the erase reply past the wait", kNollet, "flash-4m",
         [](vcon::WritableBoard& w) { w.faults.lateProgressByte = 0; }, kReadTimeout, nullptr},
        {"a flasher on a RAM cartridge", kTrelliq, "ram-nrom", nullptr, kWriteError, nullptr},
        {"a flasher on an empty slot", kSorvan, "", nullptr, kWriteError, nullptr},
        {"4 MB flasher on the 256 KiB flash", kNollet, "flash-unrom", nullptr, kWriteError,
         [](const vcon::WritableBoard& w, const Bytes& sent) {
             return w.PrgMemory() == Slice(sent, 1, 256 * 1024);
         }},
        // The RAM loaders end as if all was well: the cartridge keeps what it had.
        {"write-protected RAM", kKetra, "ram-nrom",
         [](vcon::WritableBoard& w) { w.writeProtected = true; }, kLoaded,
         [](const vcon::WritableBoard& w, const Bytes&) {
             return w.PrgMemory() == Bytes(256 * 1024, 0);
         }},
        {"a RAM loader on flash", kTrelliqLite, "flash-unrom", nullptr, kLoaded,
         [](const vcon::WritableBoard& w, const Bytes&) {
             return w.PrgMemory() == Bytes(256 * 1024, 0xFF);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RamCartBench b;
        vcon::WritableBoard* board = nullptr;
        if (*c.slot)
            board = &b.Slot(c.slot);
        else
            b.h.console().InsertCartridge(nullptr);
        if (c.arrange) c.arrange(*board);
        const bool big = c.loader == kNollet;
        const Bytes image = Image({c.loader == kKetra ? 0 : 2, c.loader == kTrelliq ? 4 : 2, 0}, 4,
                                  big ? 4096 * kK : -1);
        b.ScriptLoad(c.loader, b.PutImage(image));
        if (c.outcome != kReadTimeout) b.h.PressStatusOk();
        EXPECT_EQ(b.RamCart(), c.outcome == kLoaded ? 1 : 0);
        if (c.outcome == kReadTimeout) {
            EXPECT_EQ(
                b.h.Boxes(),
                (std::vector<Box>{{"ReadByteEx", "USB Error: Read Timeout", ui::BoxKind::Error}}));
        } else {
            EXPECT_EQ(b.h.StatusLines().back(),
                      c.outcome == kLoaded ? "Program running - Press OK to exit."
                                           : "An error occurred while writing to the cartridge!");
        }
        EXPECT_EQ(DlgStatus, ui::kNoWindow);
        if (c.holds) {
            EXPECT_TRUE(c.holds(*board, b.Payload())) << "what the cartridge holds";
        }
    }
}

// Each progress byte of an erase comes well inside the link's read time-out, one per sector; the
// host reads each as it comes (the first few came during the pause after the start).
TEST(RamCartFaults, EraseProgressIsSpreadOverTimeWithinTheTimeOut) {
    RamCartBench b;
    b.Slot("flash-unrom");
    b.ScriptLoad(kPellan, b.PutImage(Image({2, 16, 0})));
    b.h.PressStatusOk();
    ASSERT_EQ(b.RamCart(), 1);
    const std::vector<uint64_t>& t = b.tap.readTimes;
    ASSERT_EQ(t.size(), 1u + 64u + 1u);  // n, the progress bytes, the result
    const uint64_t erase = t[64] - t[0];
    EXPECT_GE(erase, 60 * vcon::kSectorEraseUs);
    EXPECT_LE(erase, 64 * vcon::kSectorEraseUs);
    for (size_t i = 1; i <= 64; ++i) {
        EXPECT_LE(t[i] - t[i - 1], vcon::kSectorEraseUs) << i;
        EXPECT_LT(t[i] - t[i - 1], link_values::kReadTimeoutMs * 1000 / 10) << i;
    }
}
