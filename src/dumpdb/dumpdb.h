// The dump database: the software list of NES cartridges (title, year, publisher, board,
// mirroring, and per chip its size, CRC-32 and SHA-1), read once from its XML file and kept in a
// small binary cache next to the settings, so that looking a dump up costs milliseconds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dumpdb/sha1.h"
#include "platform/sys/files.h"

namespace dumpdb {

struct Chip {
    uint32_t offset = 0;  // within its area
    uint32_t size = 0;
    uint32_t crc = 0;
    Sha1Digest sha1{};
    bool hasSha1 = false;
    bool badDump = false;  // the list marks this dump of the chip as bad
};

// The PRG or the CHR ROM of a cartridge: its chips in address order.
struct Area {
    std::vector<Chip> chips;
    // The bytes a dumper reads from the area: the chips one after another, with the gaps the list
    // fills; without mirrored copies. 0 when the chips do not make one piece.
    uint32_t size = 0;
    uint32_t crc = 0;  // CRC-32 of those bytes
    bool Present() const { return !chips.empty(); }
};

enum AreaKind : uint8_t { kPrg = 0, kChr = 1 };

struct Cartridge {
    std::string name;  // the list's short name
    std::string title;
    std::string year;
    std::string publisher;
    std::string pcb;        // the board, e.g. NES-NROM-256
    std::string slot;       // the list's board class, e.g. nrom
    std::string mirroring;  // horizontal, vertical, 4screen, ...; empty when not given
    Area areas[2];
    const Area& prg() const { return areas[kPrg]; }
    const Area& chr() const { return areas[kChr]; }
};

class Database {
  public:
    void Reserve(size_t count) { cartridges_.reserve(count); }
    void Add(Cartridge cartridge) { cartridges_.push_back(std::move(cartridge)); }
    // Sorts the index; call once after the last Add.
    void BuildIndex();

    const std::vector<Cartridge>& Cartridges() const { return cartridges_; }
    // The cartridges (positions in list order) whose area of that kind holds exactly `size`
    // bytes with this CRC-32.
    std::vector<uint32_t> Find(AreaKind kind, uint32_t crc, uint32_t size) const;

  private:
    struct Key {
        uint32_t crc;
        uint32_t size;
        uint32_t cartridge;
        uint8_t kind;
    };
    std::vector<Cartridge> cartridges_;
    std::vector<Key> index_;
};

// Reads the XML text of a software list (the buffer is parsed in place and changed). False with
// a one-line reason when it is not well-formed XML or not a software list.
bool ParseSoftwareList(std::string& xml, Database* out, std::string* problem);

// What a cache is valid for: the XML file's path, size and modification time.
struct CacheKey {
    std::string xmlPath;
    sys::FileStamp stamp;
};
std::string EncodeCache(const Database& db, const CacheKey& key);
// False for anything but a whole, undamaged cache of this format made for this key.
bool DecodeCache(std::string_view bytes, const CacheKey& key, Database* out);

// Largest XML file and cache file taken.
inline constexpr size_t kMaxXmlBytes = size_t{64} << 20;
inline constexpr size_t kMaxCacheBytes = size_t{64} << 20;

enum class Source { kNone, kXml, kCache, kMemory };
struct LoadInfo {
    Source source = Source::kNone;
    bool cacheWritten = false;
    sys::FileStamp stamp;  // of the XML file that was read
    std::string problem;   // one line for the user when nothing could be loaded
};

// The database of `xmlPath`, through the cache at `cachePath` (empty: no cache): a cache made for
// the file as it is now is read instead of the XML; a missing, stale or damaged one is made
// again. Null (with info->problem) when the XML file is missing, unreadable or damaged.
std::shared_ptr<const Database> Load(const std::string& xmlPath, const std::string& cachePath,
                                     LoadInfo* info);
// The same, kept in memory for the rest of the run while the file stays as it was.
std::shared_ptr<const Database> LoadShared(const std::string& xmlPath, const std::string& cachePath,
                                           LoadInfo* info);

}  // namespace dumpdb
