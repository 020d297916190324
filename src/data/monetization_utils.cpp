/*
 * Turns a product name into its 32-bit identifier by converting UTF-8 to UTF-16 and hashing the
 * code units, and makes MD5 text. Changing the replacement of malformed bytes or the hash
 * arithmetic would change identifiers.
 */
#include "data/monetization_utils.h"

#include <cstdint>

#include "platform/crypto/crypto.h"

namespace arena {

std::u16string Utf8ToUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    size_t i = 0;
    const size_t n = s.size();
    auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    auto isTail = [&](size_t k) { return k < n && (byte(k) & 0xC0) == 0x80; };
    while (i < n) {
        uint8_t b = byte(i);
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        uint32_t cp = 0;
        size_t len = 0;
        uint32_t min = 0;
        // C0 and C1 could only start overlong forms, so they keep len 0 and are rejected, like a
        // stray tail byte.
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2, cp = b & 0x1F, min = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3, cp = b & 0x0F, min = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4, cp = b & 0x07, min = 0x10000;
        }
        size_t k = 1;
        for (; len && k < len && isTail(i + k); ++k)
            cp = (cp << 6) | (byte(i + k) & 0x3F);
        // The min test rejects overlong forms: E0 80 80 decodes to 0, below 0x800.
        bool valid =
            len && k == len && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (!valid) {
            out.push_back(0xFFFD);
            // Skips the lead byte and the tails that matched, so E2 82 followed by "A" gives one
            // U+FFFD and then "A".
            i += len ? k : 1;  // a truncated sequence is one replacement
            continue;
        }
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600 here, which splits into D83D and DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

int MonetizationUtils::MakeHashId(std::u16string_view id) {
    uint32_t h1 = 5381;
    uint32_t h2 = 5381;
    const size_t length = id.size();
    for (size_t i = 0; i < length && id[i] != 0; i += 2) {
        h1 = (h1 * 33u) ^ static_cast<uint32_t>(id[i]);
        // An odd length ends after feeding h1 alone: "abc" puts a and c in h1, b in h2.
        if (i + 1 == length || id[i + 1] == 0) break;
        h2 = (h2 * 33u) ^ static_cast<uint32_t>(id[i + 1]);
    }
    return static_cast<int>(h1 + h2 * 1566083941u);
}

int MonetizationUtils::MakeHashId(std::string_view utf8Id) {
    return MakeHashId(std::u16string_view(Utf8ToUtf16(utf8Id)));
}

std::string MonetizationUtils::MakeMD5(std::string_view text) {
    return crypto::ToHex(crypto::Md5(crypto::ToBytes(text)));
}

}  // namespace arena
