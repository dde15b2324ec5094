// The dump database: the software list read into cartridges and an index, the cache that stands
// in for the XML file while the file is unchanged, and every way a file can be wrong.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "dumpdb/dumpdb.h"
#include "dumpdb/dumpdb_crc.h"
#include "dumpdb_testkit.h"
#include "file_faults.h"
#include "harness.h"

using dbtest::Pattern;
using dumpdb::Database;
using dumpdb::LoadInfo;
using dumpdb::Source;

namespace {

uint32_t Crc(const std::string& s) {
    return dumpdb::Crc32(s.data(), s.size());
}

const dumpdb::Cartridge* Named(const Database& db, const std::string& name) {
    for (const dumpdb::Cartridge& c : db.Cartridges())
        if (c.name == name) return &c;
    return nullptr;
}

// The titles found for these bytes, in list order, separated by " | ".
std::string Titles(const Database& db, dumpdb::AreaKind kind, const std::string& data) {
    std::string titles;
    for (uint32_t i : db.Find(kind, Crc(data), static_cast<uint32_t>(data.size())))
        titles += (titles.empty() ? "" : " | ") + db.Cartridges()[i].title;
    return titles;
}

}  // namespace

TEST(DumpDbList, EveryKindOfAreaIsReadAsADumperSeesIt) {
    Database db = dbtest::ParseTestList();
    ASSERT_EQ(db.Cartridges().size(), 11u);
    const dumpdb::Cartridge* one = Named(db, "kvone");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->title, "Korvane Test One (Europe)");
    EXPECT_EQ(one->year, "2024");
    EXPECT_EQ(one->publisher, "Test House");
    EXPECT_EQ(one->pcb, "NES-NROM-256");
    EXPECT_EQ(one->slot, "nrom");
    EXPECT_EQ(one->mirroring, "vertical");
    ASSERT_EQ(one->prg().chips.size(), 1u);
    EXPECT_TRUE(one->prg().chips[0].hasSha1);
    EXPECT_EQ(one->prg().chips[0].sha1, Sha1Of(Pattern(1, 32768).data(), 32768));

    struct Case {
        const char* name;
        std::string prg;  // what a dumper reads; empty: no checksum of the whole
        std::string chr;  // empty: no CHR ROM, or no checksum
        bool chrPresent;
    };
    const Case cases[] = {
        {"kvone", Pattern(1, 32768), Pattern(2, 8192), true},
        // Mirrored copies are no part of the chip.
        {"kvsmall", Pattern(3, 16384), Pattern(4, 8192), true},
        {"kvunrom", Pattern(5, 131072), "", false},
        {"kvmmc1", Pattern(6, 65536) + Pattern(7, 65536), Pattern(8, 32768), true},
        // A socket the list fills with 0xFF between two chips.
        {"kvgap", Pattern(10, 16384) + std::string(16384, '\xFF') + Pattern(11, 16384), "", false},
        // A patch the list lays over a chip is not on the cartridge.
        {"kvpatch", Pattern(12, 32768), Pattern(13, 8192), true},
        // Half of the PRG was never dumped: it cannot be checked whole.
        {"kvnodump", "", Pattern(15, 8192), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const dumpdb::Cartridge* cart = Named(db, c.name);
        ASSERT_NE(cart, nullptr);
        EXPECT_EQ(cart->prg().size, c.prg.size());
        if (!c.prg.empty()) {
            EXPECT_EQ(cart->prg().crc, Crc(c.prg));
            EXPECT_NE(Titles(db, dumpdb::kPrg, c.prg).find(cart->title), std::string::npos);
        }
        EXPECT_EQ(cart->chr().Present(), c.chrPresent);
        EXPECT_EQ(cart->chr().size, c.chr.size());
        if (!c.chr.empty()) {
            EXPECT_EQ(cart->chr().crc, Crc(c.chr));
        }
    }
    EXPECT_TRUE(Named(db, "kvpatch")->chr().chips[0].badDump);
    EXPECT_FALSE(Named(db, "kvpatch")->prg().chips[0].badDump);
    EXPECT_EQ(Named(db, "kvsmall")->title, "Korvane Small & Mirrored");
    EXPECT_EQ(Named(db, "kvmmc1")->year, "");
    // The index answers by kind and size too: a CHR is not found as a PRG, nor at another size.
    EXPECT_EQ(Titles(db, dumpdb::kPrg, Pattern(1, 32768)),
              "Korvane Test One (Europe) | Korvane Test One (Japan)");
    EXPECT_EQ(
        Titles(db, dumpdb::kChr, Pattern(2, 8192)),
        "Korvane Test One (Europe) | Korvane Test One (USA, Rev A) | Korvane Test One (Japan)");
    EXPECT_EQ(Titles(db, dumpdb::kPrg, Pattern(2, 8192)), "");
    EXPECT_TRUE(db.Find(dumpdb::kPrg, Crc(Pattern(3, 16384)), 32768).empty());
    EXPECT_TRUE(db.Find(dumpdb::kPrg, Crc(Pattern(14, 16384)), 16384).empty());
}

