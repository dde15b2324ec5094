// A writable cartridge's contents between runs: the file it is kept in, what the desktop client
// finds there at its next start, and files that are damaged, foreign or no files at all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "harness.h"
#include "link/io.h"
#include "startup/config.h"
#include "startup/device_choice.h"
#include "vcon/console.h"
#include "vcon/slot_save.h"
#include "vcon/writable_cartridge.h"

using harness::Harness;

namespace {

// A flash board with a game of its own in it, as a load leaves it.
std::shared_ptr<vcon::WritableBoard> FlashedBoard() {
    auto board = std::make_shared<vcon::WritableBoard>(vcon::WritableKind::FlashUnrom);
    for (size_t i = 0; i < board->PrgCapacity(); ++i)
        board->Program(i, static_cast<uint8_t>(i * 13 + (i >> 10)));
    board->mirroring = vcon::Mirroring::Vertical;
    board->Present({2, 128 * 1024, 0});
    return board;
}

std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// The desktop client at its next start finds the game the last load left, in the shape and
// with the switch that load gave it; a load into the slot is written back at once.
TEST(WritableCartridgeSave, TheNextStartOfTheClientFindsTheLastLoad) {
    Harness h;
    h.WriteCatalogue();
    h.WriteIni("[Virtual Console]\nEnabled=1\nWritable=flash-unrom\n");
    const auto saved = FlashedBoard();
    const std::string file = vcon::SlotSavePath(h.Dir(), "flash-unrom");
    ASSERT_TRUE(vcon::SaveBoard(*saved, file));

    SetDriverOverride(nullptr);
    ASSERT_TRUE(h.Run([] { Startup(); }));
    vcon::Console* console = ActiveVirtualConsole();
    ASSERT_NE(console, nullptr);
    ASSERT_NE(console->Cart(), nullptr);
    EXPECT_TRUE(
        console->Cart()->Prg() ==
        std::vector<uint8_t>(saved->PrgMemory().begin(), saved->PrgMemory().begin() + 128 * 1024));
    EXPECT_EQ(console->Cart()->HeaderMirroring(), vcon::Mirroring::Vertical);
    EXPECT_EQ(console->Cart()->MapperNumber(), 2);

    // A load erases and programs, then presents the game: the file follows.
    vcon::WritableBoard* board = vcon::WritableIn(*console);
    ASSERT_NE(board, nullptr);
    for (size_t sector = 0; sector < board->Sectors(); ++sector) board->EraseSector(sector);
    board->Program(5, 0x42);
    board->mirroring = vcon::Mirroring::Horizontal;
    board->PresentIn(*console, {2, 16 * 1024, 0});
    ClosePort();
    ResetDeviceChoice();
    ASSERT_TRUE(h.Run([] { Startup(); }));
    console = ActiveVirtualConsole();
    ASSERT_NE(console, nullptr);
    ASSERT_EQ(console->Cart()->Prg().size(), 16u * 1024);
    EXPECT_EQ(console->Cart()->Prg()[5], 0x42);
    EXPECT_EQ(console->Cart()->Prg()[6], 0xFF);
    EXPECT_EQ(console->Cart()->HeaderMirroring(), vcon::Mirroring::Horizontal);
    // No temporary file is left beside the save file.
    EXPECT_EQ(FilesIn(h.Dir()),
              (std::vector<std::string>{"Plugdone", "USB Korvane.ini", "mappers.dat",
                                        "virtual-flash-unrom.sav"}));
}

// Whatever the file holds, the board comes out whole: its own contents from a good file, blank
// from anything else, and the file's bytes never reach past the board's memories.
TEST(WritableCartridgeSave, AFileThatIsNoSavedBoardOfItsKindGivesABlankCartridge) {
    const std::string good = vcon::EncodeBoard(*FlashedBoard());
    auto cut = [&](size_t n) { return good.substr(0, n); };
    auto with = [&](size_t at, char value) {
        std::string s = good;
        s[at] = value;
        return s;
    };
    const size_t afterName = 8 + 1 + std::string("flash-unrom").size();
    struct Case {
        const char* name;
        std::string data;
        bool taken;
    } cases[] = {
        {"the whole file", good, true},
        {"empty", "", false},
        {"the magic only", cut(8), false},
        {"cut in the PRG", cut(good.size() / 2), false},
        {"one byte short", cut(good.size() - 1), false},
        {"a byte too many", good + "x", false},
        {"another magic", with(0, 'X'), false},
        {"a name longer than the file", with(8, '\xFF'), false},
        {"another kind's name", with(9, 'g'), false},
        {"a mirroring beyond four-screen", with(afterName, 3), false},
        {"a mapper beyond any header", with(afterName + 2, '\x10'), false},
        {"a shape larger than the board", with(afterName + 6, '\x7F'), false},
        {"a PRG of another length", with(afterName + 11, '\x05'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vcon::WritableBoard board(vcon::WritableKind::FlashUnrom);
        EXPECT_EQ(vcon::DecodeBoard(c.data, &board), c.taken);
        if (c.taken) {
            EXPECT_TRUE(board.PrgMemory() == FlashedBoard()->PrgMemory());
            EXPECT_EQ(board.mirroring, vcon::Mirroring::Vertical);
            EXPECT_EQ(board.Shape().prgBytes, 128u * 1024);
        } else {
            EXPECT_TRUE(board.PrgMemory() == std::vector<uint8_t>(board.PrgCapacity(), 0xFF));
            EXPECT_EQ(board.mirroring, vcon::Mirroring::Horizontal);
        }
        ASSERT_EQ(board.PrgMemory().size(), 256u * 1024);
        ASSERT_EQ(board.ChrMemory().size(), 8u * 1024);
    }
}

// A save path that is a directory, a FIFO nobody writes or a link to another file: starting
// never waits and never fails, and writing replaces the name instead of following it.
TEST(WritableCartridgeSave, ThePathIsReadWithoutWaitingAndReplacedWithoutFollowingALink) {
    Harness h;
    const std::string file = vcon::SlotSavePath(h.Dir(), "ram-nrom");
    std::string error;
    for (const char* what : {"directory", "fifo"}) {
        SCOPED_TRACE(what);
        std::filesystem::remove_all(file);
        if (std::string(what) == "directory")
            std::filesystem::create_directory(file);
        else
            ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
        auto cart = vcon::MakeSlotCartridge("ram-nrom", &error, h.Dir());
        ASSERT_NE(cart, nullptr);
        EXPECT_TRUE(cart->Prg() == std::vector<uint8_t>(32 * 1024, 0));
        // A directory cannot be replaced and stays; a FIFO is replaced by the file without
        // being opened. No temporary file is left either way.
        const bool directory = std::string(what) == "directory";
        const size_t before = FilesIn(h.Dir()).size();
        EXPECT_EQ(vcon::SaveBoard(*cart->writable, file), !directory);
        EXPECT_EQ(FilesIn(h.Dir()).size(), before);
        EXPECT_EQ(std::filesystem::is_directory(file), directory);
        EXPECT_EQ(std::filesystem::is_regular_file(file), !directory);
    }
    std::filesystem::remove_all(file);
    h.WriteFile("victim.txt", "keep me");
    std::filesystem::create_symlink(h.PathOf("victim.txt"), file);
    h.console().InsertCartridge(vcon::MakeSlotCartridge("ram-nrom", &error, h.Dir()));
    vcon::WritableBoard* board = vcon::WritableIn(h.console());
    ASSERT_NE(board, nullptr);
    board->StorePrg(0, 0xAB);
    board->PresentIn(h.console(), board->Shape());
    EXPECT_EQ(h.ReadFile("victim.txt"), "keep me");
    EXPECT_FALSE(std::filesystem::is_symlink(file));
    vcon::WritableBoard back(vcon::WritableKind::RamNrom);
    EXPECT_TRUE(vcon::RestoreBoard(&back, file));
    EXPECT_EQ(back.PrgMemory()[0], 0xAB);
}
