// Fuzzes the text paths that take outside strings (briefings, map and player names): wrapping and
// built-in text drawing at arbitrary positions and scales, and the saved-rectangle round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/bytes.hpp"
#include "render.hpp"

namespace {

bool is_space_byte(char c) { return c == ' '; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vornakel::ByteReader r(vornakel::ByteSpan(data, size));
    const auto limit = r.u8();
    const auto x = r.i32le();
    const auto y = r.i32le();
    const auto scale = r.i8();
    if (!limit || !x || !y || !scale)
        return 0;
    const auto rest = r.rest();
    const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());

    const auto lines = vornakel::render::wrap_text(text, *limit);
    for (const auto& line : lines) {
        // A line over the limit is a single unbreakable word.
        if (line.size() > *limit && line.find(' ') != std::string::npos)
            std::abort();
        if (!line.empty() && (is_space_byte(line.front()) || is_space_byte(line.back())))
            std::abort();
    }

    vornakel::Framebuffer fb(37, 23);
    const auto saved = fb.save_rect(*x / 65536, *y / 65536, 30, 30);
    fb.text(*x, *y, text, 0x00FFFFFF, *scale);
    fb.text_centered(*x / 4096, *y / 4096, text, 0x00FF00FF, *scale % 8);
    fb.fade_rect(saved, static_cast<std::uint8_t>(*limit));
    if (fb.pixels.size() != 37u * 23u)
        std::abort();
    return 0;
}
