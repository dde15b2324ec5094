/*
 * Finds the files a command wrote by comparing two scans of the watched directories. Watch
 * collects the directories, Start keeps the first scan, and Written scans again and returns paths
 * that are new or have a different stamp.
 */
#include "cli/outputs.h"

#include <algorithm>
#include <filesystem>

namespace cli {

namespace fs = std::filesystem;

void OutputWatch::Watch(const std::string& directoryOrFile) {
    if (directoryOrFile.empty()) return;
    std::error_code ec;
    fs::path p = fs::absolute(directoryOrFile, ec);
    if (ec) return;
    // A path that is not a directory, even a file yet to be created, stands for its parent.
    if (!fs::is_directory(p, ec)) p = p.parent_path();
    p = fs::weakly_canonical(p, ec);
    if (ec || !fs::is_directory(p, ec)) return;
    const std::string dir = p.string();
    // Canonical paths make two spellings of one directory equal, so it is scanned once.
    if (std::find(directories_.begin(), directories_.end(), dir) == directories_.end())
        directories_.push_back(dir);
}

std::map<std::string, sys::FileStamp> OutputWatch::Scan() const {
    std::map<std::string, sys::FileStamp> files;
    for (const std::string& dir : directories_) {
        std::error_code ec;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string path = it->path().string();
            sys::FileStamp stamp;
            if (sys::GetFileStamp(path, &stamp)) files[path] = stamp;
        }
    }
    return files;
}

void OutputWatch::Start() {
    before_ = Scan();
}

std::vector<std::string> OutputWatch::Written() const {
    std::vector<std::string> out;
    for (const auto& [path, stamp] : Scan()) {
        auto it = before_.find(path);
        if (it == before_.end() || !(it->second == stamp)) out.push_back(path);
    }
    return out;
}

}  // namespace cli
