// Front-end menu input of the App: the frame's input from the window and the pad, the dispatch
// over the screens, and the main menu, Game Type dialog, intro, credits and collections screens.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <initializer_list>

#include "app.hpp"
#include "core/pixel_math.hpp"
#include "pointer.hpp"

namespace qm_view {

namespace menu = vornakel::menu;
using panewick::Key;

std::vector<std::string> intro_sequence(bool expansion) { return vornakel::video::intro_sequence(expansion); }

namespace {

// Must agree with activate_main_item, where items 0 to 6 have their own case and 7 is the quit
// entry.
constexpr std::uint64_t MAIN_ENTRIES = 8;

bool is_key(Key k, std::initializer_list<Key> set) { return std::find(set.begin(), set.end(), k) != set.end(); }

std::int32_t saturate(std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }

// The highlighted row of the registry list when it opens: the active profile when it is listed.
std::uint64_t registry_cursor(const vornakel::profile::ProfileStore& store) {
    // The stored selection is checked against the list, so an index past the end, or an empty
    // store, opens on row 0.
    if (store.selected && *store.selected < store.profiles.size())
        return *store.selected;
    return 0;
}

}  // namespace

// Wraps the real window in the input interface and goes on to the WindowInput overload, so both
// routes share the same handling.
void App::handle_menu(panewick::Window& window) {
    PanewickInput input(window);
    handle_menu(input);
}

// Collects one frame of input: keyboard and mouse first, then the pad on top. It also refreshes
// the held-key flags of the credits screen, so it does more than fill in the result.
MenuInput App::build_menu_input(WindowInput& window) {
    MenuInput in;
    for (const Key k : window.get_keys_pressed()) {
        // A key tapped and let go within one frame still counts.
        if (k < Key::Count)
            in.keys.push_back(k);
    }
    // unique removes only neighbouring duplicates, so the sort has to come first. As a result the
    // screens see keys in enum order, not in the order they were pressed.
    std::sort(in.keys.begin(), in.keys.end());
    in.keys.erase(std::unique(in.keys.begin(), in.keys.end()), in.keys.end());

    // In pad pointer mode the mouse position is not read. Outside it, a window that reports no
    // mouse position leaves the pointer empty, and the screens skip their hover tests.
    if (pad_pointer_mode) {
        in.pointer = pointer.value_or(pad_pointer);
    } else if (const auto m = window.get_unscaled_mouse_pos()) {
        const auto [ww, wh] = window.get_window_size();
        // Subtracting the frame's offset turns window positions into frame positions: 500 with an
        // offset of 100 becomes 400. The result may be negative when the pointer is left of or
        // above the frame.
        in.pointer = std::pair{saturate(std::int64_t{pointer::mouse_coordinate(m->first, ww)} - frame_offset.first),
                               saturate(std::int64_t{pointer::mouse_coordinate(m->second, wh)} - frame_offset.second)};
    }
    // Only the direction is kept, so a large scroll in one frame is still a single step. Positive
    // vertical motion gives -1, which lowers collections_scroll.
    if (const auto scroll = window.get_scroll(); scroll && (scroll->first != 0.0f || scroll->second != 0.0f))
        // A vertical +0 counts as positive, so a purely sideways motion is one step back.
        in.wheel = std::signbit(scroll->second) ? 1 : -1;
    // This is the state of the button, not a press. The screens turn it into single clicks with
    // button_latch.
    in.left_down = window.is_mouse_button_down(panewick::MouseButton::Left);
    in.shift_down = window.is_key_held(Key::LeftShift) || window.is_key_held(Key::RightShift);

    // An active pad replaces the pointer but only adds to the rest: a held mouse button stays
    // held, and a wheel step of -1 from the mouse cancels +1 from the pad. Pad keys are appended
    // after the duplicates were removed, so a key can appear twice.
    if (pad_frame.active) {
        in.pointer = pad_pointer;
        in.keys.insert(in.keys.end(), pad_frame.menu_keys.begin(), pad_frame.menu_keys.end());
        in.wheel = saturate(std::int64_t{in.wheel} + pad_frame.wheel);
        in.left_down = in.left_down || pad_frame.a_held;
        in.shift_down = in.shift_down || pad_frame.lt_held;
    }
    // Credits needs to know what is held, not just what was pressed. The flags are not refreshed
    // on other screens, which is why activate_main_item clears them when it opens the credits.
    if (menu::kind_of(menu_screen) == menu::MenuKind::Credits) {
        credits_up_held = window.is_key_held(Key::Up);
        credits_down_held = window.is_key_held(Key::Down);
    }
    return in;
}

void App::handle_menu(WindowInput& window) {
    MenuInput input = build_menu_input(window);
    // F12 asks the frame loop for a screenshot on every front-end screen.
    if (std::find(input.keys.begin(), input.keys.end(), Key::F12) != input.keys.end())
        capture_requested = true;
    // F12 was looked for before this call, so a screenshot can be requested even while a slide-out
    // makes the dispatch return at once.
    handle_menu_input(input);
}

void App::handle_menu_input(const MenuInput& input) {
    // Input is dropped while the old screen slides out, so it cannot be activated a second time.
    // button_latch also keeps its value during that time.
    if (screen_transition.phase == ScreenTransition::Phase::SlideOut)
        return;
    using K = menu::MenuKind;
    const K kind = menu::kind_of(menu_screen);
    switch (kind) {
    case K::Main: {
        if (input.pointer) {
            const auto e = menu::main_entry_at(menu_geometry.origin_x, 0, input.pointer->first, input.pointer->second,
                                               menu_geometry.scale);
            if (e) {
                main_hover = *e;
                // The sound plays only when the pointer reaches another entry, so resting on one
                // stays silent.
                if (*e != menu_cursor) {
                    menu_cursor = *e;
                    play("ui_move");
                }
                // The latch makes one press act once, however many frames it lasts. It stays set
                // after the screen changes, so the same press does not also click something on the
                // next screen, as menu_pointer tests it too.
                if (input.left_down && !button_latch) {
                    button_latch = true;
                    activate_main_item(*e);
                    return;
                }
            } else {
                main_hover.reset();
            }
        }
        // Releasing the button anywhere, even off the entries, arms the next click.
        if (!input.left_down)
            button_latch = false;
        for (const Key k : input.keys) {
            if (k == Key::Enter || k == Key::Space) {
                activate_main_item(menu_cursor);
            } else if (k == Key::Up) {
                // Adding the count before subtracting wraps the first entry to the last: (0 + 8 -
                // 1) % 8 = 7.
                menu_cursor = (menu_cursor + MAIN_ENTRIES - 1) % MAIN_ENTRIES;
                main_hover = menu_cursor;
                play("ui_move");
            } else if (k == Key::Down) {
                menu_cursor = (menu_cursor + 1) % MAIN_ENTRIES;
                main_hover = menu_cursor;
                play("ui_move");
            } else if (k == Key::Escape) {
                quit_requested = true;
            } else if (k == Key::R) {
                menu_screen = menu::Registry{};
                // menu_cursor is shared between the main menu and the registry list, so it has to
                // be set again for the list being opened.
                menu_cursor = registry_cursor(profiles);
                play("ui_click");
            } else if (k == Key::X) {
                expansion = !expansion;
                // The poster is replaced only if the new one can be had; otherwise the previous
                // picture stays.
                if (videos)
                    if (auto poster = videos->poster(expansion ? "smk/quelxintr.webm" : "smk/quelintr.webm"))
                        intro_poster = std::move(poster->frame);
                play("ui_click");
            } else if (k == Key::I) {
                begin_intro(intro_sequence(expansion), std::nullopt);
            }
        }
        return;
    }
    case K::GameType: {
        // Both hovers are cleared and found again on each call, so nothing stays lit after the
        // pointer leaves it.
        main_hover.reset();
        gametype_hover.reset();
        if (input.pointer) {
            const auto e = menu::gametype_entry_at(menu_geometry.origin_x, 0, input.pointer->first,
                                                   input.pointer->second, menu_geometry.scale);
            // Entries 0 and 1 are the two games. Cancel comes after them and does not count as a
            // hover.
            if (e && *e < 2)
                gametype_hover = *e;
            if (e && input.left_down && !button_latch) {
                button_latch = true;
                if (*e >= 2) {
                    menu_screen = menu::Main{};
                    gametype_hover.reset();
                    // Cancelling puts the mode back to 0, so the purpose for which the dialog was
                    // opened does not linger.
                    gametype_mode = 0;
                    play("ui_click");
                } else {
                    finish_gametype(*e == 1);
                }
                return;
            }
        }
        if (!input.left_down)
            button_latch = false;
        for (const Key k : input.keys) {
            if (k == Key::Enter || k == Key::Space) {
                finish_gametype(episode_cursor != 0);
            } else if (k == Key::Up || k == Key::Down) {
                // With two choices, Up and Down both just switch. Any nonzero value, such as the 3
                // left by finish_gametype, goes back to 0.
                episode_cursor = episode_cursor == 0 ? 1 : 0;
                // A hover outranks episode_cursor when the dialog is drawn, so it is dropped to
                // let the keyboard's choice show.
                gametype_hover.reset();
                play("ui_move");
            } else if (k == Key::L) {
                menu_screen = menu::Lan{};
                lan_ui.map_index = map_index;
                lan_scan();
                play("ui_click");
            } else if (k == Key::Escape) {
                menu_screen = menu::Main{};
                gametype_hover.reset();
                gametype_mode = 0;
                play("ui_click");
            }
        }
        return;
    }
    case K::Intro: {
        // menu_pointer sets clicked from the button alone, so a new press leaves the intro
        // wherever the pointer is.
        if (menu_pointer(input).clicked) {
            menu_screen = menu::Main{};
            play("ui_click");
        }
        for (const Key k : input.keys)
            if (is_key(k, {Key::Enter, Key::Escape, Key::Space})) {
                menu_screen = menu::Main{};
                play("ui_click");
            }
        return;
    }
    case K::Credits: {
        // The wheel moves the text by whole steps, with no limit here other than the integer
        // range.
        credits_scroll = saturate(std::int64_t{credits_scroll} + input.wheel);
        for (const Key k : input.keys)
            if (k == Key::Enter || k == Key::Escape) {
                menu_screen = menu::Main{};
                play("ui_click");
            }
        return;
    }
    case K::Collections: {
        // One wheel step is 40 units. The scroll changes before the hit test below, so a click in
        // the same frame is tested against the new position.
        if (input.wheel != 0)
            collections_scroll =
                std::clamp(collections_scroll + 40.0f * static_cast<float>(input.wheel), 0.0f, COLLECTIONS_SCROLL_MAX);
        const MenuHit hit = menu_pointer(input);
        if (hit.clicked) {
            if (hit.kind == MenuHit::Ok) {
                menu_screen = menu::Main{};
                play("ui_click");
            } else if (hit.kind == MenuHit::Item) {
                // A click on an item only selects it. Nothing is applied until Equip, which works
                // on this stored selection.
                collections_sel = hit.index;
                play("ui_click");
            } else if (hit.kind == MenuHit::Equip) {
                play("ui_click");
                equip_collection_item();
            }
        }
        for (const Key k : input.keys)
            if (is_key(k, {Key::Enter, Key::Escape, Key::Space})) {
                menu_screen = menu::Main{};
                play("ui_click");
            }
        return;
    }
    case K::Registry: handle_registry_input(input); return;
    case K::Episode: handle_episode_input(input); return;
    case K::Mission: handle_mission_input(input); return;
    case K::SavedGames: handle_saved_input(input); return;
    case K::Replays: handle_replays_input(input); return;
    case K::Lan: handle_lan_input(input); return;
    case K::Lobby: handle_custom_game_input(input); return;
    // kind_of has just reported Options, so std::get finds that alternative and cannot throw; the
    // same goes for Hotkeys below.
    case K::Options: handle_options_input(input, std::get<menu::Options>(menu_screen).tab); return;
    case K::Hotkeys: handle_hotkeys_input(input, std::get<menu::Hotkeys>(menu_screen).race); return;
    case K::Connection:
    case K::Games:
    case K::MpCreate:
    // Four multiplayer screens share one handler, which is told by kind which of them is showing.
    case K::MpLobby: handle_mp_input(input, kind); return;
    }
}

// Applies the selected item by its position in COLLECTION_RECTS: 0 to 2 are console skins, 3 and 4
// unit skins, and from 5 on announcers. Reordering the rectangles would change what gets equipped.
void App::equip_collection_item() {
    const std::uint64_t item = collections_sel;
    if (item <= 4) {
        // Console items store their own index. Unit items store 0 for item 3 and 2 for item 4.
        if (item <= 2)
            live_options.game_console_skin = static_cast<std::uint8_t>(item);
        else
            live_options.game_unit_skin = item == 4 ? 2 : 0;
        // When local_player does not index a player in the world, a default race is used to load
        // the console art.
        const auto race = local_player < world.players.size() ? world.players[local_player].race
                                                              : vornakel::sim::Race::Veveda;
        // A skin whose art does not load keeps the console that is drawn now.
        if (auto art = vornakel::ConsoleArt::load(asset_root, static_cast<std::uint8_t>(race),
                                                  live_options.game_console_skin, live_options.game_unit_skin))
            console_art = std::move(art);
    } else if (item < COLLECTION_ITEMS) {
        // Announcers count from 0, so item 5 is announcer 0. The voices are told at once, along
        // with the option.
        live_options.game_announcer = static_cast<std::uint8_t>(item - 5);
        voices.set_announcer(live_options.game_announcer);
    } else {
        // An index past the last item changes nothing and skips the flush below.
        return;
    }
    flush_profiles(now());
}

void App::activate_main_item(std::uint64_t item) {
    play("ui_click");
    main_hover.reset();
    switch (item) {
    case 0:
        // gametype_mode remembers why the dialog was opened, and finish_gametype reads it: 0 leads
        // to the registry, 1 to the connection screen, 2 to the intro.
        gametype_mode = 0;
        menu_screen = menu::GameType{};
        return;
    case 1:
        gametype_mode = 1;
        // If melee_start is past the end of the map list, the current map stays selected.
        if (melee_start < maps.size())
            map_index = melee_start;
        menu_screen = menu::GameType{};
        return;
    case 2: menu_screen = menu::Options{menu::OptionsTab::Speed}; return;
    case 3: menu_screen = menu::Collections{}; return;
    case 4:
        enter_hotkey_editor();
        return;
    case 5:
        menu_screen = menu::Credits{};
        // Credits start afresh on each visit: the clock, the held keys and both scroll states are
        // reset together, so nothing carries over from an earlier visit.
        credits_started = now();
        credits_up_held = credits_down_held = false;
        credits_scroll = 0;
        credits.scroll = {};
        return;
    case 6:
        gametype_mode = 2;
        menu_screen = menu::GameType{};
        return;
    // Entry 7 lands here, as would any number outside the list.
    default: quit_requested = true; return;
    }
}

// Completes the dialog for either choice. The next screen depends on gametype_mode, which the main
// menu set before opening it.
void App::finish_gametype(bool expansion_chosen) {
    expansion = expansion_chosen;
    // The expansion is recorded as 3 here, which is why other code tests this cursor for nonzero
    // and not for 1.
    episode_cursor = expansion ? 3 : 0;
    switch (gametype_mode) {
    case 0:
        registry_for_campaign = true;
        menu_cursor = registry_cursor(profiles);
        menu_screen = menu::Registry{};
        break;
    case 1:
        // Clears the provider choice and hover of an earlier visit, so the connection screen opens
        // with nothing selected.
        mp.provider_sel = NO_PROVIDER;
        mp.provider_selected_at.reset();
        mp.hover.reset();
        mp.registry_from_mp = false;
        menu_screen = menu::Connection{};
        break;
    case 2:
        // The playlist returns to the main menu without a slide.
        last_menu_screen = menu::Main{};
        begin_intro(intro_sequence(expansion), std::nullopt);
        menu_screen = menu::Main{};
        break;
    default: break;
    }
    // Reset only after the switch has read the mode, or each choice would end up at the registry.
    gametype_hover.reset();
    gametype_mode = 0;
    play("ui_click");
}

namespace {

// A reference rectangle (x, y, w, h) holds the pixel when its placed edges enclose it.
bool holds(const menu::FrameGeometry& g, float x, float y, float w, float h, std::int32_t px, std::int32_t py) {
    // The left and upper edges belong to the rectangle, the right and lower ones do not, so a
    // pixel on a shared border has one owner. Placing x + w as an edge, instead of scaling w by
    // itself, lets touching rectangles round to the same pixel.
    return g.ref_x(x) <= px && px < g.ref_x(x + w) && g.ref_y(y) <= py && py < g.ref_y(y + h);
}

struct RefRect {
    float x, y, w, h;
};

// The mission list: eight rows of 57 from 470 down, across the whole width.
constexpr float MISSION_ROWS_TOP = 470.0f, MISSION_ROW_HEIGHT = 57.0f;
// Eight rows of 57 end at 470 + 456 = 926, above the buttons that start at 972.
constexpr std::uint64_t MISSION_ROWS = 8;

// The order defines the item numbers that menu_pointer reports and equip_collection_item
// interprets. The positions are those at scroll 0.
constexpr std::array<RefRect, COLLECTION_ITEMS> COLLECTION_RECTS = {{
    {411, 274, 353, 224}, {787, 274, 353, 224}, {1161, 274, 353, 224},
    {411, 595, 353, 224}, {787, 595, 353, 224},
    {411, 916, 353, 224}, {787, 916, 353, 224}, {1161, 916, 353, 224},
    {411, 1158, 353, 34}, {787, 1158, 353, 34}, {1161, 1158, 353, 34},
}};

// For these kinds the index is part of what is hovered, so moving from one row to the next counts
// as a new target.
bool indexed(std::uint8_t kind) {
    switch (kind) {
    case MenuHit::Row:
    case MenuHit::Tab:
    case MenuHit::Item:
    case MenuHit::Slider:
    case MenuHit::Check:
    case MenuHit::DropEntry:
    case MenuHit::Slot: return true;
    default: return false;
    }
}

}  // namespace

// Finds what lies under the pointer, then updates the shared hover and the button latch. Because
// it moves the latch, it should run once per frame: a second call with the same input would no
// longer report the click.
MenuHit App::menu_pointer(const MenuInput& input) {
    MenuHit hit;
    if (input.pointer) {
        const auto [px, py] = *input.pointer;
        const menu::FrameGeometry& g = menu_geometry;
        switch (menu::kind_of(menu_screen)) {
        case menu::MenuKind::Intro: hit.kind = MenuHit::Anywhere; break;
        case menu::MenuKind::Mission: {
            const float yr = g.to_ref_y(py);
            // The buttons are tested first. The row test that follows looks only at the height, so
            // a row is hit at any horizontal position.
            if (holds(g, 910, 972, 355, 86, px, py)) {
                hit.kind = MenuHit::Ok;
            } else if (holds(g, 1300, 972, 355, 86, px, py)) {
                hit.kind = MenuHit::Back;
            } else if (yr >= MISSION_ROWS_TOP) {
                // For yr = 600 this is 130 / 57 = 2.28, so row 2. The test above keeps a negative
                // value out of the unsigned cast. The index counts visible rows, without the
                // list's scroll position.
                const auto row = static_cast<std::uint64_t>((yr - MISSION_ROWS_TOP) / MISSION_ROW_HEIGHT);
                if (row < MISSION_ROWS) {
                    hit.kind = MenuHit::Row;
                    hit.index = row;
                }
            }
            break;
        }
        case menu::MenuKind::Lan: {
            // The rows of the text list as drawn: two header lines, then the games or the seats.
            const std::size_t lines = lan_screen_lines().size();
            const float panel = 42.0f * static_cast<float>(lines) + 108.0f + 66.0f;
            const float top = static_cast<float>(vornakel::round_i32((1440.0f - panel) * 0.5f));
            // Row numbers include the header lines, so the first game is row 2. The test on
            // hit.kind ends the loop at the first match.
            for (std::size_t r = 0; r < lines && hit.kind == MenuHit::Nothing; ++r)
                if (holds(g, 776, top + 108.0f + 42.0f * static_cast<float>(r), 1008, 42, px, py)) {
                    hit.kind = MenuHit::Row;
                    hit.index = r;
                }
            break;
        }
        case menu::MenuKind::Collections:
            for (std::size_t i = 0; i < COLLECTION_RECTS.size() && hit.kind == MenuHit::Nothing; ++i) {
                const RefRect& r = COLLECTION_RECTS[i];
                // The items scroll with the page: one at 916 is found at 416 after scrolling by
                // 500.
                if (holds(g, r.x, r.y - collections_scroll, r.w, r.h, px, py)) {
                    hit.kind = MenuHit::Item;
                    hit.index = i;
                }
            }
            // Ok and Equip stay in place, so the scroll is not subtracted for them.
            if (hit.kind == MenuHit::Nothing && holds(g, 1837, 1245, 360, 66, px, py))
                hit.kind = MenuHit::Ok;
            else if (hit.kind == MenuHit::Nothing && holds(g, 1688, 421, 410, 57, px, py))
                hit.kind = MenuHit::Equip;
            break;
        case menu::MenuKind::Options: hit = options_hit(px, py); break;
        case menu::MenuKind::Lobby: custom_game_hit(px, py, hit); break;
        case menu::MenuKind::SavedGames: saved_games_hit(px, py, hit); break;
        case menu::MenuKind::Replays: replay_browser_hit(px, py, hit); break;
        // The other list and web-UI screens' regions come with their screens.
        default: break;
        }
    }
    // Leaving every target clears the hover, so coming back to the same one plays the sound again.
    if (hit.kind == MenuHit::Nothing) {
        menu_hover.kind = MenuHit::Nothing;
    } else {
        // A change of kind is enough by itself. Otherwise only the fields that identify this kind
        // are compared; a plain button such as Ok has none.
        bool changed = hit.kind != menu_hover.kind;
        if (!changed) {
            if (indexed(hit.kind))
                changed = hit.index != menu_hover.index;
            else if (hit.kind == MenuHit::DropHeader)
                changed = hit.sub != menu_hover.sub;
            else if (hit.kind == MenuHit::SlotRace)
                changed = hit.index != menu_hover.index || hit.index2 != menu_hover.index2;
        }
        if (changed) {
            menu_hover = {hit.kind, hit.sub, hit.index, hit.index2};
            play("ui_move");
        }
    }
    // The latch still holds the previous frame's state here, so clicked is true only on the frame
    // the button goes down. It does not depend on a target, so callers must check kind as well.
    hit.clicked = input.left_down && !button_latch;
    button_latch = input.left_down;
    return hit;
}

// Returns the App to the front end: ends the network session and drops the dialogs, replay,
// selection and result screens of the last game. It does not assign menu_screen itself.
void App::open_menu() {
    end_net_session();
    open_dialog.reset();
    hovered_control.reset();
    menu_shown = true;
    briefing_shown = false;
    intro_playing = false;
    paused = false;
    replay.reset();
    game_result.reset();
    next_map.reset();
    selection.clear();
    status_text.clear();
    score_backdrop.reset();
    result_art.reset();
    result_panel = false;
    score_finish_at.reset();
    play_music("title");
}

}  // namespace qm_view
