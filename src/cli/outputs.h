// The files a command wrote: those the file layer recorded as created or replaced by this
// process since the command started, and kept. Files of other processes, the shell's own
// redirects and devices named as outputs are never among them.
#pragma once

#include <string>
#include <vector>

namespace cli {

class CommandOutputs {
  public:
    // Forgets what was written before the command (start-up's own files).
    void Start();
    // Full paths, sorted.
    std::vector<std::string> Written() const;
};

}  // namespace cli
