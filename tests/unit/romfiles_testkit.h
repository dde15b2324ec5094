// Shared pieces of the ROM-tool tests: a fixture with its own directories, test data, a CRC-32
// and small iNES and UNIF readers written from the formats alone (not from the writers' code),
// so that the images are checked by a second, independent reading.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness.h"
#include "link/io.h"
#include "platform/sys/files.h"
#include "state/settings.h"

namespace romtest {

using harness::Pattern;

// Bit by bit, as the format defines it.
inline uint32_t Crc32(const std::string& data) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : data) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline std::string Le32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
    return s;
}

inline uint32_t ReadLe32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
    return v;
}

struct Ines {
    std::string error;  // empty when the image reads
    int prgUnits = 0;
    int chrUnits = 0;
    int mapper = 0;
    uint8_t flags6 = 0;
    uint8_t flags7 = 0;
    std::string prg;
    std::string chr;
};

// Requires the signature, zero bytes 8-15, no trainer and exactly the announced length.
inline Ines ReadInes(const std::string& file) {
    Ines r;
    if (file.size() < 16 || file.compare(0, 4, "NES\x1A") != 0) {
        r.error = "no iNES signature";
        return r;
    }
    r.prgUnits = static_cast<unsigned char>(file[4]);
    r.chrUnits = static_cast<unsigned char>(file[5]);
    r.flags6 = static_cast<uint8_t>(file[6]);
    r.flags7 = static_cast<uint8_t>(file[7]);
    r.mapper = (r.flags6 >> 4) | (r.flags7 & 0xF0);
    if (file.find_first_not_of('\0', 8) < 16) r.error = "bytes 8-15 not zero";
    if (r.flags7 & 0x0F) r.error = "low bits of byte 7 set";
    if (r.flags6 & 0x04) r.error = "trainer flag set";
    size_t prgBytes = r.prgUnits * 16384u;
    size_t chrBytes = r.chrUnits * 8192u;
    if (file.size() != 16 + prgBytes + chrBytes) r.error = "length differs from the header";
    if (!r.error.empty()) return r;
    r.prg = file.substr(16, prgBytes);
    r.chr = file.substr(16 + prgBytes, chrBytes);
    return r;
}

struct Chunk {
    std::string id;
    std::string data;
};

struct Unif {
    std::string error;
    uint32_t revision = 0;
    std::vector<Chunk> chunks;

    std::vector<std::string> Ids() const {
        std::vector<std::string> ids;
        for (const auto& c : chunks) ids.push_back(c.id);
        return ids;
    }
    // The data of the first chunk with this ID ("<missing>" when there is none).
    std::string Data(const std::string& id) const {
        for (const auto& c : chunks)
            if (c.id == id) return c.data;
        return "<missing>";
    }
};

// Requires the signature, zero reserved bytes and chunks that end exactly at the end of the file.
inline Unif ReadUnif(const std::string& file) {
    Unif u;
    if (file.size() < 32 || file.compare(0, 4, "UNIF") != 0) {
        u.error = "no UNIF header";
        return u;
    }
    u.revision = ReadLe32(file, 4);
    if (file.find_first_not_of('\0', 8) < 32) u.error = "reserved bytes not zero";
    size_t at = 32;
    while (at < file.size()) {
        if (file.size() - at < 8) {
            u.error = "chunk header cut short";
            break;
        }
        uint32_t length = ReadLe32(file, at + 4);
        if (file.size() - at - 8 < length) {
            u.error = "chunk data cut short";
            break;
        }
        u.chunks.push_back(Chunk{file.substr(at, 4), file.substr(at + 8, length)});
        at += 8 + length;
    }
    return u;
}

// A file of `size` bytes that takes no room on disk (for the too-large cases).
inline void SparseFile(const std::string& path, uintmax_t size) {
    { std::ofstream(path, std::ios::binary); }
    std::filesystem::resize_file(path, size);
}

// Names of the files in a directory, sorted.
inline std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A harness with directories of its own for raw files ("prg/", "chr/") and images ("nes/"),
// no layout text, SaveFiles off and the date fixed at 14 March 2005.
class RomFilesTest : public ::testing::Test {
  public:
    void SetUp() override {
        for (const char* d : {"prg", "chr", "nes"}) h.MakeDir(d);
        ResetSettings();
    }
    void ResetSettings() {
        Path_PRG = h.PathOf("prg/");
        Path_CHR = h.PathOf("chr/");
        Path_NES = h.PathOf("nes/");
        ROMstring.clear();
        SaveFiles = 0;
        sys::SetTodayOverride({2005, 3, 14});
    }
    void TearDown() override { sys::SetTodayOverride({0, 0, 0}); }

    // The four optional texts of the UNIF writer, all cancelled.
    void CancelUnifTexts() {
        h.CancelPrompt();
        h.CancelPrompt();
        h.CancelPrompt();
        h.CancelLongPrompt();
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const auto& b : h.Boxes()) texts.push_back(b.text);
        return texts;
    }

    harness::Harness h;
};

}  // namespace romtest
