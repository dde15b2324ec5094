#include "romfiles/misc.h"

#include <algorithm>
#include <cstring>

#include "dialogs/prompts.h"
#include "platform/sys/files.h"
#include "platform/ui/ui.h"
#include "romfiles/answers.h"
#include "romfiles/chip_layout.h"
#include "romfiles/file_io.h"
#include "state/crc32.h"
#include "state/formats.h"
#include "state/settings.h"

namespace {

constexpr const char* kCaption = "USB Korvane";

void ErrorBox(const std::string& text) {
    ui::MessageBox(topHWnd, text, kCaption, ui::BoxKind::Error);
}

bool AskYesNo(const char* question, const char* caption) {
    return ui::MessageBox(topHWnd, question, caption, ui::BoxKind::YesNo) == ui::Answer::Yes;
}

// The raw inputs of a writer: the PRG file, which must exist, and the CHR file, which may not
// (cartridges with CHR RAM).
struct RawFiles {
    std::string prgPath;
    std::string chrPath;
    FilePtr prg;
    FilePtr chr;
    int64_t prgLength = 0;
    int64_t chrLength = 0;
};

bool OpenRawFiles(const std::string& base, bool takeChr, RawFiles* raw) {
    strjoin3(raw->prgPath, Path_PRG, base, ".prg");
    strjoin3(raw->chrPath, Path_CHR, base, ".chr");
    // A directory opens for reading on some systems and then seems to hold gigabytes.
    sys::OpenStatus opened;
    raw->prg = sys::OpenInput(raw->prgPath, true, &opened);
    if (opened == sys::OpenStatus::kDirectory) {
        ErrorBox("PRG file is a directory, not a file:\n" + raw->prgPath);
        return false;
    }
    if (raw->prg) raw->prgLength = FileLength(raw->prg.get());
    if (!raw->prg || raw->prgLength < 0) {
        ErrorBox("Unable to open PRG file:\n" + raw->prgPath);
        return false;
    }
    if (!takeChr) return true;
    raw->chr = sys::OpenInput(raw->chrPath, true, &opened);
    if (opened == sys::OpenStatus::kDirectory) {
        ErrorBox("CHR file is a directory, not a file:\n" + raw->chrPath);
        return false;
    }
    if (raw->chr) raw->chrLength = FileLength(raw->chr.get());
    // Only a CHR file that is not there means CHR RAM; one that is there but cannot be read
    // must not give an image without its CHR.
    if ((!raw->chr && sys::FileExists(raw->chrPath)) || (raw->chr && raw->chrLength < 0)) {
        ErrorBox("Unable to open CHR file:\n" + raw->chrPath);
        return false;
    }
    return true;
}

// An image being written. Unless it is finished successfully it is removed again (when this
// writer created it), so that a failed write never leaves a file that could pass for a good
// image.
struct PendingImage {
    std::string path;  // set only once this writer has created the file
    FilePtr file;
    bool kept = false;

