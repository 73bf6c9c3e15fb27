// The pure models of the front end: the screens and their Escape table, the hit tests of the main
// menu and the Game Type dialog, the classic list dialogs, and the in-game dialogs with their
// buttons and keyboard shortcuts. No drawing and no application state here.
//
//     menu::MenuScreen s = menu::Mission{2};
//     if (auto back = menu::back_destination(menu::kind_of(s))) s = *back;   // Episode
//     if (auto b = menu::button_for_key(GameDialog::GameMenu, false, 13)) perform(b->action);
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "sim/race.hpp"

namespace vornakel::menu {

enum class OptionsTab : std::uint8_t { Speed = 0, Sound = 1, Video = 2, Game = 3, Network = 4 };
enum class HotkeyRace : std::uint8_t { Veveda = 0, Vedadod = 1, Vare = 2 };
enum class OptionsDrop : std::uint8_t { DisplayMode = 0, Language = 1 };

std::string_view name_of(OptionsTab tab);
std::string_view name_of(HotkeyRace race);
// The hotkey editor lists the races in its own order; the simulation numbers them differently.
sim::Race to_sim_race(HotkeyRace race);

// The front-end screens. Kinds without a payload are empty types.
struct Main { bool operator==(const Main&) const = default; };
struct Registry { bool operator==(const Registry&) const = default; };
struct GameType { bool operator==(const GameType&) const = default; };
struct Episode { bool operator==(const Episode&) const = default; };
struct Mission {
    std::uint8_t episode = 0;
    bool operator==(const Mission&) const = default;
};
struct SavedGames { bool operator==(const SavedGames&) const = default; };
struct Replays { bool operator==(const Replays&) const = default; };
struct Lan { bool operator==(const Lan&) const = default; };
struct Connection { bool operator==(const Connection&) const = default; };
struct Games { bool operator==(const Games&) const = default; };
struct MpCreate { bool operator==(const MpCreate&) const = default; };
struct MpLobby { bool operator==(const MpLobby&) const = default; };
struct Lobby {
    std::optional<std::size_t> map;  // map-list index
    bool operator==(const Lobby&) const = default;
};
struct Options {
    OptionsTab tab = OptionsTab::Speed;
    bool operator==(const Options&) const = default;
};
struct Hotkeys {
    HotkeyRace race = HotkeyRace::Veveda;
    bool operator==(const Hotkeys&) const = default;
};
struct Collections { bool operator==(const Collections&) const = default; };
struct Credits { bool operator==(const Credits&) const = default; };
struct Intro {
    bool expansion = false;
    bool operator==(const Intro&) const = default;
};

// The alternative's index is the kind number.
using MenuScreen = std::variant<Main, Registry, GameType, Episode, Mission, SavedGames, Replays, Lan,
                                Connection, Games, MpCreate, MpLobby, Lobby, Options, Hotkeys,
                                Collections, Credits, Intro>;

enum class MenuKind : std::uint8_t {
    Main, Registry, GameType, Episode, Mission, SavedGames, Replays, Lan, Connection, Games,
    MpCreate, MpLobby, Lobby, Options, Hotkeys, Collections, Credits, Intro,
};
inline constexpr std::size_t MENU_KIND_COUNT = 18;
static_assert(std::variant_size_v<MenuScreen> == MENU_KIND_COUNT);

MenuKind kind_of(const MenuScreen& screen);
std::string_view name_of(MenuKind kind);
// "Main", "Mission { episode: 1 }", "Lobby { map: none }", "Options { tab: Video }".
std::string to_string(const MenuScreen& screen);
std::ostream& operator<<(std::ostream& os, const MenuScreen& screen);

// Where Escape leads; none on the main menu, whose caller handles Escape itself.
std::optional<MenuScreen> back_destination(MenuKind kind);

// A rectangle of the 640 x 480 scene, in scene units.
struct SceneRect {
    float x = 0, y = 0, w = 0, h = 0;
    // Left and top edges inclusive, right and bottom exclusive; a NaN coordinate is outside.
    bool contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
    bool operator==(const SceneRect&) const = default;
};

// Scene placement in window pixels: x from origin + round(x * s) to that plus round(w * s), s the
// menu scale at least 0.5; a point on an edge shared by two entries belongs to the lower one.
std::optional<std::uint8_t> main_entry_at(std::int32_t origin_x, std::int32_t origin_y,
                                          std::int32_t px, std::int32_t py, float scale);
// 0 the base game, 1 the expansion, 2 Cancel.
std::optional<std::uint8_t> gametype_entry_at(std::int32_t origin_x, std::int32_t origin_y,
                                              std::int32_t px, std::int32_t py, float scale);

// Rounding half away from zero, then a saturating conversion; NaN gives 0.
std::int32_t round_to_i32(float v);

// The front end's frame layout for a framebuffer: the content box (box_x, 0, box_w, box_h), the
// 640 x 480 scene at `scale` from (origin_x, 0), and the 2560 x 1440 reference layout at
// `ref_scale`, the one factor that keeps the reference layout inside the box at any aspect.
struct FrameGeometry {
    std::int32_t box_x = 0;
    std::int32_t box_w = 1;
    std::int32_t box_h = 1;
    float scale = 0.5f;
    std::int32_t origin_x = 0;
    float ref_scale = 1.0f / 2560.0f;
    std::pair<std::int32_t, std::int32_t> view_size{320, 180};  // the battlefield view in game pixels

