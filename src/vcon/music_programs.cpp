/*
 * Decodes the bytes a host sends into register writes and tuner messages, and keeps them on the
 * console after the decoding coroutine has gone. A run puts a fresh record in a persistent slot
 * and fills it as bytes arrive; the lookup functions return that same record, even in mid-run.
 * Both register-dump players share one coroutine and one slot, so starting either replaces the
 * other's record.
 */
#include "vcon/music_programs.h"

#include <memory>

#include "vcon/console.h"

namespace vcon {
namespace {

constexpr const char* kRegDumpKey = "register dump";
constexpr const char* kTunerKey = "vrc7 tuner";
constexpr uint8_t kFrameMarker = 0xFF;

template <class Record>
std::shared_ptr<Record> NewRecord(Console& c, const char* key) {
    auto record = std::make_shared<Record>();
    c.Persistent(key) = record;
    return record;
}

// The slot is untyped, so Record must be the type NewRecord stored under this key. The pointer
// does not own the record, which a new run replaces; an empty slot gives nullptr.
template <class Record>
const Record* Find(Console& c, const char* key) {
    return static_cast<const Record*>(c.Persistent(key).get());
}

// Both register-dump players: decode writes as they arrive and keep them frame by frame.
DeviceTask RegDump(Console& c, const char* program, bool markers) {
    std::shared_ptr<RegDumpRecord> r = NewRecord<RegDumpRecord>(c, kRegDumpKey);
    r->program = program;
    Device& d = c.AsDevice();
    bool begun = false;  // the open frame has a byte
    auto note = [&](uint64_t first, uint64_t last) {
        if (!begun) r->open.firstUs = first;
        r->open.lastUs = last;
        begun = true;
    };
    auto endFrame = [&] {
        r->frames.push_back(std::move(r->open));
        r->open = RegDumpFrame{};
        begun = false;
    };
    uint8_t b = co_await d.Receive();
    for (;;) {
        const uint64_t firstAt = d.DeviceTimeUs();
        // 0xFF has bit 7 set like any first byte, so this test must come before the write
        // decoding. Without markers it counts as a first byte for register 0x1F.
        if (markers && b == kFrameMarker) {
            note(firstAt, firstAt);
            endFrame();
            b = co_await d.Receive();
            continue;
        }
        if (!(b & 0x80)) {
            ++r->strayBytes;
            b = co_await d.Receive();
            continue;
        }
        uint8_t second = co_await d.Receive();
        if (second & 0x80) {  // a first byte without its second
            ++r->strayBytes;
            b = second;
            continue;
        }
        // The pause runs from the last byte of one write to the first byte of the next: 20000 then
        // 28000 ends the frame, 27999 does not. Until another write is complete, the latest frame
        // stays in `open`.
        if (!markers && begun && firstAt - r->open.lastUs >= kRegDumpFrameGapUs) endFrame();
        note(firstAt, d.DeviceTimeUs());
        // Bytes 0xD5 0x23 give register 0x15 and value 0xA3: bit 6 of the first byte becomes bit 7
        // of the value.
        r->open.writes.push_back(RegWrite{static_cast<uint8_t>(b & 0x1F),
                                          static_cast<uint8_t>((b & 0x40) << 1 | second)});
        b = co_await d.Receive();
    }
}

DeviceTask RegDumpNes(Console& c) {
    return RegDump(c, "rdump1", true);
}

DeviceTask RegDumpVrc7(Console& c) {
    return RegDump(c, "rdump2", false);
}

DeviceTask Tuner(Console& c) {
    std::shared_ptr<TunerRecord> r = NewRecord<TunerRecord>(c, kTunerKey);
    Device& d = c.AsDevice();
    uint8_t b = co_await d.Receive();
    for (;;) {
        if (b != 0x55) {
            ++r->strayBytes;
            b = co_await d.Receive();
            continue;
        }
        TunerMessage m;
        m.firstUs = d.DeviceTimeUs();
        b = co_await d.Receive();
        if (b != 0xAA) {
            ++r->strayBytes;  // the 0x55; `b` may start the next message
            continue;
        }
        // The patch bytes are taken unchecked, so a 0x55 among them does not restart the message.
        for (uint8_t& p : m.patch) p = co_await d.Receive();
        uint8_t code = co_await d.Receive();
        if (code != 0xFF) {
            m.play = true;
            m.inst = code;
            m.oct = co_await d.Receive();
        }
        m.lastUs = d.DeviceTimeUs();
        r->messages.push_back(m);
        b = co_await d.Receive();
    }
}

}  // namespace

bool RegDumpRecord::Ended() const {
    // A frame marker leaves `open` empty, so the last write may be in a frame that has ended.
    const std::vector<RegWrite> all = AllWrites();
    return !all.empty() && all.back() == RegWrite{0x15, 0x00};
}

std::vector<RegWrite> RegDumpRecord::AllWrites() const {
    std::vector<RegWrite> all;
    for (const RegDumpFrame& f : frames) all.insert(all.end(), f.writes.begin(), f.writes.end());
    all.insert(all.end(), open.writes.begin(), open.writes.end());
    return all;
}

const RegDumpRecord* RegDumpOf(Console& console) {
    return Find<RegDumpRecord>(console, kRegDumpKey);
}

const TunerRecord* TunerOf(Console& console) {
    return Find<TunerRecord>(console, kTunerKey);
}

void RegisterMusicPrograms() {
    RegisterProgram("rdump1", RegDumpNes);
    RegisterProgram("rdump2", RegDumpVrc7);
    RegisterProgram("regtest", Tuner);
}

}  // namespace vcon
