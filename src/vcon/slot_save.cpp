/*
 * Turns a cartridge's writable memory into one byte string and back, and moves that string to and
 * from a file. Encoding appends each field with Put; decoding takes them off in the same order
 * through a Reader, so a change to one side needs the same change on the other. Both kinds of file
 * begin with the same magic, and the name after it tells them apart. Decoded memory goes into
 * local vectors first, and the target changes only after the last check has passed.
 */
#include "vcon/slot_save.h"

#include <cstdint>
#include <vector>

#include "platform/sys/files.h"
#include "vcon/writable_cartridge.h"

namespace vcon {
namespace {

constexpr std::string_view kMagic{"KVSLOT\x1A\x01", 8};
// Room for the largest board (4 MiB of flash) and everything around it.
constexpr size_t kMaxFileBytes = 4096 * 1024 + 256 * 1024 + 1024;
constexpr std::string_view kGarName = "gar";
// The largest mapper number an image header can carry.
constexpr uint64_t kMaxMapper = 4095;

// Low byte first: 0x1234 in 2 bytes becomes 0x34 0x12. Bits above the given width are dropped
// without notice.
void Put(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

// Reads from the front of the data; every read checks that the bytes are there.
class Reader {
  public:
    explicit Reader(std::string_view data) : data_(data) {}
    // With too little data left, neither the position nor `value` changes. `bytes` may be at most
    // 8, or the shift would exceed the 64-bit value.
    bool Number(int bytes, uint64_t* value) {
        if (data_.size() < static_cast<size_t>(bytes)) return false;
        *value = 0;
        for (int i = 0; i < bytes; ++i)
            *value |= uint64_t{static_cast<uint8_t>(data_[static_cast<size_t>(i)])} << (8 * i);
        data_.remove_prefix(static_cast<size_t>(bytes));
        return true;
    }
    // `out` points into the caller's data rather than a copy, so it is valid only as long as that
    // data is.
    bool Bytes(size_t count, std::string_view* out) {
        if (data_.size() < count) return false;
        *out = data_.substr(0, count);
        data_.remove_prefix(count);
        return true;
    }
    // A memory of exactly `expected` bytes, as a length and the bytes.
    bool Memory(size_t expected, std::vector<uint8_t>* out) {
        uint64_t length = 0;
        std::string_view bytes;
        // The length is compared before anything is copied, so a wrong one in the file never sets
        // the size of an allocation.
        if (!Number(4, &length) || length != expected || !Bytes(expected, &bytes)) return false;
        out->assign(bytes.begin(), bytes.end());
        return true;
    }
    bool AtEnd() const { return data_.empty(); }

  private:
    std::string_view data_;
};

}  // namespace

std::string SlotSavePath(const std::string& directory, std::string_view choice) {
    return directory + "virtual-" + std::string(choice) + ".sav";
}

// For "ram-nrom" the fields before the PRG bytes take 8+1+8+1+2+4+4+4 = 32 bytes.
std::string EncodeBoard(const WritableBoard& board) {
    std::string out(kMagic);
    const std::string name = board.Name();
    Put(out, name.size(), 1);
    out += name;
    Put(out, static_cast<uint64_t>(board.mirroring), 1);
    Put(out, static_cast<uint64_t>(board.Shape().mapper), 2);
    Put(out, board.Shape().prgBytes, 4);
    Put(out, board.Shape().chrBytes, 4);
    Put(out, board.PrgMemory().size(), 4);
    out.append(board.PrgMemory().begin(), board.PrgMemory().end());
    Put(out, board.ChrMemory().size(), 4);
    out.append(board.ChrMemory().begin(), board.ChrMemory().end());
    return out;
}

bool DecodeBoard(std::string_view data, WritableBoard* board) {
    Reader in(data);
    std::string_view magic, name;
    uint64_t nameLength = 0, mirroring = 0, mapper = 0, prgBytes = 0, chrBytes = 0;
    if (!in.Bytes(kMagic.size(), &magic) || magic != kMagic) return false;
    if (!in.Number(1, &nameLength) || !in.Bytes(nameLength, &name) || name != board->Name())
        return false;
    // The range check has to come before the cast to Mirroring below.
    if (!in.Number(1, &mirroring) || mirroring > static_cast<uint64_t>(Mirroring::FourScreen))
        return false;
    if (!in.Number(2, &mapper) || mapper > kMaxMapper || !in.Number(4, &prgBytes) ||
        !in.Number(4, &chrBytes))
        return false;
    // The shape may be smaller than the board, unlike the memories, which must match its capacity
    // exactly. Zero CHR bytes pass, as in an empty flash board's shape.
    if (prgBytes > board->PrgCapacity() || chrBytes > board->ChrCapacity()) return false;
    std::vector<uint8_t> prg, chr;
    if (!in.Memory(board->PrgCapacity(), &prg) || !in.Memory(board->ChrCapacity(), &chr) ||
        !in.AtEnd())
        return false;
    board->Restore(BoardShape{static_cast<int>(mapper), prgBytes, chrBytes},
                   static_cast<Mirroring>(mirroring), std::move(prg), std::move(chr));
    return true;
}

bool SaveBoard(const WritableBoard& board, const std::string& path) {
    return sys::ReplaceFile(path, EncodeBoard(board), sys::Listing::kUnlisted);
}

bool RestoreBoard(WritableBoard* board, const std::string& path) {
    std::string data;
    // MakeSlotCartridge ignores a false from here and presents the board with the shape it was
    // constructed with.
    if (sys::ReadRegularFile(path, kMaxFileBytes, &data) != sys::ReadStatus::kOk) return false;
    return DecodeBoard(data, board);
}

bool SaveGarRam(const std::vector<uint8_t>& ram, const std::string& path) {
    std::string out(kMagic);
    Put(out, kGarName.size(), 1);
    out += kGarName;
    Put(out, ram.size(), 4);
    out.append(ram.begin(), ram.end());
    return sys::ReplaceFile(path, out, sys::Listing::kUnlisted);
}

// The current size of `ram` is the size the file must hold, so the caller passes it already at
// full length.
bool RestoreGarRam(std::vector<uint8_t>* ram, const std::string& path) {
    std::string data;
    if (sys::ReadRegularFile(path, kMaxFileBytes, &data) != sys::ReadStatus::kOk) return false;
    Reader in(data);
    std::string_view magic, name;
    uint64_t nameLength = 0;
    std::vector<uint8_t> memory;
    if (!in.Bytes(kMagic.size(), &magic) || magic != kMagic || !in.Number(1, &nameLength) ||
        !in.Bytes(nameLength, &name) || name != kGarName || !in.Memory(ram->size(), &memory) ||
        !in.AtEnd())
        return false;
    *ram = std::move(memory);
    return true;
}

}  // namespace vcon
