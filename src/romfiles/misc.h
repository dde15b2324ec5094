// The image writers: iNES (.nes) and UNIF (.unf) images built from raw PRG and CHR files, and the
// path helper that every ROM tool forms its file names with.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// The questions of the image writers, answered by korvane-cli by their text.
inline constexpr const char* kAskReallyBattery = "Really has battery?";
inline constexpr const char* kAskDumper =
    "Enter your name for Dumper Information block (cancel for default)";
inline constexpr const char* kAskCartName = "Cartridge Name (cancel for none)";
inline constexpr const char* kAskControllers =
    "0:joypad, 1:zapper, 2:ROB, 3:Arkanoid, 4:PowerPad, 5:FourScore\n\n"
    "Enter controllers used, separated w/spaces (e.g. 0 1 5)\n";
inline constexpr const char* kAskDescription = "Description Text (cancel for none)";

// dest = first + second + third (directory + base name + extension); returns dest. Any of the
// three may be dest itself.
std::string& strjoin3(std::string& dest, std::string_view first, std::string_view second,
                      std::string_view third);

// Which raw files a writer builds its image from, and how much of them the image took. The file
// tools take the CHR file whenever it is there; a dump takes only the files it wrote itself, so
// that a .chr left by an earlier dump under the same name never enters the image of a cartridge
// with CHR RAM.
struct ImageInputs {
    bool takeChr = true;  // false: the image gets no CHR data, whatever file is there
    // Set when the image was written: it holds every byte of the PRG file, of the CHR file (also
    // true when it took none). A caller removes only a raw file that an image holds in full.
    bool prgWhole = false;
    bool chrWhole = false;
};

// Builds Path_NES + base + ".nes" from Path_PRG + base + ".prg" and, when it exists,
// Path_CHR + base + ".chr". mapper -1 writes nothing and returns 0. A non-zero battery is
// confirmed with the user first. Returns 1 after the success message; 0 when nothing was written
// (every failure is reported in a box naming the file, and no partial image is left).
int WriteNES(const std::string& base, int mapper, int battery, int vertical, int fourScreen,
             ImageInputs* inputs = nullptr);

// One UNIF chunk: the four ID characters, the length (little-endian) and, when `data` is given,
// the data; without data the caller writes the data itself. False when a write failed.
bool UNIFchunk(FILE* file, const char* id, const void* data, uint32_t length);

// Builds Path_NES + base + ".unf" from the PRG and CHR files as WriteNES does, asking the user for
// the dumper's name, the cartridge name, the controllers and a description. The PRG/CHR chunks
// follow the chip layout in ROMstring. Returns 1 after the success message, 0 otherwise.
int WriteUNIF(const std::string& base, const std::string& board, int battery, int vertical,
              int fourScreen, int mapperControlled, ImageInputs* inputs = nullptr);
