// Split .UNIF: walks the chunks of a UNIF image, shows its board name, dumper information and
// mirroring, and writes every PRG and CHR chunk into a file of its own.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "dialogs/prompts.h"
#include "platform/sys/files.h"
#include "romfiles/file_io.h"
#include "romfiles/file_tools.h"
#include "romfiles/misc.h"
#include "romfiles/names.h"
#include "state/formats.h"
#include "state/settings.h"

namespace {
constexpr const char* kCaption = "USB Korvane - Split UNIF";
// The longest board name shown; the rest of an overlong MAPR chunk is skipped unread.
constexpr size_t kMaxBoardText = 1023;

void Box(const std::string& text, ui::BoxKind kind) {
    ui::MessageBox(topHWnd, text, kCaption, kind);
}

int Fail(const std::string& text) {
    Box(text, ui::BoxKind::Error);
    return 0;
}

void ChunkTooShort(const uint8_t* id, uint32_t length, size_t needed) {
    Box(PrintableId(id) + " chunk too short: " + std::to_string(length) + " bytes, " +
            std::to_string(needed) + " expected!",
        ui::BoxKind::Warning);
}

// A text field of fixed size that need not end with a zero byte.
std::string FieldText(const uint8_t* field, size_t size) {
    const void* zero = memchr(field, 0, size);
    size_t n = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - field) : size;
    return std::string(reinterpret_cast<const char*>(field), n);
}

// One chunk whose data start at the file's position; `available` of its `length` bytes are in
// the file. Reads never go past the chunk. False (reported) on an output error.
bool HandleChunk(FILE* file, const uint8_t* id, uint32_t length, uint64_t available,
                 const std::string& base) {
    if (memcmp(id, "MIRR", 4) == 0) {
        if (length < 1) {
            ChunkTooShort(id, length, 1);
        } else if (available >= 1) {
            uint8_t value = 0;
            if (fread(&value, 1, 1, file) != 1) return true;
            std::string name = value < std::size(unif::kMirroringNames)
                                   ? unif::kMirroringNames[value]
                                   : "Unknown (" + std::to_string(value) + ")";
            Box("Mirroring type: " + name, ui::BoxKind::Information);
        }
        return true;
    }
    if (memcmp(id, "DINF", 4) == 0) {
        if (length < unif::kDinfBytes) {
            ChunkTooShort(id, length, unif::kDinfBytes);
        } else if (available >= unif::kDinfBytes) {
            uint8_t d[unif::kDinfBytes];
            if (fread(d, 1, sizeof d, file) != sizeof d) return true;
            unsigned year = d[unif::kDinfYear] | d[unif::kDinfYear + 1] << 8;
            Box("Dumped by " + FieldText(d, unif::kDinfNameField) + " on " + std::to_string(year) +
                    "/" + std::to_string(d[unif::kDinfMonth]) + "/" +
                    std::to_string(d[unif::kDinfDay]) + " using " +
                    FieldText(d + unif::kDinfProgram, unif::kDinfProgramField),
                ui::BoxKind::Information);
        }
        return true;
    }
    if (memcmp(id, "MAPR", 4) == 0) {
        uint8_t text[kMaxBoardText];
        size_t n = fread(text, 1, std::min<uint64_t>(available, sizeof text), file);
        Box("Board name: " + FieldText(text, n), ui::BoxKind::Information);
        return true;
    }
    bool prg = memcmp(id, "PRG", 3) == 0;
    bool chr = memcmp(id, "CHR", 3) == 0;
    if (!prg && !chr) return true;  // CRCs, names, controllers and the rest: not needed here
    // The fourth character ends the file name: only letters and digits, so that no ID can
    // reach outside the output directory or give a name of another form.
    if (!IsSafeNameChar(id[3])) {
        Box("Chunk " + PrintableId(id) +
                " skipped: its fourth character cannot be used in a file name.",
            ui::BoxKind::Warning);
        return true;
    }
    const char suffix[] = {'.', prg ? 'p' : 'c', prg ? 'r' : 'h', static_cast<char>(id[3]), 0};
    std::string path;
    FilePtr out = sys::OpenOutput(strjoin3(path, prg ? Path_PRG : Path_CHR, base, suffix));
    if (!out)
        return Fail(prg ? "Unable to open PRG output file!" : "Unable to open CHR output file!");
    bool read = CopyBytes(file, available, out.get()) == available;
    bool written = FinishFile(out);
    if (!read) {
        // Less than the file holds: a read error, or the file changed under the walk. The short
        // piece is removed so that it cannot pass for the chunk.
        sys::RemoveOutput(path);
        return Fail("Unable to read input file!");
    }
    if (!written)
        return Fail(prg ? "Unable to write PRG output file!" : "Unable to write CHR output file!");
    return true;
}

}  // namespace

int CMD_SPLITUNIF() {
    std::string path;
    std::string name;
    if (!PromptFile(topHWnd, {{"UNIF Files (*.UNIF,*.UNF)", "*.unif;*.unf"}}, &path, &name, nullptr,
                    kAskImageToSplit, "unif", 0))
        return 0;
    std::string base = SplitBaseName(name);

    FilePtr file = sys::OpenInput(path, true);
    if (!file) return Fail("Unable to open input file!");
    uint8_t magic[4];
    if (fread(magic, 1, sizeof magic, file.get()) != sizeof magic || memcmp(magic, "UNIF", 4)) {
        file.reset();
        return Fail("This is not a UNIF ROM image!");
    }
    int64_t length = FileLength(file.get());
    if (length < 0) return Fail("Unable to open input file!");

    // The revision and the reserved bytes of the header are not looked at.
    int64_t at = unif::kHeaderBytes;
    if (length < at) Box("Unexpected end of file in the UNIF header!", ui::BoxKind::Warning);
    // Every chunk ends at its start plus eight plus its length, whatever was read from it.
    while (at < length) {
        uint8_t header[unif::kChunkHeaderBytes];
        if (fseek(file.get(), static_cast<long>(at), SEEK_SET) != 0 ||
            fread(header, 1, sizeof header, file.get()) != sizeof header) {
            Box("Unexpected end of file in a chunk header!", ui::BoxKind::Warning);
            break;
        }
        uint32_t chunkLength = GetLE32(header + 4);
        int64_t data = at + static_cast<int64_t>(sizeof header);
        int64_t end = data + chunkLength;
        uint64_t available = static_cast<uint64_t>(std::min(end, length) - std::min(data, length));
        if (!HandleChunk(file.get(), header, chunkLength, available, base)) return 0;
        if (end > length) {
            Box("Unexpected end of file in chunk " + PrintableId(header) + "!",
                ui::BoxKind::Warning);
            break;
        }
        at = end;
    }
    file.reset();
    Box("Done!", ui::BoxKind::Plain);
    return 1;
}
