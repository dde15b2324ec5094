// SHA-1 of data in memory: the second checksum that lists of known dumps give for each chip.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

using Sha1Digest = std::array<uint8_t, 20>;

class Sha1 {
  public:
    Sha1();
    void Update(const void* data, size_t length);
    // The digest of everything given so far; the object then starts over.
    Sha1Digest Finish();

  private:
    void Block(const uint8_t* block);

    uint32_t h_[5];
    uint8_t buffer_[64];
    size_t buffered_ = 0;
    uint64_t length_ = 0;  // bytes
};

Sha1Digest Sha1Of(const void* data, size_t length);
// Forty lower-case hexadecimal digits.
std::string Sha1Hex(const Sha1Digest& digest);
// Reads forty hexadecimal digits (either case); false for anything else.
bool ParseSha1Hex(const std::string& text, Sha1Digest* digest);
