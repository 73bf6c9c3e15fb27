/*
 * Turns menu screens, window sizes, pointer positions and key presses into plain values, using
 * constant tables and no changing state. A window size becomes a content box, an origin and a
 * scale in frame_geometry; the main and game type hit tests take an origin and a scale and place
 * their scene rectangles with them. The list dialogs are tested directly in the coordinates of
 * their own rectangles. The in-game dialogs are button tables: buttons picks one by dialog and
 * mode, and button_for_key searches that same table. Most lookups depend on a table keeping the
 * order of its enum.
 */
#include "menu.hpp"

#include <array>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "core/utf8.hpp"
#include "render.hpp"

namespace vornakel::menu {

namespace {

// Indexed by MenuKind, which kind_of takes from the position in the MenuScreen variant, so all
// three orders must change together. A name left out at the end would still compile and read as an
// empty string.
constexpr std::array<std::string_view, MENU_KIND_COUNT> KIND_NAMES = {
    "Main",       "Registry", "GameType", "Episode", "Mission",     "SavedGames",
    "Replays",    "Lan",      "Connection", "Games", "MpCreate",    "MpLobby",
    "Lobby",      "Options",  "Hotkeys",  "Collections", "Credits", "Intro",
};

}  // namespace

// at() throws std::out_of_range for a value past the last name instead of reading beyond the
// array.
std::string_view name_of(OptionsTab tab) {
    constexpr std::array<std::string_view, 5> NAMES = {"Speed", "Sound", "Video", "Game", "Network"};
    return NAMES.at(static_cast<std::size_t>(tab));
}

std::string_view name_of(HotkeyRace race) {
    constexpr std::array<std::string_view, 3> NAMES = {"Veveda", "Vedadod", "Vare"};
    return NAMES.at(static_cast<std::size_t>(race));
}

// There is no default case, so a compiler that warns about switches can point out a new
// enumerator; a value outside the three ends as Neutral.
sim::Race to_sim_race(HotkeyRace race) {
    switch (race) {
    case HotkeyRace::Veveda: return sim::Race::Veveda;
    case HotkeyRace::Vedadod: return sim::Race::Vedadod;
    case HotkeyRace::Vare: return sim::Race::Vare;
    }
    return sim::Race::Neutral;
}

// A plain cast of the variant index: reordering the alternatives of MenuScreen without MenuKind
// would silently give the wrong kind.
MenuKind kind_of(const MenuScreen& screen) { return static_cast<MenuKind>(screen.index()); }

std::string_view name_of(MenuKind kind) { return KIND_NAMES.at(static_cast<std::size_t>(kind)); }

// Screens with data of interest add it in braces, as in "Mission { episode: 3 }"; the others print
// their bare name.
std::string to_string(const MenuScreen& screen) {
    std::string out(name_of(kind_of(screen)));
    std::visit(
        [&out](const auto& s) {
            using T = std::decay_t<decltype(s)>;
            // The branches must be if constexpr: the untaken ones are discarded, so a screen type
            // need not have a member such as episode or tab.
            if constexpr (std::is_same_v<T, Mission>)
                out += fmt::format(" {{ episode: {} }}", s.episode);
            else if constexpr (std::is_same_v<T, Lobby>)
                out += s.map ? fmt::format(" {{ map: {} }}", *s.map) : std::string(" { map: none }");
            else if constexpr (std::is_same_v<T, Options>)
                out += fmt::format(" {{ tab: {} }}", name_of(s.tab));
            else if constexpr (std::is_same_v<T, Hotkeys>)
                out += fmt::format(" {{ race: {} }}", name_of(s.race));
            else if constexpr (std::is_same_v<T, Intro>)
                out += fmt::format(" {{ expansion: {} }}", s.expansion);
        },
        screen);
    return out;
}

std::ostream& operator<<(std::ostream& os, const MenuScreen& screen) { return os << to_string(screen); }

// The target is built afresh, so nothing chosen on the earlier screen is carried back. Repeated
// steps end at Main: MpLobby leads to Games, then Connection, then Main, which itself has no way
// back.
std::optional<MenuScreen> back_destination(MenuKind kind) {
    switch (kind) {
    case MenuKind::Main:
        return std::nullopt;
    case MenuKind::Episode:
        return Registry{};
    case MenuKind::Mission:
    case MenuKind::SavedGames:
    case MenuKind::Replays:
        return Episode{};
    case MenuKind::Lan:
        return GameType{};
    case MenuKind::Games:
        return Connection{};
    case MenuKind::MpCreate:
    case MenuKind::MpLobby:
        return Games{};
    case MenuKind::Registry:
    case MenuKind::GameType:
    case MenuKind::Connection:
    case MenuKind::Lobby:
    case MenuKind::Options:
    case MenuKind::Hotkeys:
    case MenuKind::Collections:
    case MenuKind::Credits:
    case MenuKind::Intro:
        return Main{};
    }
    return std::nullopt;
}

// Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3. The range tests must precede the
// cast, because converting a float that does not fit in the integer is undefined behaviour; NaN
// becomes 0.
std::int32_t round_to_i32(float v) {
    if (std::isnan(v))
        return 0;
    const float r = std::round(v);
    // 2^31 is the first float above the i32 range; every float below -2^31 is below it.
    if (r >= 2147483648.0f)
        return std::numeric_limits<std::int32_t>::max();
    if (r <= -2147483648.0f)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}


// For a 1920 by 1080 window with a game area 1440 wide, box_x is 240, scale 2.25, origin_x 240,
// ref_scale 0.5625 and view_size 640 by 345. A zero width or height is treated as 1, so no
// division or clamp below meets an empty box.
FrameGeometry frame_geometry(std::uint32_t width, std::uint32_t height) {
    const std::uint32_t h = std::max<std::uint32_t>(height, 1);
    const std::uint32_t w = std::max<std::uint32_t>(width, 1);
    FrameGeometry g;
    // std::clamp needs its upper bound to be no less than the lower one, which holds only because
    // w was raised to at least 1.
    const std::uint32_t c = std::clamp<std::uint32_t>(render::game_area_width(h), 1, w);
    g.box_w = static_cast<std::int32_t>(std::min<std::uint32_t>(c, INT32_MAX));
    g.box_h = static_cast<std::int32_t>(std::min<std::uint32_t>(h, INT32_MAX));
    g.box_x = static_cast<std::int32_t>((std::int64_t{width} - g.box_w) / 2);
    const float fh = static_cast<float>(h), fc = static_cast<float>(c);
    // Below a height of 240 the scale stops at 0.5, where 640 units take 320 pixels. A narrower
    // box then puts origin_x left of box_x: a width of 267 gives -26.5, rounded to -27.
    g.scale = std::max(fh / 480.0f, 0.5f);
    g.origin_x = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::int64_t{g.box_x} + round_to_i32((fc - 640.0f * g.scale) / 2.0f), INT32_MIN, INT32_MAX));
    // The smaller ratio wins, so a 2560 by 1440 layout drawn at this scale fits the box both ways.
    g.ref_scale = std::min(fh / 1440.0f, fc / 2560.0f);
    // The height loses a share of 0.2813 before it is turned into scene units; both sides have a
    // floor, 320 and 180, for tiny windows.
    g.view_size = {std::max(round_to_i32(fc / g.scale), 320), std::max(round_to_i32((fh - 0.2813f * fh) / g.scale), 180)};
    return g;
}