    std::int32_t scene_x(float x) const { return saturate(std::int64_t{origin_x} + round_to_i32(x * scale)); }
    std::int32_t scene_y(float y) const { return round_to_i32(y * scale); }
    std::int32_t scene_len(float l) const { return round_to_i32(l * scale); }
    std::int32_t ref_x(float x) const { return saturate(std::int64_t{box_x} + round_to_i32(x * ref_scale)); }
    std::int32_t ref_y(float y) const { return round_to_i32(y * ref_scale); }
    std::int32_t ref_len(float l) const { return round_to_i32(l * ref_scale); }
    // A pixel column or row in reference units (f32, unrounded).
    float to_ref_x(std::int32_t px) const { return static_cast<float>(std::int64_t{px} - box_x) / ref_scale; }
    float to_ref_y(std::int32_t py) const { return static_cast<float>(py) / ref_scale; }
    bool operator==(const FrameGeometry&) const = default;

private:
    static std::int32_t saturate(std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    }
};

// The layout of a width x height frame: a 16:9 box (4:3 while GAME_PILLARBOX is on) as wide as
// the frame allows, at least one pixel each way.
FrameGeometry frame_geometry(std::uint32_t width, std::uint32_t height);

struct ListHit {
    enum class Kind : std::uint8_t { Ok = 0, Cancel = 1, Third = 2, Extra = 3, Row = 4 };
    Kind kind = Kind::Ok;
    std::size_t row = 0;  // only for Row
    bool operator==(const ListHit&) const = default;
};

// A classic list dialog: title, scrolling list and buttons, in scene units.
struct GlueListDialog {
    static constexpr float ROW_HEIGHT = 19.0f;
    static constexpr float LIST_MARGIN = 16.0f / 3.0f;  // the first row starts this far below the top

    std::optional<SceneRect> third;
    SceneRect panel;
    SceneRect title;
    SceneRect list;
    SceneRect ok;
    SceneRect cancel;
    SceneRect extra;
    std::uint8_t alt_font = 0;  // 1: the title uses the alternate UI font

