#include "romfiles/redirect_paths.h"

#include "platform/sys/path.h"
#include "romfiles/names.h"
#include "state/settings.h"

RedirectedPaths::RedirectedPaths() : prg_(Path_PRG), chr_(Path_CHR), nes_(Path_NES) {}

RedirectedPaths::~RedirectedPaths() {
    Path_PRG = prg_;
    Path_CHR = chr_;
    Path_NES = nes_;
}

void RedirectedPaths::PointAt(const std::string& directory) {
    Path_PRG = directory;
    Path_CHR = directory;
    Path_NES = directory;
}

ChosenPrg DerivePrg(const std::string& path, const std::string& name) {
    ChosenPrg chosen;
    chosen.directory = sys::DirectoryOf(path, sys::NativeStyle());
    // The chooser gives the bare name too; the path's tail is the same name when it does not.
    std::string file = name.empty() ? path.substr(chosen.directory.size()) : name;
    chosen.base = MakeBaseName(file);
    return chosen;
}
