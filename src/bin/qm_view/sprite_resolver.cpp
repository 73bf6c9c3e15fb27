// The unit sprite resolver: game-data ids to loaded art for the battlefield drawing (image names,
// classic sheets, remap tables, HD images), the creep tile of every map tile, and the
// capture-the-flag markers.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <unordered_map>

#include <fmt/format.h>

#include "app.hpp"
#include "render/tileset.hpp"
#include "tables.hpp"

namespace qm_view {

namespace {

using vornakel::Framebuffer;

constexpr std::array<std::string_view, 4> REMAP_STEMS = {"ofire", "gfire", "bfire", "bexpl"};
// Unit types drawn with the presale skin while bonus skins are on.
constexpr std::array<std::uint16_t, 7> BONUS_SKIN_TYPES = {47, 106, 130, 131, 132, 133, 154};
constexpr std::uint32_t FLAG_POLE_COLOUR = 0x1E1E1E;
// How far outside the rectangle a flag's foot may stand and still be drawn.
constexpr std::int64_t FLAG_MARGIN = 32;

// Fills the part of columns x .. x+w-1, rows y .. y+h-1 that lies in the framebuffer.
void fill_clipped(Framebuffer& fb, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h,
                  std::uint32_t colour) {
    const std::int64_t x0 = std::max<std::int64_t>(x, 0), x1 = std::min<std::int64_t>(x + w, fb.width);
    const std::int64_t y0 = std::max<std::int64_t>(y, 0), y1 = std::min<std::int64_t>(y + h, fb.height);
    if (x0 >= x1 || y0 >= y1)
        return;
    fb.rect(static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0), static_cast<std::int32_t>(x1 - x0),
            static_cast<std::int32_t>(y1 - y0), colour);
}

// Truncation toward zero; nothing for a value no pixel coordinate can take.
std::optional<std::int64_t> trunc_coord(float v) {
    if (!(v > -1e15f && v < 1e15f))
        return std::nullopt;
    return static_cast<std::int64_t>(v);
}

}  // namespace

std::uint16_t App::presentation_rand() {
    presentation_rng = presentation_rng * 214013u + 2531011u;
    return static_cast<std::uint16_t>((presentation_rng >> 16) & 0x7FFF);
}

const std::vector<std::string>& App::image_table() {
    if (!image_names) {
        std::vector<std::string> names;
        if (const auto bytes = read_retail("arr/images.tbl"))
            if (auto table = vornakel::StringTable::parse(*bytes))
                names = std::move(table->strings);
        image_names = std::move(names);
    }
    return *image_names;
}

const vornakel::Grp* App::sd_image_grp(std::uint16_t image) {
    if (const auto it = grp_cache.find(image); it != grp_cache.end())
        return it->second ? &*it->second : nullptr;
    std::optional<vornakel::Grp> sheet;
    const vornakel::GameData* data = world.game_data.get();
    if (data && image < data->images.size()) {
        const std::uint32_t grp = data->images[image].grp;
        if (grp != 0 && grp - 1 < image_table().size()) {
            std::string name = image_table()[grp - 1];
            std::replace(name.begin(), name.end(), '\\', '/');
            if (const auto bytes = read_retail("unit/" + name))
                sheet = vornakel::Grp::parse(*bytes);
        }
    }
    const auto it = grp_cache.emplace(image, std::move(sheet)).first;
    return it->second ? &*it->second : nullptr;
}

const vornakel::RemapTable* App::remap_table(std::uint8_t kind) {
    if (kind < 1 || kind > REMAP_STEMS.size())
        return nullptr;
    const std::pair<std::uint16_t, std::uint8_t> key{scenario.tileset, kind};
    if (const auto it = remap_cache.find(key); it != remap_cache.end())
        return it->second ? &*it->second : nullptr;
    const std::string path =
        fmt::format("tileset/{}/{}.pcx", vornakel::render::tileset_name(scenario.tileset), REMAP_STEMS[kind - 1]);
    std::optional<vornakel::RemapTable> table;
    if (const auto bytes = read_retail(path))
        table = vornakel::RemapTable::from_pcx(*bytes);
    const auto it = remap_cache.emplace(key, std::move(table)).first;
    return it->second ? &*it->second : nullptr;
}

std::uint16_t App::canonical_image(std::uint16_t image) {
    const vornakel::SharedGameData& data = world.game_data;
    if (!data)
        return image;
    // The weak pointer keeps its control block, so a later GameData never passes for this one.
    if (canonical_for.owner_before(data) || data.owner_before(canonical_for)) {
        // The first row of each sheet number, in row order.
        canonical_images.assign(data->images.size(), 0);
        std::unordered_map<std::uint32_t, std::uint16_t> first;
        for (std::size_t i = 0; i < data->images.size() && i <= 0xFFFF; ++i)
            canonical_images[i] = first.try_emplace(data->images[i].grp, static_cast<std::uint16_t>(i)).first->second;
        canonical_for = data;
    }
    return image < canonical_images.size() ? canonical_images[image] : image;
}

