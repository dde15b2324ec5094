// "Fix GAR": copies the 2 KiB of RAM that hold a Game Action Replay's program, from a file into
// the cartridge (upload) or from the cartridge into a file (download).
#pragma once

// 1 after a complete transfer and the user's OK, else 0.
int UploadGAR();
int DownloadGAR();
