// Break Banks: cuts a raw ROM file into equal banks, one file per bank, next to the input.
#include "dialogs/prompts.h"
#include "dialogs/status_window.h"
#include "platform/sys/files.h"
#include "romfiles/answers.h"
#include "romfiles/file_io.h"
#include "romfiles/file_tools.h"
#include "romfiles/names.h"
#include "state/settings.h"

namespace {
constexpr const char* kCaption = "USB Korvane - Break Banks";
// Bank names carry three hexadecimal digits: more banks would overwrite the first ones.
constexpr long long kMaxBanks = 4096;

int Finish(const char* line) {
    StatusText("%s", line);
    StatusOK();
    return 0;
}
}  // namespace

int CMD_BREAKBANK() {
    std::string path;
    if (!PromptFile(topHWnd, {{"Data files (*.PRG;*.CHR)", "*.prg;*.chr"}}, &path, nullptr, nullptr,
                    kAskFileToSplit, nullptr, 0))
        return 0;

    long long size = 0;
    for (;;) {
        PromptTitle = kAskBankSize;
        if (!Prompt(topHWnd)) return 0;
        // A size of 0 or below cuts no bank: it counts as no number.
        if (ParseBankSize(PromptResult, &size) && size > 0) break;
        ui::MessageBox(topHWnd, "You must enter a number!", kCaption, ui::BoxKind::Error);
    }

    OpenStatus(topHWnd);
    StatusText("Opening input file...");
    sys::OpenStatus opened;
    FilePtr input = sys::OpenInput(path, true, &opened);
    // A directory opens for reading but has no length to cut.
    if (opened == sys::OpenStatus::kDirectory)
        return Finish("The input is a directory, not a file!");
    if (!input) return Finish("Unable to open input file!");
    StatusText("Determining file size......");
    int64_t length = FileLength(input.get());
    if (length < 0) return Finish("Unable to open input file!");
    if (length % size != 0) return Finish("Irregular file size!");
    long long banks = length / size;
    if (banks > kMaxBanks) {
        StatusText("Too many banks: %lld, at most %lld can be named!", banks, kMaxBanks);
        StatusOK();
        return 0;
    }
    fseek(input.get(), 0, SEEK_SET);
    StatusText("Splitting...");
    for (int i = 0; i < banks; ++i) {
        FilePtr bank = sys::OpenOutput(BankFileName(path, i));
        if (!bank) return Finish("Unable to open output file!");
        if (CopyBytes(input.get(), static_cast<uint64_t>(size), bank.get()) !=
            static_cast<uint64_t>(size))
            return Finish("Unable to read input file!");
        if (!FinishFile(bank)) return Finish("Unable to write output file!");
        StatusPercent(static_cast<int>(i * 100 / banks));
    }
    StatusPercent(100);
    input.reset();
    StatusText("Done splitting file!");
    StatusOK();
    return 1;
}