namespace {

constexpr SceneRect MAIN_SINGLE = {0, 30, 320, 150};
constexpr SceneRect MAIN_MULTI = {78, 190, 240, 160};
// Entries 2 to 6: Options, Collections, Hotkeys, Show Credits, View Intro.
constexpr std::array<SceneRect, 5> MAIN_SMALL = {{
    {0, 345, 160, 20}, {0, 370, 160, 20}, {0, 395, 160, 20}, {0, 420, 160, 20}, {0, 445, 160, 20},
}};
constexpr SceneRect MAIN_EXIT = {425, 320, 180, 136};
constexpr float MAIN_SMALL_LEFT = 0, MAIN_SMALL_WIDTH = 160;

constexpr std::array<SceneRect, 3> GAMETYPE_ENTRIES = {{
    {166, 178, 190, 56},  // base game
    {274, 254, 190, 56},  // expansion
    {148, 300, 120, 29},  // Cancel
}};

// A scene rectangle placed in window pixels; 64-bit, so no origin can overflow the sum.
struct Placed {
    // Right and bottom are exclusive, so rectangles that merely touch never claim the same pixel,
    // and one of zero size contains nothing.
    std::int64_t left, right, top, bottom;
    bool contains(std::int32_t px, std::int32_t py) const {
        return px >= left && px < right && py >= top && py < bottom;
    }
};

// The size is rounded apart from the position, so entries of equal scene size stay equal in pixels
// wherever they lie. With ox = 100 and scale 1.5, MAIN_MULTI spans 217 to 577 across: 100 + 117,
// then 360 more.
Placed place(const SceneRect& r, std::int32_t ox, std::int32_t oy, float s) {
    const std::int64_t left = std::int64_t{ox} + round_to_i32(r.x * s);
    const std::int64_t top = std::int64_t{oy} + round_to_i32(r.y * s);
    return {left, left + round_to_i32(r.w * s), top, top + round_to_i32(r.h * s)};
}

// fmax, not max: a NaN scale must act as the smallest one.
float menu_scale(float scale) { return std::fmax(scale, 0.5f); }

}  // namespace

