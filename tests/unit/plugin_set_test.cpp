// The plugin set generated for the virtual console at build time, read the way the client
// (catalogue, plugin loader, UNIF writer) and the virtual console (device program tag) read it.
#include "state/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "commands/console_commands.h"
#include "harness.h"
#include "link/io.h"
#include "state/settings.h"
#include "vcon/cartridge.h"
#include "vcon/console.h"
#include "vcon/mapper.h"

#ifndef KORVANE_PLUGIN_SET_DIR
#define KORVANE_PLUGIN_SET_DIR ""
#endif

namespace {

const std::string kSetDir = KORVANE_PLUGIN_SET_DIR;

constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kCodeSize = 1024;
constexpr unsigned kCodeOrigin = 0x0400;

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

constexpr const char* kNoSetDir = "built without KORVANE_PLUGIN_SET_DIR";

// A plugin as the loader and the console take it: header, code block with the device program's
// tag behind an endless loop, then the text. Returns the text.
std::string CheckPlugin(const std::string& file) {
    SCOPED_TRACE(file);
    const std::vector<uint8_t> bytes = ReadAll(kSetDir + "/Plugdone/" + file);
    if (bytes.size() < kHeaderSize + kCodeSize) {
        ADD_FAILURE() << "missing or shorter than 1152 bytes: " << bytes.size();
        return {};
    }
    const auto block = bytes.begin() + kHeaderSize;
    const auto block_end = block + kCodeSize;

    // The tag with its zero byte, so that "clear" cannot match a longer name.
    const std::string stem = file.substr(0, file.size() - 4);
    const std::string tag = "KVCON:" + stem + std::string(1, '\0');
    const auto tag_at = std::search(block, block_end, tag.begin(), tag.end());
    EXPECT_TRUE(tag_at != block_end) << "no tag KVCON:" << stem << " in the code block";

    // JMP to its own address, before the tag so the loop never runs into it.
    bool loops = false;
    for (auto at = block; at + 2 < tag_at && !loops; ++at) {
        const unsigned address = kCodeOrigin + static_cast<unsigned>(at - block);
        loops = at[0] == 0x4C && static_cast<unsigned>(at[1] | (at[2] << 8)) == address;
    }
    EXPECT_TRUE(loops) << "no JMP-to-self loop ahead of the tag";
    return std::string(block_end, bytes.end());
}

// Whole records of six characters: 'P' or 'C', a chunk digit, four hexadecimal size digits;
// no more than the 255 characters the client keeps.
bool IsLayoutText(const std::string& text) {
    if (text.size() > 255 || text.size() % 6 != 0) return false;
    for (std::size_t at = 0; at < text.size(); at += 6) {
        const std::string record = text.substr(at, 6);
        if ((record[0] != 'P' && record[0] != 'C') || record[1] < '0' || record[1] > '9' ||
            record.find_first_not_of("0123456789ABCDEFabcdef", 2) != std::string::npos) {
            return false;
        }
    }
    return true;
}

class PluginSetCatalogue : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(kSetDir.empty()) << kNoSetDir;
        vcon::RegisterBuiltinPrograms();
        std::vector<CatalogueProblem> problems;
        ASSERT_TRUE(BuildCatalogue(kSetDir + "/mappers.dat", &problems));
        for (const CatalogueProblem& problem : problems) {
            ADD_FAILURE() << "mappers.dat line " << problem.line << ": " << problem.what;
        }
    }
    void TearDown() override { FreeCatalogue(); }

    static const PluginCategory* FirstOfType(int type) {
        for (const PluginCategory* category : Plugins) {
            if (category != nullptr && category->type == type) return category;
        }
        return nullptr;
    }
};

TEST(PluginSet, FilesTheClientAsksForByNameAreValidPlugins) {
    ASSERT_FALSE(kSetDir.empty()) << kNoSetDir;
    const char* const kFiles[] = {
        "clear.bin",  "tallisk.bin", "garset.bin",  "garup.bin",  "gardn.bin",
        "rdump1.bin", "rdump2.bin",  "regtest.bin", "ketra.bin",  "dovetta.bin",
        "pellan.bin", "tqlite.bin",  "tq.bin",      "sorvan.bin", "nollet17.bin",
    };
    for (const char* file : kFiles) CheckPlugin(file);
}

