/*
 * Pins the AES and MD5 helpers to fixed results and checks how they refuse bad input. Encryption
 * and decryption are compared with literal cipher texts, so the two cannot drift together and
 * still pass. Empty arguments raise MissingArgumentError with the parameter's name, while input
 * that is present but unusable raises EncryptionError.
 */
#include "economy/encryption_utility.h"

#include <regex>

#include <gtest/gtest.h>

namespace arena {
namespace {

// The key's length selects the variant: 16 bytes for AES-128, 32 for AES-256. The IV is 16 bytes,
// one AES block.
const std::string kKey16 = "0123456789abcdef";
const std::string kKey32 = "0123456789abcdef0123456789abcdef";
const std::string kIV = "3f2a9c1e-04b7-4d";

TEST(EncryptionUtilityTest, MatchesTheStoredFormat) {
    struct Case {
        std::string text, key, cipher;
    };
    // Computed independently: AES-CBC over the text padded with zero bytes, as Base64.
    const Case cases[] = {
        {"100", kKey16, "IdS3E5G1BU+heEGdN/5Jdw=="},
        {"1234567890123456", kKey16, "5tVf8JitdF3FAmTfjPcgew=="},  // one block, no padding block
        {R"({"itemNames":["pistol","rifle"]})", kKey32,
         "PqHJjrfLTz6x9fcWYaTgZUlowNQ6CyuVeJ9tRiY3rpw="},
    };
    // "100" is padded with 13 zero bytes to fill a block, and decrypting has to drop them again to
    // return three characters. The JSON text is exactly 32 bytes, so it fills two blocks without
    // padding.
    for (const Case& c : cases) {
        EXPECT_EQ(EncryptionUtility::AESEncrypt(c.text, c.key, kIV), c.cipher) << c.text;
        EXPECT_EQ(EncryptionUtility::AESDecrypt(c.cipher, c.key, kIV), c.text) << c.text;
    }
}

TEST(EncryptionUtilityTest, IVIsTheStartOfAGuid) {
    std::string a = EncryptionUtility::GenerateIV(), b = EncryptionUtility::GenerateIV();
    // Eight, four and two hex digits with two dashes make 16 characters, the IV length AES needs.
    EXPECT_TRUE(std::regex_match(a, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{2}"))) << a;
    EXPECT_NE(a, b);
}

TEST(EncryptionUtilityTest, RefusesMissingArguments) {
    struct Case {
        std::string text, key, iv, param;
    };
    const Case encrypt[] = {
        {"", kKey16, kIV, "plainText"}, {"1", "", kIV, "Key"}, {"1", kKey16, "", "IV"}};
    for (const Case& c : encrypt) {
        try {
            EncryptionUtility::AESEncrypt(c.text, c.key, c.iv);
            // Reached only if the call did not throw.
            ADD_FAILURE() << c.param;
        } catch (const MissingArgumentError& e) {
            EXPECT_EQ(e.paramName, c.param);
        }
    }
    // "AAAA" decodes to less than a block, yet the missing key or IV is what gets reported, so the
    // check for empty arguments comes first.
    const Case decrypt[] = {
        {"", kKey16, kIV, "cipherText"}, {"AAAA", "", kIV, "Key"}, {"AAAA", kKey16, "", "IV"}};
    for (const Case& c : decrypt) {
        try {
            EncryptionUtility::AESDecrypt(c.text, c.key, c.iv);
            ADD_FAILURE() << c.param;
        } catch (const MissingArgumentError& e) {
            EXPECT_EQ(e.paramName, c.param);
        }
    }
}

TEST(EncryptionUtilityTest, UnreadableInputIsAnErrorThatNeverNamesTheKey) {
    const std::string cipher = EncryptionUtility::AESEncrypt("100", kKey16, kIV);
    struct Case {
        std::string cipher, key, iv;
    };
    const Case cases[] = {
        {"not base64!", kKey16, kIV},
        {"AAAA", kKey16, kIV},         // three bytes: not a whole block
        {cipher, "short-key", kIV},    // wrong key length
        {cipher, kKey16, "short-iv"},  // wrong IV length
    };
    for (const Case& c : cases) {
        try {
            EncryptionUtility::AESDecrypt(c.cipher, c.key, c.iv);
            ADD_FAILURE() << c.cipher;
        } catch (const EncryptionError& e) {
            // Every key in the table is non-empty, since searching for an empty string would match
            // at once and fail the check.
            EXPECT_EQ(std::string(e.what()).find(c.key), std::string::npos);
        }
    }
    EXPECT_THROW(EncryptionUtility::AESEncrypt("100", "short-key", kIV), EncryptionError);
}

TEST(EncryptionUtilityTest, MD5IsLowerCaseHex) {
    EXPECT_EQ(EncryptionUtility::MD5Encrypt("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // Empty input is accepted here, unlike in AESEncrypt, and gives the MD5 of zero bytes.
    EXPECT_EQ(EncryptionUtility::MD5Encrypt(crypto::Bytes{}), "d41d8cd98f00b204e9800998ecf8427e");
}

}  // namespace
}  // namespace arena
