#include "platform/sys/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

namespace sys {
namespace {

LocalDate& Override() {
    static LocalDate date{0, 0, 0};
    return date;
}

}  // namespace

// unlink rather than std::remove: a call meant for a file must never remove an empty directory.
bool DeleteFile(const std::string& path) {
    return unlink(path.c_str()) == 0;
}

// A directory of that name is not a file.
bool FileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

LocalDate Today() {
    if (Override().year != 0) return Override();
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) return LocalDate{1970, 1, 1};
    return LocalDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void SetTodayOverride(LocalDate date) {
    Override() = date;
}

}  // namespace sys
