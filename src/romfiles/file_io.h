// Files for the ROM tools: closed on every exit, measured without reading them, copied in blocks
// so that no image is ever held in memory whole.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/sys/file_ptr.h"

// The file's length in bytes, or -1 when it cannot be measured; the position is kept.
int64_t FileLength(FILE* file);

// Copies up to `count` bytes from the current position of `from` to `to` (and to `alsoTo` when
// given). Returns the number of bytes read; fewer than `count` when the input ran out or a read
// failed. Write failures show in ferror() of the outputs.
uint64_t CopyBytes(FILE* from, uint64_t count, FILE* to, FILE* alsoTo = nullptr);

// Flushes and closes the file; false when anything written to it did not reach the system.
bool FinishFile(FilePtr& file);

// Little-endian 32-bit values, as both image formats store them.
void PutLE32(uint8_t* out, uint32_t value);
uint32_t GetLE32(const uint8_t* in);