    ~PendingImage() {
        if (kept || path.empty()) return;
        file.reset();
        sys::RemoveOutput(path);
    }
};

bool CreateImage(const std::string& path, PendingImage* image) {
    image->file = sys::OpenOutput(path);
    if (!image->file) {
        ErrorBox("Unable to create image file:\n" + path);
        return false;
    }
    image->path = path;
    return true;
}

bool KeepImage(PendingImage* image) {
    if (!FinishFile(image->file)) {
        ErrorBox("Unable to write image file:\n" + image->path);
        return false;
    }
    image->kept = true;
    return true;
}

bool CopyAll(FILE* from, uint64_t count, FILE* to, FILE* alsoTo, const std::string& fromPath) {
    if (CopyBytes(from, count, to, alsoTo) == count) return true;
    ErrorBox("Unable to read file:\n" + fromPath);
    return false;
}

bool CrcChunk(FILE* image, const char* id, uint32_t crc) {
    uint8_t data[4];
    PutLE32(data, crc);
    return UNIFchunk(image, id, data, sizeof data);
}

// The dumper information block: name, date of writing, program.
void FillDumperInfo(uint8_t* dinf, const std::string& dumper, const sys::LocalDate& date) {
    memset(dinf, 0, unif::kDinfBytes);
    memcpy(dinf, dumper.data(), std::min(dumper.size(), unif::kDinfNameField - 1));
    dinf[unif::kDinfDay] = static_cast<uint8_t>(date.day);
    dinf[unif::kDinfMonth] = static_cast<uint8_t>(date.month);
    dinf[unif::kDinfYear] = static_cast<uint8_t>(date.year & 0xFF);
    dinf[unif::kDinfYear + 1] = static_cast<uint8_t>((date.year >> 8) & 0xFF);
    memcpy(dinf + unif::kDinfProgram, unif::kProgramText, strlen(unif::kProgramText));
}

bool TextChunk(FILE* image, const char* id, const std::string& text) {
    return UNIFchunk(image, id, text.c_str(), static_cast<uint32_t>(text.size() + 1));
}

// How many bytes of the PRG and CHR files the layout's records take.
struct LayoutBytes {
    uint64_t prg = 0;
    uint64_t chr = 0;
};

LayoutBytes BytesOf(const ChipLayout& layout) {
    LayoutBytes wanted;
    for (const LayoutRecord& r : layout.records) (r.chr ? wanted.chr : wanted.prg) += r.bytes;
    return wanted;
}

// Refuses a layout that the files cannot fill, before anything is written: a chunk shorter than
// its record would misdescribe the board.
bool LayoutFits(const ChipLayout& layout, const RawFiles& raw, bool takeChr) {
    const LayoutBytes wanted = BytesOf(layout);
    const uint64_t prgWanted = wanted.prg;
    const uint64_t chrWanted = wanted.chr;
    if (chrWanted > 0 && !raw.chr) {
        ErrorBox(takeChr ? "The chip layout asks for CHR data, but there is no CHR file:\n" +
                               raw.chrPath + "\nNo UNIF image was written."
                         : std::string("The chip layout asks for CHR data, but there is none "
                                       "for this image.\nNo UNIF image was written."));
        return false;
    }
    struct {
        uint64_t wanted;
        int64_t length;
        const std::string& path;
    } checks[] = {{prgWanted, raw.prgLength, raw.prgPath}, {chrWanted, raw.chrLength, raw.chrPath}};
    for (const auto& c : checks) {
        if (c.wanted <= static_cast<uint64_t>(c.length)) continue;
        ErrorBox("The chip layout asks for " + std::to_string(c.wanted) +
                 " bytes, but the file "
                 "holds only " +
                 std::to_string(c.length) + ":\n" + c.path + "\nNo UNIF image was written.");
        return false;
    }
    return true;
}

// One layout record: the data chunk, its bytes also written to the piece file, then the CRC
// chunk of the piece. The piece file is removed afterwards unless SaveFiles is set.
bool WriteRecord(FILE* image, const LayoutRecord& r, const std::string& base, RawFiles* raw) {
    char id[5];
    char crcId[5];
    snprintf(id, sizeof id, "%s%X", r.chr ? "CHR" : "PRG", r.number);
    snprintf(crcId, sizeof crcId, "%s%X", r.chr ? "CCK" : "PCK", r.number);
    char suffix[8];
    snprintf(suffix, sizeof suffix, "%s%X", r.chr ? ".ch" : ".pr", r.number);
    std::string piecePath;
    strjoin3(piecePath, r.chr ? Path_CHR : Path_PRG, base, suffix);

    FilePtr piece = sys::OpenOutput(piecePath, true);
    if (!piece) {
        ErrorBox("Unable to create file:\n" + piecePath);
        return false;
    }
    FILE* source = r.chr ? raw->chr.get() : raw->prg.get();
    const std::string& sourcePath = r.chr ? raw->chrPath : raw->prgPath;
    bool ok = UNIFchunk(image, id, nullptr, r.bytes) &&
              CopyAll(source, r.bytes, image, piece.get(), sourcePath);
    if (ok && (fflush(piece.get()) != 0 || ferror(piece.get()))) {
        ErrorBox("Unable to write file:\n" + piecePath);
        ok = false;
    }
    if (ok) ok = CrcChunk(image, crcId, GetCRC(piece.get()));
    piece.reset();
    if (!SaveFiles || !ok) sys::RemoveOutput(piecePath);
    return ok;
}

// Without layout records: the CRCs first, then the whole files as PRG0 and CHR0.
bool WriteWholeFiles(FILE* image, RawFiles* raw) {
    bool ok = CrcChunk(image, "PCK0", GetCRC(raw->prg.get()));
    if (ok && raw->chr) ok = CrcChunk(image, "CCK0", GetCRC(raw->chr.get()));
    if (ok) ok = UNIFchunk(image, "PRG0", nullptr, static_cast<uint32_t>(raw->prgLength));
    if (ok) ok = CopyAll(raw->prg.get(), raw->prgLength, image, nullptr, raw->prgPath);
    if (ok && raw->chr) {
        ok = UNIFchunk(image, "CHR0", nullptr, static_cast<uint32_t>(raw->chrLength)) &&
             CopyAll(raw->chr.get(), raw->chrLength, image, nullptr, raw->chrPath);
    }
    return ok;
}

}  // namespace

