// SHA-1 of data in memory: the second checksum that lists of known dumps give for each chip.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

using Sha1Digest = std::array<uint8_t, 20>;

struct sha1_ctx;

class Sha1 {
  public:
    Sha1();
    ~Sha1();
    Sha1(const Sha1&) = delete;
    Sha1& operator=(const Sha1&) = delete;
    void Update(const void* data, size_t length);
    // The digest of everything given so far; the object then starts over.
    Sha1Digest Finish();

  private:
    std::unique_ptr<sha1_ctx> ctx_;
};

Sha1Digest Sha1Of(const void* data, size_t length);
// Forty lower-case hexadecimal digits.
std::string Sha1Hex(const Sha1Digest& digest);
// Reads forty hexadecimal digits (either case); false for anything else.
bool ParseSha1Hex(const std::string& text, Sha1Digest* digest);
