// Small file-system services.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sys/file_ptr.h"

namespace sys {

// Deletes a file; false when it could not be deleted.
bool DeleteFile(const std::string& path);
// The path made absolute against the working directory, "." and ".." folded; as given when the
// working directory cannot be read.
std::string AbsolutePath(const std::string& path);

bool FileExists(const std::string& path);

// True when the path names a regular file (a symbolic link is followed): not a directory, a
// FIFO, a socket or a device.
bool IsRegularFile(const std::string& path);

enum class ReadStatus {
    kOk,
    kMissing,     // nothing of that name
    kNotRegular,  // a directory, FIFO, socket or device
    kTooLarge,    // more than the caller's limit
    kUnreadable,  // there, but it cannot be opened or read
};

// Reads a whole regular file of at most `maxBytes` into `out` (left empty on failure); with a
// null `out` it only checks that the file could be read. Never waits on a FIFO and never reads
// from a device.
ReadStatus ReadRegularFile(const std::string& path, size_t maxBytes, std::string* out);

// ---- files a command opens, writes and removes ----
//
// Opening never waits: a FIFO or a socket is refused instead of blocking until another program
// opens its other end. The files a command creates or replaces are recorded, so that it can
// say which it wrote and remove only its own after a failure.

enum class OpenStatus {
    kOk,
    kMissing,     // nothing of that name (an input)
    kDirectory,   // a directory
    kNotAllowed,  // a FIFO, a socket, or a device where only a regular file will do
    kFailed,      // there, or to be created, but it cannot be opened (errno tells)
};

// A regular file to read ("rb"), or with `allowDevice` also a character device the user named
// on purpose (/dev/zero for a reader that takes a bounded amount). Never waits on a FIFO.
FilePtr OpenInput(const std::string& path, bool allowDevice = false, OpenStatus* status = nullptr);

// A file to write from its start, as fopen's "wb" (`update` false) or "w+b" (`update` true):
// a regular file, created or emptied, or a character device the user named on purpose
// (/dev/null, a terminal through /dev/stdout). A symbolic link is written through, to what it
// names. A regular file is recorded as written by this process.
FilePtr OpenOutput(const std::string& path, bool update = false, OpenStatus* status = nullptr);

// After a failure: removes `path` only when it is still the very regular file that OpenOutput
// created there in this process. A path that was there before, a link, a device, or a file put
// there since by someone else is left alone. True when it was removed.
bool RemoveOutput(const std::string& path);

// Writes `data` as the whole new content of `path`: into a fresh temporary file of a unique
// name in the same folder (never following a link planted there), then renamed over `path` in
// one step, so that a reader sees the old file or the new one, never half of one. The new file
// keeps the permissions of the regular file it replaces. False, with `path` unchanged, when
// any step fails. A file the program keeps for itself (the virtual console's state) is not
// one of the command's outputs and stays out of the record below.
enum class Listing { kListed, kUnlisted };
bool ReplaceFile(const std::string& path, std::string_view data,
                 Listing listing = Listing::kListed);

// The files this process created or replaced through OpenOutput and ReplaceFile and kept (a
// removed one drops out), as absolute paths in the order they were first written.
std::vector<std::string> FilesWritten();
// Starts the record afresh (a front end that runs several commands, the tests).
void ForgetFilesWritten();

// Size and modification time of a file, to tell whether it changed since it was last read.
struct FileStamp {
    uint64_t size = 0;
    int64_t modifiedNs = 0;  // nanoseconds since the epoch
    bool operator==(const FileStamp&) const = default;
};
// False when the path names no regular file.
bool GetFileStamp(const std::string& path, FileStamp* stamp);

struct LocalDate {
    int year;   // e.g. 2005
    int month;  // 1-12
    int day;    // 1-31
};
LocalDate Today();
// Tests fix the date; a zero year removes the override.
void SetTodayOverride(LocalDate date);

}  // namespace sys
