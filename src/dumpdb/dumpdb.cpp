/*
 * Turns the XML software list into a Database that can be searched by checksum, and keeps it on
 * disk and in memory. Load takes the file's stamp, tries the cache made for that stamp and
 * otherwise parses the XML. While parsing, ReadCartridge and ReadArea collect the chips, and
 * ComputeContent joins their CRCs into one size and CRC for the area. BuildIndex must run after
 * the last Add, because Find does a binary search on what it sorts. LoadShared puts one remembered
 * database in front of all this and drops it when the path or the stamp changes.
 */
#include "dumpdb/dumpdb.h"

#include <algorithm>
#include <cstdio>
#include <pugixml.hpp>

#include "dumpdb/dumpdb_crc.h"
#include "platform/sys/file_ptr.h"
#include "platform/sys/files.h"
#include "platform/sys/number.h"

namespace dumpdb {
namespace {

// Chips and areas larger than this are not NES chips; such an entry is taken without them.
constexpr uint64_t kMaxAreaBytes = uint64_t{64} << 20;

// "0x4000" or "16384"; false for anything else or for values beyond 32 bits.
bool ParseNumber(const char* text, uint32_t* value) {
    std::string_view s(text);
    // More than two characters are asked for, so a bare "0x" is not taken as hexadecimal.
    const bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    long long v = 0;
    // The range is checked before the value is narrowed: 4294967295 passes, while 4294967296 is
    // refused and not cut to 0.
    if (!sys::WholeNumber(s, hex ? sys::Notation::C : sys::Notation::Decimal, &v,
                          sys::Sign::None) ||
        v < 0 || v > 0xFFFFFFFFll)
        return false;
    *value = static_cast<uint32_t>(v);
    return true;
}

// Takes exactly eight hex digits of either case, highest first: "0000001F" gives 31. On failure
// *crc keeps its old value.
bool ParseCrc(const char* text, uint32_t* crc) {
    std::string_view s(text);
    if (s.size() != 8) return false;
    uint32_t v = 0;
    for (char c : s) {
        int d = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
        if (d < 0) return false;
        // Eight digits of four bits fill the 32 bits exactly, so no digit is shifted out.
        v = v << 4 | static_cast<uint32_t>(d);
    }
    *crc = v;
    return true;
}

// A range of the area that holds one repeated byte instead of a chip's data.
struct Fill {
    uint32_t offset;
    uint32_t size;
    uint8_t value;
};

// The bytes a dumper reads from the area: from offset 0 on, each chip or filled gap must start
// where the one before ended. Mirrored copies ("reload") add nothing; a fill that lies over a chip
// is a patch of the list's own and is left out. A single chip at offset 0 stands for the area
// when only the list's fills around it do not fit; with a chip that was never dumped, the area
// cannot be checked as a whole.
void ComputeContent(Area& area, const std::vector<Fill>& fills, bool missingChip) {
    // Fills alone make no area: its size stays 0, and BuildIndex leaves it out.
    if (area.chips.empty()) return;
    struct Piece {
        uint64_t offset;
        uint64_t size;
        uint32_t crc;
    };
    std::vector<Piece> pieces;
    for (const Chip& chip : area.chips) pieces.push_back({chip.offset, chip.size, chip.crc});
    for (const Fill& fill : fills) {
        // The sum is made in 64 bits so that it cannot wrap. Ranges exclude their end: a fill from
        // 0x4000 does not touch a chip that covers 0 to 0x3FFF.
        const uint64_t begin = fill.offset, end = begin + fill.size;
        bool overChip = false;
        for (const Chip& chip : area.chips)
            if (begin < uint64_t{chip.offset} + chip.size && chip.offset < end) overChip = true;
        // The fill joins the chips as a piece with a computed CRC, so the loop below treats both
        // alike.
        if (!overChip) pieces.push_back({begin, fill.size, Crc32Repeat(fill.value, fill.size)});
    }
    std::sort(pieces.begin(), pieces.end(),
              [](const Piece& a, const Piece& b) { return a.offset < b.offset; });
    bool whole = !missingChip;
    uint64_t at = 0;
    uint32_t crc = 0;
    for (const Piece& piece : pieces) {
        // Catches gaps, overlaps and empty pieces. After a chip of 0x4000 bytes at 0, the next
        // piece must start at 0x4000; one at 0x8000 or at 0x2000 ends the walk.
        if (piece.offset != at || piece.size == 0) {
            whole = false;
            break;
        }
        // The order matters: the CRC so far belongs to the bytes before this piece, hence the sort
        // by offset above.
        crc = Crc32Combine(crc, piece.crc, piece.size);
        at += piece.size;
    }
    if (whole && at > 0 && at <= kMaxAreaBytes) {
        area.size = static_cast<uint32_t>(at);
        area.crc = crc;
    } else if (!missingChip && area.chips.size() == 1 && area.chips[0].offset == 0) {
        // For example, a chip of 0x2000 bytes at 0 with a fill at 0x6000 leaves a gap, so the
        // chip's own size and CRC stand for the area.
        area.size = area.chips[0].size;
        area.crc = area.chips[0].crc;
    }
}

// An entry that cannot be used does not drop the area: the other chips are kept, so Present() can
// be true, but missingChip makes ComputeContent leave the size at 0.
Area ReadArea(const pugi::xml_node& dataarea) {
    Area area;
    std::vector<Fill> fills;
    bool missingChip = false;
    for (pugi::xml_node rom : dataarea.children("rom")) {
        const std::string_view flag = rom.attribute("loadflag").as_string();
        uint32_t offset = 0, size = 0;
        if (!ParseNumber(rom.attribute("offset").as_string("0"), &offset) ||
            !ParseNumber(rom.attribute("size").as_string(), &size) ||
            uint64_t{offset} + size > kMaxAreaBytes) {
            missingChip = true;
            continue;
        }
        if (flag == "reload" || flag == "continue") continue;
        if (flag == "fill") {
            uint32_t value = 0;
            // A fill with an unusable value leaves bytes of the area unknown, which is the same to
            // the checksum as a missing chip.
            if (!ParseNumber(rom.attribute("value").as_string("0"), &value) || value > 0xFF)
                missingChip = true;
            else
                fills.push_back({offset, size, static_cast<uint8_t>(value)});
            continue;
        }
        Chip chip;
        chip.offset = offset;
        chip.size = size;
        if (!ParseCrc(rom.attribute("crc").as_string(), &chip.crc) || size == 0) {
            missingChip = true;  // not dumped, or not told
            continue;
        }
        // Without a readable SHA-1 the chip is still taken, and is later compared by CRC-32 alone.
        chip.hasSha1 = ParseSha1Hex(rom.attribute("sha1").as_string(), &chip.sha1);
        chip.badDump = std::string_view(rom.attribute("status").as_string()) == "baddump";
        area.chips.push_back(chip);
    }
    // The address order also gives the chip numbers shown in messages about a dump.
    std::sort(area.chips.begin(), area.chips.end(),
              [](const Chip& a, const Chip& b) { return a.offset < b.offset; });
    ComputeContent(area, fills, missingChip);
    return area;
}

std::string Text(const pugi::xml_node& node, const char* child) {
    return node.child(child).text().as_string();
}

Cartridge ReadCartridge(const pugi::xml_node& software) {
    Cartridge c;
    c.name = software.attribute("name").as_string();
    c.title = Text(software, "description");
    c.year = Text(software, "year");
    c.publisher = Text(software, "publisher");
    // Only the first part is read. Without one, pugixml gives a null node and both loops below run
    // zero times.
    pugi::xml_node part = software.child("part");
    for (pugi::xml_node feature : part.children("feature")) {
        const std::string_view name = feature.attribute("name").as_string();
        const char* value = feature.attribute("value").as_string();
        if (name == "pcb") c.pcb = value;
        if (name == "slot") c.slot = value;
        if (name == "mirroring") c.mirroring = value;
    }
    for (pugi::xml_node dataarea : part.children("dataarea")) {
        const std::string_view name = dataarea.attribute("name").as_string();
        // The first area with a chip wins. A later one of the same name is read only while the
        // earlier ones gave no chips.
        if (name == "prg" && !c.prg().Present()) c.areas[kPrg] = ReadArea(dataarea);
        if (name == "chr" && !c.chr().Present()) c.areas[kChr] = ReadArea(dataarea);
    }
    return c;
}

size_t LineOf(const std::string& text, ptrdiff_t offset) {
    size_t end = offset < 0 ? 0 : std::min(text.size(), static_cast<size_t>(offset));
    return 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + end, '\n'));
}

