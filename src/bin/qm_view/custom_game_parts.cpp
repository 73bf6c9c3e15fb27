// The custom game screen's pieces that need no App: the slot races, the pane's title and
// description rules, the map facts and minimap of a map file, the box and markers, and the
// darkened panel drawn where glue art is missing.
#include <algorithm>
#include <string>

#include "custom_game.hpp"
#include "core/unicode_text.hpp"
#include "map.hpp"
#include "pixel_rect.hpp"
#include "render/tileset.hpp"

namespace qm_view {

using vornakel::Framebuffer;
using vornakel::sim::Race;
using vornakel::ui::Rect;

std::string_view name_of(CustomRace race) {
    switch (race) {
        case CustomRace::Random: return "Random";
        case CustomRace::Veveda: return "Veveda";
        case CustomRace::Vare: return "Vare";
        case CustomRace::Vedadod: return "Vedadod";
        case CustomRace::Computer: return "Computer";
    }
    return "Random";
}

// Random and Computer have no Race counterpart, so both give nothing.
std::optional<Race> to_race(CustomRace race) {
    switch (race) {
        case CustomRace::Veveda: return Race::Veveda;
        case CustomRace::Vare: return Race::Vare;
        case CustomRace::Vedadod: return Race::Vedadod;
        default: return std::nullopt;
    }
}

// Steps through the five values by number and wraps, so value 4 leads back to 0; a sixth value
// would need a larger divisor.
CustomRace next_race(CustomRace race) {
    return static_cast<CustomRace>((static_cast<std::uint8_t>(race) + 1) % 5);
}

// A band past the end of the picker order reads as Random instead of indexing out of range.
CustomRace picker_race(std::size_t band) {
    return band < CUSTOM_PICKER_ORDER.size() ? CUSTOM_PICKER_ORDER[band] : CustomRace::Random;
}

namespace {

constexpr std::uint32_t BOX_FILL = 0x020604, BOX_LINE = 0x6C0000, START_OUTER = 0x3CDC5A,
                        START_INNER = 0xDCFFDC, RESOURCE = 0x00E4FC;
constexpr std::uint16_t GEYSER_TYPE = 188;

bool is_resource(std::uint16_t type) { return (type >= 176 && type <= 178) || type == GEYSER_TYPE; }

// A w x h block of one colour with its top-left corner at (x, y), clipped to the frame.
void block(Framebuffer& fb, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, std::uint32_t colour) {
    // The sums are made in 64 bits and cut to the frame: x = -2 with w = 5 fills columns 0 to 2.
    const std::int64_t x0 = std::max<std::int64_t>(x, 0), x1 = std::min<std::int64_t>(x + w, fb.width);
    const std::int64_t y0 = std::max<std::int64_t>(y, 0), y1 = std::min<std::int64_t>(y + h, fb.height);
    // std::fill needs an ordered range, so a block wholly left or right of the frame stops here;
    // the row loop handles an empty height by itself.
    if (x0 >= x1)
        return;
    for (std::int64_t r = y0; r < y1; ++r)
        std::fill(fb.pixels.begin() + r * fb.width + x0, fb.pixels.begin() + r * fb.width + x1, colour);
}

}  // namespace

// Drops a leading prefix in parentheses: "(4) Ridge" becomes "Ridge". A name that is nothing but
// the prefix, such as "(4)", keeps it, as does one without a closing parenthesis, so a name with
// visible text does not turn into an empty title.
std::string pane_title(std::string_view name) {
    const std::string_view trimmed = vornakel::trim_white(name);
    if (trimmed.starts_with('(')) {
        if (const std::size_t close = trimmed.find(')'); close != std::string_view::npos) {
            const std::string_view rest = vornakel::trim_white(trimmed.substr(close + 1));
            if (!rest.empty())
                return std::string(rest);
        }
    }
    return std::string(trimmed);
}

// The match is case-sensitive and the first hit wins, so a title holding both words is called an
// eight-player map.
std::string_view pane_description(std::string_view title) {
    if (title.find("Trappers") != std::string_view::npos)
        return "Eight-player map.";
    if (title.find("Bottleneck") != std::string_view::npos)
        return "Control the choke points.";
    return "Melee map.";
}

// 4 gives "4", while 8 and above share the range "2-8".
std::string suggested_players(unsigned players) {
    return players >= 8 ? std::string("2-8") : std::to_string(players);
}

std::optional<PaneMap> pane_map_from_bytes(vornakel::ByteSpan bytes) {
    const auto parsed = vornakel::map::Scenario::parse(bytes);
    if (!parsed)
        return std::nullopt;
    PaneMap out{parsed->width, parsed->height, parsed->tileset, {}, {}};
    for (const vornakel::map::StartLocation& s : parsed->start_locations())
        out.starts.emplace_back(s.x, s.y);
    for (const vornakel::map::MapUnit& u : parsed->units)
        if (is_resource(u.unit_type))
            out.resources.emplace_back(u.x, u.y);
    return out;
}

// Gives nothing when the map does not parse, no tileset folder is set or the tileset fails to
// load; a picture that does come back has the exact size draw_pane_box insists on.
std::optional<Framebuffer> pane_minimap(vornakel::ByteSpan bytes, const std::filesystem::path& tileset_dir) {
    const auto parsed = vornakel::map::Scenario::parse(bytes);
    if (!parsed)
        return std::nullopt;
    // Without a folder the working folder would be searched: no picture instead.
    if (tileset_dir.empty())
        return std::nullopt;
    const auto tileset = vornakel::render::Tileset::load(tileset_dir, parsed->tileset, *parsed);
    if (!tileset)
        return std::nullopt;
    Framebuffer picture(PANE_MINIMAP_SIZE, PANE_MINIMAP_SIZE);
    tileset->draw_minimap_with_terrain(picture, vornakel::DdsRect{0, 0, PANE_MINIMAP_SIZE, PANE_MINIMAP_SIZE}, {},
                                       vornakel::render::MapView{}, nullptr, 0, true);
    return picture;
}

// Fills the box, scales the picture into it by picking one source pixel per box pixel, then draws
// the border last so the picture cannot cover it. A missing picture or one of another size leaves
// the plain fill.
void draw_pane_box(Framebuffer& fb, Rect box, const Framebuffer* picture) {
    block(fb, box.x, box.y, box.w, box.h, BOX_FILL);
    if (picture && picture->width == PANE_MINIMAP_SIZE && picture->height == PANE_MINIMAP_SIZE && box.w > 0 &&
        box.h > 0) {
        constexpr std::int64_t N = PANE_MINIMAP_SIZE;
        // Box columns that fall outside the frame are skipped at both ends: with box.x = -10 the
        // copy starts at box column 10, which is frame column 0.
        const std::int64_t c0 = std::max<std::int64_t>(0, -std::int64_t{box.x});
        const std::int64_t c1 = std::min<std::int64_t>(box.w, std::int64_t{fb.width} - box.x);
        const std::int64_t r0 = std::max<std::int64_t>(0, -std::int64_t{box.y});
        const std::int64_t r1 = std::min<std::int64_t>(box.h, std::int64_t{fb.height} - box.y);
        // The source column of each visible box column, worked out once for all rows.
        std::vector<std::uint32_t> columns;
        for (std::int64_t dx = c0; dx < c1; ++dx)
            columns.push_back(static_cast<std::uint32_t>(std::min(dx * N / box.w, N - 1)));
        for (std::int64_t dy = r0; dy < r1; ++dy) {
            const std::uint32_t* src = picture->pixels.data() + std::min(dy * N / box.h, N - 1) * N;
            std::uint32_t* dst = fb.pixels.data() + (box.y + dy) * std::int64_t{fb.width} + box.x + c0;
            for (std::size_t j = 0; j < columns.size(); ++j)
                dst[j] = src[columns[j]] & 0xFFFFFF;
        }
    }
    fb.rect_outline(box.x, box.y, box.w, box.h, BOX_LINE);
}

void draw_pane_markers(Framebuffer& fb, Rect box, const PaneMap& map) {
    // Spans are in pixels, 32 per tile: 128 tiles give 4096. The minimum of one tile keeps a
    // zero-sized map from causing a division by zero in at.
    const std::int64_t span_x = std::int64_t{std::max<std::uint32_t>(map.width, 1)} * 32;
    const std::int64_t span_y = std::int64_t{std::max<std::uint32_t>(map.height, 1)} * 32;
    const auto at = [&](std::uint32_t px, std::uint32_t py) {
        // With a 4096-pixel span and a box 310 wide, px = 2048 lands 155 pixels into the box.
        return std::pair{std::int64_t{box.x} + std::int64_t{px} * box.w / span_x,
                         std::int64_t{box.y} + std::int64_t{py} * box.h / span_y};
    };
    // A unit the file places beyond the map's edge would be marked outside the box: left out.
    const auto on_map = [&](std::uint32_t px, std::uint32_t py) { return px < span_x && py < span_y; };
    for (const auto& [px, py] : map.starts) {
        if (!on_map(px, py))
            continue;
        const auto [x, y] = at(px, py);
        // The second block sits inside the first and leaves a ring one pixel wide around it, so
        // the order of the two matters.
        block(fb, x - 2, y - 2, 5, 5, START_OUTER);
        block(fb, x - 1, y - 1, 3, 3, START_INNER);
    }
    for (const auto& [px, py] : map.resources) {
        if (!on_map(px, py))
            continue;
        const auto [x, y] = at(px, py);
        block(fb, x, y, 2, 2, RESOURCE);
    }
}

void darkened_panel(Framebuffer& fb, Rect r) {
    // Squeezes each channel toward black while its offset keeps it above zero: red 0 becomes 4 and
    // 255 becomes 44. Results stay under 256, so no channel spills into the next.
    map_rect_pixels(fb, r.x, r.y, r.w, r.h, [](std::uint32_t v) {
        return ((8 * (v >> 16 & 0xFF) + 215) / 51) << 16 | ((8 * (v >> 8 & 0xFF) + 301) / 51) << 8 |
               (8 * (v & 0xFF) + 473) / 51;
    });
    fb.rect_outline(r.x, r.y, r.w, r.h, 0x696456);
    fb.rect_outline(r.x + 2, r.y + 2, r.w - 4, r.h - 4, 0x8C1A1A);
}

}  // namespace qm_view
