// The device programs the virtual console knows, by the tag of their plugin.
#include "vcon/console.h"
#include "vcon/dump_programs.h"
#include "vcon/gar_programs.h"
#include "vcon/loader_programs.h"
#include "vcon/music_programs.h"
#include "vcon/tallisk_program.h"
#include "vcon/wram_programs.h"

namespace vcon {
namespace {

DeviceTask Clear(Console& c) {
    ClearDumpSession(c);
    Device& d = c.AsDevice();
    for (;;) co_await d.Receive();
}

}  // namespace

void RegisterBuiltinPrograms() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterProgram("clear", Clear);
    RegisterDumpPrograms();
    RegisterGarPrograms();
    RegisterLoaderPrograms();
    RegisterWramPrograms();
    RegisterMusicPrograms();
    RegisterTalliskPrograms();
}

}  // namespace vcon