// Gives 0 for Single Player, 1 for Multiplayer, 2 to 6 for the small column and 7 for Exit. The
// order of the tests settles overlaps: at origin 0 and scale 1, the point (100, 347) lies in both
// Multiplayer and Options and gives 2, while (200, 347) gives 1.
std::optional<std::uint8_t> main_entry_at(std::int32_t ox, std::int32_t oy, std::int32_t px,
                                          std::int32_t py, float scale) {
    const float s = menu_scale(scale);
    if (place(MAIN_EXIT, ox, oy, s).contains(px, py))
        return 7;
    // The bounds repeat the left edge and width shared by the MAIN_SMALL rectangles. If an entry
    // there grows wider, these constants must follow, or its outer part can no longer be hit.
    const std::int64_t column_left = std::int64_t{ox} + round_to_i32(MAIN_SMALL_LEFT * s);
    const std::int64_t column_right = column_left + round_to_i32(MAIN_SMALL_WIDTH * s);
    // The column goes before Multiplayer, whose bottom rows the Options entry overlaps.
    if (px >= column_left && px < column_right) {
        // Testing i before the decrement lets an unsigned index run from 4 down to 0 without
        // wrapping.
        for (std::size_t i = MAIN_SMALL.size(); i-- > 0;)
            if (place(MAIN_SMALL[i], ox, oy, s).contains(px, py))
                return static_cast<std::uint8_t>(i + 2);
    }
    if (place(MAIN_MULTI, ox, oy, s).contains(px, py))
        return 1;
    // Single Player starts at the origin, so nothing left of it is hit.
    if (place(MAIN_SINGLE, ox, oy, s).contains(px, py))
        return 0;
    return std::nullopt;
}

// The result is the position in GAMETYPE_ENTRIES, so reordering that table changes what callers
// receive: 0 base game, 1 expansion, 2 Cancel.
std::optional<std::uint8_t> gametype_entry_at(std::int32_t ox, std::int32_t oy, std::int32_t px,
                                              std::int32_t py, float scale) {
    const float s = menu_scale(scale);
    for (std::size_t i = GAMETYPE_ENTRIES.size(); i-- > 0;)
        if (place(GAMETYPE_ENTRIES[i], ox, oy, s).contains(px, py))
            return static_cast<std::uint8_t>(i);
    return std::nullopt;
}

