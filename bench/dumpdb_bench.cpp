// The dump check against the packaged software list: building the index from the XML file, and
// the check that follows a dump (a 256 KiB PRG and a 128 KiB CHR looked up) once the cache is
// there, and again with the database already in memory. No real cartridge's bytes are at hand:
// the dump gets the CRC-32s of a listed cartridge's chips, so that the lookup finds it and goes
// on to compare the SHA-1s, as for a real dump; each run checks that it did.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "dumpdb/dumpdb.h"
#include "dumpdb/dumpdb_crc.h"
#include "dumpdb/dumpdb_verify.h"

namespace {

bool Installed(benchmark::State& state) {
    if (std::filesystem::is_regular_file(kPackagedDumpDatabase)) return true;
    state.SkipWithError((std::string(kPackagedDumpDatabase) +
                         " is not installed (Debian package mame-data): nothing to measure")
                            .c_str());
    return false;
}

std::string CachePath() {
    return (std::filesystem::temp_directory_path() / "korvane-dumpdb-bench.cache").string();
}

std::string Bytes(size_t n, uint32_t seed) {
    std::string s(n, '\0');
    for (char& c : s) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    return s;
}

// Rewrites the last four bytes so that the whole has the CRC-32 `target`.
void ForceCrc(std::string& data, uint32_t target) {
    uint32_t table[256];
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    const size_t at = data.size() - 4;
    uint8_t index[4] = {};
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

// A dump with the CRC-32s of the first listed cartridge of 256 KiB PRG and 128 KiB CHR, and the
// line the check must give for it.
bool MakeDump(const dumpdb::Database& db, dumpdb::Dumped* dumped, std::string* expected) {
    for (const dumpdb::Cartridge& c : db.Cartridges()) {
        if (c.prg().size != 262144 || c.chr().size != 131072) continue;
        dumped->prg = Bytes(262144, 1);
        dumped->chr = Bytes(131072, 2);
        ForceCrc(dumped->prg, c.prg().crc);
        ForceCrc(dumped->chr, c.chr().crc);
        *expected = "PRG has the CRC-32 of " + c.title + " but not its SHA-1.";
        return true;
    }
    return false;
}

bool Checked(const dumpdb::Verdict& v, const std::string& expected) {
    for (const std::string& line : v.lines)
        if (line == expected) return true;
    return false;
}

void BM_DumpDbIndexOfThePackagedListAndOneLookup(benchmark::State& state) {
    if (!Installed(state)) return;
    dumpdb::LoadInfo info;
    auto first = dumpdb::Load(kPackagedDumpDatabase, "", &info);
    if (!first) return state.SkipWithError(("the list was not read: " + info.problem).c_str());
    dumpdb::Dumped dumped;
    std::string expected;
    if (!MakeDump(*first, &dumped, &expected))
        return state.SkipWithError("no cartridge of 256K PRG and 128K CHR in the list");
    for (auto _ : state) {
        auto db = dumpdb::Load(kPackagedDumpDatabase, "", &info);
        if (!db || info.source != dumpdb::Source::kXml)
            return state.SkipWithError(("the list was not read: " + info.problem).c_str());
        if (!Checked(dumpdb::Verify(*db, dumped), expected))
            return state.SkipWithError("the lookup did not find the dump");
    }
}

void BM_DumpDbCheckAfterADumpFromTheCache(benchmark::State& state) {
    if (!Installed(state)) return;
    const std::string cache = CachePath();
    std::remove(cache.c_str());
    dumpdb::LoadInfo info;
    auto db = dumpdb::Load(kPackagedDumpDatabase, cache, &info);
    if (!db || !info.cacheWritten) return state.SkipWithError("the cache could not be made");
    dumpdb::Dumped dumped;
    std::string expected;
    if (!MakeDump(*db, &dumped, &expected))
        return state.SkipWithError("no cartridge of 256K PRG and 128K CHR in the list");
    for (auto _ : state) {
        auto fromCache = dumpdb::Load(kPackagedDumpDatabase, cache, &info);
        if (!fromCache || info.source != dumpdb::Source::kCache)
            return state.SkipWithError("the cache was not used");
        dumpdb::Verdict v = dumpdb::Verify(*fromCache, dumped);
        if (!Checked(v, expected)) return state.SkipWithError("the lookup did not find the dump");
    }
    std::remove(cache.c_str());
}

void BM_DumpDbCheckAfterADumpInMemory(benchmark::State& state) {
    if (!Installed(state)) return;
    dumpdb::LoadInfo info;
    auto db = dumpdb::LoadShared(kPackagedDumpDatabase, "", &info);
    if (!db) return state.SkipWithError(info.problem.c_str());
    dumpdb::Dumped dumped;
    std::string expected;
    if (!MakeDump(*db, &dumped, &expected))
        return state.SkipWithError("no cartridge of 256K PRG and 128K CHR in the list");
    for (auto _ : state) {
        auto kept = dumpdb::LoadShared(kPackagedDumpDatabase, "", &info);
        if (!kept || info.source != dumpdb::Source::kMemory)
            return state.SkipWithError("the database was not kept");
        dumpdb::Verdict v = dumpdb::Verify(*kept, dumped);
        if (!Checked(v, expected)) return state.SkipWithError("the lookup did not find the dump");
    }
}

}  // namespace

BENCHMARK(BM_DumpDbIndexOfThePackagedListAndOneLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DumpDbCheckAfterADumpFromTheCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DumpDbCheckAfterADumpInMemory)->Unit(benchmark::kMillisecond);
