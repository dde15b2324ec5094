// Shared pieces of the dump-check tests: the byte patterns that the test database lists, its
// path, images built from patterns, and a forger of CRC-32s (for dumps that must match a CRC-32
// but not a SHA-1).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "dumpdb/dumpdb.h"
#include "dumpdb/dumpdb_crc.h"
#include "dumpdb/dumpdb_verify.h"
#include "harness.h"

namespace dbtest {

// The chips of tests/data/dumpdb/test.xml: x = seed, then per byte x = x * 1103515245 + 12345
// and the byte is bits 16-23 of x.
inline std::string Pattern(uint32_t seed, size_t n) {
    std::string out(n, '\0');
    uint32_t x = seed;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        out[i] = static_cast<char>(x >> 16);
    }
    return out;
}

using harness::DataFile;

inline std::string TestList() {
    return DataFile("dumpdb/test.xml");
}

// Puts the check's settings back as before the settings file is read, so that a test that set
// them leaves nothing behind for the next one in the same process.
struct SettingsReset {
    ~SettingsReset() {
        VerifyEnabled = -1;
        VerifyDatabase.clear();
    }
};

inline bool RealListInstalled() {
    return std::filesystem::is_regular_file(kPackagedDumpDatabase);
}

inline std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline dumpdb::Database ParseTestList() {
    std::string xml = Slurp(TestList());
    dumpdb::Database db;
    std::string problem;
    EXPECT_TRUE(dumpdb::ParseSoftwareList(xml, &db, &problem)) << problem;
    return db;
}

// An iNES image: 16 KiB PRG units, 8 KiB CHR units.
inline std::string NesImage(const std::string& prg, const std::string& chr, int mapper,
                            bool vertical) {
    const harness::Ines header{.prg16 = static_cast<int>(prg.size() / 16384),
                               .chr8 = static_cast<int>(chr.size() / 8192),
                               .mapper = mapper,
                               .vertical = vertical};
    return header.HeaderText() + prg + chr;
}

// Rewrites the last four bytes so that the whole has the CRC-32 `target`: the register is run
// back from the target through the table, then forward from the prefix.
inline void ForceCrc(std::string& data, uint32_t target) {
    uint32_t table[256];
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    const size_t at = data.size() - 4;
    uint8_t index[4];
    uint32_t r = ~target;
    for (int k = 3; k >= 0; --k) {
        for (uint32_t n = 0; n < 256; ++n)
            if ((table[n] >> 24) == (r >> 24)) index[k] = static_cast<uint8_t>(n);
        r = (r ^ table[index[k]]) << 8;
    }
    r = ~dumpdb::Crc32(data.data(), at);
    for (int k = 0; k < 4; ++k) {
        data[at + k] = static_cast<char>((r ^ index[k]) & 0xFF);
        r = (r >> 8) ^ table[index[k]];
    }
}

}  // namespace dbtest
