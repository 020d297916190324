/*
 * Wraps OpenSSL's AES-CBC and MD5, and builds hex, Base64 and GUID text by hand over plain byte
 * vectors. Both AES directions pass through one runner that accepts whole blocks only: encryption
 * pads with zeros first, decryption returns what comes out. GUIDs and secrets draw on the same
 * random fill. Bad input to the ciphers or the Base64 decoder comes back as nullopt, and a failed
 * MD5 as an empty vector. The functions share no state, so they can be called in any order.
 */
#include "platform/crypto/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <memory>
#include <random>

namespace arena::crypto {

namespace {

// AES has 16-byte blocks whatever the key size, and a CBC IV is one block long, so this also
// checks the IV.
constexpr size_t kBlockSize = 16;

// The key length alone picks the AES variant; null for other lengths is what makes RunCbc refuse
// the key.
const EVP_CIPHER* CbcCipherFor(size_t keySize) {
    switch (keySize) {
        case 16:
            return EVP_aes_128_cbc();
        case 24:
            return EVP_aes_192_cbc();
        case 32:
            return EVP_aes_256_cbc();
        default:
            return nullptr;
    }
}

// Frees the context on each early return of RunCbc.
struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

// Runs CBC over whole blocks with OpenSSL's own padding switched off: the zero padding is the
// caller's business, so input and output always have the same length.
std::optional<Bytes> RunCbc(const Bytes& key, const Bytes& iv, const Bytes& input, bool encrypt) {
    const EVP_CIPHER* cipher = CbcCipherFor(key.size());
    // OpenSSL gets the key and IV as bare pointers without lengths, so a short vector must be
    // refused here or it would be read past its end.
    if (cipher == nullptr || iv.size() != kBlockSize || input.size() % kBlockSize != 0) {
        return std::nullopt;
    }
    // Comes after the checks, so a wrong key or IV length gives nullopt even for empty input.
    if (input.empty()) return Bytes{};
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context) return std::nullopt;
    // With OpenSSL's default padding left on, encryption would append a further block and
    // decryption would try to check and strip one.
    if (EVP_CipherInit_ex(context.get(), cipher, nullptr, key.data(), iv.data(), encrypt ? 1 : 0) !=
            1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1) {
        return std::nullopt;
    }
    // One spare block, because an update may in general write more than it was given; the resize
    // below cuts the vector to what was written.
    Bytes output(input.size() + kBlockSize);
    int written = 0;
    if (EVP_CipherUpdate(context.get(), output.data(), &written, input.data(),
                         static_cast<int>(input.size())) != 1) {
        return std::nullopt;
    }
    int finalWritten = 0;
    // With padding off this step fails if part of a block is left over, which the length check
    // above rules out.
    if (EVP_CipherFinal_ex(context.get(), output.data() + written, &finalWritten) != 1) {
        return std::nullopt;
    }
    output.resize(static_cast<size_t>(written) + static_cast<size_t>(finalWritten));
    return output;
}

constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverse of kBase64Alphabet: 'a' gives 26, '0' gives 52. '=' gives -1 like other foreign
// characters, so the decoder refuses it outside the final padding.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

void FillRandom(uint8_t* data, size_t size) {
    if (RAND_bytes(data, static_cast<int>(size)) == 1) return;
    // The OS generator is as good for identifiers should OpenSSL's ever refuse.
    std::random_device device;
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<uint8_t>(device());
}

}  // namespace

Bytes ToBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

std::string ToString(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Zeros that end the plain text look the same as padding after decryption, so a caller that needs
// the exact length must keep it separately.
std::optional<Bytes> AesCbcZeroEncrypt(const Bytes& key, const Bytes& iv, const Bytes& plain) {
    Bytes padded = plain;
    // Rounds up to whole blocks: 17 bytes give 32 / 16 * 16 = 32, while 16 give 31 / 16 * 16 = 16
    // and gain nothing.
    padded.resize((plain.size() + kBlockSize - 1) / kBlockSize * kBlockSize, 0);
    return RunCbc(key, iv, padded, true);
}

std::optional<Bytes> AesCbcZeroDecrypt(const Bytes& key, const Bytes& iv, const Bytes& cipher) {
    return RunCbc(key, iv, cipher, false);
}

Bytes Md5(const Bytes& data) {
    // Sized for the largest digest OpenSSL has, then cut to the 16 bytes of MD5.
    Bytes digest(EVP_MAX_MD_SIZE);
    unsigned int size = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &size, EVP_md5(), nullptr) != 1) {
        return {};
    }
    digest.resize(size);
    return digest;
}

