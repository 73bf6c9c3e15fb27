// Dialog layouts (".ui.json" files), the in-game console's art set, unit wireframes and the front
// end's menu art, all read from the asset folder.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/bytes.hpp"
#include "dds.hpp"
#include "render.hpp"
#include "render/grp.hpp"

namespace vornakel {

using render::Grp;
using render::GrpFrame;
using render::Palette;
using render::Rgb;

struct UiRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t w = 0;
    std::int32_t h = 0;
    bool operator==(const UiRect&) const = default;
};

struct UiControl {
    std::optional<std::size_t> parent;  // none only for the root
    std::string kind;                   // "type"; "DIALOG" for the root
    std::string content;                // "content"; the dialog's name for the root
    std::vector<std::string> flags;
    UiRect rect;      // as written, relative to the parent
    UiRect abs_rect;  // at the absolute position
    std::uint32_t id = 0;
};

struct UiDialog {
    std::string name;
    std::vector<UiControl> controls;  // depth-first pre-order; element 0 is the root
    UiRect rect;

    UiDialog clone() const { return *this; }
};

namespace ui_art {

// Layout files above this size are refused before reading.
inline constexpr std::uint64_t MAX_LAYOUT_BYTES = 16u << 20;

// Parses layout text (an optional UTF-8 byte-order mark first); nothing when it is not a layout.
std::optional<UiDialog> parse_ui(ByteSpan bytes);
// Reads root/"ui"/<name>".ui.json".
std::optional<UiDialog> load_ui(const std::filesystem::path& root, std::string_view name);

// Index of the first rectangle holding the point; right and bottom edges lie outside.
std::optional<std::size_t> hit_test(const std::vector<UiRect>& rects, std::int32_t px, std::int32_t py);

std::optional<DdsImage> load_dds(const std::filesystem::path& folder, std::string_view rel);
std::optional<Grp> load_grp(const std::filesystem::path& folder, std::string_view rel);
std::optional<DdsGrp> load_dds_grp(const std::filesystem::path& folder, std::string_view rel);

// The picture cut to the bounding box of its pixels brighter than 8 in some channel.
DdsImage crop_dark_margins(const DdsImage& picture);

// Four 8-bit part states (0 intact, 1 damaged, 2 heavily damaged), part 0 in the lowest byte.
std::uint32_t wireframe_states(std::int32_t hp, std::int32_t max_hp, std::uint32_t seed);

// A retail ".pcx" picture path as the asset folder's ".dds" path; nothing for other paths and
// for absolute paths or paths that climb out with "..".
std::optional<std::string> glue_dds_path(std::string_view retail_path);

// The pictures of a layout's "RECT" controls, in layout order.
std::vector<std::pair<std::uint32_t, DdsImage>> ready_rect_art(const std::filesystem::path& folder,
                                                              const std::vector<UiControl>& controls);

}  // namespace ui_art

struct ConsoleArt {
    DdsImage console_left;
    DdsImage console_center;
    DdsImage console_right;
    std::optional<DdsImage> conover;
    std::optional<DdsImage> console_time;
    std::optional<DdsImage> console_apm;
    std::optional<DdsImage> pbrempt;
    std::optional<DdsImage> pbrfull;
    std::optional<Grp> cmdbtns;
    std::optional<DdsGrp> cmdbtns_hd;
    std::optional<DdsGrp> cmdicons_hd2;
    std::optional<Grp> cmdicons;
    std::optional<Grp> wirefram;
    std::optional<DdsGrp> icons_hd;
    std::optional<DdsGrp> dlg_hd;
    std::optional<DdsGrp> cmdicons_hd;
    std::optional<DdsGrp> wirefram_hd;
    std::string race;
    std::map<std::string, UiDialog, std::less<>> layouts;
    Palette unit_pal{};
    // Which load made this art: every load gets a new number (0 for art made otherwise), so a
    // cache made from one art set never matches a later one, wherever it lives in memory.
    std::uint64_t serial = 0;

    // The 46 layouts the console and the menus look up.
    static const std::array<std::string_view, 46> LAYOUT_NAMES;

    // Nothing when one of the three plates cannot be loaded.
    static std::optional<ConsoleArt> load(const std::filesystem::path& folder, std::uint8_t race,
                                          std::uint8_t console_skin, std::uint8_t unit_skin);
    const UiDialog* layout(std::string_view name) const;
    void draw_plates_in(Framebuffer& fb, std::int32_t height, std::int32_t left, std::int32_t width,
                        bool shift) const;

    // False when the HD sheet has no usable frame (then the classic form is drawn).
    bool draw_wireframe_hd(Framebuffer& fb, std::uint16_t frame, std::int32_t x, std::int32_t y, std::int32_t w,
                           std::int32_t h, std::uint32_t states, bool highlight) const;
    void draw_wireframe(Framebuffer& fb, std::uint16_t frame, std::int32_t x, std::int32_t y, std::int32_t w,
                        std::int32_t h, std::uint32_t states) const;
};

// A ready-room frame and its highlight.
using GlueFramePair = std::pair<std::optional<DdsImage>, std::optional<DdsImage>>;
using GlueRects = std::vector<std::pair<std::uint32_t, DdsImage>>;

// The two letters that name a score screen's art ("glue/score{race}{outcome}", "glue/pal{..}{..}"):
// "z" for race code 0, "p" for 2, "t" for any other; "v" for a victory, "d" for a defeat.
struct ScoreLetters {
    char race = 't';
    char outcome = 'd';
    bool operator==(const ScoreLetters&) const = default;
};
ScoreLetters score_letters(std::uint8_t race, bool victory);

struct GlueArt {
    std::optional<DdsImage> title_title, mainmenu_titleframe_bg, mainmenu_titleframe_overlay, mainmenu_pintro,
        mainmenu_pcredit, mainmenu_etail, mainmenu_lock, palmm_retail_ex, palnl_backgnd, palmm_backgnd,
        campaign_pbotl, campaign_pbotr, palcs_backgndl, palcs_backgndr, campaign_phist, palcs_pdpopup,
        campaign_ptopl, campaign_ptopr, create_plistmap, create_plistmap2, create_plistmaptall, create_pslots,
        create_pinfo, create_twobtnholder, chatroom_pchat, toonregistry_backgnd, login_plist, load_plist,
        toonregistry_popopup, palnl_pok, palnl_pcancel, farlanx_credits_a, farlanx_backgnd;
    std::optional<UiDialog> glumain, gluscore, msnstats, glurdyt, glurdyz, glurdyp;
    std::optional<DdsImage> palrt_backgnd, palrz_backgnd, palrp_backgnd;
    std::array<GlueFramePair, 4> tframes, zframes, pframes;
    GlueRects trects, zrects, prects;

    static GlueArt load(const std::filesystem::path& folder);
    static std::optional<DdsImage> load_score_part(const std::filesystem::path& folder, std::uint8_t race,
                                                   bool victory, std::string_view part);
};

}  // namespace vornakel
