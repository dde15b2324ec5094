// One plugin file for the virtual console: a 128-byte header that names the file, the
// 1024-byte code block for $0400-$07FF, then the plugin's text (chip-layout records or none).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kPluginHeaderSize = 128;
inline constexpr std::size_t kPluginCodeSize = 1024;
inline constexpr uint16_t kPluginOrigin = 0x0400;

// The virtual console starts the device program named by this tag in the code block.
inline constexpr std::string_view kDeviceTagPrefix = "KVCON:";

// The whole file for `file_name` ("clear.bin"). The code block quiets the console and then
// loops on one JMP; the tag "KVCON:" + the name without ".bin" and a zero byte follow the loop,
// outside the executed path. `text` is empty or whole chip-layout records ("P00080C00080"), at
// most 255 characters, as much as the client keeps of it. Throws std::runtime_error when the
// name cannot be a tag or the text is not such records.
std::vector<uint8_t> MakePluginFile(const std::string& file_name, std::string_view text);

// The name without its ".bin"; throws when it has none.
std::string PluginStem(const std::string& file_name);
