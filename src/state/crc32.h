// The standard reflected CRC-32 (polynomial 0xEDB88320) of whole files.
#pragma once

#include <cstdint>
#include <cstdio>

extern uint32_t CRCtable[256];

void InitCRC();
// CRC-32 of the whole file from its first byte to its end; the file position is put back.
uint32_t GetCRC(FILE* file);
