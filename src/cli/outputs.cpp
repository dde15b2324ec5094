/*
 * Brackets one command: Start clears the file layer's record, and Written returns a sorted copy of
 * it.
 */
#include "cli/outputs.h"

#include <algorithm>

#include "platform/sys/files.h"

namespace cli {

void CommandOutputs::Start() {
    sys::ForgetFilesWritten();
}

std::vector<std::string> CommandOutputs::Written() const {
    std::vector<std::string> paths = sys::FilesWritten();
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace cli
