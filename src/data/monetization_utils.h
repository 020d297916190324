// The item identifier: a fixed 32-bit hash of a product's name, identical on every device,
// by which items are looked up and sent over the network.
#pragma once

#include <string>
#include <string_view>

namespace arena {

struct MonetizationUtils {
    // Hash of the UTF-16 code units of a UTF-8 name (two interleaved multiply-xor lanes; a code
    // unit 0 ends the string). Malformed UTF-8 reads as U+FFFD per bad sequence.
    static int MakeHashId(std::string_view utf8Id);
    static int MakeHashId(std::u16string_view id);
    // Lower-case hexadecimal MD5 of the UTF-8 bytes.
    static std::string MakeMD5(std::string_view text);
};

// UTF-8 to UTF-16 code units; each malformed sequence becomes one U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);

}  // namespace arena
