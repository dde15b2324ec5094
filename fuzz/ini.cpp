// The INI reader and writer behind the settings file: the input is the whole file. It is read
// through the profile API directly and then as the program's own settings at start-up and
// shutdown.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/sys/profile.h"
#include "startup/config.h"
#include "state/settings.h"

namespace {

// The names the program asks for, and a few that sit on the parser's edges.
constexpr const char* kSections[] = {
    "USB Korvane", "Virtual Console", "usb korvane", "", " ", "[", "]"};
constexpr const char* kKeys[] = {"PRGPath", "CHRPath",   "PluginPath",  "SaveCRC", "MakeUnif",
                                 "Enabled", "Cartridge", "BiosVersion", "",        "="};

void ReadEverything(const sys::IniFile& ini) {
    for (const char* section : kSections) {
        for (const char* key : kKeys) {
            bool has = ini.Has(section, key);
            std::string value = ini.GetString(section, key, "fallback");
            FUZZ_CHECK(value.size() <= 259, "a value longer than the limit asked for");
            FUZZ_CHECK(has || value == "fallback", "a missing key did not give the fallback");
            (void)ini.GetInt(section, key, -7);
            (void)ini.GetString(section, key, "", 3).size();
        }
    }
}

void ProfileApi(std::string_view text) {
    static const std::string path = fuzz::ScratchDir() + "fuzz.ini";
    fuzz::WriteBytes(path, text);
    {
        sys::IniFile ini(path);
        ReadEverything(ini);
        // Nothing changed: every line stays byte for byte.
        FUZZ_CHECK(ini.Save(), "an unchanged document could not be saved");
        FUZZ_CHECK(fuzz::ReadBytes(path) == text, "an unchanged document was not kept as it was");

        ini.SetString("USB Korvane", "PRGPath", "Parts Two/");
        ini.SetInt("Virtual Console", "BiosVersion", -2147483647 - 1);
        ini.SetString("Fuzz Section", "Added", "a value");
        FUZZ_CHECK(ini.Save(), "a changed document could not be saved");
    }
    sys::IniFile again(path);
    ReadEverything(again);
    FUZZ_CHECK(again.GetString("Fuzz Section", "Added", "") == "a value",
               "a value added to its own section did not read back");
    FUZZ_CHECK(again.GetInt("Virtual Console", "BiosVersion", 0) == -2147483647 - 1,
               "the lowest int did not read back");
}

// The settings of the program, read at start-up and written back at shutdown, then read again.
// The program directory is the scratch directory (a failed write would only show a box, which
// the default ui backend takes without a word).
void ProgramSettings(std::string_view text) {
    Path_MAIN = fuzz::ScratchDir();
    fuzz::WriteBytes(Path_MAIN + kIniName, text);
    GetConfig();
    WriteConfig();
    GetConfig();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text = fuzz::AsText(data, size);
    ProfileApi(text);
    ProgramSettings(text);
    return 0;
}
