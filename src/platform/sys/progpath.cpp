#include "platform/sys/progpath.h"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace sys {
namespace {

std::string& Override() {
    static std::string file;
    return file;
}

// The kernel's link to the running program; the buffer grows until the name fits whole.
std::string ReadSelfLink() {
    std::string buf(256, '\0');
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::string();
        }
        if (static_cast<size_t>(n) < buf.size()) {
            buf.resize(static_cast<size_t>(n));
            return buf;
        }
        buf.resize(buf.size() * 2);
    }
}

}  // namespace

std::string ProgramFile() {
    if (!Override().empty()) return Override();
    return ReadSelfLink();
}

void SetProgramFileOverride(const std::string& file) {
    Override() = file;
}

}  // namespace sys