TEST(DumpDbList, DamagedFilesAreRefusedWithOneLine) {
    const std::string good = dbtest::Slurp(dbtest::TestList());
    struct Case {
        const char* what;
        std::string xml;
        const char* problem;  // how the reason starts
    };
    const Case cases[] = {
        {"cut short", good.substr(0, good.size() / 2), "line "},
        {"empty", "", "line 1: "},
        {"binary", std::string("\x00\xFF\x13\x37garbage", 11), "line 1: "},
        {"another document", "<?xml version=\"1.0\"?>\n<html><body/></html>\n",
         "it is not a software list"},
        {"unclosed tag", "<softwarelist>\n<software name=\"a\">\n</softwarelist>\n", "line 3: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string xml = c.xml;
        Database db;
        std::string problem;
        EXPECT_FALSE(dumpdb::ParseSoftwareList(xml, &db, &problem));
        EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
        EXPECT_EQ(problem.find('\n'), std::string::npos) << problem;
    }
    // Entries that are not cartridges of this kind are taken without their chips, never refused.
    std::string odd =
        "<softwarelist><software name=\"x\"><part><dataarea name=\"prg\">"
        "<rom size=\"0x\" crc=\"12\" offset=\"-1\"/><rom size=\"99999999999\" crc=\"zzzzzzzz\"/>"
        "<rom size=\"16384\" crc=\"01234567\" offset=\"0xFFFFFFFF\"/></dataarea></part>"
        "</software><software/></softwarelist>";
    Database db;
    std::string problem;
    ASSERT_TRUE(dumpdb::ParseSoftwareList(odd, &db, &problem));
    ASSERT_EQ(db.Cartridges().size(), 2u);
    EXPECT_FALSE(db.Cartridges()[0].prg().Present());
}

TEST(DumpDbList, LoadSaysWhyAFileCannotBeUsed) {
    harness::Harness h;
    h.WriteFile("cut.xml", dbtest::Slurp(dbtest::TestList()).substr(0, 3000));
    h.MakeDir("folder.xml");
    struct Case {
        std::string path;
        std::string problem;
    };
    const Case cases[] = {
        {h.PathOf("missing.xml"), "the dump database " + h.PathOf("missing.xml") + " is not there"},
        {h.PathOf("folder.xml"),
         "the dump database " + h.PathOf("folder.xml") + " is not a regular file"},
        {h.PathOf("cut.xml"), "the dump database " + h.PathOf("cut.xml") + " is damaged (line "},
    };
    for (const Case& c : cases) {
        LoadInfo info;
        EXPECT_EQ(dumpdb::Load(c.path, h.PathOf("dumpdb.cache"), &info), nullptr);
        EXPECT_EQ(info.problem.rfind(c.problem, 0), 0u) << info.problem;
        EXPECT_FALSE(h.Exists("dumpdb.cache"));
    }
}

TEST(DumpDbCache, ReadsBackWhatWasWrittenAndRefusesEveryDamage) {
    Database db = dbtest::ParseTestList();
    const dumpdb::CacheKey key{"/lists/nes.xml", {5855, 1'700'000'000'123'456'789}};
    const std::string bytes = dumpdb::EncodeCache(db, key);
    Database back;
    ASSERT_TRUE(dumpdb::DecodeCache(bytes, key, &back));
    EXPECT_EQ(dumpdb::EncodeCache(back, key), bytes);
    EXPECT_EQ(Titles(back, dumpdb::kPrg, Pattern(6, 65536) + Pattern(7, 65536)),
              "Korvane Two Chips");

    // Made for another file, or for this one before it changed.
    for (const dumpdb::CacheKey& other :
         {dumpdb::CacheKey{"/lists/other.xml", key.stamp},
          dumpdb::CacheKey{key.xmlPath, {5856, key.stamp.modifiedNs}},
          dumpdb::CacheKey{key.xmlPath, {key.stamp.size, key.stamp.modifiedNs + 1}}})
        EXPECT_FALSE(dumpdb::DecodeCache(bytes, other, &back)) << other.xmlPath;
    // Every shorter file, one more byte, and every single changed bit.
    for (size_t n = 0; n < bytes.size(); ++n)
        ASSERT_FALSE(dumpdb::DecodeCache(bytes.substr(0, n), key, &back)) << n;
    EXPECT_FALSE(dumpdb::DecodeCache(bytes + '\0', key, &back));
    for (size_t i = 0; i < bytes.size(); ++i)
        for (int bit = 0; bit < 8; ++bit) {
            std::string damaged = bytes;
            damaged[i] = static_cast<char>(damaged[i] ^ (1 << bit));
            ASSERT_FALSE(dumpdb::DecodeCache(damaged, key, &back)) << i << ":" << bit;
        }
    // Damage that the checksum does not catch (the checksum made to fit): the reader still
    // stays inside the bytes and takes nothing it cannot account for.
    auto withFittedCrc = [&](std::string damaged) {
        const uint32_t crc = dumpdb::Crc32(damaged.data() + 20, damaged.size() - 20);
        for (int i = 0; i < 4; ++i) damaged[16 + i] = static_cast<char>(crc >> (8 * i));
        return damaged;
    };
    ASSERT_TRUE(dumpdb::DecodeCache(withFittedCrc(bytes), key, &back));
    for (size_t i = 20; i < bytes.size(); ++i)
        for (char value : {'\xFF', '\x00', '\x7F'}) {
            std::string damaged = bytes;
            damaged[i] = value;
            Database any;
            dumpdb::DecodeCache(withFittedCrc(damaged), key, &any);
            for (const dumpdb::Cartridge& c : any.Cartridges())
                ASSERT_LE(c.prg().chips.size() + c.chr().chips.size(), bytes.size()) << i;
        }
    // A failed read leaves what the caller had.
    EXPECT_EQ(back.Cartridges().size(), 11u);
}

TEST(DumpDbCache, IsUsedWhileTheFileIsUnchangedAndMadeAgainOtherwise) {
    harness::Harness h;
    const std::string list = h.PathOf("nes.xml"), cache = h.PathOf("dumpdb.cache");
    const std::string xml = dbtest::Slurp(dbtest::TestList());
    h.WriteFile("nes.xml", xml);
    auto load = [&](Source expected, bool written) {
        LoadInfo info;
        std::shared_ptr<const Database> db = dumpdb::Load(list, cache, &info);
        EXPECT_NE(db, nullptr) << info.problem;
        EXPECT_EQ(info.source, expected);
        EXPECT_EQ(info.cacheWritten, written);
        return db ? db->Cartridges().size() : 0;
    };
    EXPECT_EQ(load(Source::kXml, true), 11u);
    EXPECT_EQ(load(Source::kCache, false), 11u);

    // An entry more: a new size.
    std::string more = xml;
    more.insert(more.rfind("</softwarelist>"),
                "<software name=\"new\"><description>New</description></software>\n");
    h.WriteFile("nes.xml", more);
    EXPECT_EQ(load(Source::kXml, true), 12u);
    EXPECT_EQ(load(Source::kCache, false), 12u);

    // The same size, another time.
    auto stamp = std::filesystem::last_write_time(list);
    std::filesystem::last_write_time(list, stamp - std::chrono::hours(24));
    EXPECT_EQ(load(Source::kXml, true), 12u);
    EXPECT_EQ(load(Source::kCache, false), 12u);

    // A damaged cache, and one that is not a file.
    std::string bytes = h.ReadFile("dumpdb.cache");
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x40);
    h.WriteFile("dumpdb.cache", bytes);
    EXPECT_EQ(load(Source::kXml, true), 12u);
    h.WriteFile("dumpdb.cache", "");
    EXPECT_EQ(load(Source::kXml, true), 12u);
    std::filesystem::remove(cache);
    h.MakeDir("dumpdb.cache");
    EXPECT_EQ(load(Source::kXml, false), 12u);
    EXPECT_FALSE(h.Exists("dumpdb.cache.new"));

    // No cache at all.
    LoadInfo info;
    EXPECT_NE(dumpdb::Load(list, "", &info), nullptr);
    EXPECT_EQ(info.source, Source::kXml);
}

