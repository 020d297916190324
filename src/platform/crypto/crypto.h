// Cryptographic and encoding primitives: AES-CBC with zero padding, MD5, standard Base64,
// random GUID text, and secrets (random bytes from the cryptographic generator, compared in
// constant time).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace arena::crypto {

using Bytes = std::vector<uint8_t>;

Bytes ToBytes(std::string_view text);
std::string ToString(const Bytes& bytes);

// AES in CBC mode with zero padding: the plain text is padded with zero bytes to a whole number
// of 16-byte blocks (nothing is added when it already is one; empty input gives empty output).
// The key is 16, 24 or 32 bytes, the IV 16 bytes; anything else gives nullopt.
std::optional<Bytes> AesCbcZeroEncrypt(const Bytes& key, const Bytes& iv, const Bytes& plain);
// Decrypts without removing padding (trailing zero bytes stay). nullopt when the key or IV has
// the wrong length or the input is not a whole number of blocks.
std::optional<Bytes> AesCbcZeroDecrypt(const Bytes& key, const Bytes& iv, const Bytes& cipher);

Bytes Md5(const Bytes& data);
// Lowercase hexadecimal text of the bytes, two digits each (an MD5 digest gives 32 characters).
std::string ToHex(const Bytes& bytes);
std::string Base64Encode(const Bytes& data);
// Standard alphabet with '=' padding; nullopt for anything that is not valid Base64.
std::optional<Bytes> Base64Decode(std::string_view text);

// A new random GUID as lowercase text "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx".
std::string NewGuidText();

// `size` bytes from the cryptographic random generator, for secrets (tokens, keys).
Bytes SecretBytes(size_t size);
// Whether two byte strings are equal, taking the same time wherever they differ (secrets are
// compared so that timing tells an attacker nothing). Different lengths are unequal.
bool ConstantTimeEquals(const Bytes& a, const Bytes& b);

}  // namespace arena::crypto
