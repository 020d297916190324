/*
 * Turns text into Base64 AES-CBC cipher text and back, makes IVs and computes MD5 digests. The
 * text overloads check their arguments, convert them to bytes and hand over to the byte overloads,
 * which do the work. An empty argument throws MissingArgumentError, and input the crypto functions
 * refuse throws EncryptionError.
 */
#include "economy/encryption_utility.h"

namespace arena {

std::string EncryptionUtility::GenerateIV() {
    // An AES IV is one block of 16 bytes. The characters themselves serve as those bytes, so this
    // exact text must be kept for AESDecrypt.
    return crypto::NewGuidText().substr(0, 16);
}

std::string EncryptionUtility::AESEncrypt(std::string_view plainText, std::string_view key,
                                          std::string_view iv) {
    if (plainText.empty()) throw MissingArgumentError("plainText");
    if (key.empty()) throw MissingArgumentError("Key");
    if (iv.empty()) throw MissingArgumentError("IV");
    return AESEncrypt(plainText, crypto::ToBytes(key), crypto::ToBytes(iv));
}

std::string EncryptionUtility::AESEncrypt(std::string_view plainText, const Bytes& key,
                                          const Bytes& iv) {
    if (plainText.empty()) throw MissingArgumentError("plainText");
    if (key.empty()) throw MissingArgumentError("Key");
    if (iv.empty()) throw MissingArgumentError("IV");
    auto cipher = crypto::AesCbcZeroEncrypt(key, iv, crypto::ToBytes(plainText));
    if (!cipher) throw EncryptionError("the key must be 16, 24 or 32 bytes and the IV 16 bytes");
    return crypto::Base64Encode(*cipher);
}

std::string EncryptionUtility::AESDecrypt(std::string_view cipherText, std::string_view key,
                                          std::string_view iv) {
    if (cipherText.empty()) throw MissingArgumentError("cipherText");
    if (key.empty()) throw MissingArgumentError("Key");
    if (iv.empty()) throw MissingArgumentError("IV");
    return AESDecrypt(cipherText, crypto::ToBytes(key), crypto::ToBytes(iv));
}

std::string EncryptionUtility::AESDecrypt(std::string_view cipherText, const Bytes& key,
                                          const Bytes& iv) {
    if (cipherText.empty()) throw MissingArgumentError("cipherText");
    if (key.empty()) throw MissingArgumentError("Key");
    if (iv.empty()) throw MissingArgumentError("IV");
    auto cipher = crypto::Base64Decode(cipherText);
    if (!cipher) throw EncryptionError("the cipher text is not valid Base64");
    auto plain = crypto::AesCbcZeroDecrypt(key, iv, *cipher);
    // A wrong key of valid length can pass this check and yield noise, so callers have to validate
    // the text they get.
    if (!plain) throw EncryptionError("the cipher text does not decrypt with this key and IV");
    // Removes the zero padding: "250" was encrypted as 3 bytes plus 13 zeros and comes back as
    // "250". Zero bytes at the end of the original text would be lost as well.
    while (!plain->empty() && plain->back() == 0)
        plain->pop_back();
    return crypto::ToString(*plain);
}

std::string EncryptionUtility::MD5Encrypt(std::string_view text) {
    return MD5Encrypt(crypto::ToBytes(text));
}

// A one-way digest despite the name: 16 bytes written as 32 hex digits, with no way back to the
// data.
std::string EncryptionUtility::MD5Encrypt(const Bytes& data) {
    return crypto::ToHex(crypto::Md5(data));
}

}  // namespace arena
