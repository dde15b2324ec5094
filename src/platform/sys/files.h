// Small file-system services.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sys {

// Deletes a file; false when it could not be deleted.
bool DeleteFile(const std::string& path);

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
