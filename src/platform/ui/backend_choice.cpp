/*
 * Holds the backend pointer that callers share; it is never null, because setting null selects the
 * scripted user.
 */
#include "platform/ui/backend.h"
#include "platform/ui/headless/headless.h"

namespace ui {
namespace {
headless::ScriptedUser g_defaultUser;
Backend* g_backend = &g_defaultUser;
}  // namespace

Backend& CurrentBackend() {
    return *g_backend;
}
void SetBackend(Backend* backend) {
    g_backend = backend ? backend : &g_defaultUser;
}

}  // namespace ui
