// The dump database: its XML software list and the binary cache that stands in for it. The first
// byte picks the file: even, the whole input is the XML file (so a software list is a seed as it
// is); odd, the rest is the cache of a fixed, valid list. With bit 1 of that byte clear, the rest
// is the cache's contents after the header and the key, and the header and key are put around it
// here, so that the fuzzer reaches the decoding of the cartridges instead of stopping at the
// CRC-32 of the header; with bit 1 set, the rest is the whole cache file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "dumpdb/dumpdb.h"
#include "dumpdb/dumpdb_crc.h"
#include "fuzz_support.h"

namespace {

using dumpdb::Area;
using dumpdb::Cartridge;
using dumpdb::Database;
using dumpdb::LoadInfo;
using dumpdb::Source;

constexpr std::string_view kFixedList = R"(<?xml version="1.0"?>
<softwarelist name="nes" description="Fuzz cartridges">
	<software name="one">
		<description>One</description>
		<year>2024</year>
		<publisher>House</publisher>
		<part name="cart" interface="nes_cart">
			<feature name="slot" value="nrom" />
			<feature name="pcb" value="NES-NROM-128" />
			<feature name="mirroring" value="vertical" />
			<dataarea name="prg" size="16384">
				<rom name="one.prg" size="16384" crc="6ae2712b" offset="0" />
			</dataarea>
			<dataarea name="chr" size="8192">
				<rom name="one.chr" size="8192" crc="236ea6e2" sha1="575631932268a6bce4554ce16252601907401253" offset="0" />
			</dataarea>
		</part>
	</software>
	<software name="two">
		<description>Two</description>
		<part name="cart" interface="nes_cart">
			<dataarea name="prg" size="32768">
				<rom name="two.prg" size="16384" crc="c1f57591" offset="0" />
				<rom size="16384" offset="0x4000" loadflag="fill" value="0xff" />
			</dataarea>
		</part>
	</software>
</softwarelist>
)";
constexpr size_t kFixedListCartridges = 2;

bool SameArea(const Area& a, const Area& b) {
    if (a.size != b.size || a.crc != b.crc || a.chips.size() != b.chips.size()) return false;
    for (size_t i = 0; i < a.chips.size(); ++i) {
        const dumpdb::Chip &x = a.chips[i], &y = b.chips[i];
        if (x.offset != y.offset || x.size != y.size || x.crc != y.crc || x.hasSha1 != y.hasSha1 ||
            x.badDump != y.badDump || (x.hasSha1 && x.sha1 != y.sha1))
            return false;
    }
    return true;
}

bool SameCartridge(const Cartridge& a, const Cartridge& b) {
    return a.name == b.name && a.title == b.title && a.year == b.year &&
           a.publisher == b.publisher && a.pcb == b.pcb && a.slot == b.slot &&
           a.mirroring == b.mirroring && SameArea(a.prg(), b.prg()) && SameArea(a.chr(), b.chr());
}

// Every area that stands for a whole dump is found by its size and CRC-32, and every find names
// a cartridge whose area matches; a lookup of bytes from the input does not go astray either.
void CheckLookups(const Database& db, std::string_view input) {
    const auto& carts = db.Cartridges();
    for (uint32_t i = 0; i < carts.size(); ++i)
        for (dumpdb::AreaKind kind : {dumpdb::kPrg, dumpdb::kChr}) {
            const Area& area = carts[i].areas[kind];
            if (area.size == 0) continue;
            bool found = false;
            for (uint32_t at : db.Find(kind, area.crc, area.size)) {
                FUZZ_CHECK(at < carts.size(), "a find beyond the cartridges");
                const Area& hit = carts[at].areas[kind];
                FUZZ_CHECK(hit.crc == area.crc && hit.size == area.size, "a find that differs");
                found |= at == i;
            }
            FUZZ_CHECK(found, "an area the index does not find");
        }
    const uint32_t crc = dumpdb::Crc32(input.data(), input.size());
    for (dumpdb::AreaKind kind : {dumpdb::kPrg, dumpdb::kChr})
        for (uint32_t at : db.Find(kind, crc, static_cast<uint32_t>(input.size())))
            FUZZ_CHECK(at < carts.size(), "a find beyond the cartridges");
}

