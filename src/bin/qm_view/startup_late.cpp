/*
 * Prepares the user's settings and the remaining presentation data for the application state.
 * load_late calls the other functions in turn and fills one LateStart. Whether profiles persist is
 * settled before the store is made, because that answer chooses between loading and starting
 * fresh. The clock is passed in and read separately for the profiles and for the seeds.
 */
#include "startup_late.hpp"

#include <bit>
#include <utility>

#include "menu.hpp"
#include "user_folders.hpp"

namespace qm_view {

namespace profile = vornakel::profile;

bool profiles_persistent(const vornakel::LaunchOptions& options, const vornakel::Env& env) {
    // These two options are tested first, so VORNAKEL_SAVES cannot turn persistence back on for
    // them.
    if (options.shot || options.start_screen)
        return false;
    return !options.menu_script || env.utf8("VORNAKEL_SAVES").has_value();
}

bool startup_tips_allowed(const vornakel::LaunchOptions& options) {
    return !options.shot && !options.start_screen && !options.menu_script && !options.game_script;
}

profile::ProfileStore start_profiles(const vornakel::LaunchOptions& options, const vornakel::Env& env,
                                     bool persistent, std::uint64_t now, std::ostream& err) {
    // A run that never writes must not read either: its fresh store stays apart from the player's.
    profile::ProfileStore store =
        persistent ? profile::ProfileStore::load(vornakel::profile_save_path(env), vornakel::legacy_progress_path(env),
                                                 now, err)
                   : profile::ProfileStore::fresh(now);
    // The import does not depend on persistent: it also fills a fresh store, which then holds the
    // characters for this run.
    if (options.import_characters)
        store.import_retail_dir(*options.import_characters, err);
    return store;
}

FontSlots load_ui_fonts(const std::filesystem::path& asset_dir) {
    FontSlots slots;
    for (std::size_t slot = 0; slot < FONT_SLOTS; ++slot) {
        for (const std::string_view candidate : FONT_CANDIDATES[slot]) {
            // Short lists are padded with empty names up to five entries. Going on would try to
            // load the asset folder itself as a font.
            if (candidate.empty())
                break;
            slots[slot] = vornakel::text::UiFont::load(asset_dir / candidate);
            if (slots[slot])
                break;
        }
    }
    return slots;
}

std::optional<vornakel::LitTable> load_lit_table(const vornakel::RetailInstall* install) {
    if (install == nullptr)
        return std::nullopt;
    const auto bytes = install->read(LIGHT_TABLE_PATH);
    if (!bytes)
        return std::nullopt;
    return vornakel::LitTable::parse(*bytes);
}

PresentationSeeds presentation_seeds(const vornakel::LaunchOptions& options, const WallClock& clock) {
    if (options.shot)
        return {0, {0, 0, 0xFFFFFFFFu}};
    PresentationSeeds seeds;
    seeds.presentation_rng = static_cast<std::uint32_t>(clock());
    // All three portrait words come from this one reading: 0x12345678 gives 0x12345678, 0x56781234
    // and 0xEDCBA987. The fixed values above are what a reading of 0 would give.
    const auto s = static_cast<std::uint32_t>(clock());
    seeds.portrait = {s, std::rotl(s, 16), ~s};
    return seeds;
}

vornakel::HotkeyData panel_data(const vornakel::OnceCell<vornakel::RawData>& cell) {
    // The cell is recognised by its address, not its contents; another cell with equal data is
    // built anew below, and an empty one is built from an empty RawData.
    if (&cell == &vornakel::hotkey_data::INSTALL)
        return vornakel::HotkeyData::get();
    const vornakel::RawData* raw = cell.get();
    return vornakel::HotkeyData::build(raw ? *raw : vornakel::RawData{});
}

LateStart load_late(const vornakel::LaunchOptions& options, const vornakel::Env& env,
                    const std::filesystem::path& asset_dir, const vornakel::RetailInstall* install,
                    const vornakel::HotkeyData& hotkeys, std::ostream& err, const WallClock& clock) {
    LateStart out;
    out.hotkey_bindings =
        vornakel::hotkey_data::load_bindings_from(vornakel::hotkey_save_path(env), hotkeys.default_bindings());
    // Copied before anything can change the bindings, so a later comparison shows whether they
    // differ from those loaded.
    out.saved_hotkey_bindings = out.hotkey_bindings;

    out.profiles_persistent = profiles_persistent(options, env);
    out.profiles = start_profiles(options, env, out.profiles_persistent, clock(), err);
    // Counted as written: a fresh store, a merge or an import reaches the file with the next change.
    out.saved_profile_bytes = out.profiles.to_bytes();

    out.fonts = load_ui_fonts(asset_dir);
    out.help_lines = vornakel::menu::read_help_lines(asset_dir);
    out.tips = vornakel::menu::read_tips(asset_dir);
    out.lit_table = load_lit_table(install);

    const PresentationSeeds seeds = presentation_seeds(options, clock);
    out.presentation_rng = seeds.presentation_rng;
    out.portrait = seeds.portrait;
    out.startup_tips_allowed = startup_tips_allowed(options);
    return out;
}

}  // namespace qm_view
