/*
 * Pins the exact results of the product-name hash, the UTF-8 to UTF-16 conversion and the MD5
 * helper. The hash rows hold literal expected values, so a change to the algorithm shows up even
 * if it stays self-consistent. The conversion rows cover both well-formed text and malformed
 * bytes, which become U+FFFD.
 */
#include "data/monetization_utils.h"

#include <gtest/gtest.h>

namespace arena {
namespace {

struct HashCase {
    std::string name;
    std::string id;
    int expected;
    friend void PrintTo(const HashCase& c, std::ostream* os) { *os << c.name; }
};

class MakeHashIdTest : public ::testing::TestWithParam<HashCase> {};

TEST_P(MakeHashIdTest, GivesTheFixedValue) {
    EXPECT_EQ(MonetizationUtils::MakeHashId(GetParam().id), GetParam().expected);
}

// The explicit length 5 keeps the bytes after the zero, which a plain literal would drop. The
// split literal in NonAsciiLatin stops the hex escape from taking the following e as another
// digit.
INSTANTIATE_TEST_SUITE_P(
    Names, MakeHashIdTest,
    ::testing::Values(HashCase{"Empty", "", 371857150}, HashCase{"Abc", "abc", 1099313834},
                      HashCase{"OneUnit", "a", 372029373},
                      HashCase{"OddLength", "abcde", -1476671663},
                      HashCase{"EmbeddedZeroEndsTheName", std::string("ab\0cd", 5), 1093630535},
                      HashCase{"NonAsciiLatin",
                               "\xC3\xA9p\xC3\xA9"
                               "e",
                               150684789},
                      HashCase{"SurrogatePair",
                               "\xF0\x9F\x94\xAB"
                               "gun",
                               -1001028872},
                      HashCase{"ProductName", "Gold Pack", -16435275}),
    [](const auto& info) { return info.param.name; });

TEST(MakeHashIdTest, CodeUnitZeroHashesLikeTheEnd) {
    EXPECT_EQ(MonetizationUtils::MakeHashId(std::string("ab\0cd", 5)),
              MonetizationUtils::MakeHashId("ab"));
    // The UTF-16 overload follows the same rule, so a trailing zero unit leaves the hash of "a"
    // unchanged.
    EXPECT_EQ(MonetizationUtils::MakeHashId(std::u16string(u"a\0", 2)),
              MonetizationUtils::MakeHashId("a"));
}

struct Utf16Case {
    std::string name;
    std::string utf8;
    std::u16string expected;
    friend void PrintTo(const Utf16Case& c, std::ostream* os) { *os << c.name; }
};

class Utf8ToUtf16Test : public ::testing::TestWithParam<Utf16Case> {};

TEST_P(Utf8ToUtf16Test, Converts) {
    EXPECT_EQ(Utf8ToUtf16(GetParam().utf8), GetParam().expected);
}

// The four-byte row is U+1F52B: less 0x10000 it is 0xF52B, whose upper bits give D83D and lower
// ten bits DD2B. A cut-off sequence gives one replacement for both of its bytes, and the three
// bytes of an encoded surrogate also give just one.
INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8ToUtf16Test,
    ::testing::Values(Utf16Case{"Ascii", "rifle", u"rifle"},
                      Utf16Case{"TwoByte", "\xC3\xA9", u"\u00E9"},
                      Utf16Case{"ThreeByte", "\xE2\x82\xAC", u"\u20AC"},
                      Utf16Case{"FourByteIsASurrogatePair", "\xF0\x9F\x94\xAB", u"\xD83D\xDD2B"},
                      Utf16Case{"TruncatedSequenceIsOneReplacement", "a\xE2\x82", u"a\uFFFD"},
                      Utf16Case{"StrayTailByte", "\x80x", u"\uFFFDx"},
                      Utf16Case{"EncodedSurrogateIsRefused", "\xED\xA0\x80", u"\uFFFD"}),
    [](const auto& info) { return info.param.name; });

TEST(MakeMD5Test, GivesLowerCaseHex) {
    EXPECT_EQ(MonetizationUtils::MakeMD5(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(MonetizationUtils::MakeMD5("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
}  // namespace arena
