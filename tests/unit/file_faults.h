// Things a test puts where a command expects a plain file: a FIFO nobody opens, a device node, a
// file size limit that makes a write fail part way as a full disk would.
#pragma once

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <csignal>
#include <cstddef>
#include <string>

namespace file_faults {

inline bool MakeFifo(const std::string& path) {
    return mkfifo(path.c_str(), 0600) == 0;
}

// A character device node like /dev/full (1, 7); only root may make one: false otherwise.
inline bool MakeFullDevice(const std::string& path) {
    return mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0;
}

inline bool IsFifo(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

inline bool IsCharDevice(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

// While it lives, no file of this process grows past `bytes`: writes beyond fail (EFBIG).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(size_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit small = saved_;
        small.rlim_cur = bytes;
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit saved_{};
    void (*handler_)(int) = SIG_DFL;
};

}  // namespace file_faults