void RemoveCache(const std::string& path) {
    std::remove(path.c_str());
    std::remove((path + ".new").c_str());
}

void FuzzXml(std::string_view xml) {
    static const std::string xmlPath = fuzz::ScratchDir() + "list.xml";
    static const std::string cachePath = fuzz::ScratchDir() + "list.cache";
    fuzz::WriteBytes(xmlPath, xml);
    RemoveCache(cachePath);

    LoadInfo info;
    std::shared_ptr<const Database> db = dumpdb::Load(xmlPath, cachePath, &info);
    if (!db) {
        FUZZ_CHECK(info.source == Source::kNone && !info.problem.empty(),
                   "a list refused without a reason");
        return;
    }
    FUZZ_CHECK(info.source == Source::kXml && info.problem.empty(), "not read from the XML");
    CheckLookups(*db, xml);
    if (!info.cacheWritten) return;

    // The cache just made stands in for the file and holds the same cartridges.
    LoadInfo again;
    std::shared_ptr<const Database> cached = dumpdb::Load(xmlPath, cachePath, &again);
    FUZZ_CHECK(cached && again.source == Source::kCache, "the cache just made is not used");
    FUZZ_CHECK(cached->Cartridges().size() == db->Cartridges().size(),
               "the cache holds another number of cartridges");
    for (size_t i = 0; i < db->Cartridges().size(); ++i)
        FUZZ_CHECK(SameCartridge(cached->Cartridges()[i], db->Cartridges()[i]),
                   "the cache holds another cartridge");
    CheckLookups(*cached, xml);
}

void FuzzCache(std::string_view rest, bool wholeFile) {
    static const std::string xmlPath = fuzz::ScratchDir() + "fixed.xml";
    static const std::string cachePath = fuzz::ScratchDir() + "fixed.cache";
    // Written once, so that its size and modification time, which the cache is made for, stay.
    static const dumpdb::CacheKey key = [] {
        fuzz::WriteBytes(xmlPath, kFixedList);
        dumpdb::CacheKey k{xmlPath, {}};
        FUZZ_CHECK(sys::GetFileStamp(xmlPath, &k.stamp), "no stamp of the fixed list");
        return k;
    }();
    // The cache of no cartridges: header (magic, version, length, CRC-32), key, a zero count.
    static const std::string empty = dumpdb::EncodeCache(Database(), key);
    constexpr size_t kHeaderBytes = 20, kCountBytes = 4;

    std::string file;
    if (wholeFile) {
        file = rest;
    } else {
        std::string payload = empty.substr(kHeaderBytes, empty.size() - kHeaderBytes - kCountBytes);
        payload += rest;
        const uint32_t fields[2] = {static_cast<uint32_t>(payload.size()),
                                    dumpdb::Crc32(payload.data(), payload.size())};
        file = empty.substr(0, 12);
        for (uint32_t v : fields)
            for (int i = 0; i < 4; ++i) file += static_cast<char>(v >> (8 * i));
        file += payload;
    }
    fuzz::WriteBytes(cachePath, file);

    LoadInfo info;
    std::shared_ptr<const Database> db = dumpdb::Load(xmlPath, cachePath, &info);
    FUZZ_CHECK(db != nullptr, "the fixed list did not load");
    if (info.source == Source::kCache) {
        // Taken only when it reads back whole and exactly: made again, it is the same file.
        FUZZ_CHECK(dumpdb::EncodeCache(*db, key) == file, "a cache taken that is not exact");
    } else {
        FUZZ_CHECK(info.source == Source::kXml, "neither the cache nor the XML was read");
        FUZZ_CHECK(db->Cartridges().size() == kFixedListCartridges, "the fixed list read wrongly");
        FUZZ_CHECK(info.cacheWritten, "a refused cache was not made again");
    }
    CheckLookups(*db, rest);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view input = fuzz::AsText(data, size);
    if ((data[0] & 1) == 0)
        FuzzXml(input);
    else
        FuzzCache(input.substr(1), (data[0] & 2) != 0);
    return 0;
}
