// The save-RAM writer's device program ("wramwrite") and the stand-alone plugin that does
// nothing until the next reset ("idle").
#pragma once

namespace vcon {
void RegisterWramPrograms();
}  // namespace vcon