std::string ReadProblem(const std::string& path, sys::ReadStatus status) {
    switch (status) {
        case sys::ReadStatus::kMissing:
            return "the dump database " + path + " is not there";
        case sys::ReadStatus::kNotRegular:
            return "the dump database " + path + " is not a regular file";
        case sys::ReadStatus::kTooLarge:
            return "the dump database " + path + " is larger than " +
                   std::to_string(kMaxXmlBytes >> 20) + " MiB";
        case sys::ReadStatus::kUnreadable:
            return "the dump database " + path + " cannot be read";
        case sys::ReadStatus::kOk:
            break;
    }
    return {};
}

// The cache is replaced whole (a fresh file beside it, renamed over it), so that a reader never
// sees half of one.
bool WriteCache(const std::string& path, const std::string& bytes) {
    return sys::ReplaceFile(path, bytes);
}

}  // namespace

// Starts from an empty index, so it can be run again. Areas of size 0 have no usable CRC and get
// no key.
void Database::BuildIndex() {
    index_.clear();
    for (uint32_t i = 0; i < cartridges_.size(); ++i)
        for (uint8_t kind : {kPrg, kChr}) {
            const Area& area = cartridges_[i].areas[kind];
            if (area.size > 0) index_.push_back({area.crc, area.size, i, kind});
        }
    // The cartridge number as second key makes Find return its results in list order.
    std::sort(index_.begin(), index_.end(), [](const Key& a, const Key& b) {
        return a.crc != b.crc ? a.crc < b.crc : a.cartridge < b.cartridge;
    });
}

