// AES-CBC with zero padding over text, Base64 cipher text, IV text from a GUID, and MD5 text:
// the primitives of the encrypted store.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/crypto/crypto.h"

namespace arena {

// An argument that must not be empty was ("plainText", "cipherText", "Key" or "IV").
class MissingArgumentError : public std::invalid_argument {
public:
    explicit MissingArgumentError(std::string paramName)
        : std::invalid_argument("missing argument: " + paramName),
          paramName(std::move(paramName)) {}
    const std::string paramName;
};

// Cipher text that is not Base64 or not whole blocks, or a key or IV of the wrong length. The
// message never contains the key.
class EncryptionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct EncryptionUtility {
    using Bytes = crypto::Bytes;

    // The first 16 characters of a new random GUID's text, e.g. "3f2a9c1e-04b7-4d".
    static std::string GenerateIV();
    // UTF-8 text encrypted with AES-CBC and zero padding, as standard Base64. The string key
    // and IV are taken as their UTF-8 bytes (16, 24 or 32 for the key, 16 for the IV).
    static std::string AESEncrypt(std::string_view plainText, std::string_view key,
                                  std::string_view iv);
    static std::string AESEncrypt(std::string_view plainText, const Bytes& key, const Bytes& iv);
    // The plain text of Base64 cipher text, the zero padding dropped.
    static std::string AESDecrypt(std::string_view cipherText, std::string_view key,
                                  std::string_view iv);
    static std::string AESDecrypt(std::string_view cipherText, const Bytes& key, const Bytes& iv);
    // Lower-case hexadecimal MD5 digest (32 characters).
    static std::string MD5Encrypt(std::string_view text);
    static std::string MD5Encrypt(const Bytes& data);
};

}  // namespace arena