// With third unset, hit can never report Third for this dialog. The ok and cancel rectangles lie
// to the right of the 362 wide panel, so a point must not be rejected just for being outside the
// panel.
const GlueListDialog SAVED_LIST = {
    .third = std::nullopt,
    .panel = {0, 0, 362, 356},
    .title = {40, 68, 136, 20},
    .list = {64, 92, 286, 218},
    .ok = {441, 383, 152, 22},
    .cancel = {477, 419, 132, 22},
    .extra = {44, 332, 164, 20},
    .alt_font = 0,
};

const GlueListDialog REGISTRY_LIST = {
    .third = SceneRect{44, 335, 165, 22},
    .panel = {0, 0, 362, 360},
    .title = {48, 60, 132, 30},
    .list = {60, 100, 288, 210},
    .ok = {441, 383, 152, 22},
    .cancel = {477, 419, 132, 22},
    .extra = {224, 335, 133, 22},
    .alt_font = 1,
};

// Buttons are tested before the list. The row is counted from the top of the list area with no
// scroll offset, so a caller that scrolls has to add its own; a point below the last of the rows
// hits nothing.
std::optional<ListHit> GlueListDialog::hit(std::size_t rows, float x, float y) const {
    using K = ListHit::Kind;
    if (ok.contains(x, y))
        return ListHit{K::Ok};
    if (cancel.contains(x, y))
        return ListHit{K::Cancel};
    if (third && third->contains(x, y))
        return ListHit{K::Third};
    if (extra.contains(x, y))
        return ListHit{K::Extra};
    // Written as a negated >= so that a NaN y also returns here, before the division and the cast.
    if (!list.contains(x, y) || !(y >= list.y + LIST_MARGIN))
        return std::nullopt;  // the top margin holds no row
    const float f = (y - list.y - LIST_MARGIN) / ROW_HEIGHT;
    // The cast drops the fraction, so 2.9 is row 2. The guard keeps negative values away from it,
    // as converting those to an unsigned type is undefined.
    const std::size_t row = f > 0 ? static_cast<std::size_t>(f) : 0;
    if (row < rows)
        return ListHit{K::Row, row};
    return std::nullopt;
}

std::optional<std::string_view> retail_dialog_name(GameDialog dialog) {
    // Positions follow GameDialog. An empty string marks a dialog without a name of this kind and
    // is returned as nullopt.
    constexpr std::array<std::string_view, GAME_DIALOG_COUNT> NAMES = {
        "gamemenu", "abrtmenu", "", "quit2mnu", "", "objctdlg", "tips_dlg", "helpmenu", "",
        "savegame", "loadgame",
    };
    const std::string_view n = NAMES.at(static_cast<std::size_t>(dialog));
    if (n.empty())
        return std::nullopt;
    return n;
}