// Jumps to the first key with this CRC and walks the run of equal ones. Kind and size are checked
// there, since a PRG and a CHR area, or areas of different sizes, may share a CRC.
std::vector<uint32_t> Database::Find(AreaKind kind, uint32_t crc, uint32_t size) const {
    std::vector<uint32_t> found;
    auto it = std::lower_bound(index_.begin(), index_.end(), crc,
                               [](const Key& k, uint32_t c) { return k.crc < c; });
    for (; it != index_.end() && it->crc == crc; ++it)
        if (it->kind == kind && it->size == size) found.push_back(it->cartridge);
    return found;
}

bool ParseSoftwareList(std::string& xml, Database* out, std::string* problem) {
    pugi::xml_document doc;
    // The document points into xml, which must stay alive and unchanged while doc is used.
    // ReadCartridge copies its texts into strings, so the Database does not depend on the buffer.
    pugi::xml_parse_result result = doc.load_buffer_inplace(xml.data(), xml.size());
    if (!result) {
        *problem =
            "line " + std::to_string(LineOf(xml, result.offset)) + ": " + result.description();
        return false;
    }
    pugi::xml_node list = doc.child("softwarelist");
    if (!list) {
        *problem = "it is not a software list";
        return false;
    }
    // The cartridges are appended to what *out holds, so callers pass an empty Database. On the
    // failures above *out is untouched.
    for (pugi::xml_node software : list.children("software")) out->Add(ReadCartridge(software));
    out->BuildIndex();
    return true;
}

std::shared_ptr<const Database> Load(const std::string& xmlPath, const std::string& cachePath,
                                     LoadInfo* info) {
    *info = LoadInfo{};
    CacheKey key{xmlPath, {}};
    if (!sys::GetFileStamp(xmlPath, &info->stamp)) {
        // Say why in the words of the reader.
        sys::ReadStatus status = sys::ReadRegularFile(xmlPath, kMaxXmlBytes, nullptr);
        // The file may have become readable since the stamp failed; kOk would give an empty
        // reason, so it is told as unreadable.
        info->problem = ReadProblem(
            xmlPath, status == sys::ReadStatus::kOk ? sys::ReadStatus::kUnreadable : status);
        return nullptr;
    }
    // Taken before the file is read, so that the comparison after parsing can notice a change in
    // between.
    key.stamp = info->stamp;
    auto db = std::make_shared<Database>();
    if (!cachePath.empty()) {
        std::string bytes;
        // A cache that cannot be read or decoded is no error: control falls through to the XML
        // file.
        if (sys::ReadRegularFile(cachePath, kMaxCacheBytes, &bytes) == sys::ReadStatus::kOk &&
            DecodeCache(bytes, key, db.get())) {
            info->source = Source::kCache;
            return db;
        }
        *db = Database();
    }
    std::string xml;
    sys::ReadStatus status = sys::ReadRegularFile(xmlPath, kMaxXmlBytes, &xml);
    if (status != sys::ReadStatus::kOk) {
        info->problem = ReadProblem(xmlPath, status);
        return nullptr;
    }
    std::string why;
    if (!ParseSoftwareList(xml, db.get(), &why)) {
        info->problem = "the dump database " + xmlPath + " is damaged (" + why + ")";
        return nullptr;
    }
    info->source = Source::kXml;
    // A file that changed while it was read would give a cache of neither version.
    sys::FileStamp after;
    // A cache that could not be written does not fail the load; only cacheWritten stays false.
    if (!cachePath.empty() && sys::GetFileStamp(xmlPath, &after) && after == key.stamp)
        info->cacheWritten = WriteCache(cachePath, EncodeCache(*db, key));
    return db;
}

std::shared_ptr<const Database> LoadShared(const std::string& xmlPath, const std::string& cachePath,
                                           LoadInfo* info) {
    static std::string loadedPath;
    static sys::FileStamp loadedStamp;
    static std::shared_ptr<const Database> loaded;
    sys::FileStamp stamp;
    // The stamp is taken anew on each call, so a replaced file is noticed without reading it.
    if (loaded && loadedPath == xmlPath && sys::GetFileStamp(xmlPath, &stamp) &&
        stamp == loadedStamp) {
        *info = LoadInfo{};
        info->source = Source::kMemory;
        return loaded;
    }
    // Dropped before loading, so that a failed load leaves nothing behind and the next call tries
    // again. Callers that still hold the old database keep it alive through their own pointer.
    loaded.reset();
    std::shared_ptr<const Database> db = Load(xmlPath, cachePath, info);
    if (db) {
        loadedPath = xmlPath;
        // This stamp is from before the reading. If the file changed during it, the next call
        // finds a different stamp and loads again.
        loadedStamp = info->stamp;
        loaded = db;
    }
    return db;
}

}  // namespace dumpdb
