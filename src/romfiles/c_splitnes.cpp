// Split .NES: cuts an iNES image into its raw PRG and CHR files in the configured directories.
#include <cstring>

#include "dialogs/prompts.h"
#include "platform/sys/files.h"
#include "romfiles/file_io.h"
#include "romfiles/file_tools.h"
#include "romfiles/misc.h"
#include "romfiles/names.h"
#include "state/formats.h"
#include "state/settings.h"

namespace {
constexpr const char* kCaption = "USB Korvane - Split .NES";

int Fail(const char* text) {
    ui::MessageBox(topHWnd, text, kCaption, ui::BoxKind::Error);
    return 0;
}

// Copies `bytes` of image data into an output; false (reported) when the data did not arrive.
// A piece cut short by a read error is removed: it would pass for a whole one.
bool CopyOut(FILE* image, int64_t bytes, FilePtr& out, const std::string& path,
             const char* writeError) {
    bool read =
        CopyBytes(image, static_cast<uint64_t>(bytes), out.get()) == static_cast<uint64_t>(bytes);
    bool written = FinishFile(out);
    if (!read) {
        sys::RemoveOutput(path);
        Fail("Unable to read input file!");
    } else if (!written) {
        Fail(writeError);
    }
    return read && written;
}
}  // namespace

int SplitIt(const std::string& path, const std::string& base) {
    FilePtr image = sys::OpenInput(path, true);
    if (!image) return Fail("Unable to open input file!");

    uint8_t header[ines::kHeaderBytes] = {};
    size_t got = fread(header, 1, sizeof header, image.get());
    if (got < sizeof ines::kSignature || memcmp(header, ines::kSignature, sizeof ines::kSignature))
        return Fail("File is not a valid iNES ROM image!");

    int64_t prgBytes = header[4] * ines::kPrgUnit;
    int64_t chrBytes = header[5] * ines::kChrUnit;
    int64_t expected = static_cast<int64_t>(ines::kHeaderBytes) + prgBytes + chrBytes;
    int64_t length = FileLength(image.get());
    // A file shorter than its header is also too small for what it announces.
    if (length < expected || got < sizeof header) return Fail("File too small!");
    if (length > expected)
        ui::MessageBox(topHWnd, "Warning! file too large, splitting anyways...", kCaption,
                       ui::BoxKind::Warning);

    std::string prgPath;
    std::string chrPath;
    FilePtr prg = sys::OpenOutput(strjoin3(prgPath, Path_PRG, base, ".prg"));
    if (!prg) return Fail("Unable to open PRG output file!");
    FilePtr chr = sys::OpenOutput(strjoin3(chrPath, Path_CHR, base, ".chr"));
    if (!chr) {
        // A PRG file only just created, empty, must not stay behind as a piece.
        prg.reset();
        sys::RemoveOutput(prgPath);
        return Fail("Unable to open CHR output file!");
    }

    // The PRG data always begin right after the header: the trainer flag is not looked at.
    if (!CopyOut(image.get(), prgBytes, prg, prgPath, "Unable to write PRG output file!")) return 0;
    if (!CopyOut(image.get(), chrBytes, chr, chrPath, "Unable to write CHR output file!")) return 0;
    image.reset();
    ui::MessageBox(topHWnd, "Done splitting!", kCaption, ui::BoxKind::Plain);
    return 1;
}

int CMD_SPLITNES() {
    std::string path;
    std::string name;
    if (!PromptFile(topHWnd, {{"NES Files (*.NES)", "*.nes"}}, &path, &name, nullptr,
                    kAskImageToSplit, "nes", 0))
        return 0;
    return SplitIt(path, SplitBaseName(name));
}