// The cache's new content never goes through a name someone could have put there before: a link
// to another file, or a FIFO nobody reads.
TEST(DumpDbCache, ALinkOrAFifoBesideTheCacheIsLeftAlone) {
    for (bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "FIFO" : "link");
        harness::Harness h;
        const std::string list = h.PathOf("nes.xml"), cache = h.PathOf("dumpdb.cache");
        h.WriteFile("nes.xml", dbtest::Slurp(dbtest::TestList()));
        h.WriteFile("victim", "keep");
        for (const char* name : {"dumpdb.cache.new", "dumpdb.cache.tmp"}) {
            if (fifo)
                ASSERT_TRUE(file_faults::MakeFifo(h.PathOf(name)));
            else
                std::filesystem::create_symlink(h.PathOf("victim"), h.PathOf(name));
        }
        LoadInfo info;
        ASSERT_TRUE(harness::ReturnsInChild([&] { dumpdb::Load(list, cache, &info); }));
        std::filesystem::remove(cache);  // the child's
        ASSERT_NE(dumpdb::Load(list, cache, &info), nullptr) << info.problem;
        EXPECT_TRUE(info.cacheWritten);
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(cache)));
        EXPECT_EQ(h.ReadFile("victim"), "keep");
        EXPECT_EQ(dumpdb::Load(list, cache, &info)->Cartridges().size(), 11u);
        EXPECT_EQ(info.source, Source::kCache);
    }
}

