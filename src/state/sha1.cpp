/*
 * Computes SHA-1 over data given in pieces and converts digests to and from hexadecimal text.
 * Update cuts the input into 64-byte blocks, keeping an incomplete tail in buffer_ between calls,
 * and gives each full block to Block, which mixes it into the five words of h_ over 80 rounds.
 * Finish sends the padding through Update too, writes h_ out high byte first and resets the
 * object, so one object can hash several messages in turn.
 */
#include "state/sha1.h"

#include <cstring>

namespace {

// n must be 1 to 31: with 0 the right shift would be by 32, which is undefined. The calls use 1, 5
// and 30.
uint32_t Rotl(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

constexpr uint32_t kStart[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};

}  // namespace

Sha1::Sha1() {
    std::memcpy(h_, kStart, sizeof h_);
}

namespace {

// The four round functions with their constants.
struct Choose {
    static constexpr uint32_t k = 0x5A827999u;
    static uint32_t F(uint32_t b, uint32_t c, uint32_t d) { return d ^ (b & (c ^ d)); }
};
struct Parity1 {
    static constexpr uint32_t k = 0x6ED9EBA1u;
    static uint32_t F(uint32_t b, uint32_t c, uint32_t d) { return b ^ c ^ d; }
};
struct Majority {
    static constexpr uint32_t k = 0x8F1BBCDCu;
    static uint32_t F(uint32_t b, uint32_t c, uint32_t d) { return (b & c) | (d & (b | c)); }
};
struct Parity2 {
    static constexpr uint32_t k = 0xCA62C1D6u;
    static uint32_t F(uint32_t b, uint32_t c, uint32_t d) { return b ^ c ^ d; }
};

// One round without moving the five words: the callers rotate their roles instead.
template <class Round>
inline void Step(uint32_t a, uint32_t& b, uint32_t c, uint32_t d, uint32_t& e, uint32_t word) {
    e += Rotl(a, 5) + Round::F(b, c, d) + Round::k + word;
    b = Rotl(b, 30);
}

// The message word of round t, the schedule kept in sixteen words as it goes.
inline uint32_t Word(uint32_t* w, int t) {
    // From round 16 on, the new word replaces the one of sixteen rounds before, which no later
    // round needs: for t = 16 the sources are w[13], w[8], w[2] and w[0], and the result goes to
    // w[0]. So the rounds must ask for their words in order, once each.
    if (t < 16) return w[t];
    const uint32_t x = Rotl(w[(t - 3) & 15] ^ w[(t - 8) & 15] ^ w[(t - 14) & 15] ^ w[t & 15], 1);
    w[t & 15] = x;
    return x;
}

// Twenty rounds of one function from round `t`, five at a time.
template <class Round>
inline void Rounds(uint32_t* v, uint32_t* w, int t) {
    uint32_t a = v[0], b = v[1], c = v[2], d = v[3], e = v[4];
    // Each step leaves the new first word in its fifth argument, so the next call starts with that
    // one. After five steps every word is back in its own role.
    for (int i = t; i < t + 20; i += 5) {
        Step<Round>(a, b, c, d, e, Word(w, i));
        Step<Round>(e, a, b, c, d, Word(w, i + 1));
        Step<Round>(d, e, a, b, c, Word(w, i + 2));
        Step<Round>(c, d, e, a, b, Word(w, i + 3));
        Step<Round>(b, c, d, e, a, Word(w, i + 4));
    }
    v[0] = a;
    v[1] = b;
    v[2] = c;
    v[3] = d;
    v[4] = e;
}

}  // namespace

void Sha1::Block(const uint8_t* block) {
    uint32_t w[16];
    for (int i = 0; i < 16; ++i)
        w[i] = static_cast<uint32_t>(block[4 * i]) << 24 |
               static_cast<uint32_t>(block[4 * i + 1]) << 16 |
               static_cast<uint32_t>(block[4 * i + 2]) << 8 | block[4 * i + 3];
    uint32_t v[5] = {h_[0], h_[1], h_[2], h_[3], h_[4]};
    Rounds<Choose>(v, w, 0);
    Rounds<Parity1>(v, w, 20);
    Rounds<Majority>(v, w, 40);
    Rounds<Parity2>(v, w, 60);
    for (int i = 0; i < 5; ++i) h_[i] += v[i];
}

void Sha1::Update(const void* data, size_t length) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    length_ += length;
    if (buffered_ > 0) {
        size_t take = 64 - buffered_ < length ? 64 - buffered_ : length;
        std::memcpy(buffer_ + buffered_, p, take);
        buffered_ += take;
        p += take;
        length -= take;
        if (buffered_ < 64) return;
        Block(buffer_);
        buffered_ = 0;
    }
    for (; length >= 64; p += 64, length -= 64) Block(p);
    if (length > 0) std::memcpy(buffer_, p, length);
    buffered_ = length;
}

Sha1Digest Sha1::Finish() {
    // Taken before the padding, because Update adds that to length_ as well.
    const uint64_t bits = length_ * 8;
    uint8_t pad[72] = {0x80};
    // The padding stops 8 bytes before the end of a block. With 3 bytes buffered it is 53 long (3
    // + 53 + 8 = 64); with 60 buffered the length no longer fits, so it is 60 and fills two blocks
    // (60 + 60 + 8 = 128). The longest case, 64 + 8, just fills pad.
    size_t padLength = buffered_ < 56 ? 56 - buffered_ : 120 - buffered_;
    for (int i = 0; i < 8; ++i) pad[padLength + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    Update(pad, padLength + 8);
    Sha1Digest digest;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j)
            digest[static_cast<size_t>(4 * i + j)] = static_cast<uint8_t>(h_[i] >> (24 - 8 * j));
    *this = Sha1();
    return digest;
}

Sha1Digest Sha1Of(const void* data, size_t length) {
    Sha1 sha;
    sha.Update(data, length);
    return sha.Finish();
}

std::string Sha1Hex(const Sha1Digest& digest) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : digest) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

bool ParseSha1Hex(const std::string& text, Sha1Digest* digest) {
    if (text.size() != 40) return false;
    // Parsed into a local first, so a bad digit leaves the caller's digest as it was.
    Sha1Digest read{};
    for (size_t i = 0; i < 40; ++i) {
        char c = text[i];
        int v = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
        if (v < 0) return false;
        uint8_t& byte = read[i / 2];
        byte = static_cast<uint8_t>(i % 2 == 0 ? v << 4 : (byte & 0xF0) | v);
    }
    *digest = read;
    return true;
}
