// Stages 8 to 14 of the rebuild: fonts, the menu clip frame list, the game table files, console
// and menu art, dialog layouts with help and tips texts, and music. Files keep their storage
// path in the cache except where noted.
#include <fmt/format.h>

#include "asset_cache/internal.hpp"

namespace vornakel::retail::detail {

RetailResult<void> copy_fonts(CacheBuild& b) {
    b.stage("fonts");
    // A font already cached is kept: it is neither read nor written again.
    for (std::string_view font : FONT_PATHS) {
        if (b.exists(font))
            continue;
        // Unlike copy(), this fetch and write pair leaves an absent font out of `missing`; a read
        // or write fault still ends the build.
        if (auto data = VK_TRY(b.fetch(font)))
            VK_TRY(b.write(font, *data));
    }
    return {};
}

// Calls no stage() of its own, and an absent source passes without a record.
RetailResult<void> copy_flc(CacheBuild& b) {
    if (auto data = VK_TRY(b.fetch(FLC_SOURCE)))
        VK_TRY(b.write(FLC_TARGET, *data));
    return {};
}

RetailResult<void> copy_tables(CacheBuild& b) {
    b.stage("game tables");
    for (std::string_view path : TABLE_PATHS) {
        // Drops the folder: in "rez/stat_txt.tbl" the last slash is at 3, so substr(4) gives
        // "stat_txt.tbl" and the target is "tables/stat_txt.tbl". A path without a slash stays
        // whole, since npos + 1 wraps to 0.
        std::string_view file = path.substr(path.rfind('/') + 1);
        if (auto data = VK_TRY(b.fetch(path)))
            VK_TRY(b.write(fmt::format("tables/{}", file), *data));
    }
    return {};
}

RetailResult<void> copy_console_art(CacheBuild& b) {
    b.stage("console art");
    // Counts a file only once it is copied. An absent one still returns success, so the loops go
    // on and copy() alone records it.
    auto take = [&](const std::string& path) -> RetailResult<void> {
        if (VK_TRY(b.copy(path, path)))
            ++b.report.console_files;
        return {};
    };
    for (std::string_view set : RACE_CONSOLES)
        for (std::string_view file : RACE_CONSOLE_FILES)
            VK_TRY(take(fmt::format("game/consoles/{}/{}", set, file)));
    for (std::string_view set : SKIN_CONSOLES)
        for (std::string_view file : SKIN_CONSOLE_FILES)
            VK_TRY(take(fmt::format("game/consoles/{}/{}", set, file)));
    for (std::string_view file : PIMBROOK_FILES)
        VK_TRY(take(fmt::format("pimbrook/{}", file)));
    // The explicit std::string is needed because a string_view does not convert to one implicitly.
    for (std::string_view path : WIREFRAMES_AND_ICONS)
        VK_TRY(take(std::string(path)));
    return {};
}

RetailResult<void> copy_menu_art(CacheBuild& b) {
    b.stage("menu art");
    for (std::string_view path : MENU_ART)
        if (VK_TRY(b.copy(path, path)))
            ++b.report.images;
    return {};
}

RetailResult<void> copy_layouts(CacheBuild& b) {
    b.stage("dialog layouts");
    VK_TRY(b.make_dir("ui"));
    // The source goes through localized_path but the target does not: "statres" ends as
    // "ui/statres.ui.json" whatever the locale.
    auto take = [&](std::string_view rez_file) -> RetailResult<void> {
        std::string source = b.install.localized_path(fmt::format("rez/{}", rez_file));
        if (VK_TRY(b.copy(source, fmt::format("ui/{}", rez_file))))
            ++b.report.layouts;
        return {};
    };
    for (std::string_view name : DIALOG_LAYOUTS)
        VK_TRY(take(fmt::format("{}.ui.json", name)));
    // These two lack the ".ui.json" ending, so they bypass the loop, yet they count as layouts
    // too: at most 46 + 2 = 48.
    VK_TRY(take("help_txt.json"));
    VK_TRY(take("tips_txt.json"));
    return {};
}

RetailResult<void> copy_music(CacheBuild& b) {
    b.stage("music");
    VK_TRY(b.make_dir("music"));
    for (std::string_view track : MUSIC_TRACKS) {
        std::string path = fmt::format("music/{}.ogg", track);
        if (VK_TRY(b.copy(path, path)))
            ++b.report.music;
    }
    return {};
}

}  // namespace vornakel::retail::detail
