// Build-time generator of the virtual console's plugin set. Writes into the directory given as
// its only argument:
//   Plugdone/*.bin  every plugin file the client asks for by name, one dump plugin per mapper
//                   model of the virtual console, a save-RAM writer and a stand-alone plugin;
//   demo.nes        the demo cartridge;
//   mappers.dat     the catalogue that offers those plugins.
// Each file is written to a temporary name and renamed into place. Any failure ends the tool
// with a message and exit status 1, so the build stops.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "demo_cart.h"
#include "mappers_dat.h"
#include "plugin_file.h"

namespace fs = std::filesystem;

namespace {

struct PluginFileEntry {
    const char* file;
    const char* text;  // chip-layout records for the UNIF writer, or none
};

// Every plugin file of the set. The tag in each one names the device program that the virtual
// console runs for it: the file name without ".bin".
//
// Dump plugins carry layout records only where their board has one fixed layout: the CNROM
// plugin always sends 32K PRG and 32K CHR. The others dump boards whose sizes vary, so they
// carry no text and the UNIF writer stores the whole PRG and CHR files as single chunks.
constexpr PluginFileEntry kPlugins[] = {
    // Asked for by name by the client.
    {"clear.bin", ""},
    {"tallisk.bin", ""},
    {"garset.bin", ""},
    {"garup.bin", ""},
    {"gardn.bin", ""},
    {"rdump1.bin", ""},
    {"rdump2.bin", ""},
    {"regtest.bin", ""},
    {"ketra.bin", ""},
    {"dovetta.bin", ""},
    {"pellan.bin", ""},
    {"tqlite.bin", ""},
    {"tq.bin", ""},
    {"sorvan.bin", ""},
    {"nollet17.bin", ""},
    // Dump plugins, one per mapper model of the virtual console.
    {"dump_nrom.bin", ""},
    {"dump_mmc1.bin", ""},
    {"dump_unrom.bin", ""},
    {"dump_cnrom.bin", "P00080C00080"},
    {"dump_axrom.bin", ""},
    {"dump_mmc3.bin", ""},
    // Save-RAM writer and stand-alone plugin.
    {"wramwrite.bin", ""},
    {"idle.bin", ""},
};

// The user-defined entry names no real file: choosing it lets the user pick any plugin file.
constexpr int kUserDefinedNum = 998;

std::vector<CatalogueCategory> Catalogue() {
    return {
        {0,
         "Cartridge dumpers",
         {
             {"NES-NROM", "dump_nrom.bin", 0, "NROM: 16K or 32K PRG, 8K CHR"},
             {"NES-SLROM", "dump_mmc1.bin", 1, "MMC1: up to 512K PRG, 128K CHR"},
             {"NES-UNROM", "dump_unrom.bin", 2, "UNROM: up to 256K PRG, CHR RAM"},
             {"NES-CNROM", "dump_cnrom.bin", 3, "CNROM: 32K PRG, 32K CHR"},
             {"NES-AOROM", "dump_axrom.bin", 7, "AxROM: up to 256K PRG, CHR RAM"},
             {"NES-TLROM", "dump_mmc3.bin", 4, "MMC3: up to 512K PRG, 256K CHR, WRAM"},
             {"CUSTOM", "custom.bin", kUserDefinedNum, "User-Defined Mapper"},
         }},
        {1,
         "Save-RAM writers",
         {
             {"WRAM Writer", "wramwrite.bin", 0, "Writes a .sav file to WRAM at $6000"},
         }},
        {2,
         "Stand-alone plugins",
         {
             {"Idle", "idle.bin", 0, "Does nothing until the next reset"},
         }},
    };
}

// The catalogue must not offer a plugin that the set does not hold.
void CheckCatalogueFiles(const std::vector<CatalogueCategory>& categories) {
    for (const CatalogueCategory& category : categories) {
        for (const CatalogueEntry& entry : category.entries) {
            if (entry.num == kUserDefinedNum) continue;
            bool found = false;
            for (const PluginFileEntry& plugin : kPlugins)
                found = found || entry.file == plugin.file;
            if (!found) throw std::runtime_error("catalogue names a missing plugin: " + entry.file);
        }
    }
}

std::string ErrnoText() {
    return std::strerror(errno);
}

// Writes under a temporary name next to the target, then renames it into place, so a reader
// never sees a half-written file.
void WriteFile(const fs::path& path, const void* data, std::size_t size) {
    fs::path temporary = path;
    temporary += ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        throw std::runtime_error("cannot create " + temporary.string() + ": " + ErrnoText());
    }
    const bool written = std::fwrite(data, 1, size, file) == size;
    std::string error = written ? "" : ErrnoText();
    if (std::fclose(file) != 0 && written) error = ErrnoText();
    if (!written || !error.empty()) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw std::runtime_error("cannot write " + temporary.string() + ": " + error);
    }
    std::error_code ec;
    fs::rename(temporary, path, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw std::runtime_error("cannot rename " + temporary.string() + " to " + path.string() +
                                 ": " + ec.message());
    }
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    WriteFile(path, bytes.data(), bytes.size());
}

void WriteFile(const fs::path& path, std::string_view text) {
    WriteFile(path, text.data(), text.size());
}

void Generate(const fs::path& out) {
    const std::vector<CatalogueCategory> catalogue = Catalogue();
    CheckCatalogueFiles(catalogue);
    const std::string mappers = MakeMappersDat(catalogue);

    const fs::path plugin_dir = out / "Plugdone";
    std::error_code ec;
    fs::create_directories(plugin_dir, ec);
    if (ec) throw std::runtime_error("cannot create " + plugin_dir.string() + ": " + ec.message());

    for (const PluginFileEntry& plugin : kPlugins) {
        WriteFile(plugin_dir / plugin.file, MakePluginFile(plugin.file, plugin.text));
    }
    // The build tracks these two; they are written last so that a failed run leaves them stale
    // and the next build runs the tool again.
    WriteFile(out / "demo.nes", MakeDemoCartridge());
    WriteFile(out / "mappers.dat", mappers);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '\0') {
        std::fprintf(stderr, "usage: make_plugin_set OUTPUT_DIRECTORY\n");
        return 1;
    }
    try {
        Generate(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_plugin_set: %s\n", e.what());
        return 1;
    }
    return 0;
}
