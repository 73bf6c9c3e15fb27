/*
 * Reads colour ramps out of a PCX picture and picks the shade for a player colour, falling back to
 * scaled brightness when no ramp fits. A ramp's row number is the colour's place in
 * PLAYER_COLOURS, so the picture's groups must follow that order.
 */
#include "team_colors.hpp"

#include "core/player_colours.hpp"

namespace vornakel::team_colors {

namespace {

constexpr std::size_t PALETTE_TAIL = 768;
// Header, at least one data byte, the marker and the palette: 128 + 1 + 1 + 767 is one short of
// this sum's parts, so the file must simply reach this size before the marker is looked up.
constexpr std::size_t MIN_FILE = 897;
constexpr std::uint8_t PALETTE_MARKER = 12;
constexpr std::size_t DATA_START = 128;

constexpr const auto& PLAYER_COLOURS = SLOT_COLOURS;

}  // namespace

std::optional<Ramps> ramps_from_pcx(ByteSpan bytes) {
    const std::size_t len = bytes.size();
    if (len < MIN_FILE || bytes[len - PALETTE_TAIL - 1] != PALETTE_MARKER)
        return std::nullopt;
    const std::size_t line = static_cast<std::size_t>(bytes[66]) | (static_cast<std::size_t>(bytes[67]) << 8);
    const std::size_t end = len - PALETTE_TAIL - 1;

    std::vector<std::uint8_t> buf;
    // A run can pass the line's end by up to 62 entries.
    buf.reserve(line + 63);
    std::size_t pos = DATA_START;
    while (buf.size() < line && pos < end) {
        const std::uint8_t b = bytes[pos++];
        if (b < 192) {
            buf.push_back(b);
            continue;
        }
        // pos <= end < len here: a run's value byte may be the marker itself, never the palette.
        const std::uint8_t v = bytes[pos++];
        // The low six bits are the run length: C3 10 adds three entries of 10 (hex).
        buf.insert(buf.end(), b & 0x3F, v);
    }

    const ByteSpan pal = bytes.subspan(len - PALETTE_TAIL);
    const auto colour = [&](std::uint8_t i) {
        return (static_cast<render::Rgb>(pal[3 * i]) << 16) | (static_cast<render::Rgb>(pal[3 * i + 1]) << 8) |
               pal[3 * i + 2];
    };
    // An incomplete last group is dropped: 20 entries give 2 ramps.
    Ramps ramps(buf.size() / 8);
    for (std::size_t k = 0; k < ramps.size(); ++k)
        for (std::size_t j = 0; j < 8; ++j)
            ramps[k][j] = colour(buf[8 * k + j]);
    if (ramps.empty())
        return std::nullopt;
    return ramps;
}

std::optional<unsigned> ramp_row(render::Rgb player_colour) {
    // The top byte is masked off, so only red, green and blue have to match.
    for (unsigned i = 0; i < PLAYER_COLOURS.size(); ++i)
        if (PLAYER_COLOURS[i] == (player_colour & 0xFFFFFF))
            return i;
    return std::nullopt;
}

render::Rgb team_colour(render::Rgb player_colour, unsigned v, const Ramps* ramps) {
    // v must be 8 to 15, since k indexes both tables unchecked.
    const unsigned k = v - 8;
    if (ramps) {
        if (const auto row = ramp_row(player_colour); row && *row < ramps->size())
            return (*ramps)[*row][k];
    }
    const std::uint32_t f = FALLBACK_SHADES[k];
    // Channels are scaled separately and rounded down: 200 at factor 162 gives 126.
    const std::uint32_t r = ((player_colour >> 16) & 0xFF) * f / 256;
    const std::uint32_t g = ((player_colour >> 8) & 0xFF) * f / 256;
    const std::uint32_t b = (player_colour & 0xFF) * f / 256;
    return (r << 16) | (g << 8) | b;
}

}  // namespace vornakel::team_colors
