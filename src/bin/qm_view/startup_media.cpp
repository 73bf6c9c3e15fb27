/*
 * Loads the pictures and sounds of start-up, and starts audio playback. load_media calls the
 * loaders one after another and moves their results into a StartMedia; the team ramps are the
 * exception and go into the caller's cell. Most items come from the asset folder, while the team
 * picture and the pointer art come from the retail installation. Each loader deals with its own
 * failures by a substitute, a gap or an absent value, so load_media has no error path.
 */
#include "startup_media.hpp"

#include <string>
#include <utility>

#include <fmt/format.h>

#include "asset_cache.hpp"
#include "asset_reads.hpp"

namespace qm_view {

namespace fs = std::filesystem;
using vornakel::Bytes;

namespace {

// Far above the files these stand for: a palette is 768 bytes, a retail unit sheet a few
// megabytes, an interface sound a few seconds.
constexpr std::uint64_t MAX_PALETTE_SIZE = 64 * 1024;
// A shift by 20 multiplies by 1,048,576, so these three caps are 32, 64 and 8 MiB.
constexpr std::uint64_t MAX_SHEET_SIZE = std::uint64_t{32} << 20;
constexpr std::uint64_t MAX_SOUND_SIZE = std::uint64_t{64} << 20;
constexpr std::uint64_t MAX_SFX_TABLE_SIZE = std::uint64_t{8} << 20;

// Red, green and blue are all 0xB4, so the value reads the same in either channel order.
constexpr vornakel::render::Rgb GREY = 0x00B4B4B4;
constexpr std::string_view TEAM_PICTURE = "game/tunit.pcx";

}  // namespace

// The size is part of the type and must change with the rows. One row too many does not compile,
// but a missing row would silently become unit type 0 with an empty path. Keep the unit types
// distinct: load_unit_sprites inserts with emplace, so a second row for a type would be ignored.
const std::array<UnitSheet, 87> UNIT_SHEETS = {{
    {0, "veveda/marine.grp"},     {1, "veveda/ghost.grp"},      {2, "veveda/vulture.grp"},
    {3, "veveda/goliath.grp"},    {5, "veveda/tank.grp"},       {30, "veveda/tank.grp"},
    {7, "veveda/fab.grp"},        {9, "veveda/wessel.grp"},     {11, "veveda/dropship.grp"},
    {12, "veveda/dreadnt.grp"},   {13, "veveda/spider.grp"},    {32, "veveda/torcher.grp"},
    {34, "veveda/medic.grp"},     {37, "vare/skitter.grp"},     {38, "vare/spitter.grp"},
    {39, "vare/behemoth.grp"},    {40, "vare/spawnling.grp"},   {41, "vare/drone.grp"},
    {42, "vare/overlord.grp"},    {43, "vare/mutalid.grp"},     {44, "vare/guardian.grp"},
    {45, "vare/queen.grp"},       {46, "vare/defiler.grp"},     {59, "vare/cocoon.grp"},
    {36, "vare/egg.grp"},         {97, "vare/lurkegg.grp"},     {35, "vare/larva.grp"},
    {103, "vare/lurker.grp"},
    // The doors' paths begin with "unit/" themselves: their folder is "unit/unit".
    {205, "unit/thingy/tileset/install/crdoor1.grp"}, {206, "unit/thingy/tileset/install/crdoor1.grp"},
    {207, "unit/thingy/tileset/install/didoor1.grp"}, {208, "unit/thingy/tileset/install/didoor1.grp"},
    {60, "vedadod/corsair.grp"},  {61, "vedadod/dadept.grp"},   {63, "vedadod/davatr.grp"},
    {64, "vedadod/probe.grp"},    {65, "vedadod/vanguard.grp"}, {66, "vedadod/strider.grp"},
    {67, "vedadod/adept.grp"},    {68, "vedadod/avatar.grp"},   {69, "vedadod/shuttle.grp"},
    {70, "vedadod/scout.grp"},    {71, "vedadod/arbiter.grp"},  {72, "vedadod/carrier.grp"},
    {73, "vedadod/intercep.grp"}, {83, "vedadod/trilob.grp"},   {84, "vedadod/witness.grp"},
    {176, "neutral/min01.grp"},   {177, "neutral/min02.grp"},   {178, "neutral/min03.grp"},
    {188, "neutral/geyser.grp"},  {109, "veveda/depot.grp"},    {110, "veveda/refinery.grp"},
    {111, "veveda/tbarrack.grp"}, {112, "veveda/academy.grp"},  {113, "veveda/factory.grp"},
    {114, "veveda/starport.grp"}, {124, "veveda/missile.grp"},  {125, "veveda/pillbox.grp"},
    {107, "veveda/comsat.grp"},   {108, "veveda/nukesilo.grp"}, {115, "veveda/drydocks.grp"},
    {118, "veveda/physics.grp"},  {120, "veveda/machines.grp"}, {106, "veveda/control.grp"},
    {154, "vedadod/nexus.grp"},   {160, "vedadod/gateway.grp"}, {155, "vedadod/robotic.grp"},
    {167, "vedadod/stargate.grp"}, {156, "vedadod/pylon.grp"},  {157, "vedadod/assim.grp"},
    {166, "vedadod/forge.grp"},   {164, "vedadod/gencore.grp"}, {163, "vedadod/citadel.grp"},
    {165, "vedadod/archives.grp"}, {162, "vedadod/photon.grp"}, {172, "vedadod/sbattery.grp"},
    {131, "vare/hatchery.grp"},   {132, "vare/lair.grp"},       {133, "vare/hive.grp"},
    {149, "vare/extract.grp"},    {141, "vare/spire.grp"},      {137, "vare/spire.grp"},
    {138, "vare/nest.grp"},       {134, "vare/wormwaypit.grp"}, {146, "vare/scolony.grp"},
    {143, "vare/fcolony.grp"},
}};

vornakel::render::Palette load_unit_palette(const fs::path& asset_dir) {
    auto bytes = read_asset(asset_dir / "unit.pal", MAX_PALETTE_SIZE);
    // The second name is tried only when the first cannot be read; a readable but short "unit.pal"
    // is used as it is.
    if (!bytes)
        bytes = read_asset(asset_dir / "units.pal", MAX_PALETTE_SIZE);
    vornakel::render::Palette palette{};
    if (!bytes) {
        palette.fill(GREY);
        return palette;
    }
    // The bound tests the last byte of each triple, so an incomplete one is never read. A 10-byte
    // file fills entries 0 to 2 from bytes 0 to 8, ignores byte 9 and leaves the rest at zero.
    // Bytes 0x12, 0x34, 0x56 become 0x00123456.
    for (std::size_t i = 0; i < palette.size() && 3 * i + 2 < bytes->size(); ++i)
        palette[i] = static_cast<vornakel::render::Rgb>((*bytes)[3 * i] << 16 | (*bytes)[3 * i + 1] << 8 |
                                                        (*bytes)[3 * i + 2]);
    return palette;
}

std::map<std::uint16_t, vornakel::Grp> load_unit_sprites(const fs::path& asset_dir) {
    std::map<std::uint16_t, vornakel::Grp> sheets;
    const fs::path folder = asset_dir / "unit";
    // Rows that share a picture read and parse it again, so each unit type owns its own Grp.
    for (const UnitSheet& row : UNIT_SHEETS) {
        const auto bytes = read_asset(folder / row.path, MAX_SHEET_SIZE);
        if (!bytes)
            continue;
        if (auto grp = vornakel::Grp::parse(*bytes))
            sheets.emplace(row.unit_type, std::move(*grp));
    }
    return sheets;
}

vornakel::SoundBank load_ui_sounds(const fs::path& asset_dir) {
    vornakel::SoundBank bank;
    for (const auto& sound : vornakel::retail::INTERFACE_SOUNDS) {
        const auto bytes = read_asset(asset_dir / "sound" / fmt::format("{}.wav", sound.name), MAX_SOUND_SIZE);
        if (!bytes)
            continue;
        // The key is the bare sound name, without the folder or ".wav", and the samples are
        // converted here once rather than at playback.
        if (const auto wav = vornakel::Wav::parse(*bytes))
            bank.sounds.emplace(std::string(sound.name), wav->to_mono_44k());
    }
    return bank;
}

vornakel::AudioPlayer start_audio(const vornakel::Env& env) {
    // Only the presence of the variable counts, so QM_NO_AUDIO=0 turns audio off as well.
    if (env.utf8("QM_NO_AUDIO"))
        return vornakel::AudioPlayer{};
    return vornakel::AudioPlayer::start();
}

vornakel::SfxTable load_sfx_table(const fs::path& asset_dir) {
    const auto bytes = read_asset(asset_dir / SFX_TABLE_PATH, MAX_SFX_TABLE_SIZE);
    if (bytes)
        if (auto table = vornakel::SfxTable::parse(*bytes))
            return std::move(*table);
    // Reached after a failed read as well as a failed parse, so callers always get a table.
    return vornakel::SfxTable::bundled();
}

std::optional<vornakel::GlueArt> load_glue_art(const fs::path& asset_dir) {
    vornakel::GlueArt glue = vornakel::GlueArt::load(asset_dir);
    // Only this one piece decides; art that lacks other pieces is still handed on.
    if (!glue.gluscore)
        return std::nullopt;
    return glue;
}

// Both failures return before the cell is touched. True means that the picture was accepted, not
// that the cell changed, because the outcome of set is not looked at.
bool load_team_ramps(const vornakel::RetailInstall& install, vornakel::OnceCell<vornakel::team_colors::Ramps>& cell) {
    const auto bytes = install.read(TEAM_PICTURE);
    if (!bytes)
        return false;
    auto ramps = vornakel::team_colors::ramps_from_pcx(*bytes);
    if (!ramps)
        return false;
    cell.set(std::move(*ramps));
    return true;
}

StartMedia load_media(const fs::path& asset_dir, const vornakel::RetailInstall& install,
                      vornakel::sim::Race console_race, const vornakel::Env& env,
                      vornakel::OnceCell<vornakel::team_colors::Ramps>& team_ramps) {
    vornakel::SpriteBank sprites{load_unit_palette(asset_dir), load_unit_sprites(asset_dir)};
    vornakel::SoundBank ui_sounds = load_ui_sounds(asset_dir);
    vornakel::AudioPlayer audio = start_audio(env);
    // The console is picked by the race's numeric value, so the enumerators of Race must keep
    // agreeing with what ConsoleArt::load expects.
    auto console_art = vornakel::ConsoleArt::load(asset_dir, static_cast<std::uint8_t>(console_race), 0, 0);
    std::optional<vornakel::GlueArt> glue_art = load_glue_art(asset_dir);
    vornakel::VoiceBank voices(asset_dir / "voices", load_sfx_table(asset_dir));
    vornakel::MusicBank music(asset_dir / "music");
    // The result is dropped on purpose: without the picture the cell simply stays as it was, and
    // start-up goes on.
    load_team_ramps(install, team_ramps);
    CursorArt cursor_art = CursorArt::load(install);
    // Positional again: the order must follow StartMedia's members.
    return StartMedia{std::move(sprites), std::move(ui_sounds), std::move(audio),         std::move(console_art),
                      std::move(glue_art), std::move(voices),    std::move(music),         std::move(cursor_art)};
}

}  // namespace qm_view
