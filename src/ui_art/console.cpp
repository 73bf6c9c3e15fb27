// The console's art set: plates, overlays, sheets, the unit palette and the named layouts.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <string>

#include "core/files.hpp"
#include "core/pixel_math.hpp"
#include "ui_art.hpp"

namespace vornakel {
namespace {

// Larger than any picture the decoders accept.
constexpr std::uint64_t MAX_ART_BYTES = std::uint64_t{1} << 30;

// The three loaders below read through this helper, so a file that cannot be read reaches their
// callers as an empty optional, the same answer as a file that does not parse.
std::optional<Bytes> read_art(const std::filesystem::path& folder, std::string_view rel) {
    auto bytes = read_file(folder / std::filesystem::path(rel), MAX_ART_BYTES);
    if (!bytes)
        return std::nullopt;
    return std::move(*bytes);
}

// The string has two uses: load builds the plate folder from it, and draw_plates_in compares it
// with "veveda" to pick its offsets, so a change of spelling has to be made in both places.
std::string_view race_name(std::uint8_t race) {
    switch (race) {
        case 0: return "vare";
        case 2: return "vedadod";
        default: return "veveda";
    }
}

}  // namespace

namespace ui_art {

std::optional<DdsImage> load_dds(const std::filesystem::path& folder, std::string_view rel) {
    const auto bytes = read_art(folder, rel);
    return bytes ? dds::parse(*bytes) : std::nullopt;
}

std::optional<Grp> load_grp(const std::filesystem::path& folder, std::string_view rel) {
    const auto bytes = read_art(folder, rel);
    return bytes ? Grp::parse(*bytes) : std::nullopt;
}

std::optional<DdsGrp> load_dds_grp(const std::filesystem::path& folder, std::string_view rel) {
    const auto bytes = read_art(folder, rel);
    return bytes ? DdsGrp::parse(*bytes) : std::nullopt;
}

DdsImage crop_dark_margins(const DdsImage& picture) {
    // The minima start past the last column and row and the maxima at 0, so the first bright pixel
    // sets all four bounds.
    std::uint32_t x0 = picture.width, y0 = picture.height, x1 = 0, y1 = 0;
    bool any = false;
    for (std::uint32_t y = 0; y < picture.height; ++y)
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            const std::uint32_t p = picture.pixels[std::size_t{y} * picture.width + x];
            // The top byte is left out, so a transparent pixel with a bright colour still counts
            // as content.
            const std::uint32_t m = std::max({(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF});
            if (m > 8) {
                any = true;
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    // Without a bright pixel the bounds are still at their start values and would give a
    // meaningless size, so an all-dark picture comes back whole.
    if (!any)
        return picture;
    DdsImage out;
    // Both bounds are inclusive: bright columns 3 to 10 give a width of 8. The row copy below adds
    // 1 to x1 for the same reason.
    out.width = x1 - x0 + 1;
    out.height = y1 - y0 + 1;
    out.pixels.reserve(std::size_t{out.width} * out.height);
    for (std::uint32_t y = y0; y <= y1; ++y) {
        const auto row = picture.pixels.begin() + static_cast<std::ptrdiff_t>(std::size_t{y} * picture.width);
        out.pixels.insert(out.pixels.end(), row + x0, row + x1 + 1);
    }
    return out;
}

}  // namespace ui_art

// load passes each name to load_ui, which adds the folder and the ".ui.json" ending. The count is
// part of the type, so a new name needs the size raised here and in the class.
const std::array<std::string_view, 46> ConsoleArt::LAYOUT_NAMES = {
    "minimap",   "objctdlg",     "tips_dlg",        "statdata",   "statres",
    "statport",  "stat_f10",     "statbtndefault",  "statbtnn",   "statbtnp",
    "statbtnt",  "statbtnz",     "statlb",          "glumain",    "gluscore",
    "gamemenu",  "msnstats",     "msnstat2",        "msnstat4",   "msnstat6",
    "glucmpgn",  "gluexpcmpgn",  "glugamemode",     "glulogin",   "gluload",
    "glucreat",  "glugamelobby", "gluoptionspopup", "gluhotkeys", "glucollectionspopup",
    "credits",   "creditsscreen", "lmission",       "wmission",   "abrtmenu",
    "quit",      "quit2mnu",     "restart",         "helpmenu",   "help",
    "savegame",  "loadgame",     "titledlg",        "glurdyt",    "glurdyz",
    "glurdyp"};

// Only the three plates are required. Any other picture, sheet or layout that fails to load leaves
// its field empty or its map entry out, and callers have to check for that.
std::optional<ConsoleArt> ConsoleArt::load(const std::filesystem::path& folder, std::uint8_t race,
                                           std::uint8_t console_skin, std::uint8_t unit_skin) {
    static std::atomic<std::uint64_t> loads{0};
    ConsoleArt art;
    // Adding 1 keeps 0 free for art not made here, which draw_wireframe_hd does not cache. Relaxed
    // order is enough because the number only has to be unique; a load that fails later just
    // leaves a gap.
    art.serial = loads.fetch_add(1, std::memory_order_relaxed) + 1;
    art.race = std::string(race_name(race));
    // Skins 1 and 2 replace the race's folder but not art.race, so the offsets in draw_plates_in
    // still follow the race.
    const std::string f = console_skin == 1   ? "game/consoles/krc_silver"
                          : console_skin == 2 ? "game/consoles/krc_gold"
                                              : "game/consoles/" + art.race;

    auto left = ui_art::load_dds(folder, f + "/console_left.dds");
    if (!left)
        return std::nullopt;
    auto center = ui_art::load_dds(folder, f + "/console_center.dds");
    if (!center)
        return std::nullopt;
    auto right = ui_art::load_dds(folder, f + "/console_right.dds");
    if (!right)
        return std::nullopt;
    // The crop changes the size that draw_plates_in scales from, and so the drawn size and place.
    // It applies to any non-zero skin, including values above 2, which read the race's own folder.
    if (console_skin != 0) {
        art.console_left = ui_art::crop_dark_margins(*left);
        art.console_center = ui_art::crop_dark_margins(*center);
        art.console_right = ui_art::crop_dark_margins(*right);
    } else {
        art.console_left = std::move(*left);
        art.console_center = std::move(*center);
        art.console_right = std::move(*right);
    }

    if (const auto pal = read_file(folder / "unit.pal", 1u << 20)) {
        art.unit_pal.fill(0);
        // Entry i takes bytes 3i to 3i+2 as red, green and blue, so a full palette needs 768
        // bytes. A shorter file fills what it can: 10 bytes set entries 0 to 2 and the rest stay
        // 0.
        for (std::size_t i = 0; i < 256 && 3 * i + 2 < pal->size(); ++i)
            art.unit_pal[i] = (Rgb{(*pal)[3 * i]} << 16) | (Rgb{(*pal)[3 * i + 1]} << 8) | (*pal)[3 * i + 2];
    } else {
        art.unit_pal.fill(0x00A0A0A0);
    }

    for (const auto name : LAYOUT_NAMES)
        if (auto d = ui_art::load_ui(folder, name))
            art.layouts.insert_or_assign(std::string(name), std::move(*d));

    art.conover = ui_art::load_dds(folder, f + "/conover.dds");
    art.console_time = ui_art::load_dds(folder, f + "/console_time.dds");
    art.console_apm = ui_art::load_dds(folder, f + "/console_apm.dds");
    art.pbrempt = ui_art::load_dds(folder, f + "/pbrempt.dds");
    art.pbrfull = ui_art::load_dds(folder, f + "/pbrfull.dds");

    const bool cartoon = unit_skin == 2;
    // With unit skin 2, "game/icons.dds.grp" becomes "pimbrook/game/icons.dds.grp". There is no
    // fallback to the plain path when the prefixed file is absent.
    const auto pack = [&](std::string_view rel) { return (cartoon ? "pimbrook/" : "") + std::string(rel); };
    art.cmdbtns = ui_art::load_grp(folder, f + "/cmdbtns.grp");
    art.cmdbtns_hd = ui_art::load_dds_grp(folder, f + "/cmdbtns.dds.grp");
    art.cmdicons_hd2 = ui_art::load_dds_grp(folder, cartoon ? "pimbrook/unit/cmdicons/cmdicons.dds.grp"
                                                            : "hd2/unit/cmdicons/cmdicons.dds.grp");
    art.cmdicons = ui_art::load_grp(folder, pack("unit/cmdicons/cmdicons.grp"));
    art.wirefram = ui_art::load_grp(folder, pack("unit/wirefram/wirefram.grp"));
    art.icons_hd = ui_art::load_dds_grp(folder, pack("game/icons.dds.grp"));
    art.dlg_hd = ui_art::load_dds_grp(folder, f + "/dlg.dds.grp");
    art.cmdicons_hd = ui_art::load_dds_grp(folder, pack("unit/cmdicons/cmdicons.dds.grp"));
    art.wirefram_hd = ui_art::load_dds_grp(folder, pack("unit/wirefram/wirefram.dds.grp"));
    return art;
}

// The pointer refers into the layouts map, so it is valid only while this art set lives and the
// entry stays in place. Null means the layout did not load.
const UiDialog* ConsoleArt::layout(std::string_view name) const {
    const auto it = layouts.find(name);
    return it == layouts.end() ? nullptr : &it->second;
}

void ConsoleArt::draw_plates_in(Framebuffer& fb, std::int32_t height, std::int32_t left, std::int32_t width,
                                bool shift) const {
    // t is the number of pixels per unit of a 480-unit-high screen, never below 0.5. At 1920 x
    // 1080 it is 2.25, d is about 853.3 units, m about 213.3 and h about 106.7.
    const float t = std::max(static_cast<float>(height) / 480.0f, 0.5f);
    const bool veveda = race == "veveda";
    const float a = veveda ? -t : t;
    const float b = veveda ? t : 2.0f * t;
    const float d = static_cast<float>(width) / t;
    const float m = d - 640.0f;
    const float h = m / 2.0f;
    // The plates hold four picture pixels per unit, hence the quarter: at t 2.25 a plate 800
    // pixels wide is drawn 450 wide.
    const auto size = [&](const DdsImage& p) {
        return std::pair{round_i32(static_cast<float>(p.width) * t * 0.25f),
                         round_i32(static_cast<float>(p.height) * t * 0.25f)};
    };
    const auto [lw, lh] = size(console_left);
    const auto [rw, rh] = size(console_right);
    const auto [cw, ch] = size(console_center);
    std::int32_t lx = left + round_i32(b / 3.0f) + round_i32(-h * t);
    // The start position lies h * t to the left, 240 pixels in the example above. Adding m * t,
    // twice as much, puts the plate 240 to the right instead. The clamp leaves views narrower than
    // 640 units unmoved.
    if (shift)
        lx += round_i32(std::max(m, 0.0f) * t);
    // The right plate is placed by its right edge, so its drawn width is subtracted.
    const std::int32_t rx = left + round_i32((d + h) * t) - rw + round_i32(a / 3.0f);
    const std::int32_t cx = left + round_i32(-t / 3.0f) + round_i32((h + 136.5f) * t);
    console_left.draw_scaled(fb, lx, height - lh, lw, lh);
    console_right.draw_scaled(fb, rx, height - rh, rw, rh);
    // The centre is drawn last and covers the side plates wherever they overlap. Each plate stands
    // on the bottom line, height minus its own drawn height.
    console_center.draw_scaled(fb, cx, height - ch, cw, ch);
}

}  // namespace vornakel
