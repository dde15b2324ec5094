#include "platform/sys/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <utility>

namespace sys {
namespace {

LocalDate& Override() {
    static LocalDate date{0, 0, 0};
    return date;
}

// ---- the record of the files written ----

struct Written {
    std::string path;  // absolute
    dev_t device;
    ino_t inode;
    bool created;  // by this process, at this path
};

struct Record {
    std::mutex lock;
    std::vector<Written> files;
};

Record& TheRecord() {
    static Record record;
    return record;
}

void Note(const std::string& path, const struct stat& st, bool created) {
    Record& r = TheRecord();
    const std::string where = AbsolutePath(path);
    std::lock_guard<std::mutex> hold(r.lock);
    for (Written& w : r.files) {
        if (w.path != where) continue;
        // Written again: it stays this process's own only if it is still the file it made.
        w.created = created || (w.created && w.device == st.st_dev && w.inode == st.st_ino);
        w.device = st.st_dev;
        w.inode = st.st_ino;
        return;
    }
    r.files.push_back({where, st.st_dev, st.st_ino, created});
}

// Descriptors are opened non-blocking so that a FIFO cannot hold the open; once the type is
// known to be a file or a device, reads and writes block as usual again.
bool MakeBlocking(int fd) {
    int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

FilePtr Adopt(int fd, const char* mode, OpenStatus* status) {
    FILE* file = fdopen(fd, mode);
    if (!file) {
        close(fd);
        *status = OpenStatus::kFailed;
        return nullptr;
    }
    *status = OpenStatus::kOk;
    return FilePtr(file);
}

// The permissions a new file gets from open(..., 0666).
mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool WriteAll(int fd, std::string_view data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string AbsolutePath(const std::string& path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

FilePtr OpenInput(const std::string& path, bool allowDevice, OpenStatus* status) {
    OpenStatus ignored;
    if (!status) status = &ignored;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        *status = errno == ENOENT || errno == ENOTDIR ? OpenStatus::kMissing : OpenStatus::kFailed;
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0)
        *status = OpenStatus::kFailed;
    else if (S_ISDIR(st.st_mode))
        *status = OpenStatus::kDirectory;
    else if (!S_ISREG(st.st_mode) && !(allowDevice && S_ISCHR(st.st_mode)))
        *status = OpenStatus::kNotAllowed;
    else if (!MakeBlocking(fd))
        *status = OpenStatus::kFailed;
    else
        return Adopt(fd, "rb", status);
    close(fd);
    return nullptr;
}

FilePtr OpenOutput(const std::string& path, bool update, OpenStatus* status) {
    OpenStatus ignored;
    if (!status) status = &ignored;
    const int flags = (update ? O_RDWR : O_WRONLY) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    // Created here only if nothing of that name was there, not even a link.
    bool created = true;
    int fd = open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = open(path.c_str(), flags);
    }
    if (fd < 0) {
        // No reader on a FIFO, or a socket: ENXIO.
        *status = errno == EISDIR                         ? OpenStatus::kDirectory
                  : errno == ENXIO || errno == EOPNOTSUPP ? OpenStatus::kNotAllowed
                                                          : OpenStatus::kFailed;
        return nullptr;
    }
    struct stat st;
    OpenStatus refused = OpenStatus::kFailed;
    if (fstat(fd, &st) == 0) {
        if (S_ISREG(st.st_mode)) {
            if ((created || ftruncate(fd, 0) == 0) && MakeBlocking(fd)) {
                Note(path, st, created);
                return Adopt(fd, update ? "w+b" : "wb", status);
            }
        } else if (S_ISCHR(st.st_mode)) {
            if (MakeBlocking(fd)) return Adopt(fd, update ? "w+b" : "wb", status);
        } else {
            refused = S_ISDIR(st.st_mode) ? OpenStatus::kDirectory : OpenStatus::kNotAllowed;
        }
    }
    close(fd);
    if (created) unlink(path.c_str());  // made just now and not used: nothing of it stays
    *status = refused;
    return nullptr;
}

bool RemoveOutput(const std::string& path) {
    Record& r = TheRecord();
    const std::string where = AbsolutePath(path);
    std::lock_guard<std::mutex> hold(r.lock);
    for (auto it = r.files.begin(); it != r.files.end(); ++it) {
        if (it->path != where) continue;
        struct stat st;
        // lstat: a link put in its place is not followed to remove what it names.
        if (!it->created || lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_dev != it->device || st.st_ino != it->inode)
            return false;
        if (unlink(path.c_str()) != 0) return false;
        r.files.erase(it);
        return true;
    }
    return false;
}

bool ReplaceFile(const std::string& path, std::string_view data, Listing listing) {
    // mkstemp creates the name with O_EXCL: nothing planted there, a link included, is used.
    std::string temp = path + ".XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    struct Guard {
        int fd;
        const std::string& temp;
        bool renamed = false;
        ~Guard() {
            if (fd >= 0) close(fd);
            if (!renamed) unlink(temp.c_str());
        }
    } guard{fd, temp};

    struct stat old;
    const mode_t mode = stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)
                            ? (old.st_mode & 07777)
                            : NewFileMode();
    if (fchmod(fd, mode) != 0 || !WriteAll(fd, data) || fsync(fd) != 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    guard.fd = -1;
    if (close(fd) != 0) return false;
    if (rename(temp.c_str(), path.c_str()) != 0) return false;
    guard.renamed = true;
    if (listing == Listing::kListed) Note(path, st, false);
    return true;
}

std::vector<std::string> FilesWritten() {
    Record& r = TheRecord();
    std::lock_guard<std::mutex> hold(r.lock);
    std::vector<std::string> paths;
    for (const Written& w : r.files) paths.push_back(w.path);
    return paths;
}

void ForgetFilesWritten() {
    Record& r = TheRecord();
    std::lock_guard<std::mutex> hold(r.lock);
    r.files.clear();
}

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
