/*
 * Fills a temporary sibling of the target, then renames it into place; `ok` carries any failure
 * past the remaining steps.
 */
#include "platform/sys/replace_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace sys {

bool ReplaceFileContents(const std::string& path, std::string_view data) {
    std::string pattern = path + ".XXXXXX";
    // mkostemp overwrites the X's in place, so it needs a writable, NUL-terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = true;
    size_t done = 0;
    while (ok && done < data.size()) {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    // The new contents must be on the disk before the name points at them.
    ok = ok && fsync(fd) == 0;
    // close stands first so that the descriptor is released even after an earlier failure.
    ok = close(fd) == 0 && ok;
    ok = ok && std::rename(name.data(), path.c_str()) == 0;
    if (!ok) unlink(name.data());
    return ok;
}

}  // namespace sys
