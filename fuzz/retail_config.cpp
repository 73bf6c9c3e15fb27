// Fuzzes the two texts the storage open starts from: ".build.info" and the build configuration.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "retail.hpp"

namespace {

bool lower_hex_key(std::string_view s) {
    if (s.size() != 32)
        return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto key = vornakel::retail::parse_build_info(text)) {
        if (key->size() != 32 || !vornakel::retail::parse_key(*key))
            __builtin_trap();  // a build key is exactly 32 hex digits
    }
    auto config = vornakel::retail::parse_build_config(text);
    for (const auto* k : {&config.encoding, &config.root})
        if (*k && !lower_hex_key(**k))
            __builtin_trap();
    for (const auto& token : vornakel::retail::hex_tokens(text))
        if (!lower_hex_key(token))
            __builtin_trap();
    return 0;
}