TEST(DumpDbCache, KeptInMemoryUntilTheFileChanges) {
    harness::Harness h;
    const std::string list = h.PathOf("nes.xml"), cache = h.PathOf("dumpdb.cache");
    h.WriteFile("nes.xml", dbtest::Slurp(dbtest::TestList()));
    LoadInfo info;
    auto first = dumpdb::LoadShared(list, cache, &info);
    EXPECT_EQ(info.source, Source::kXml);
    auto second = dumpdb::LoadShared(list, cache, &info);
    EXPECT_EQ(info.source, Source::kMemory);
    EXPECT_EQ(first, second);
    std::filesystem::last_write_time(
        list, std::filesystem::last_write_time(list) - std::chrono::hours(1));
    EXPECT_NE(dumpdb::LoadShared(list, cache, &info), first);
    EXPECT_EQ(info.source, Source::kXml);
    // Gone: not kept from before.
    std::filesystem::remove(list);
    EXPECT_EQ(dumpdb::LoadShared(list, cache, &info), nullptr);
    EXPECT_NE(info.problem.find("is not there"), std::string::npos);
}

TEST(DumpDbList, ThePackagedListReadsAndItsCacheHoldsTheSame) {
    if (!dbtest::RealListInstalled()) GTEST_SKIP() << kPackagedDumpDatabase << " is not installed";
    harness::Harness h;
    LoadInfo info;
    auto fromXml = dumpdb::Load(kPackagedDumpDatabase, h.PathOf("dumpdb.cache"), &info);
    ASSERT_NE(fromXml, nullptr) << info.problem;
    EXPECT_TRUE(info.cacheWritten);
    auto fromCache = dumpdb::Load(kPackagedDumpDatabase, h.PathOf("dumpdb.cache"), &info);
    ASSERT_NE(fromCache, nullptr);
    EXPECT_EQ(info.source, Source::kCache);
    const dumpdb::CacheKey key{kPackagedDumpDatabase, info.stamp};
    EXPECT_EQ(dumpdb::EncodeCache(*fromCache, key), dumpdb::EncodeCache(*fromXml, key));

    const auto& carts = fromXml->Cartridges();
    EXPECT_GT(carts.size(), 4000u);
    // Nearly every cartridge can be looked up by its PRG.
    size_t keyed = 0;
    for (const dumpdb::Cartridge& c : carts) keyed += c.prg().size > 0;
    EXPECT_GT(keyed, carts.size() * 99 / 100);
    // A well-known entry, found by its PRG's CRC-32.
    std::vector<uint32_t> found = fromXml->Find(dumpdb::kPrg, 0xDF58FC5Au, 32768);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(carts[found[0]].title, "10-Yard Fight (Europe, USA)");
    EXPECT_EQ(carts[found[0]].pcb, "NES-NROM-256");
}
