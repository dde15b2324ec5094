#include "platform/sys/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <utility>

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

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

ReadStatus ReadRegularFile(const std::string& path, size_t maxBytes, std::string* out) {
    if (out) out->clear();
    // Non-blocking, so that opening a FIFO does not wait for a writer; the type is then checked
    // on what was opened, not on the name.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadStatus::kMissing : ReadStatus::kUnreadable;
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};

    struct stat st;
    if (fstat(fd, &st) != 0) return ReadStatus::kUnreadable;
    if (!S_ISREG(st.st_mode)) return ReadStatus::kNotRegular;
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > maxBytes)
        return ReadStatus::kTooLarge;
    if (!out) return ReadStatus::kOk;

    // The file may grow while it is read: never more than one byte past the limit is taken.
    std::string data;
    char buffer[65536];
    for (;;) {
        size_t room = maxBytes + 1 - data.size();
        ssize_t n = read(fd, buffer, room < sizeof buffer ? room : sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ReadStatus::kUnreadable;
        if (n == 0) break;
        data.append(buffer, static_cast<size_t>(n));
        if (data.size() > maxBytes) return ReadStatus::kTooLarge;
    }
    *out = std::move(data);
    return ReadStatus::kOk;
}

bool GetFileStamp(const std::string& path, FileStamp* stamp) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return false;
    stamp->size = static_cast<uint64_t>(st.st_size);
    stamp->modifiedNs =
        static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return true;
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
