#include "dumpdb/sha1.h"

#include <nettle/sha1.h>

Sha1::Sha1() : ctx_(std::make_unique<sha1_ctx>()) {
    sha1_init(ctx_.get());
}

Sha1::~Sha1() = default;

void Sha1::Update(const void* data, size_t length) {
    sha1_update(ctx_.get(), length, static_cast<const uint8_t*>(data));
}

Sha1Digest Sha1::Finish() {
    Sha1Digest digest;
    sha1_digest(ctx_.get(), digest.size(), digest.data());  // also starts the context over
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
