/*
 * Reads the cartridge again after a dump and decides whether the reads agree. ReadTwiceAndCompare
 * builds a Comparison, whose Run loads the first read's files back from disk, streams a second
 * read into memory and compares the two chip by chip. Where they differ, the second read is saved
 * and the user is asked about a third, with which ThirdRead tries to settle the differing chips by
 * majority. The Comparison object carries the reads, the chip results and the lists of written
 * paths from step to step, and the outcome goes back as a verdict with texts for the caller to
 * show.
 */
#include "commands/c_dumpcart_twice.h"

#include <vector>

#include "commands/dump_settings.h"
#include "commands/dump_stream.h"
#include "dialogs/status_window.h"
#include "dumpdb/read_compare.h"
#include "link/io.h"
#include "platform/sys/file_ptr.h"
#include "platform/sys/files.h"
#include "state/crc32.h"
#include "state/settings.h"

namespace {

constexpr const char* kCaption = "USB Korvane - Dump Cart";
constexpr const char* kChip[] = {"", "PRG", "CHR", "WRAM"};
constexpr const char* kExtension[] = {"", ".prg", ".chr", ".sav"};
constexpr const char* kFormat[] = {"", "Dumping %iK PRG ROM (%s read)...",
                                   "Dumping %iK CHR ROM (%s read)...",
                                   "Dumping %iK WRAM (%s read)..."};
// The largest block the stream can carry.
constexpr size_t kMaxChipBytes = size_t{16383} * 1024;

const std::string& Directory(int type) {
    return type == 1 ? Path_PRG : type == 2 ? Path_CHR : Path_WRAM;
}

// One read of the cartridge: the chips by block type; a later block of a type replaces the
// earlier one, as its file does in the first read.
struct Read {
    uint8_t mirroring = 0;
    bool got[4] = {};
    std::string chip[4];
};

// kBroken means that a byte or an exchange failed and the status window still has to be closed;
// kReported means that the message was already shown where the problem was found.
enum class StreamEnd { kDone, kBroken, kReported };

// The same preparation, stream and reset exchanges as the first read, into memory.
StreamEnd ReadIntoMemory(const std::string& plugin, const char* ordinal, Read* r) {
    StatusText("Reading the cartridge a %s time...", ordinal);
    if (!StartDumpPlugin(plugin)) return StreamEnd::kBroken;
    if (!ReadByte(&r->mirroring)) return StreamEnd::kBroken;
    int interval = 0;
    int counter = 0;
    for (;;) {
        uint8_t lo = 0, hi = 0, type = 0;
        if (!ReadByte(&lo) || !ReadByte(&hi) || !ReadByte(&type)) return StreamEnd::kBroken;
        // The size counts units of 256 bytes, low byte first, so four make a KB: lo 0x80 and hi
        // 0x00 give 128 / 4 = 32 KB. The largest value, 65535, gives 16383, the figure in
        // kMaxChipBytes. A remainder below four is dropped.
        const int kb = (lo | hi << 8) / 4;
        if (type == 0) return StreamEnd::kDone;
        if (type == 4) {
            interval = kb;
            continue;
        }
        if (type > 4) {
            StatusText("Unknown block type %i! Aborting...", type);
            StatusOK();
            return StreamEnd::kReported;
        }
        StatusText(kFormat[type], kb, ordinal);
        std::string& data = r->chip[type];
        data.clear();
        data.reserve(static_cast<size_t>(kb) * 1024);
        r->got[type] = true;
        for (int k = 0; k < kb; ++k) {
            for (int i = 0; i < 1024; ++i) {
                uint8_t byte = 0;
                if (!ReadByte(&byte)) return StreamEnd::kBroken;
                data.push_back(static_cast<char>(byte));
            }
            // The counter runs on across blocks: with an interval of 32, a 16 KB block followed by
            // a 32 KB one resets in the middle of the second. It is cleared before the exchange,
            // which gets the interval by pointer and so can change it.
            if (interval != 0 && ++counter >= interval) {
                counter = 0;
                if (!DumpResetExchange(plugin, &interval)) return StreamEnd::kBroken;
            }
            StatusPercent(k * 100 / kb);
        }
        StatusPercent(100);
        StatusText("...done!");
    }
}

// A raw file of a later read or of the settled data; false when it could not be written whole.
bool WriteRaw(const std::string& path, const std::string& data, uint32_t* crc) {
    FilePtr file = sys::OpenOutput(path, true);
    if (!file) return false;
    if (!data.empty() && fwrite(data.data(), 1, data.size(), file.get()) != data.size())
        return false;
    if (fflush(file.get()) != 0) return false;
    *crc = GetCRC(file.get());
    // Closed by hand so that a failing close counts as a failed write; release keeps FilePtr from
    // closing the file a second time.
    return fclose(file.release()) == 0;
}

// Serves a single Run: the reads and path lists fill up as it goes and are not reset. It holds
// references to the caller's FirstRead and report callback, so both must outlive it.
class Comparison {
  public:
    Comparison(const FirstRead& first, const ReportRawFile& report)
        : first_(first), report_(report) {}