std::string& strjoin3(std::string& dest, std::string_view first, std::string_view second,
                      std::string_view third) {
    std::string joined;
    joined.reserve(first.size() + second.size() + third.size());
    joined.append(first).append(second).append(third);
    dest = std::move(joined);
    return dest;
}

int WriteNES(const std::string& base, int mapper, int battery, int vertical, int fourScreen,
             ImageInputs* inputs) {
    ImageInputs defaults;
    if (!inputs) inputs = &defaults;
    inputs->prgWhole = inputs->chrWhole = false;
    if (mapper == -1) return 0;
    if (battery) battery = AskYesNo(kAskReallyBattery, "NES") ? 1 : 0;

    RawFiles raw;
    if (!OpenRawFiles(base, inputs->takeChr, &raw)) return 0;
    int64_t prgUnits = raw.prgLength / ines::kPrgUnit;
    int64_t chrUnits = raw.chr ? raw.chrLength / ines::kChrUnit : 0;
    // The counts are single bytes: a larger file would get a header that describes another image.
    if (prgUnits > ines::kMaxUnits) {
        ErrorBox("PRG file is too large for an iNES image (4 MB or more):\n" + raw.prgPath);
        return 0;
    }
    if (chrUnits > ines::kMaxUnits) {
        ErrorBox("CHR file is too large for an iNES image (2 MB or more):\n" + raw.chrPath);
        return 0;
    }

    std::string imagePath;
    strjoin3(imagePath, Path_NES, base, ".nes");
    PendingImage image;
    if (!CreateImage(imagePath, &image)) return 0;

    uint8_t header[ines::kHeaderBytes] = {};
    memcpy(header, ines::kSignature, sizeof ines::kSignature);
    header[4] = static_cast<uint8_t>(prgUnits);
    header[5] = static_cast<uint8_t>(chrUnits);
    header[6] =
        static_cast<uint8_t>(((mapper & 0x0F) << 4) | (vertical ? ines::kVertical : 0) |
                             (battery ? ines::kBattery : 0) | (fourScreen ? ines::kFourScreen : 0));
    header[7] = static_cast<uint8_t>(mapper & 0xF0);
    fwrite(header, 1, sizeof header, image.file.get());
    // A tail shorter than one unit is left out: the header can only count whole units.
    if (!CopyAll(raw.prg.get(), prgUnits * ines::kPrgUnit, image.file.get(), nullptr, raw.prgPath))
        return 0;
    if (chrUnits > 0 &&
        !CopyAll(raw.chr.get(), chrUnits * ines::kChrUnit, image.file.get(), nullptr, raw.chrPath))
        return 0;
    if (!KeepImage(&image)) return 0;

    inputs->prgWhole = raw.prgLength % ines::kPrgUnit == 0;
    inputs->chrWhole = !raw.chr || raw.chrLength % ines::kChrUnit == 0;
    ui::MessageBox(topHWnd, ".NES created successfully!", kCaption, ui::BoxKind::Plain);
    return 1;
}

bool UNIFchunk(FILE* file, const char* id, const void* data, uint32_t length) {
    uint8_t header[unif::kChunkHeaderBytes];
    memcpy(header, id, 4);
    PutLE32(header + 4, length);
    bool ok = fwrite(header, 1, sizeof header, file) == sizeof header;
    if (ok && data && length > 0) ok = fwrite(data, 1, length, file) == length;
    return ok;
}

