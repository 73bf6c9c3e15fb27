// The start-up stage after the first World: the unit palette and sprites, the interface sounds,
// the audio thread, the console and menu art, the sound-effect table with the voice and music
// banks, the player-colour ramps and the pointer art, in this order. Nothing here ends start-up:
// a file that is missing or bad leaves its item empty or absent, silently.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>

#include "audio.hpp"
#include "core/once_cell.hpp"
#include "cursor.hpp"
#include "render/grp.hpp"
#include "retail.hpp"
#include "retail_discovery.hpp"
#include "sfx.hpp"
#include "sim/race.hpp"
#include "team_colors.hpp"
#include "ui_art.hpp"
#include "voice.hpp"

namespace qm_view {

struct UnitSheet {
    std::uint16_t unit_type;
    std::string_view path;  // below the asset folder's "unit"
};

// The sheet of each unit type with a classic sprite, in loading order. Types that share a
// picture (5 and 30, 205 and 206, 207 and 208, 137 and 141) are listed each on their own.
extern const std::array<UnitSheet, 87> UNIT_SHEETS;

inline constexpr std::string_view SFX_TABLE_PATH = "tables/sfxdata.tbl";

// What the stage hands on.
struct StartMedia {
    vornakel::SpriteBank sprites;
    vornakel::SoundBank ui_sounds;
    vornakel::AudioPlayer audio;
    std::optional<vornakel::ConsoleArt> console_art;  // the console race's own console
    std::optional<vornakel::GlueArt> glue_art;        // absent without its score layout
    vornakel::VoiceBank voices;
    vornakel::MusicBank music;
    CursorArt cursor_art;
};

// "unit.pal", else "units.pal": entry i is bytes 3i..3i+2 as 0x00RRGGBB, 0 past the file's end;
// every entry 0x00B4B4B4 when neither reads.
vornakel::render::Palette load_unit_palette(const std::filesystem::path& asset_dir);
// One sheet per listed type whose file reads and parses.
std::map<std::uint16_t, vornakel::Grp> load_unit_sprites(const std::filesystem::path& asset_dir);
// "sound/<name>.wav" for each interface sound name, converted; names that fail are left out.
vornakel::SoundBank load_ui_sounds(const std::filesystem::path& asset_dir);
// No thread when QM_NO_AUDIO is set (to valid UTF-8, the empty value too).
vornakel::AudioPlayer start_audio(const vornakel::Env& env);
// The asset folder's table, or the empty bundled one when it does not read or parse: a bad table
// leaves unit voices silent instead of stopping the program.
vornakel::SfxTable load_sfx_table(const std::filesystem::path& asset_dir);
// The menu art, counted only when its score layout ("gluscore") loaded.
std::optional<vornakel::GlueArt> load_glue_art(const std::filesystem::path& asset_dir);
// The ramps of the installation's "game/tunit.pcx" into `cell`, unless it holds ramps already.
// False when the picture does not read or is not accepted.
bool load_team_ramps(const vornakel::RetailInstall& install, vornakel::OnceCell<vornakel::team_colors::Ramps>& cell);

// Runs the stage.
StartMedia load_media(const std::filesystem::path& asset_dir, const vornakel::RetailInstall& install,
                      vornakel::sim::Race console_race, const vornakel::Env& env,
                      vornakel::OnceCell<vornakel::team_colors::Ramps>& team_ramps);

}  // namespace qm_view
