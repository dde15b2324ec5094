// The files a command wrote: the directories it may write into are looked at before and after
// the run, and every file that is new or changed is reported.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/sys/files.h"

namespace cli {

class OutputWatch {
  public:
    // A directory to look at (a file's own directory when given a file); ones that are not there
    // are left out.
    void Watch(const std::string& directoryOrFile);
    // Notes what the directories hold now.
    void Start();
    // Full paths of the regular files that are new or changed since Start, sorted.
    std::vector<std::string> Written() const;

  private:
    std::map<std::string, sys::FileStamp> Scan() const;

    std::vector<std::string> directories_;
    std::map<std::string, sys::FileStamp> before_;
};

}  // namespace cli