    // `rows` is the number of rows the list shows; (x, y) already in scene units.
    std::optional<ListHit> hit(std::size_t rows, float x, float y) const;
};

extern const GlueListDialog SAVED_LIST;
extern const GlueListDialog REGISTRY_LIST;
inline constexpr std::size_t SAVED_LIST_ROWS = 11;
inline constexpr std::size_t REGISTRY_LIST_ROWS = 7;

enum class GameDialog : std::uint8_t {
    GameMenu, EndMission, RestartConfirm, QuitConfirm, ExitConfirm, Objectives, Tips, Help,
    KeystrokeHelp, SaveGame, LoadGame,
};
inline constexpr std::size_t GAME_DIALOG_COUNT = 11;

// The retail dialog layout that places the dialog's buttons; none for the dialogs without one.
std::optional<std::string_view> retail_dialog_name(GameDialog dialog);

// Controls of the retail layout; two ids stand for roles instead of a control.
inline constexpr std::int32_t CONTROL_DEFAULT = -2;
inline constexpr std::int32_t CONTROL_BACK = -3;

// Actions 0..10 show the dialog of that number; the rest are commands of the in-game dialogs.
namespace action {
inline constexpr std::uint8_t RETURN_TO_GAME = 11;
inline constexpr std::uint8_t PAUSE = 13;
inline constexpr std::uint8_t OPTIONS = 14;
inline constexpr std::uint8_t RESTART = 15;
inline constexpr std::uint8_t QUIT_MISSION = 16;
inline constexpr std::uint8_t SURRENDER = 17;
inline constexpr std::uint8_t EXIT_PROGRAM = 18;
inline constexpr std::uint8_t PREVIOUS_TIP = 19;
inline constexpr std::uint8_t NEXT_TIP = 20;
inline constexpr std::uint8_t TOGGLE_STARTUP_TIPS = 21;
inline constexpr std::uint8_t SAVE = 22;
inline constexpr std::uint8_t DELETE_SAVE = 23;
inline constexpr std::uint8_t LOAD = 24;
inline constexpr std::uint8_t NONE = 255;
}  // namespace action

// The label's first byte is the hotkey (a lower-case letter, or 27 for the back buttons); the rest
// is the shown text, where byte 4 starts and byte 1 ends the highlighted letter.
struct DialogButton {
    std::string_view label;
    std::int32_t control = 0;
    std::uint8_t action = action::NONE;
    bool operator==(const DialogButton&) const = default;
};

// `multiplayer`: the running game has a game setup or a LAN session.
std::span<const DialogButton> buttons(GameDialog dialog, bool multiplayer);
// Enter (13) picks the default or back button, Escape (27) the back button, a letter its button
// (A to Z fold to lower case); nothing in the save dialog, whose letters go to the name field.
std::optional<DialogButton> button_for_key(GameDialog dialog, bool multiplayer, char32_t key);

// The help and tip texts of the game's string files: arrays of objects with a "Key" and a "Value"
// string; elements of any other shape are skipped one by one.
// Tips in file order, runs of white space made one space, empty ones dropped.
std::vector<std::string> parse_tips(const nlohmann::json& array);
// (help number, line) in file order: "STR_HELP_1" is 0, "STR_HELP_1-" with a decimal number
// (an optional "+") that number; "<<PLACEHOLDER>>" is an empty line.
std::vector<std::pair<std::uint32_t, std::string>> parse_help_lines(const nlohmann::json& array);
// The lines by help number; equal numbers keep file order.
std::vector<std::string> sorted_help_lines(std::vector<std::pair<std::uint32_t, std::string>> lines);
// Decodes "\uXXXX" escapes; a sequence that does not decode, and every other backslash, stays.
std::string unescape_u(std::string_view text);

// A string file: UTF-8 JSON after any number of byte-order marks, with an array at its top.
// Nothing when it is missing, too large, not UTF-8, not JSON or not an array.
inline constexpr std::size_t MAX_STRING_FILE = 4u << 20;
std::optional<nlohmann::json> parse_json_array(std::string_view text);
std::optional<nlohmann::json> read_json_array(const std::filesystem::path& path);
// "ui/tips_txt.json" and "ui/help_txt.json" below the asset folder; empty on any failure.
std::vector<std::string> read_tips(const std::filesystem::path& asset_root);
std::vector<std::string> read_help_lines(const std::filesystem::path& asset_root);

}  // namespace vornakel::menu
