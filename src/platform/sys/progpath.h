// The full file name of the running program.
#pragma once

#include <string>

namespace sys {

std::string ProgramFile();
// Tests run the client as if it were installed in a directory of their own.
void SetProgramFileOverride(const std::string& file);  // empty: no override

}  // namespace sys