namespace {

// Octal escapes: a hex escape would swallow the letters that follow it.
constexpr std::string_view SAVE_GAME = "s\004S\001ave Game";
// The first character of a label is the key that button_for_key matches, and the caption follows
// it. The bytes \004 and \001 enclose the key as it appears in the caption, which need not be at
// its start: Objectives answers to j.
constexpr std::string_view LOAD_GAME = "l\004L\001oad Game";
constexpr std::string_view PAUSE_GAME = "p\004P\001ause Game";
constexpr std::string_view OPTIONS = "o\004O\001ptions";
constexpr std::string_view HELP = "h\004H\001elp";
constexpr std::string_view OBJECTIVES = "jMission Ob\004j\001ectives";
constexpr std::string_view END_MISSION = "e\004E\001nd Mission";
// \033 is octal for 27, the code of the Escape key, so this label is found by the same prefix
// rule.
constexpr std::string_view RETURN_TO_GAME = "\033Return to Game (\004Esc\001)";
constexpr std::string_view RESTART_MISSION = "r\004R\001estart Mission";
constexpr std::string_view QUIT_MISSION = "q\004Q\001uit Mission";
constexpr std::string_view SURRENDER = "s\004S\001urrender";
constexpr std::string_view EXIT_PROGRAM = "xE\004x\001it Program";
constexpr std::string_view PREVIOUS = "\033Previous (\004Esc\001)";
constexpr std::string_view CANCEL_ESC = "\033Cancel (\004Esc\001)";
constexpr std::string_view OK = "o\004O\001K";
constexpr std::string_view PREVIOUS_TIP = "p\004P\001revious Tip";
constexpr std::string_view NEXT_TIP = "n\004N\001ext Tip";
constexpr std::string_view SHOW_TIPS = "s\004S\001how Tips at Startup";
constexpr std::string_view KEYSTROKE_HELP = "hKeystroke \004H\001elp";
constexpr std::string_view QUELLMARK_TIPS = "tQuellmark \004T\001ips";
constexpr std::string_view SAVE = "s\004S\001ave";
constexpr std::string_view DELETE = "d\004D\001elete";
constexpr std::string_view CANCEL = "c\004C\001ancel";
constexpr std::string_view LOAD = "l\004L\001oad";

using B = DialogButton;
// Each row holds label, control and action. The plain numbers used as actions match positions in
// the table of retail_dialog_name: Save Game has 9, savegame, and End Mission has 1, abrtmenu.
constexpr B GAME_MENU_SINGLE[] = {
    {SAVE_GAME, 1, 9},  {LOAD_GAME, 2, 10}, {OPTIONS, 3, action::OPTIONS}, {HELP, 5, 7},
    {OBJECTIVES, 6, 5}, {END_MISSION, 7, 1}, {RETURN_TO_GAME, CONTROL_BACK, action::RETURN_TO_GAME},
};
// Differs from the single-player table in its second row: Pause replaces Load, so l finds nothing
// here and p finds nothing there.
constexpr B GAME_MENU_MULTI[] = {
    {SAVE_GAME, 1, 9},  {PAUSE_GAME, 8, action::PAUSE}, {OPTIONS, 3, action::OPTIONS}, {HELP, 5, 7},
    {OBJECTIVES, 6, 5}, {END_MISSION, 7, 1}, {RETURN_TO_GAME, CONTROL_BACK, action::RETURN_TO_GAME},
};
constexpr B END_MISSION_SINGLE[] = {
    {RESTART_MISSION, 1, 2}, {QUIT_MISSION, 2, 3}, {EXIT_PROGRAM, 3, 4}, {PREVIOUS, CONTROL_BACK, 0},
};
constexpr B END_MISSION_MULTI[] = {
    {SURRENDER, 2, action::SURRENDER}, {EXIT_PROGRAM, 3, 4}, {PREVIOUS, CONTROL_BACK, 0},
};
// Cancel in the three confirmations carries 1, the number End Mission has in the game menu, so it
// leads one step back and not to the game menu itself.
constexpr B RESTART_CONFIRM[] = {
    {RESTART_MISSION, CONTROL_DEFAULT, action::RESTART}, {CANCEL_ESC, CONTROL_BACK, 1},
};
constexpr B QUIT_CONFIRM[] = {
    {QUIT_MISSION, CONTROL_DEFAULT, action::QUIT_MISSION}, {CANCEL_ESC, CONTROL_BACK, 1},
};
constexpr B EXIT_CONFIRM[] = {
    {EXIT_PROGRAM, CONTROL_DEFAULT, action::EXIT_PROGRAM}, {CANCEL_ESC, CONTROL_BACK, 1},
};
constexpr B OBJECTIVES_BUTTONS[] = {{PREVIOUS, CONTROL_BACK, 0}};
// Escape has no row of its own here: no label begins with \033 and none is marked CONTROL_BACK.
constexpr B TIPS[] = {
    {OK, CONTROL_DEFAULT, action::RETURN_TO_GAME},
    {PREVIOUS_TIP, 3, action::PREVIOUS_TIP},
    {NEXT_TIP, 1, action::NEXT_TIP},
    {SHOW_TIPS, 2, action::TOGGLE_STARTUP_TIPS},
};
constexpr B HELP_BUTTONS[] = {{KEYSTROKE_HELP, 1, 8}, {QUELLMARK_TIPS, 2, 6}, {PREVIOUS, CONTROL_BACK, 0}};
constexpr B KEYSTROKE_HELP_BUTTONS[] = {{OK, CONTROL_DEFAULT, 7}};
constexpr B SAVE_GAME_BUTTONS[] = {
    {SAVE, CONTROL_DEFAULT, action::SAVE}, {DELETE, 3, action::DELETE_SAVE}, {CANCEL, CONTROL_BACK, 0},
};
constexpr B LOAD_GAME_BUTTONS[] = {{LOAD, CONTROL_DEFAULT, action::LOAD}, {CANCEL, CONTROL_BACK, 0}};

}  // namespace