TEST_F(PluginSetCatalogue, OffersEveryCommandItsCategory) {
    // The dump chooser starts at the first category: it must be the dumpers, with the
    // user-defined entry among them.
    ASSERT_GE(Plugins.size(), 2u);
    ASSERT_NE(Plugins[0], nullptr);
    EXPECT_EQ(Plugins[0]->type, 0);
    const auto& dumpers = Plugins[0]->list;
    EXPECT_TRUE(std::any_of(dumpers.begin(), dumpers.end(),
                            [](const PluginInfo* p) { return p != nullptr && p->num == 998; }));
    EXPECT_NE(FirstOfType(1), nullptr) << "no save-RAM writer category";
    EXPECT_NE(FirstOfType(2), nullptr) << "no stand-alone category";
    EXPECT_EQ(Plugins.back(), nullptr);
    EXPECT_EQ(Plugins[Plugins.size() - 2]->type, -1) << "built-in category not last";
}

TEST_F(PluginSetCatalogue, EveryListedPluginExistsAndDumpersCarryLayoutRecords) {
    std::set<int> dump_mappers;
    for (const PluginCategory* category : Plugins) {
        if (category == nullptr) continue;
        for (const PluginInfo* plugin : category->list) {
            if (plugin == nullptr || plugin->num == 998) continue;
            const std::string text = CheckPlugin(plugin->file);
            if (category->type != 0) continue;
            dump_mappers.insert(plugin->num);
            EXPECT_TRUE(IsLayoutText(text)) << plugin->file << ": \"" << text << "\"";
            const std::string program = plugin->file.substr(0, plugin->file.size() - 4);
            EXPECT_TRUE(vcon::ProgramKnown(program)) << plugin->file << ": no device program";
        }
    }
    // A dump plugin for each mapper the virtual console models, and none for a mapper it reads
    // flat (that dump would be wrong and still end in success).
    const std::vector<int> models = vcon::ModelledMappers();
    EXPECT_EQ(dump_mappers, std::set<int>(models.begin(), models.end()));
}