    TwiceResult Run();

  private:
    bool LoadFirst();
    // Another read of the whole cartridge into `read`; false (told) when it broke off.
    bool ReadAgain(const char* which, Read* read);
    // Writes every chip of `r` as base + `infix` + extension; false after the failure is told.
    bool Keep(const Read& r, const std::string& infix, std::vector<std::string>* paths);
    bool WriteOne(int type, const std::string& infix, const std::string& data,
                  std::vector<std::string>* paths);
    TwiceResult Failed();
    TwiceResult ThirdRead(std::vector<std::string> lines);
    std::string FileList() const;

    const FirstRead& first_;
    const ReportRawFile& report_;
    Read reads_[3];
    // Indexed by block type, with slot 0 unused. Run fills it from the first two reads, and
    // ThirdRead relies on it to know which chips need settling.
    readcmp::ChipComparison chips_[4];
    std::vector<std::string> firstPaths_, secondPaths_, thirdPaths_, settledPaths_;
};

// The first read went straight to files, so it is compared as it stands on disk. A type that was
// not written keeps its got flag false, which sets a missing chip apart from an empty one.
bool Comparison::LoadFirst() {
    Read& r = reads_[0];
    r.mirroring = first_.mirroring;
    for (int type : {1, 2, 3}) {
        if (!first_.wrote[type]) continue;
        r.got[type] = true;
        if (sys::ReadRegularFile(first_.paths[type], kMaxChipBytes, &r.chip[type]) !=
            sys::ReadStatus::kOk) {
            StatusText("Unable to read back %s!", first_.paths[type].c_str());
            StatusOK();
            return false;
        }
        firstPaths_.push_back(first_.paths[type]);
    }
    return true;
}

// Builds the name as base + infix + extension: infix ".2" and type 1 give base.2.prg, while an
// empty infix gives the first read's own name and overwrites that file. The path is listed and the
// CRC reported only after the whole file was written.
bool Comparison::WriteOne(int type, const std::string& infix, const std::string& data,
                          std::vector<std::string>* paths) {
    const std::string extension = infix + kExtension[type];
    const std::string path = Directory(type) + first_.base + extension;
    uint32_t crc = 0;
    if (!WriteRaw(path, data, &crc)) {
        StatusText("Unable to write output file %s!", path.c_str());
        StatusOK();
        return false;
    }
    paths->push_back(path);
    report_(extension, crc);
    return true;
}

bool Comparison::Keep(const Read& r, const std::string& infix, std::vector<std::string>* paths) {
    for (int type : {1, 2, 3})
        if (r.got[type] && !WriteOne(type, infix, r.chip[type], paths)) return false;
    return true;
}

TwiceResult Comparison::Failed() {
    TwiceResult result;
    result.verdict = TwiceVerdict::kFailed;
    return result;
}

std::string Comparison::FileList() const {
    std::string text;
    auto add = [&text](const char* what, const std::vector<std::string>& paths) {
        if (paths.empty()) return;
        text += std::string("\n\n") + what + ":";
        for (const std::string& path : paths) text += "\n" + path;
    };
    add("The first read is kept in", firstPaths_);
    add("The second read is kept in", secondPaths_);
    add("The third read is kept in", thirdPaths_);
    add("The settled data, from which the images are made, is in", settledPaths_);
    return text;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += "\n" + line;
    return text;
}

// Only a broken stream closes the status window here; for kReported, ReadIntoMemory has already
// ended with StatusOK.
bool Comparison::ReadAgain(const char* which, Read* read) {
    switch (ReadIntoMemory(first_.plugin, which, read)) {
        case StreamEnd::kDone:
            return true;
        case StreamEnd::kBroken:
            CloseStatus();
            return false;
        case StreamEnd::kReported:
            break;
    }
    return false;
}

TwiceResult Comparison::Run() {
    if (!LoadFirst() || !ReadAgain("second", &reads_[1])) return Failed();
    const Read& a = reads_[0];
    const Read& b = reads_[1];
    std::vector<std::string> present;
    std::vector<std::string> lines;
    for (int type : {1, 2, 3}) {
        chips_[type] = readcmp::Compare(a.got[type], a.chip[type], b.got[type], b.chip[type]);
        if (a.got[type] && b.got[type]) present.push_back(kChip[type]);
        std::string line =
            readcmp::DescribeDifference(kChip[type], chips_[type], "first read", "second read");
        if (!line.empty()) lines.push_back(line);
    }
    char mirroring[96];
    snprintf(mirroring, sizeof mirroring,
             "The mirroring byte differs: 0x%02X first read, 0x%02X second read.", a.mirroring,
             b.mirroring);
    // A differing mirroring byte counts as a difference by itself, even when every chip matches,
    // and leads to the same question.
    if (a.mirroring != b.mirroring) lines.push_back(mirroring);

    TwiceResult result;
    result.mirroring = a.mirroring;
    if (lines.empty()) {
        result.verdict = TwiceVerdict::kIdentical;
        result.line = present.empty()
                          ? "Read twice: neither read sent any data."
                          : "Read twice: " + readcmp::JoinChipNames(present) + " identical.";
        return result;
    }
    // Nothing of the first read is replaced: the second goes beside it.
    if (!Keep(b, ".2", &secondPaths_)) return Failed();
    StatusText("The two reads differ:");
    for (const std::string& line : lines) StatusText("%s", line.c_str());
    const std::string what =
        "The two reads of the cartridge differ, so no image is made from "
        "them; a dirty or loose contact is the likely cause." +
        Lines(lines);
    // The question comes first: a terminal shows the first line beside the answer.
    if (ui::MessageBox(topHWnd, std::string(kAskThirdRead) + "\n" + Lines(lines), kCaption,
                       ui::BoxKind::YesNo) != ui::Answer::Yes) {
        // Any answer but Yes ends here. The second read is already saved by then, so the warning
        // can list the files of both reads.
        StatusText("Dump stopped: the reads differ, so no image was made.");
        result.verdict = TwiceVerdict::kDiffer;
        result.warning = what + FileList();
        return result;
    }
    return ThirdRead(lines);
}

TwiceResult Comparison::ThirdRead(std::vector<std::string> lines) {
    if (!ReadAgain("third", &reads_[2])) return Failed();
    if (!Keep(reads_[2], ".3", &thirdPaths_)) return Failed();
    const Read& a = reads_[0];
    const Read& b = reads_[1];
    const Read& c = reads_[2];

    size_t settled = 0;
    std::vector<std::string> unsettled;
    readcmp::Settlement results[4];
    for (int type : {1, 2, 3}) {
        // Chips that the first two reads agree on are left alone; what the third read sent for
        // them is saved but not compared.
        if (chips_[type].Identical()) continue;
        if (!a.got[type] || !b.got[type] || !c.got[type]) {
            unsettled.push_back(std::string(kChip[type]) +
                                ": not every read sent it, so nothing is settled.");
            continue;
        }
        results[type] = readcmp::Settle(a.chip[type], b.chip[type], c.chip[type]);
        settled += results[type].settled;
        std::string line = readcmp::DescribeUnsettled(kChip[type], results[type]);
        if (!line.empty()) unsettled.push_back(line);
    }
    TwiceResult result;
    result.mirroring = a.mirroring;
    if (a.mirroring != b.mirroring) {
        // The third read has the casting vote: 0x01, 0x00, 0x01 gives 0x01, while 0x01, 0x00, 0x02
        // stays unsettled. If the first two agree, the third is not consulted.
        if (c.mirroring == a.mirroring || c.mirroring == b.mirroring) {
            result.mirroring = c.mirroring;
        } else {
            char line[96];
            snprintf(line, sizeof line,
                     "The mirroring byte differs in all three reads: 0x%02X, 0x%02X, 0x%02X.",
                     a.mirroring, b.mirroring, c.mirroring);
            unsettled.push_back(line);
        }
    }
    // Counts chip bytes only: a mirroring byte settled above is not included, so reads that
    // differed in nothing else give 0 bytes.
    const std::string count = std::to_string(settled) + (settled == 1 ? " byte" : " bytes");
    StatusText("Third read: %s settled by majority.", count.c_str());
    const std::string differed =
        "The first two reads of the cartridge differed; a dirty or loose contact is the likely "
        "cause." +
        Lines(lines);
    // One unsettled item stops the whole dump before any file of the first read is touched; bytes
    // that did settle are not written out.
    if (!unsettled.empty()) {
        for (const std::string& line : unsettled) StatusText("%s", line.c_str());
        StatusText("Dump stopped: the reads cannot be settled, so no image was made.");
        result.verdict = TwiceVerdict::kDiffer;
        result.warning = differed + "\n\nThe third read settled " + count +
                         " by majority, but not all of them, so no image was made. Clean the "
                         "cartridge's contacts and dump it again." +
                         Lines(unsettled) + FileList();
        return result;
    }
    // The settled chips take the place of the first read's files, so that the images and the
    // dump check take them; the first read of those chips stays beside them.
    for (int type : {1, 2, 3}) {
        if (chips_[type].Identical()) continue;
        if (!WriteOne(type, ".1", a.chip[type], &firstPaths_)) return Failed();
        // The plain name is about to hold settled data, so it leaves the first read's list;
        // WriteOne has just added the ".1" path in its place.
        std::erase(firstPaths_, first_.paths[type]);
    }
    // Must stay a separate loop after the one above: the empty infix overwrites the original
    // files, so every ".1" copy has to be written first. The report callback is called again for
    // the plain extension, this time with the CRC of the settled data.
    for (int type : {1, 2, 3}) {
        if (chips_[type].Identical()) continue;
        if (!WriteOne(type, "", results[type].data, &settledPaths_)) return Failed();
    }
    result.verdict = TwiceVerdict::kSettled;
    result.line = "Read three times: " + count +
                  " settled by majority; the images are made from the settled data.";
    result.warning = differed + "\n\nThe third read settled all " + count +
                     " by majority, and the images are made from the settled data." + FileList();
    return result;
}

}  // namespace

TwiceResult ReadTwiceAndCompare(const FirstRead& first, const ReportRawFile& report) {
    // Any setting but 1 returns a default result without starting the cartridge again.
    if (ReadTwice != 1) return {};
    Comparison comparison(first, report);
    return comparison.Run();
}