std::shared_ptr<const vornakel::HdImage> App::hd_unit_image(std::uint16_t unit_type) {
    const vornakel::GameData* data = world.game_data.get();
    if (!data || unit_type >= data->units.size())
        return nullptr;
    const std::uint16_t flingy = data->units[unit_type].flingy;
    if (flingy >= data->flingy.size())
        return nullptr;
    const std::uint16_t sprite = data->flingy[flingy].sprite;
    if (sprite >= data->sprites.size())
        return nullptr;
    const std::uint16_t image = canonical_image(data->sprites[sprite].image);
    std::uint8_t skin = 0;
    if (live_options.game_unit_skin == 2)
        skin = 2;
    else if (live_options.game_bonus_skins &&
             std::find(BONUS_SKIN_TYPES.begin(), BONUS_SKIN_TYPES.end(), unit_type) != BONUS_SKIN_TYPES.end())
        skin = 1;
    vornakel::HdSprites::Reader read;
    if (retail_files || retail)
        read = [this](std::string_view path) { return read_retail(path); };
    return hd_sprites.skinned(image, skin, read);
}

vornakel::render::CreepView App::creep_lookup() {
    // The World's coverage as the simulation left it. Refreshing it here would make the
    // simulation's creep depend on how often frames are drawn.
    const std::vector<std::uint8_t>& coverage = world.creep;
    const std::uint32_t width = world.terrain.width;
    if (!creep_cells || creep_cells_width != width || creep_cells->size() != coverage.size()) {
        creep_cells = std::make_shared<std::vector<std::uint16_t>>(coverage.size(), 0);
        creep_cells_width = width;
    }
    // Most calls change nothing, and most blocks of tiles of the others: a loop without early
    // exit finds that out in a few wide steps, and only the blocks that changed are walked tile by
    // tile, in tile order. Views handed out earlier keep what they were given: the cells are
    // copied before a change while one is still held.
    const auto changed = [&](std::size_t begin, std::size_t end) {
        const std::uint16_t* cells = creep_cells->data();
        std::uint8_t any = 0;
        for (std::size_t i = begin; i < end; ++i)
            any |= static_cast<std::uint8_t>((coverage[i] != 0) != (cells[i] != 0));
        return any != 0;
    };
    constexpr std::size_t BLOCK = 64;
    const std::size_t tiles = coverage.size();
    const bool any_change = changed(0, tiles);
    for (std::size_t begin = 0; any_change && begin < tiles; begin += BLOCK) {
        const std::size_t end = std::min(tiles, begin + BLOCK);
        if (!changed(begin, end))
            continue;
        if (creep_cells.use_count() != 1)
            creep_cells = std::make_shared<std::vector<std::uint16_t>>(*creep_cells);
        std::vector<std::uint16_t>& own = *creep_cells;
        for (std::size_t i = begin; i < end; ++i) {
            if ((coverage[i] != 0) == (own[i] != 0))
                continue;
            std::uint16_t next = 0;
            if (coverage[i] != 0) {
                const std::uint16_t r1 = presentation_rand();
                const std::uint16_t r2 = presentation_rand();
                next = static_cast<std::uint16_t>((r1 % 100 < 4 ? r2 % 7 + 6 : r2 % 6) | 0x10);
            }
            own[i] = next;
        }
    }
    if (!creep_overrides || *creep_overrides != creep_cache)
        creep_overrides = std::make_shared<const vornakel::render::CreepView::Variants>(creep_cache);
    vornakel::render::CreepView view;
    view.grid = creep_cells;
    view.width = width;
    view.variants = creep_overrides;
    return view;
}

void App::draw_ctf_flags(Framebuffer& fb, vornakel::ui::Rect rect, bool hd, float scale) {
    if (!world.ctf || world.ctf->flag_list.empty())
        return;
    const float m = hd ? std::max(scale, 1.0f) : 1.0f;
    if (!(m < 4096))  // not a number or no size a marker can have
        return;
    const auto size = [m](float base, float least) { return static_cast<std::int64_t>(std::max(base * m, least)); };
    const std::int64_t pole_h = static_cast<std::int64_t>(24 * m);
    const std::int64_t pole_w = size(2, 1);
    const std::int64_t cloth_w = size(14, 4);
    const std::int64_t cloth_h = size(9, 3);
    const auto [cam_x, cam_y] = camera;
    for (const vornakel::sim::CtfFlag& flag : world.ctf->flag_list) {
        if (!flag.in_play)
            continue;
        const std::int64_t dx = std::int64_t{flag.position.first} - cam_x;
        const std::int64_t dy = std::int64_t{flag.position.second} - cam_y;
        std::optional<std::int64_t> fx = dx, fy = dy;
        if (hd) {
            fx = trunc_coord(static_cast<float>(dx) * scale + static_cast<float>(rect.x));
            fy = trunc_coord(static_cast<float>(dy) * scale + static_cast<float>(rect.y));
        }
        if (!fx || !fy)
            continue;
        if (*fx < std::int64_t{rect.x} - FLAG_MARGIN || *fx > std::int64_t{rect.x} + rect.w + FLAG_MARGIN ||
            *fy < std::int64_t{rect.y} - FLAG_MARGIN || *fy > std::int64_t{rect.y} + rect.h + FLAG_MARGIN)
            continue;
        fill_clipped(fb, *fx, *fy - pole_h, pole_w, pole_h, FLAG_POLE_COLOUR);
        fill_clipped(fb, *fx + pole_w, *fy - pole_h, cloth_w, cloth_h, world.minimap_colour(flag.owner));
    }
}

}  // namespace qm_view