// Each dump plugin of the set, run by Dump Cart on the largest board of its mapper that its
// catalogue line names, gives back the cartridge's image and its save RAM.
TEST(PluginSetDumps, EveryDumperReadsItsBoardBackThroughItsBankSwitching) {
    ASSERT_FALSE(kSetDir.empty()) << kNoSetDir;
    struct Board {
        int prg16;  // 16 KiB units
        int chr8;   // 8 KiB units; 0 = CHR RAM
        bool battery;
    };
    const std::map<int, Board> boards = {
        {0, {2, 1, false}}, {1, {32, 16, true}}, {2, {16, 0, false}},
        {3, {2, 4, false}}, {4, {32, 32, true}}, {7, {16, 0, false}},
    };
    harness::Harness h;
    std::filesystem::copy(kSetDir + "/Plugdone", h.PathOf("Plugdone"),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(BuildCatalogue(kSetDir + "/mappers.dat", nullptr));
    h.MakeDir("out/");
    Path_PRG = Path_CHR = Path_WRAM = Path_NES = Path_CRC = h.PathOf("out/");
    SaveCRC = SaveFiles = MakeUnif = 0;
    ASSERT_EQ(OpenPort(), 1);
    ASSERT_FALSE(Plugins.empty());
    ASSERT_NE(Plugins[0], nullptr);
    std::set<int> dumped;
    const auto& dumpers = Plugins[0]->list;
    for (size_t row = 0; row < dumpers.size(); ++row) {
        const PluginInfo* plugin = dumpers[row];
        if (plugin == nullptr || plugin->num == 998) continue;
        SCOPED_TRACE(plugin->file);
        auto board = boards.find(plugin->num);
        if (board == boards.end()) {
            ADD_FAILURE() << "no board to dump for mapper " << plugin->num;
            continue;
        }
        const Board& b = board->second;
        // iNES: vertical mirroring, a battery where the board has one, distinct bytes elsewhere.
        std::vector<uint8_t> image = harness::Ines{.prg16 = b.prg16,
                                                   .chr8 = b.chr8,
                                                   .mapper = plugin->num,
                                                   .vertical = true,
                                                   .battery = b.battery}
                                         .Header();
        image.resize(16 + static_cast<size_t>(b.prg16) * 0x4000 +
                     static_cast<size_t>(b.chr8) * 0x2000);
        uint32_t x = static_cast<uint32_t>(plugin->num) * 2654435761u + 1;
        for (size_t i = 16; i < image.size(); ++i) {
            x = x * 1103515245u + 12345u;
            image[i] = static_cast<uint8_t>(x >> 16);
        }
        std::string error, note;
        auto cart = vcon::Cartridge::FromImage(image, &error, &note);
        ASSERT_TRUE(cart) << error;
        EXPECT_EQ(note, "");
        std::vector<uint8_t> wram(0x2000);
        if (b.battery) {
            for (size_t i = 0; i < wram.size(); ++i) wram[i] = static_cast<uint8_t>(i * 7 + row);
            cart->Wram() = wram;
        }
        h.console().InsertCartridge(std::move(cart));
        for (const char* f : {"out/dump.nes", "out/dump.sav"}) std::filesystem::remove(h.PathOf(f));
        h.ChoosePlugin(0, static_cast<int>(row));
        h.AnswerPrompt("dump");
        h.PressStatusOk();
        if (b.battery) h.AnswerQuestion(ui::Answer::Yes, "Really has battery?");
        int result = -1;
        ASSERT_TRUE(h.Run([&] { result = CMD_DUMPCART(); }));
        EXPECT_EQ(result, 1);
        const std::string nes = h.ReadFile("out/dump.nes");
        EXPECT_TRUE(std::vector<uint8_t>(nes.begin(), nes.end()) == image)
            << "the image differs from the cartridge";
        if (b.battery) {
            const std::string sav = h.ReadFile("out/dump.sav");
            EXPECT_TRUE(std::vector<uint8_t>(sav.begin(), sav.end()) == wram)
                << "the .sav differs from the save RAM";
        }
        dumped.insert(plugin->num);
    }
    const std::vector<int> models = vcon::ModelledMappers();
    EXPECT_EQ(dumped, std::set<int>(models.begin(), models.end()));
}

TEST(PluginSet, DemoCartridgeStartsItsProgram) {
    ASSERT_FALSE(kSetDir.empty()) << kNoSetDir;
    const std::vector<uint8_t> image = ReadAll(kSetDir + "/demo.nes");
    constexpr std::size_t kPrg = 16384, kChr = 8192;
    ASSERT_EQ(image.size(), 16 + kPrg + kChr);
    const std::vector<uint8_t> header(image.begin(), image.begin() + 16);
    EXPECT_EQ(header,
              (std::vector<uint8_t>{'N', 'E', 'S', 0x1A, 1, 1, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    // A 16K bank answers at $C000-$FFFF; the vectors sit in its last six bytes.
    const auto prg = image.begin() + 16;
    auto vector = [&](unsigned address) {
        const std::size_t at = address - 0xC000;
        return static_cast<unsigned>(prg[at] | (prg[at + 1] << 8));
    };
    auto byte_at = [&](unsigned address) { return prg[address - 0xC000]; };
    const unsigned reset = vector(0xFFFC);
    ASSERT_GE(reset, 0xC000u);
    ASSERT_LT(reset, 0xFFFAu);
    EXPECT_EQ(byte_at(reset), 0x78) << "reset code does not begin with SEI";
    for (unsigned v : {0xFFFAu, 0xFFFEu}) {
        ASSERT_GE(vector(v), 0xC000u);
        ASSERT_LT(vector(v), 0xFFFAu);
        EXPECT_EQ(byte_at(vector(v)), 0x40) << "interrupt vector not on an RTI";
    }

    // A pattern to see: many different tiles, not a blank or uniform CHR.
    std::set<std::vector<uint8_t>> tiles;
    for (auto tile = prg + kPrg; tile < image.end(); tile += 16) tiles.emplace(tile, tile + 16);
    EXPECT_GE(tiles.size(), 16u);
}

}  // namespace
