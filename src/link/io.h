// The device link: the only code that talks to the USB bridge. Two channels: A carries all data,
// B drives the console's mode (RTS) and reset (DTR) lines and reports its power.
#pragma once

#include <cstdint>
#include <string>

#include "platform/bridge/bridge.h"

extern bridge::HandlePtr ftHandleA;
extern bridge::HandlePtr ftHandleB;
// Status of the last driver call (0 = success).
extern bridge::Status ftStatus;

int OpenPort();
void ClosePort();
// True while both channels are open.
bool PortIsOpen();
void InitPort();
// Bit 0 set: run the cartridge, clear: the BIOS. Bit 2 set: no reset pulse.
void ResetNES(unsigned flags);
int ReadByteEx(uint8_t* data, int report);
int ReadByte(uint8_t* data);
int ReadByteSilent(uint8_t* data);
int WriteByteEx(int value, int report);
int WriteByte(int value);
int WriteByteSilent(int value);
int WriteBlock(const uint8_t* data, int length);
int ReadByteReady();
// Discards what the console sent and the client has not read yet (channel A only), so that the
// next answer read is the answer to the next request; 0 (with a box) when the bridge refuses.
int PurgeReceived();
int WriteCommand(int command, int addressLow, int addressHigh, int parameter, int trailer);
int LoadPlugin(const std::string& file);
int RunCode();
// Sets the cartridge's mirroring switch where the device can do that itself (a simulated
// console); true when it did. Nothing is sent to a real console and no error is shown.
bool SetCartridgeMirroring(bool vertical);

namespace link_values {
inline constexpr const char* kDescriptionA = "USB Korvane A";
inline constexpr const char* kDescriptionB = "USB Korvane B";
inline constexpr uint32_t kReadTimeoutMs = 10000;
inline constexpr uint32_t kWriteTimeoutMs = 0;
inline constexpr uint32_t kPurgeMask = bridge::kPurgeRx | bridge::kPurgeTx;
inline constexpr unsigned kResetPulseMs = 100;
inline constexpr unsigned kSettleMs = 100;
inline constexpr long kPluginHeaderBytes = 128;
inline constexpr int kPluginCodeBytes = 1024;
inline constexpr unsigned kAfterUploadMs = 100;
inline constexpr size_t kRomStringMax = 255;
}  // namespace link_values
