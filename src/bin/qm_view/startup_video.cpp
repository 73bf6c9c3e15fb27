/*
 * Opens the intro poster and the looping main-menu clips. load_video opens the store, takes the
 * poster from it and then has open_menu_layers open each clip through open_menu_clip, which gets
 * its file from menu_clip_path. Missing items stay empty optionals, and the menu does not depend
 * on the store.
 */
#include "startup_video.hpp"

#include <fmt/format.h>

#include <system_error>
#include <utility>

namespace qm_view {

namespace fs = std::filesystem;
using vornakel::video::MenuClip;

fs::path menu_clip_path(std::string_view name, const fs::path& asset_dir) {
    fs::path glue = asset_dir / fmt::format("glue/mainmenu/{}.webm", name);
    // With an error code the check does not throw; a failed query just selects the second path.
    std::error_code ec;
    if (fs::is_regular_file(glue, ec))
        return glue;
    return asset_dir / fmt::format("videos/hd2/mainmenu/{}.webm", name);
}

std::optional<MenuClip> open_menu_clip(std::string_view name, const std::map<std::string, float>& offsets,
                                       float default_start, const fs::path& asset_dir, bool still,
                                       vornakel::video::MonoClock clock) {
    const auto own = offsets.find(std::string(name));
    const float start = own != offsets.end() ? own->second : default_start;
    return MenuClip::open_at(menu_clip_path(name, asset_dir), still, start, std::move(clock));
}

std::optional<MenuLayers> open_menu_layers(const vornakel::LaunchOptions& options, const fs::path& asset_dir,
                                           std::ostream& err) {
    const float default_start = options.menu_at.value_or(0.0f);
    // One "--menu-phase" entry is enough to make all six clips still, including those without an
    // offset of their own.
    const bool still = options.menu_at.has_value() || !options.menu_phase.empty();
    MenuLayers layers;
    for (std::size_t i = 0; i < MENU_CLIP_NAMES.size(); ++i)
        layers.clips[i] = open_menu_clip(MENU_CLIP_NAMES[i], options.menu_phase, default_start, asset_dir, still);
    // Index 0 is "single", the only required clip; the others may stay absent.
    if (!layers.clips[0]) {
        err << NO_MENU_LAYERS_LINE << '\n';
        return std::nullopt;
    }
    return layers;
}

StartVideo load_video(const vornakel::LaunchOptions& options, const fs::path& asset_dir, std::ostream& err) {
    StartVideo out;
    out.videos = vornakel::video::VideoStore::open(asset_dir);
    if (out.videos)
        if (auto poster = out.videos->poster(INTRO_VIDEO))
            out.intro_poster = std::move(poster->frame);
    out.menu_layers = open_menu_layers(options, asset_dir, err);
    return out;
}

}  // namespace qm_view
