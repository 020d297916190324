/*
 * Checks the crypto helpers: AES in CBC mode with zero padding, MD5, Base64 and random GUID text.
 * Known answers are written as hex or text, turned into bytes by FromHex or ToBytes, passed
 * through the function under test and compared as text again. Where no fixed answer exists, the
 * tests check properties instead: padded sizes, round trips, refused input and the layout of the
 * text. The tests share no mutable state, so they can run in any order.
 */
#include "platform/crypto/crypto.h"

#include <gtest/gtest.h>

#include <set>

namespace arena::crypto {
namespace {

// Reads two digits at a time, so "0aff" gives the bytes 0x0a and 0xff. A lone last digit is
// dropped without notice, and std::stoi throws when a pair does not start with a hex digit, so the
// input must be well-formed.
Bytes FromHex(std::string_view hex) {
    Bytes bytes;
    // Writing the bound as i + 1 < size avoids size - 1, which would wrap around to a huge value
    // for an empty string.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(
            static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

// NIST SP 800-38A, F.2: four blocks of CBC under the same IV and plain text.
constexpr std::string_view kNistIv = "000102030405060708090a0b0c0d0e0f";
constexpr std::string_view kNistPlain =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";

// The texts are views into string literals, so they stay valid for the whole run. The cipher must
// be in lower case because it is compared directly with the output of ToHex.
struct CbcVector {
    const char* name;
    std::string_view key;
    std::string_view cipher;
};

// The keys have 32, 48 and 64 hex digits, that is 16, 24 and 32 bytes, so the key length alone
// selects the AES variant.
const CbcVector kCbcVectors[] = {
    {"AES-128 (F.2.1)", "2b7e151628aed2a6abf7158809cf4f3c",
     "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
     "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
    {"AES-192 (F.2.3)", "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
     "4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a"
     "571b242012fb7ae07fa9baac3df102e008b0e27988598881d920a9e64f5615cd"},
    {"AES-256 (F.2.5)", "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
     "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
     "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
};

TEST(AesCbcZero, MatchesKnownVectorsBothWays) {
    for (const auto& v : kCbcVectors) {
        SCOPED_TRACE(v.name);
        // The plain text is 64 bytes, exactly four blocks, so no padding is added and the result
        // can match the published vector digit for digit.
        auto cipher = AesCbcZeroEncrypt(FromHex(v.key), FromHex(kNistIv), FromHex(kNistPlain));
        ASSERT_TRUE(cipher.has_value());
        EXPECT_EQ(ToHex(*cipher), v.cipher);
        auto plain = AesCbcZeroDecrypt(FromHex(v.key), FromHex(kNistIv), FromHex(v.cipher));
        ASSERT_TRUE(plain.has_value());
        EXPECT_EQ(ToHex(*plain), kNistPlain);
    }
}

TEST(AesCbcZero, PadsWithZerosOnlyToTheNextBlock) {
    const Bytes key = ToBytes("0123456789abcdef");
    const Bytes iv = ToBytes("fedcba9876543210");
    struct Case {
        size_t plainSize;
        size_t cipherSize;
    };
    // Sizes on both sides of a block boundary: 15 and 16 bytes both give one block, 17 bytes give
    // two. A full block gets no extra padding block, and empty text gives empty cipher text.
    for (Case c :
         {Case{0, 0}, Case{1, 16}, Case{15, 16}, Case{16, 16}, Case{17, 32}, Case{32, 32}}) {
        SCOPED_TRACE(c.plainSize);
        Bytes plain(c.plainSize, 'x');
        auto cipher = AesCbcZeroEncrypt(key, iv, plain);
        ASSERT_TRUE(cipher.has_value());
        EXPECT_EQ(cipher->size(), c.cipherSize);

        auto back = AesCbcZeroDecrypt(key, iv, *cipher);
        ASSERT_TRUE(back.has_value());
        Bytes expected = plain;
        expected.resize(c.cipherSize, 0);  // the zero padding stays
        EXPECT_EQ(*back, expected);
    }
}

TEST(AesCbcZero, ZeroPaddedTextEqualsExplicitZeros) {
    // Zero padding is indistinguishable from zeros in the text itself.
    const Bytes key(32, 7);
    const Bytes iv(16, 9);
    Bytes explicitZeros = ToBytes("12345");
    // Adds eleven zero bytes to the five characters, which is what the padding does for the
    // shorter text.
    explicitZeros.resize(16, 0);
    EXPECT_EQ(AesCbcZeroEncrypt(key, iv, ToBytes("12345")),
              AesCbcZeroEncrypt(key, iv, explicitZeros));
}

TEST(AesCbcZero, RefusesBadKeyIvOrCipherLength) {
    const Bytes block(16, 1);
    // The valid sizes 16, 24 and 32 are left out. 20 and 64 are there because being a multiple of
    // four or of the block size is not enough.
    for (size_t keySize : {0, 1, 15, 17, 20, 31, 33, 64}) {
        SCOPED_TRACE(keySize);
        EXPECT_FALSE(AesCbcZeroEncrypt(Bytes(keySize, 1), block, block).has_value());
        EXPECT_FALSE(AesCbcZeroDecrypt(Bytes(keySize, 1), block, block).has_value());
    }
    // The IV must be exactly one block. 17 and 32 show that a longer one is refused, not cut
    // short.
    for (size_t ivSize : {0, 8, 15, 17, 32}) {
        SCOPED_TRACE(ivSize);
        EXPECT_FALSE(AesCbcZeroEncrypt(block, Bytes(ivSize, 1), block).has_value());
        EXPECT_FALSE(AesCbcZeroDecrypt(block, Bytes(ivSize, 1), block).has_value());
    }
    // Cipher text must be whole blocks. Zero is not in this list because empty cipher text
    // decrypts to empty text, as the padding test expects.
    for (size_t cipherSize : {1, 15, 17, 31}) {
        SCOPED_TRACE(cipherSize);
        EXPECT_FALSE(AesCbcZeroDecrypt(block, block, Bytes(cipherSize, 1)).has_value());
    }
}

TEST(AesCbcZero, IvChangesTheCipherText) {
    const Bytes key = ToBytes("0123456789abcdef");
    const Bytes plain = ToBytes("100");
    // Both IV texts are exactly 16 characters long, as the cipher requires.
    auto a = AesCbcZeroEncrypt(key, ToBytes("aaaaaaaa-aaaa-4a"), plain);
    auto b = AesCbcZeroEncrypt(key, ToBytes("bbbbbbbb-bbbb-4b"), plain);
    // Both results must hold a value before they are dereferenced below.
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
}

TEST(Md5, KnownDigests) {
    struct Case {
        std::string_view text;
        std::string_view digest;
    };
    for (Case c : {Case{"", "d41d8cd98f00b204e9800998ecf8427e"},
                   Case{"abc", "900150983cd24fb0d6963f7d28e17f72"},
                   Case{"The quick brown fox jumps over the lazy dog",
                        "9e107d9d372bb6826bd81d3542a419d6"}}) {
        SCOPED_TRACE(c.text);
        Bytes digest = Md5(ToBytes(c.text));
        EXPECT_EQ(digest.size(), 16u);
        EXPECT_EQ(ToHex(digest), c.digest);
    }
}

TEST(Base64, Rfc4648Vectors) {
    struct Case {
        std::string_view plain;
        std::string_view encoded;
    };
    // The inputs walk through the three remainders: one byte left over gives "==", two give "=",
    // and none gives no padding.
    for (Case c :
         {Case{"", ""}, Case{"f", "Zg=="}, Case{"fo", "Zm8="}, Case{"foo", "Zm9v"},
          Case{"foob", "Zm9vYg=="}, Case{"fooba", "Zm9vYmE="}, Case{"foobar", "Zm9vYmFy"}}) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(Base64Encode(ToBytes(c.plain)), c.encoded);
        auto decoded = Base64Decode(c.encoded);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(ToString(*decoded), c.plain);
    }
}

TEST(Base64, RoundTripsEveryByteValue) {
    Bytes all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<uint8_t>(i));
    // Covers each remainder modulo three at both ends of the range: 1 and 256 leave one byte, 2
    // and 254 leave two, 3 and 255 leave none.
    for (size_t size : {size_t{1}, size_t{2}, size_t{3}, size_t{254}, size_t{255}, size_t{256}}) {
        SCOPED_TRACE(size);
        Bytes data(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(size));
        std::string text = Base64Encode(data);
        EXPECT_EQ(text.size() % 4, 0u);
        EXPECT_EQ(Base64Decode(text), data);
    }
    // The 24 bits split into the six-bit values 62, 63, 62, 63, which are the two characters where
    // the standard and URL-safe alphabets differ.
    EXPECT_EQ(Base64Encode({0xfb, 0xff, 0xbf}), "+/+/");
}

TEST(Base64, RejectsInvalidText) {
    // The NUL entry needs its explicit length, since a view made from the pointer alone would stop
    // at "Zm". In "Zh==" the h stands for 33, binary 100001; its low four bits belong to no byte
    // and must be zero, as they are in "Zg==".
    const std::string_view texts[] = {
        "Z",                           // length not a multiple of four
        "Zm9",                         //
        "Zm9vY",                       //
        "Zm9v Yg==",                   // whitespace
        "Zm9v\nYg==",                  //
        "Zm-v",                        // URL-safe alphabet
        "Zm_v",                        //
        "Zm9\xff",                     // non-ASCII byte
        std::string_view("Zm\0v", 4),  // NUL byte
        "====",                        // padding only
        "Z===",                        // too much padding
        "Zg=a",                        // padding before a data character
        "Zg==Zg==",                    // padding in the middle
        "=Zm9",                        //
        "Zh==",                        // non-zero bits after the last byte
        "Zm9=",                        //
    };
    for (std::string_view text : texts) {
        // PrintToString escapes the newline, NUL and non-ASCII bytes, so that a failure message
        // stays readable.
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        EXPECT_FALSE(Base64Decode(text).has_value());
    }
}

bool IsLowerHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

TEST(Guid, TextHasVersion4Layout) {
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        std::string guid = NewGuidText();
        SCOPED_TRACE(guid);
        ASSERT_EQ(guid.size(), 36u);
        for (size_t pos = 0; pos < guid.size(); ++pos) {
            // The dashes split the text into groups of 8, 4, 4, 4 and 12 digits.
            if (pos == 8 || pos == 13 || pos == 18 || pos == 23) {
                EXPECT_EQ(guid[pos], '-');
            } else {
                EXPECT_TRUE(IsLowerHex(guid[pos])) << "at " << pos;
            }
        }
        EXPECT_EQ(guid[14], '4');
        // The top two bits of this digit are the variant, binary 10, which leaves 8, 9, a and b.
        EXPECT_NE(std::string_view("89ab").find(guid[19]), std::string_view::npos);
        seen.insert(guid);
    }
    EXPECT_EQ(seen.size(), 64u);
}

}  // namespace
}  // namespace arena::crypto
