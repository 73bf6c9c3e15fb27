// The start-up stage after the media: the video store, the intro poster and the animated
// main-menu layers. Only a "single" clip that does not open says so; everything else missing
// leaves its item absent.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "launch_options.hpp"
#include "menu_clip.hpp"
#include "video_store.hpp"

namespace qm_view {

inline constexpr std::string_view INTRO_VIDEO = "smk/quelintr.webm";
inline constexpr std::array<std::string_view, 6> MENU_CLIP_NAMES = {"single", "singleon", "multi",
                                                                    "multion", "exit",     "exiton"};
inline constexpr std::string_view NO_MENU_LAYERS_LINE =
    "menu: space layers unavailable (install without glue/mainmenu webm)";

// The six main-menu clips, in the order of MENU_CLIP_NAMES, each present or absent.
struct MenuLayers {
    std::array<std::optional<vornakel::video::MenuClip>, 6> clips;
};

// What the stage hands to the application state.
struct StartVideo {
    std::optional<vornakel::video::VideoStore> videos;
    std::optional<vornakel::video::PosterFrame> intro_poster;
    std::optional<MenuLayers> menu_layers;
};

// "glue/mainmenu/<name>.webm" below the asset folder when it is a regular file, else
// "videos/hd2/mainmenu/<name>.webm" there, existing or not.
std::filesystem::path menu_clip_path(std::string_view name, const std::filesystem::path& asset_dir);

// The clip of `name`, at its own offset from `offsets` or else at `default_start`.
std::optional<vornakel::video::MenuClip> open_menu_clip(std::string_view name,
                                                        const std::map<std::string, float>& offsets,
                                                        float default_start, const std::filesystem::path& asset_dir,
                                                        bool still, vornakel::video::MonoClock clock = vornakel::video::steady_now);

// The six clips with the "--menu-phase" offsets and the "--menu-at" default; still when either
// option holds a value. No layers, and the line on `err`, when "single" does not open.
std::optional<MenuLayers> open_menu_layers(const vornakel::LaunchOptions& options,
                                           const std::filesystem::path& asset_dir, std::ostream& err);

// The whole stage; the poster run blocks until the decoder is done.
StartVideo load_video(const vornakel::LaunchOptions& options, const std::filesystem::path& asset_dir,
                      std::ostream& err);

}  // namespace qm_view
