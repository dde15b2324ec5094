// "NES Info": the BIOS's version text.
#include <string>

#include "dialogs/status_window.h"
#include "link/io.h"
#include "startup/nes_info.h"
#include "state/settings.h"

int CMD_NESINFO() {
    OpenStatus(topHWnd);
    if (HWVer == 1) {
        StatusText("USB Korvane did not return a version reply");
        StatusOK();
        return 0;
    }
    StatusText("Retrieving internal version string...");
    if (!WriteByteEx(0xA1, 0)) {
        StatusText("Failed to request version string!");
        StatusOK();
        return 0;
    }
    std::string text;
    while (text.size() < 256) {
        uint8_t byte = 0;
        if (!ReadByteEx(&byte, 0)) {
            StatusText("Error reading version string!");
            StatusOK();
            return 0;
        }
        if (byte == 0) break;
        text += static_cast<char>(byte);
    }
    // Device text is shown as it is, never used as a format.
    StatusText("%s", text.c_str());
    StatusOK();
    return 1;
}
