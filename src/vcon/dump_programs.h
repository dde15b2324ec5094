#pragma once

namespace vcon {
class Console;
void RegisterDumpPrograms();
// "clear.bin" ends whatever dump was in progress.
void ClearDumpSession(Console& c);
}  // namespace vcon