// The spans point into constant tables with static lifetime, so callers may keep them. A value
// outside the enum gives an empty span.
std::span<const DialogButton> buttons(GameDialog dialog, bool multiplayer) {
    switch (dialog) {
    // One side is wrapped as a span explicitly because arrays of different lengths, as in the End
    // Mission pair, have no common type for the conditional operator.
    case GameDialog::GameMenu: return multiplayer ? std::span<const B>(GAME_MENU_MULTI) : GAME_MENU_SINGLE;
    case GameDialog::EndMission:
        return multiplayer ? std::span<const B>(END_MISSION_MULTI) : END_MISSION_SINGLE;
    case GameDialog::RestartConfirm: return RESTART_CONFIRM;
    case GameDialog::QuitConfirm: return QUIT_CONFIRM;
    case GameDialog::ExitConfirm: return EXIT_CONFIRM;
    case GameDialog::Objectives: return OBJECTIVES_BUTTONS;
    case GameDialog::Tips: return TIPS;
    case GameDialog::Help: return HELP_BUTTONS;
    case GameDialog::KeystrokeHelp: return KEYSTROKE_HELP_BUTTONS;
    case GameDialog::SaveGame: return SAVE_GAME_BUTTONS;
    case GameDialog::LoadGame: return LOAD_GAME_BUTTONS;
    }
    return {};
}

// Enter and Escape are looked up by role, other keys by the first character of the label, with
// ASCII capitals folded first. J in the game menu becomes j and finds Objectives.
std::optional<DialogButton> button_for_key(GameDialog dialog, bool multiplayer, char32_t key) {
    const auto list = buttons(dialog, multiplayer);
    if (key >= 'A' && key <= 'Z')
        key += 'a' - 'A';
    // The earliest row wins, so table order decides when two rows would match. Rows with action
    // NONE are passed over.
    auto first = [&](auto&& pred) -> std::optional<DialogButton> {
        for (const DialogButton& b : list)
            if (b.action != action::NONE && pred(b))
                return b;
        return std::nullopt;
    };
    // The four dialogs listed have no row marked CONTROL_DEFAULT, so Enter takes their way back:
    // in End Mission it picks Previous, while in the exit confirmation it picks Exit Program.
    if (key == 13) {
        const bool back = dialog == GameDialog::GameMenu || dialog == GameDialog::EndMission ||
                          dialog == GameDialog::Objectives || dialog == GameDialog::Help;
        const std::int32_t wanted = back ? CONTROL_BACK : CONTROL_DEFAULT;
        return first([&](const DialogButton& b) { return b.control == wanted; });
    }
    if (key == 27) {
        // The label is tried first and the control second, which is what lets Escape find Cancel
        // in the save and load dialogs, whose label begins with c.
        if (auto b = first([](const DialogButton& b) { return b.label.starts_with('\033'); }))
            return b;
        return first([](const DialogButton& b) { return b.control == CONTROL_BACK; });
    }
    // Placed after Enter and Escape so that both still work; letters such as s or d pick no button
    // in this dialog.
    if (dialog == GameDialog::SaveGame)
        return std::nullopt;
    std::string encoded;
    // A key that cannot be encoded must stop here, since an empty prefix would match the first
    // label in the table.
    if (!append_utf8(encoded, key))
        return std::nullopt;
    return first([&](const DialogButton& b) { return b.label.starts_with(encoded); });
}

}  // namespace vornakel::menu