std::string ToHex(const Bytes& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 0x0f]);
    }
    return text;
}

std::string Base64Encode(const Bytes& data) {
    std::string text;
    text.reserve((data.size() + 2) / 3 * 4);
    size_t i = 0;
    // Three bytes become one 24-bit group, read as four 6-bit indexes: "Man" is 0x4d616e, giving
    // 19, 22, 5, 46 and so "TWFu".
    for (; i + 3 <= data.size(); i += 3) {
        uint32_t group = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | data[i + 2];
        text.push_back(kBase64Alphabet[(group >> 18) & 63]);
        text.push_back(kBase64Alphabet[(group >> 12) & 63]);
        text.push_back(kBase64Alphabet[(group >> 6) & 63]);
        text.push_back(kBase64Alphabet[group & 63]);
    }
    // One or two bytes remain. The missing ones count as zero bits: "M" gives 0x4d0000, indexes 19
    // and 16, hence "TQ==".
    size_t rest = data.size() - i;
    if (rest > 0) {
        uint32_t group = uint32_t{data[i]} << 16;
        if (rest == 2) group |= uint32_t{data[i + 1]} << 8;
        text.push_back(kBase64Alphabet[(group >> 18) & 63]);
        text.push_back(kBase64Alphabet[(group >> 12) & 63]);
        text.push_back(rest == 2 ? kBase64Alphabet[(group >> 6) & 63] : '=');
        text.push_back('=');
    }
    return text;
}

std::optional<Bytes> Base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    Bytes data;
    data.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        // Padding is looked for in the last group only; in "TQ==TQ==" the first '=' reaches
        // Base64Value and is refused.
        bool last = i + 4 == text.size();
        size_t padding = 0;
        if (last) {
            if (text[i + 3] == '=') ++padding;
            if (padding == 1 && text[i + 2] == '=') ++padding;
        }
        uint32_t group = 0;
        for (size_t j = 0; j < 4 - padding; ++j) {
            int value = Base64Value(text[i + j]);
            if (value < 0) return std::nullopt;
            group |= static_cast<uint32_t>(value) << (18 - 6 * j);
        }
        // Bits below the last whole byte must be zero: only one text encodes each byte string.
        if ((padding == 1 && (group & 0xff) != 0) || (padding == 2 && (group & 0xffff) != 0)) {
            // "TR==" ends here: its group is 0x4d1000, whose low 16 bits are not zero, while
            // "TQ==" gives 0x4d0000 and passes.
            return std::nullopt;
        }
        data.push_back(static_cast<uint8_t>(group >> 16));
        if (padding < 2) data.push_back(static_cast<uint8_t>(group >> 8));
        if (padding < 1) data.push_back(static_cast<uint8_t>(group));
    }
    return data;
}

std::string NewGuidText() {
    std::array<uint8_t, 16> bytes{};
    FillRandom(bytes.data(), bytes.size());
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0f) | 0x40);  // version 4: random
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
    std::string hex = ToHex(Bytes(bytes.begin(), bytes.end()));
    // Cuts the 32 digits into 8-4-4-4-12. Byte 6 starts the third part, hence its leading 4; byte
    // 8 starts the fourth, which begins with 8, 9, a or b.
    return hex.substr(0, 8) + '-' + hex.substr(8, 4) + '-' + hex.substr(12, 4) + '-' +
           hex.substr(16, 4) + '-' + hex.substr(20);
}

Bytes SecretBytes(size_t size) {
    Bytes bytes(size);
    FillRandom(bytes.data(), bytes.size());
    return bytes;
}

bool ConstantTimeEquals(const Bytes& a, const Bytes& b) {
    // CRYPTO_memcmp takes one length for both buffers, so unequal sizes must be settled first.
    if (a.size() != b.size()) return false;
    return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace arena::crypto
