// Reference scenes: fixed openings, cameras, selections, poses, smoke and creep, so every
// screenshot of an in-game picture comes out the same.
#include "reference.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <iostream>
#include <span>
#include <string>

#include <fmt/format.h>

#include "core/saturating.hpp"
#include "headless.hpp"

namespace qm_view {

namespace {

using vornakel::sim::Race;

constexpr std::uint16_t START_LOCATION = 214;
constexpr std::uint16_t GEYSER = 188;

// Position in map pixels, the scale of a unit's position after dividing by 256. `type` limits
// which units may take the pose.
struct Pose {
    std::int32_t x, y;
    std::uint16_t type;
    std::uint8_t facing;
};
constexpr Pose VEVEDA_POSES[] = {
    {272, 1608, 7, 240}, {296, 1608, 7, 104}, {320, 1608, 7, 128}, {344, 1608, 7, 56}};
constexpr Pose VEDADOD_POSES[] = {
    {328, 3759, 64, 240}, {360, 3752, 64, 120}, {384, 3752, 64, 240}, {418, 3744, 64, 232}};
// The two equal entries at the end are not redundant: a unit takes at most one pose, so they place
// two units of type 35 on the same spot.
constexpr Pose VARE_POSES[] = {
    {2329, 352, 41, 104}, {2393, 352, 41, 104}, {2417, 352, 41, 104}, {2433, 322, 41, 104},
    {2269, 371, 42, 104}, {2340, 339, 35, 184}, {2340, 339, 35, 184}};

constexpr SmokePreset VARE_SMOKE{6, 11.4f, 430, -19.3f};
constexpr SmokePreset VEVEDA_SMOKE{4, 33.75f, 432, 2.5f};
constexpr SmokePreset VEDADOD_SMOKE{6, 34.25f, 432, 2.5f};
constexpr SmokePreset SHIELDS_SMOKE{3, 11.4f, 430, -19.3f};

// Vare opening at slot 1: digit (c, r) is the creep variant of tile (60 + c, 3 + r).
constexpr std::array<std::string_view, 12> CREEP_GRID = {
    "..............................", "........22140..444210.........", "......0033214504301401........",
    ".....33520553323540...........", ".....b5013033230522...........", "....342207453.5505355434......",
    "....431035211..930534334......", "....035634231.1..3044410......", ".....03a5144....1020431.......",
    ".....450405134232331324.......", "......5523384431512019........", "........445044052320..........",
};
// Map tile of the grid's top-left character.
constexpr std::int32_t CREEP_COLUMN = 60, CREEP_ROW = 3;

struct BaseUnit {
    std::int32_t x, y;
    std::uint16_t type;
};
// In picture pixels of a 3x view; spawned in this order.
constexpr BaseUnit SCENE_BASE[] = {
    {710, 648, 109},   {998, 648, 109},   {1288, 648, 109},  {710, 840, 109},  {998, 840, 109},
    {1288, 840, 109},  {710, 1032, 109},  {998, 1032, 109},  {1288, 1032, 109}, {600, 60, 111},
    {1000, 155, 122},  {1330, 165, 113},  {1600, 80, 110},   {1880, 75, 109},  {2850, 300, 106},
    {2015, 380, 111},  {2180, 150, 3},    {2260, 230, 3},    {2340, 150, 3},   {2420, 290, 3},
    {2520, 210, 3},    {620, 1250, 2},    {700, 1330, 2},    {780, 1250, 2},   {2180, 300, 0},
    {2240, 340, 0},    {2300, 380, 0},    {1700, 320, 5},    {1780, 400, 5},
};
// Map pixel put at the camera's corner for the staged base. With no margin, the first entry (710,
// 648) spawns at 710 / 3 + 1024 = 1260 and 648 / 3 + 1024 = 1240.
constexpr std::int32_t SCENE_ORIGIN = 1024;

constexpr std::array<std::uint16_t, 6> REFERENCE_PROGRESS = {9, 12, 22, 32, 40, 49};

// The spans refer to the constant tables above, so they stay valid. Races without a table get an
// empty span and no poses.
std::span<const Pose> poses_of(Race race) {
    switch (race) {
    case Race::Vare: return VARE_POSES;
    case Race::Veveda: return VEVEDA_POSES;
    case Race::Vedadod: return VEDADOD_POSES;
    default: return {};
    }
}

std::string lower(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char is required, since std::tolower is undefined for negative values
    // such as non-ASCII bytes in a signed char.
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The first start location the map places for the local player.
std::optional<std::pair<std::int32_t, std::int32_t>> local_start(const App& app) {
    for (const auto& u : app.scenario.units)
        if (u.unit_type == START_LOCATION && u.owner == app.local_player)
            return std::pair{static_cast<std::int32_t>(u.x), static_cast<std::int32_t>(u.y)};
    return std::nullopt;
}

// Unit positions are in 1/256 pixel, while x and y are whole pixels: a unit at x = 70000 counts as
// 273. The square is enough for finding the nearest unit, and 64 bits keep it from overflowing.
std::int64_t square_distance(const vornakel::sim::SimUnit& u, std::int64_t x, std::int64_t y) {
    const std::int64_t dx = u.x / 256 - x, dy = u.y / 256 - y;
    return dx * dx + dy * dy;
}

Race local_race(const App& app) {
    // A player number outside the world's list counts as Veveda.
    return app.local_player < app.world.players.size() ? app.world.players[app.local_player].race : Race::Veveda;
}

// The order of the world's units decides, not the order of `types`. The pointer goes into
// world.units, so do not keep it across a spawn or a map load.
const vornakel::sim::SimUnit* first_own(const App& app, std::initializer_list<std::uint16_t> types) {
    for (const auto& u : app.world.units)
        if (u.alive && u.owner == app.local_player &&
            std::find(types.begin(), types.end(), u.unit_type) != types.end())
            return &u;
    return nullptr;
}

// Callers that want the minimap terrain have to set it after this, as set_up_reference_game does
// once trappers_start has returned.
void clear_flags(App& app) {
    app.minimap_terrain = false;
    app.menu_shown = false;
    app.intro_playing = false;
    app.briefing_shown = false;
}

// Names staged on the opening: (name, slot, race, dx, dy, whether the minimap flag follows).
struct Opening {
    std::string_view name;
    std::uint32_t slot;
    Race race;
    // Camera nudge in map pixels, applied after the camera has been placed on the start location.
    std::int32_t dx, dy;
    // When set, trappers_capture_minimap_terrain decides the flag, and it may still answer false,
    // as it does for "ingame-veveda2". When not set, the flag stays cleared.
    bool minimap_flag;
};
constexpr Opening OPENINGS[] = {
    {"objectives", 1, Race::Vare, -6, 8, false},
    {"tips", 1, Race::Vare, -6, 8, false},
    {"ingame-vare", 1, Race::Vare, -6, 8, true},
    {"ingame-veveda2", 7, Race::Veveda, 0, -8, true},
    {"ingame-vedadod-tip-shields", 6, Race::Vedadod, 0, 8, true},
    {"ingame-vedadod-tip-minimap", 6, Race::Vedadod, 0, 8, true},
    {"ingame-vedadod-tip-probe", 6, Race::Vedadod, 0, 8, true},
};
// These are staged on the map already chosen in the App, through prepare_ingame_shot, rather than
// on one of the fixed openings.
constexpr std::string_view PREPARED[] = {
    "ingame", "ingame-veveda", "ingame-transmission", "gamemenu", "gamemenu-mp", "gamemenu-end",
    "gamemenu-quit", "gamemenu-exit", "gamemenu-tips", "gamemenu-save", "gamemenu-load", "gamemenu-help",
    "gamemenu-mp-end", "gamemenu-network", "gamemenu-objectives",
};
constexpr std::string_view PROGRESS_NAMES[] = {
    "episode", "episode-hover-vare", "episode-hover-veveda", "episode-hover-vedadod", "episode-locked-vare",
    "episode-expansion-hover-vare", "episode-expansion-hover-veveda", "episode-expansion-hover-vedadod",
    "mission", "mission-live", "mission-live-scrolled",
};

}  // namespace

std::uint32_t reference_team_colour(Race race) {
    switch (race) {
    case Race::Vare: return 0x6F493B;
    case Race::Vedadod: return 0x28967D;
    default: return 0xDC7814;
    }
}

// An answer whose keep is false replaces the smoke trappers_start chose for the race: with a
// preset the smoke changes, without one it is removed.
SmokeAnswer trappers_capture_smoke(std::string_view name) {
    if (name == "tips" || name == "objectives" || name == "ingame-vedadod-tip-probe" ||
        name == "ingame-vedadod-tip-minimap")
        return {false, std::nullopt};
    if (name == "ingame-vedadod-tip-shields")
        return {false, SHIELDS_SMOKE};
    return {};
}

bool trappers_capture_minimap_terrain(std::string_view name) {
    return name == "ingame-vedadod-tip-minimap" || name == "ingame-vare";
}

// The order is significant: colour, slot and race are set before the map is loaded, and whatever
// looks up units or the start location runs after it.
void trappers_start(App& app, std::int32_t width, std::int32_t height, std::uint32_t slot, Race race,
                    std::int32_t dx, std::int32_t dy) {
    app.team_colour_override = reference_team_colour(race);
    // Takes the first eight-player map whose title contains the name in any letter case. If there
    // is none, map_index stays as it was and that map is loaded.
    for (std::size_t i = 0; i < app.maps.size(); ++i)
        if (app.maps[i].players == 8 && lower(app.maps[i].title).find("the trappers") != std::string::npos) {
            app.map_index = i;
            break;
        }
    app.preferred_local_player = slot;
    app.default_race = race;
    app.launch_races.reset();
    app.load_map(app.map_index);
    clear_flags(app);
    app.update_view(static_cast<std::uint32_t>(std::max(width, 0)), static_cast<std::uint32_t>(std::max(height, 0)));
    app.world.update_vision();
    app.selection.clear();
    // The Veveda opening keeps an empty selection; refresh_commands below brings the commands in
    // line with it.
    if (race != Race::Veveda)
        select_reference_selection(app);
    app.refresh_commands();

    if (const auto start = local_start(app)) {
        // Puts the start location in the middle of the view's width and 200 pixels below its top.
        // With a view 640 wide, a start at (2000, 1000) gives the camera (1680, 800).
        app.camera = {start->first - app.view_size.first / 2, start->second - 200};
        app.clamp_camera();
    } else {
        centre_on_local_unit(app);
    }
    // The nudge is added to the already clamped camera, so near a map edge it counts from the
    // edge. The clamp at the end of the function covers the result.
    app.camera = {vornakel::saturate_i32(std::int64_t{app.camera.first} + dx),
              vornakel::saturate_i32(std::int64_t{app.camera.second} + dy)};

    app.pose_overrides.clear();
    // Poses are handed out in table order, each to the nearest living unit of its type that the
    // local player owns and that has no pose yet. At equal distance the earlier unit wins, and a
    // pose with no unit left is dropped.
    for (const Pose& p : poses_of(race)) {
        const vornakel::sim::SimUnit* best = nullptr;
        std::int64_t best_distance = 0;
        for (const auto& u : app.world.units) {
            if (!u.alive || u.owner != app.local_player || u.unit_type != p.type || app.pose_overrides.contains(u.id))
                continue;
            const std::int64_t d = square_distance(u, p.x, p.y);
            if (!best || d < best_distance) {
                best = &u;
                best_distance = d;
            }
        }
        if (best)
            app.pose_overrides[best->id] = PoseOverride{p.x, p.y, p.facing};
    }

    // Entries from an earlier scene would otherwise remain, since only the Vare opening at slot 1
    // fills the cache again.
    app.creep_cache.clear();
    switch (race) {
    case Race::Veveda: set_geyser_smoke(app, VEVEDA_SMOKE); break;
    case Race::Vedadod: set_geyser_smoke(app, VEDADOD_SMOKE); break;
    default:
        set_geyser_smoke(app, VARE_SMOKE);
        if (slot == 1)
            for (std::size_t r = 0; r < CREEP_GRID.size(); ++r)
                for (std::size_t c = 0; c < CREEP_GRID[r].size(); ++c) {
                    const char ch = CREEP_GRID[r][c];
                    if (ch == '.')
                        continue;
                    // Digits stand for themselves and letters continue from 10. The 'b' in row 4,
                    // column 5 stores 11 for tile (60 + 5, 3 + 4) = (65, 7).
                    const int v = ch <= '9' ? ch - '0' : ch - 'a' + 10;
                    app.creep_cache[{CREEP_COLUMN + static_cast<std::int32_t>(c), CREEP_ROW + static_cast<std::int32_t>(r)}] =
                        static_cast<std::uint8_t>(v);
                }
        break;
    }
    app.clamp_camera();
}

void set_geyser_smoke(App& app, std::optional<SmokePreset> preset) {
    // Reset first, so calling this without a preset, or on a map without a living geyser, leaves
    // no smoke.
    app.geyser_smoke.reset();
    if (!preset)
        return;
    // The geyser nearest the local player's start gets the smoke. Without a start location,
    // distances are taken from the map's origin.
    const auto start = local_start(app).value_or(std::pair<std::int32_t, std::int32_t>{0, 0});
    const vornakel::sim::SimUnit* best = nullptr;
    std::int64_t best_distance = 0;
    for (const auto& u : app.world.units) {
        if (!u.alive || u.unit_type != GEYSER)
            continue;
        const std::int64_t d = square_distance(u, start.first, start.second);
        if (!best || d < best_distance) {
            best = &u;
            best_distance = d;
        }
    }
    if (best)
        app.geyser_smoke = GeyserSmoke{static_cast<std::size_t>(preset->frame), best->id, preset->x, preset->image, preset->y};
}

// The qualified name is needed: inside the member, the plain name would find this method and not
// the free function.
void App::prepare_ingame_shot(vornakel::Framebuffer& fb) { qm_view::prepare_ingame_shot(*this, fb, vornakel::Env::process()); }

void prepare_ingame_shot(App& app, vornakel::Framebuffer& fb, const vornakel::Env& env) {
    clear_flags(app);
    app.update_view(fb.width, fb.height);
    // The staged base applies only when the variable is present and only for these screens; other
    // names fall through to the ordinary preparation.
    if (env.utf8("VK_SCENE") &&
        (app.shot_screen == "ingame" || app.shot_screen == "ingame-veveda" || app.shot_screen == "ingame-veveda2")) {
        app.camera = {SCENE_ORIGIN, SCENE_ORIGIN};
        // Table positions count from the picture's left edge, so half of the width outside the
        // game area is taken off before scaling.
        const std::int64_t margin = (std::int64_t{fb.width} - app.game_rect.w) / 2;
        const auto owner = static_cast<std::uint8_t>(std::min<std::uint32_t>(app.local_player, 255));
        for (const BaseUnit& b : SCENE_BASE) {
            const auto x = static_cast<std::int32_t>((b.x - margin) / 3 + SCENE_ORIGIN);
            const std::int32_t y = b.y / 3 + SCENE_ORIGIN;
            // A unit that cannot be placed is reported and skipped, and the rest of the base is
            // still spawned.
            if (const auto spawned = app.world.spawn_px(owner, b.type, x, y); !spawned)
                std::cerr << fmt::format("scene: type {} at {},{}: {}\n", b.type, x, y,
                                         vornakel::sim::to_string(spawned.error()));
        }
        // Vision and selection come after the spawns because both depend on the units now in the
        // world. Returning here keeps the camera at the scene's origin, so VK_CAM has no effect on
        // this scene.
        app.world.update_vision();
        select_reference_selection(app);
        return;
    }
    select_reference_selection(app);
    app.world.update_vision();
    centre_on_local_unit(app);
    // Applied last so that it overrules the centring just done.
    if (const auto cam = env.utf8("VK_CAM"))
        app.cam_override(*cam);
}

void centre_on_local_unit(App& app) { centre_start_camera(app); }

void set_reference_progress(App& app) {
    auto& store = app.profiles;
    if (store.profiles.empty())
        return;
    // A missing or out-of-range selection falls back to the first profile, which the check above
    // guarantees to exist.
    const std::size_t i = store.selected && *store.selected < store.profiles.size() ? *store.selected : 0;
    store.profiles[i].progress.next = REFERENCE_PROGRESS;
}

// Vare and Vedadod select a single unit of their listed types if the player owns one. Other races,
// or a missing unit, use the fallback below.
void select_reference_selection(App& app) {
    const vornakel::sim::SimUnit* whole = nullptr;
    switch (local_race(app)) {
    case Race::Vare: whole = first_own(app, {131, 132, 133}); break;
    case Race::Vedadod: whole = first_own(app, {154}); break;
    default: break;
    }
    app.selection.clear();
    if (whole) {
        app.selection.push_back(whole->id);
    } else {
        // Takes one unit of each type found, so up to four can be selected here; the limit of two
        // applies only to the loop that follows.
        for (const std::uint16_t type : {0, 1, 65, 37})
            if (const auto* u = first_own(app, {type}))
                app.selection.push_back(u->id);
        // Tops the selection up to two with any living own units. At most one unit is selected
        // whenever an id is added, so comparing with the front is enough to avoid a duplicate.
        for (const auto& u : app.world.units) {
            if (app.selection.size() >= 2)
                break;
            if (u.alive && u.owner == app.local_player && (app.selection.empty() || u.id != app.selection.front()))
                app.selection.push_back(u.id);
        }
    }
    app.refresh_commands();
}

// Returns false for a name it does not know and leaves the App untouched, so the caller can tell
// that no game was staged.
bool set_up_reference_game(App& app, std::string_view name, vornakel::Framebuffer& fb) {
    const auto opening = std::find_if(std::begin(OPENINGS), std::end(OPENINGS),
                                      [&](const Opening& o) { return o.name == name; });
    if (opening != std::end(OPENINGS)) {
        trappers_start(app, static_cast<std::int32_t>(fb.width), static_cast<std::int32_t>(fb.height), opening->slot,
                           opening->race, opening->dx, opening->dy);
        // Has to follow trappers_start, which sets the race's own smoke and clears the minimap
        // flag.
        if (const SmokeAnswer smoke = trappers_capture_smoke(name); !smoke.keep)
            set_geyser_smoke(app, smoke.preset);
        if (opening->minimap_flag)
            app.minimap_terrain = trappers_capture_minimap_terrain(name);
        return true;
    }
    if (std::find(std::begin(PREPARED), std::end(PREPARED), name) != std::end(PREPARED)) {
        app.load_map(app.map_index);
        app.prepare_ingame_shot(fb);
        return true;
    }
    // A replay gets the camera on a local unit and up-to-date vision, but neither the reference
    // selection nor the environment overrides.
    if (name == "replay") {
        app.load_map(app.map_index);
        app.menu_shown = false;
        app.intro_playing = false;
        app.briefing_shown = false;
        app.update_view(fb.width, fb.height);
        centre_on_local_unit(app);
        app.world.update_vision();
        return true;
    }
    return false;
}

void set_up_reference_front_end(App& app, std::string_view name) {
    // Names outside the list leave the profiles as they are.
    if (std::find(std::begin(PROGRESS_NAMES), std::end(PROGRESS_NAMES), name) != std::end(PROGRESS_NAMES))
        set_reference_progress(app);
}

}  // namespace qm_view