int WriteUNIF(const std::string& base, const std::string& board, int battery, int vertical,
              int fourScreen, int mapperControlled, ImageInputs* inputs) {
    ImageInputs defaults;
    if (!inputs) inputs = &defaults;
    inputs->prgWhole = inputs->chrWhole = false;
    if (battery) battery = AskYesNo(kAskReallyBattery, "UNIF") ? 1 : 0;

    RawFiles raw;
    if (!OpenRawFiles(base, inputs->takeChr, &raw)) return 0;
    // Chunk lengths are 32 bits.
    if (raw.prgLength > UINT32_MAX || raw.chrLength > UINT32_MAX) {
        ErrorBox("File is too large for a UNIF image (4 GB or more):\n" +
                 (raw.prgLength > UINT32_MAX ? raw.prgPath : raw.chrPath));
        return 0;
    }
    // A plugin text that is no layout (a note, padding, records broken by line ends) must not cost
    // the user the image: the files then go in whole, as without a layout, and the user is told.
    ChipLayout layout = ReadChipLayout(ROMstring);
    if (!layout.bad.empty()) {
        ui::MessageBox(topHWnd,
                       "The chip layout record \"" + layout.bad +
                           "\" of the plugin loaded last cannot be read.\nThe UNIF image holds the "
                           "whole PRG and CHR files as single chunks.",
                       kCaption, ui::BoxKind::Warning);
        layout.records.clear();
    }
    if (!LayoutFits(layout, raw, inputs->takeChr)) return 0;

    std::string imagePath;
    strjoin3(imagePath, Path_NES, base, ".unf");
    PendingImage image;
    if (!CreateImage(imagePath, &image)) return 0;
    FILE* out = image.file.get();

    uint8_t header[unif::kHeaderBytes] = {'U', 'N', 'I', 'F'};
    PutLE32(header + 4, unif::kRevision);
    bool ok = fwrite(header, 1, sizeof header, out) == sizeof header;
    ok = TextChunk(out, "MAPR", board) && ok;

    sys::LocalDate today = sys::Today();
    PromptTitle = kAskDumper;
    std::string dumper = Prompt(topHWnd) ? PromptResult : std::string(unif::kDefaultDumper);
    uint8_t dinf[unif::kDinfBytes];
    FillDumperInfo(dinf, dumper, today);
    ok = UNIFchunk(out, "DINF", dinf, sizeof dinf) && ok;

    PromptTitle = kAskCartName;
    if (Prompt(topHWnd)) ok = TextChunk(out, "NAME", PromptResult) && ok;

    PromptTitle = kAskControllers;
    if (Prompt(topHWnd)) {
        uint8_t mask[4];
        PutLE32(mask, ParseControllerMask(PromptResult));
        ok = UNIFchunk(out, "CTRL", mask, sizeof mask) && ok;
    }

    PromptTitle = kAskDescription;
    if (PromptLong(topHWnd)) ok = TextChunk(out, "READ", PromptResult) && ok;

    // Later flags win: mapper-controlled over four-screen over vertical.
    uint8_t mirroring = unif::kHorizontal;
    if (vertical) mirroring = unif::kVertical;
    if (fourScreen) mirroring = unif::kFourScreen;
    if (mapperControlled) mirroring = unif::kMapperControlled;
    ok = UNIFchunk(out, "MIRR", &mirroring, 1) && ok;
    if (battery) {
        uint8_t one = 1;
        ok = UNIFchunk(out, "BATR", &one, 1) && ok;
    }

    if (layout.records.empty()) {
        ok = ok && WriteWholeFiles(out, &raw);
    } else {
        for (const LayoutRecord& r : layout.records) {
            if (!ok) break;
            ok = WriteRecord(out, r, base, &raw);
        }
    }
    if (!ok && !ferror(out)) return 0;  // a read or piece failure, already reported
    if (!KeepImage(&image)) return 0;

    // Whole files go in whole; layout records may take less than a file holds.
    const LayoutBytes taken = BytesOf(layout);
    inputs->prgWhole = layout.records.empty() || taken.prg == static_cast<uint64_t>(raw.prgLength);
    inputs->chrWhole =
        layout.records.empty() || !raw.chr || taken.chr == static_cast<uint64_t>(raw.chrLength);
    ui::MessageBox(topHWnd, ".UNIF created successfully!", kCaption, ui::BoxKind::Plain);
    return 1;
}
