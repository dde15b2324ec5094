// Make .NES, the off-line file tool that checks the image it wrote against the dump database, so
// it sits where both the ROM tools and the database can be used.
#pragma once

// Make .NES: a .nes image from a chosen PRG file and the CHR file next to it. Returns 0.
int CMD_MAKENES();
