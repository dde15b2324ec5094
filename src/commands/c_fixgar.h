// "Fix GAR": copies the 2 KiB of RAM that hold a Game Action Replay's program, from a file into
// the cartridge (upload) or from the cartridge into a file (download).
#pragma once

// What Fix GAR asks, answered by korvane-cli by its text.
inline constexpr const char* kAskGarDirection =
    "What do you wish to do?\nYES => Upload code to broken GAR\nNO => Download code from "
    "working GAR";
inline constexpr const char* kAskGarUpload =
    "Please select a valid Game Action Replay data file...";
inline constexpr const char* kAskGarDownload =
    "Please specify where to save Game Action Replay RAM data...";

// 1 after a complete transfer and the user's OK, else 0.
int UploadGAR();
int DownloadGAR();
