// The cache of the dump database: the cartridges as read from the XML file, in a small binary
// form that loads in a few milliseconds. A header (magic, format version, payload length and
// CRC-32) and a payload (the key it was made for, then the cartridges). Integers little-endian,
// strings as length and bytes. Anything that does not read back whole and exactly is refused, and
// the XML file is read again.
#include <cstring>

#include "dumpdb/dumpdb.h"
#include "dumpdb/dumpdb_crc.h"

namespace dumpdb {
namespace {

constexpr char kMagic[8] = {'K', 'V', 'D', 'U', 'M', 'P', 'D', 'B'};
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderBytes = sizeof kMagic + 12;

enum ChipFlags : uint8_t { kHasSha1 = 1, kBadDump = 2 };

class Writer {
  public:
    void U8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
    }
    void U64(uint64_t v) {
        for (int i = 0; i < 8; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
    }
    void Text(const std::string& s) {
        U32(static_cast<uint32_t>(s.size()));
        out_ += s;
    }
    void Raw(const void* data, size_t n) { out_.append(static_cast<const char*>(data), n); }
    std::string& Bytes() { return out_; }

  private:
    std::string out_;
};

// Every read checks the bytes left; after the first short read all reads fail.
class Reader {
  public:
    explicit Reader(std::string_view in) : in_(in) {}
    bool Ok() const { return ok_; }
    bool AtEnd() const { return ok_ && pos_ == in_.size(); }
    size_t Left() const { return ok_ ? in_.size() - pos_ : 0; }
    uint8_t U8() {
        if (!Need(1)) return 0;
        return static_cast<uint8_t>(in_[pos_++]);
    }
    uint32_t U32() {
        if (!Need(4)) return 0;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t{static_cast<uint8_t>(in_[pos_++])} << (8 * i);
        return v;
    }
    uint64_t U64() {
        if (!Need(8)) return 0;
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= uint64_t{static_cast<uint8_t>(in_[pos_++])} << (8 * i);
        return v;
    }
    std::string Text() {
        uint32_t n = U32();
        if (!Need(n)) return {};
        std::string s(in_.substr(pos_, n));
        pos_ += n;
        return s;
    }
    void Raw(void* out, size_t n) {
        if (!Need(n)) return;
        std::memcpy(out, in_.data() + pos_, n);
        pos_ += n;
    }

  private:
    bool Need(size_t n) {
        if (ok_ && in_.size() - pos_ >= n) return true;
        ok_ = false;
        return false;
    }
    std::string_view in_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// The fewest bytes a chip and a cartridge take, so that a count can be checked against what is
// left before anything is reserved for it.
constexpr size_t kMinChipBytes = 13;
constexpr size_t kMinCartridgeBytes = 7 * 4 + 2 * 12;

void PutArea(Writer& w, const Area& area) {
    w.U32(area.size);
    w.U32(area.crc);
    w.U32(static_cast<uint32_t>(area.chips.size()));
    for (const Chip& chip : area.chips) {
        w.U32(chip.offset);
        w.U32(chip.size);
        w.U32(chip.crc);
        w.U8(static_cast<uint8_t>((chip.hasSha1 ? kHasSha1 : 0) | (chip.badDump ? kBadDump : 0)));
        if (chip.hasSha1) w.Raw(chip.sha1.data(), chip.sha1.size());
    }
}

bool GetArea(Reader& r, Area* area) {
    area->size = r.U32();
    area->crc = r.U32();
    uint32_t count = r.U32();
    if (!r.Ok() || count > r.Left() / kMinChipBytes) return false;
    area->chips.resize(count);
    for (Chip& chip : area->chips) {
        chip.offset = r.U32();
        chip.size = r.U32();
        chip.crc = r.U32();
        uint8_t flags = r.U8();
        if (flags & ~(kHasSha1 | kBadDump)) return false;
        chip.hasSha1 = flags & kHasSha1;
        chip.badDump = flags & kBadDump;
        if (chip.hasSha1) r.Raw(chip.sha1.data(), chip.sha1.size());
    }
    return r.Ok();
}

void PutKey(Writer& w, const CacheKey& key) {
    w.Text(key.xmlPath);
    w.U64(key.stamp.size);
    w.U64(static_cast<uint64_t>(key.stamp.modifiedNs));
}

}  // namespace

std::string EncodeCache(const Database& db, const CacheKey& key) {
    Writer payload;
    PutKey(payload, key);
    payload.U32(static_cast<uint32_t>(db.Cartridges().size()));
    for (const Cartridge& c : db.Cartridges()) {
        for (const std::string* s :
             {&c.name, &c.title, &c.year, &c.publisher, &c.pcb, &c.slot, &c.mirroring})
            payload.Text(*s);
        PutArea(payload, c.prg());
        PutArea(payload, c.chr());
    }
    Writer file;
    file.Raw(kMagic, sizeof kMagic);
    file.U32(kVersion);
    file.U32(static_cast<uint32_t>(payload.Bytes().size()));
    file.U32(Crc32(payload.Bytes().data(), payload.Bytes().size()));
    return file.Bytes() + payload.Bytes();
}

bool DecodeCache(std::string_view bytes, const CacheKey& key, Database* out) {
    if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return false;
    Reader header(bytes.substr(sizeof kMagic, 12));
    const uint32_t version = header.U32();
    const uint32_t length = header.U32();
    const uint32_t crc = header.U32();
    std::string_view payload = bytes.substr(kHeaderBytes);
    if (version != kVersion || length != payload.size() ||
        Crc32(payload.data(), payload.size()) != crc)
        return false;

    Reader r(payload);
    Writer expected;
    PutKey(expected, key);
    std::string madeFor(expected.Bytes().size(), '\0');
    r.Raw(madeFor.data(), madeFor.size());
    if (!r.Ok() || madeFor != expected.Bytes()) return false;

    uint32_t count = r.U32();
    if (!r.Ok() || count > r.Left() / kMinCartridgeBytes) return false;
    Database db;
    db.Reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        Cartridge c;
        for (std::string* s :
             {&c.name, &c.title, &c.year, &c.publisher, &c.pcb, &c.slot, &c.mirroring})
            *s = r.Text();
        if (!GetArea(r, &c.areas[kPrg]) || !GetArea(r, &c.areas[kChr])) return false;
        db.Add(std::move(c));
    }
    if (!r.AtEnd()) return false;
    db.BuildIndex();
    *out = std::move(db);
    return true;
}

}  // namespace dumpdb
