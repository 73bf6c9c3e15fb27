// One menu frame's input on the four multiplayer screens: the frame's networking first, then the
// pointer over the targets the last frame drew, the wheel, a click, and the keys, mapped onto the
// screens' operations. A target that no longer matches the data does nothing.
#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app.hpp"

namespace qm_view {

namespace menu = vornakel::menu;
namespace mpl = vornakel::multiplayer;
namespace net = vornakel::net;
using panewick::Key;

namespace {

constexpr std::size_t CHAT_TYPING_LIMIT = 80;  // letters and digits stop here; spaces do not

// The lower-case letter or digit of a key; none for every other key.
std::optional<char> chat_char(Key k) {
    // There is no lower bound on the first test, so it depends on Key0 being the lowest key value,
    // with the ten digits in a row after it. Key3 gives '0' + 3 = '3'. The letters need to be
    // consecutive too.
    const auto v = static_cast<unsigned>(k);
    if (v <= static_cast<unsigned>(Key::Key9))
        return static_cast<char>('0' + (v - static_cast<unsigned>(Key::Key0)));
    if (v >= static_cast<unsigned>(Key::A) && v <= static_cast<unsigned>(Key::Z))
        return static_cast<char>('a' + (v - static_cast<unsigned>(Key::A)));
    return std::nullopt;
}

// Removes the last whole UTF-8 character.
void pop_char(std::string& s) {
    // Bytes of the form 10xxxxxx continue a character, so they are passed over and then the lead
    // byte is dropped as well. For C3 A9, end goes from 2 to 1 and the string is cut to 0. An
    // empty string stays empty.
    std::size_t end = s.size();
    while (end > 0 && (static_cast<unsigned char>(s[end - 1]) & 0xC0) == 0x80)
        --end;
    s.resize(end > 0 ? end - 1 : 0);
}

}  // namespace

void App::handle_mp_input(const MenuInput& input, menu::MenuKind screen) {
    lobby_network_frame();
    // A click is the change from up to down. The latch is updated before the early return below,
    // so a button held while the screen changes does not count as a new click on the next screen.
    const bool click = input.left_down && !button_latch;
    button_latch = input.left_down;
    // The frame's networking may have left the screen (the lobby opened, the host was lost, the
    // match began): the targets and keys of this frame belong to the screen that was drawn.
    if (!menu_shown || menu::kind_of(menu_screen) != screen)
        return;

    // This points into mp.hits, which the next draw clears, so it must not be kept beyond this
    // call.
    const MpHit* hit = input.pointer ? hit_at(mp.hits, input.pointer->first, input.pointer->second) : nullptr;
    if (hit) {
        // The sound plays when the pointer reaches a different target, not on each frame it rests
        // there.
        if (!mp.hover || !same_target(mp.hover->first, mp.hover->second, hit->target, hit->index)) {
            mp.hover = std::pair{hit->target, hit->index};
            play("ui_move");
        }
    } else {
        mp.hover.reset();
    }

    if (screen == menu::MenuKind::MpCreate && input.wheel != 0)
        mp_scroll(input.wheel);

    // An open list takes the whole click: on an entry it chooses, anywhere else it just closes.
    // Returning here also drops this frame's keys. The list is moved out and cleared first, so
    // mp_choose works from its own copy.
    if (click && mp.open_drop) {
        const OpenDrop drop = std::move(*mp.open_drop);
        mp.open_drop.reset();
        if (hit && hit->target == MpTarget::DropItem) {
            play("ui_click");
            mp_choose(drop, hit->index);
        }
        return;
    }
    if (click && hit)
        mp_click(*hit, screen);

    for (const Key k : input.keys) {
        // Checked again for each key, since the OK or Cancel of an earlier key may have changed
        // the screen.
        if (!menu_shown || menu::kind_of(menu_screen) != screen)
            return;  // the rest of the frame's keys are for a screen not drawn yet
        if (k == Key::Escape && mp.open_drop) {
            mp.open_drop.reset();
            continue;
        }
        // Chat sees a key before the menu does. It passes on Enter with an empty line, Escape and
        // the arrows, so those still reach the switch.
        if (screen == menu::MenuKind::MpLobby && mp_chat_key(k))
            continue;
        switch (k) {
        case Key::Enter: mp_ok(menu_screen); break;
        case Key::Escape: mp_cancel(menu_screen); break;
        case Key::Up:
        case Key::Down: mp_select_key(screen, k == Key::Down); break;
        default: break;
        }
    }
}

void App::mp_click(const MpHit& hit, menu::MenuKind screen) {
    const auto local_peer = [&]() -> std::uint8_t { return mp.host_link ? mp.host_link->you.value_or(0) : 0; };
    switch (hit.target) {
    case MpTarget::Row:
        switch (screen) {
        case menu::MenuKind::Connection:
            if (hit.index != 0)
                return;  // the one row is the local area network
            // Setting the time starts the protocol panel's slide in draw_mp_connection. Clicking
            // the row again when it is already selected plays the sound but does not restart the
            // slide.
            if (mp.provider_sel != 0) {
                mp.provider_sel = 0;
                mp.provider_selected_at = now();
            }
            play("ui_click");
            return;
        case menu::MenuKind::Games:
            // The row was drawn from an earlier list, which networking may have shortened since.
            if (hit.index >= mp.games.size())
                return;
            // A click on the game already selected acts as OK, so two clicks on a row join it.
            if (mp.game_sel == hit.index) {
                mp_ok(menu_screen);
            } else {
                mp.game_sel = static_cast<std::size_t>(hit.index);
                play("ui_click");
            }
            return;
        case menu::MenuKind::MpCreate: mp_pick_row(static_cast<std::size_t>(hit.index)); return;
        default: return;
        }
    case MpTarget::Ok: mp_ok(menu_screen); return;
    case MpTarget::Cancel:
    case MpTarget::Dismiss: mp_cancel(menu_screen); return;
    case MpTarget::CreateGame:
        play("ui_click");
        mp_enter_create();
        return;
    case MpTarget::ScrollUp: mp_scroll(-1); return;
    case MpTarget::ScrollDown: mp_scroll(1); return;
    case MpTarget::Type:
    case MpTarget::Split:
    case MpTarget::Resources:
    case MpTarget::Minutes:
    case MpTarget::Occupant:
    case MpTarget::Race:
    case MpTarget::Colour:
    case MpTarget::ObserverPlace: mp_open_combo(hit.target, static_cast<std::size_t>(hit.index)); return;
    case MpTarget::DropItem: return;
    // The score overlay's targets: its own input in the match acts on them.
    case MpTarget::ScoreTab:
    case MpTarget::SaveReplay:
    case MpTarget::WatchReplay: return;
    case MpTarget::Slower:
        // An unset speed counts as FASTEST_SPEED: the first Slower gives one below it, and the
        // first Faster stores it outright. The steps stop at 0 and FASTEST_SPEED.
        mp.speed = mp.speed ? (*mp.speed > 0 ? *mp.speed - 1 : 0) : FASTEST_SPEED - 1;
        play("ui_click");
        return;
    case MpTarget::Faster:
        mp.speed = mp.speed ? std::min(*mp.speed + 1, FASTEST_SPEED) : FASTEST_SPEED;
        play("ui_click");
        return;
    case MpTarget::Team: {
        if (!mp.lobby)
            return;
        const std::uint8_t p = local_peer();
        const auto& slots = mp.lobby->slots;
        // A player who holds a slot moves from it to the team. One without a slot is taken to be
        // an observer and leaves that place for the team. A refused move makes no sound.
        const auto held = std::find_if(slots.begin(), slots.end(),
                                       [&](const mpl::LobbySlot& s) { return s.occupant.is_human(p); });
        const auto team = static_cast<std::size_t>(hit.index);
        const auto moved = held != slots.end()
                               ? mp.lobby->move_to_team(static_cast<std::size_t>(held - slots.begin()), team)
                               : mp.lobby->leave_observers(p, team);
        if (moved)
            play("ui_click");
        return;
    }
    case MpTarget::Observers: {
        if (!mp.lobby)
            return;
        const std::uint8_t p = local_peer();
        // The header works as a switch: an observer goes back to the slots with no team named,
        // anyone else becomes an observer.
        const auto moved = mp.lobby->observer_of_peer(p) ? mp.lobby->leave_observers(p, std::nullopt)
                                                         : mp.lobby->move_to_observer(p);
        if (moved)
            play("ui_click");
        return;
    }
    }
}

// entry is the row picked in the list, and drop.index is the slot or place the list was opened
// for. The cases read rows by position, so they must agree with the order in which the lists are
// filled.
void App::mp_choose(const OpenDrop& drop, std::uint64_t entry) {
    const std::size_t i = drop.index;
    switch (drop.kind) {
    case MpTarget::Type:
        mp.create_type = entry < GAME_TYPE_CHOICES.size() ? GAME_TYPE_CHOICES[entry].value : NO_GAME_TYPE;
        // The split choices depend on the game type, so an earlier split may not exist for the new
        // one.
        mp.create_split.reset();
        return;
    case MpTarget::Split: {
        // Two players are assumed when no map information is found. The cap at 255 comes before
        // the narrowing cast, which would turn 256 into 0.
        unsigned n = 2;
        if (mp.create_map)
            if (const auto info = mp_info(*mp.create_map))
                n = info->players;
        const auto type = mpl::game_type_from_byte(mp.game_type()).value_or(mpl::GameType::TopVsBottom);
        const auto choices = mpl::team_choices(type, static_cast<std::uint8_t>(std::min(n, 255u)));
        if (entry < choices.size())
            mp.create_split = choices[entry];
        else
            mp.create_split.reset();
        return;
    }
    case MpTarget::Resources: mp.greed_index = static_cast<std::size_t>(std::min<std::uint64_t>(entry, 3)); return;
    case MpTarget::Minutes: mp.slaughter_index = static_cast<std::size_t>(std::min<std::uint64_t>(entry, 3)); return;
    case MpTarget::Occupant:
        if (mp.lobby)
            mp.lobby->set_occupant(i, entry == 0   ? mpl::Occupant::open()
                                      : entry == 1 ? mpl::Occupant::closed()
                                                   : mpl::Occupant::computer());
        return;
    case MpTarget::Race: {
        // With rows limited to 0 to 3 the byte is 1 to 4, so row 2 gives 3, "Vedadod". The result
        // of lobby_race_from_byte is dereferenced unchecked and must exist for all four.
        if (entry > 3 || !mp.lobby || i >= mp.lobby->slots.size())
            return;
        const auto race = static_cast<std::uint8_t>(entry + 1);
        mp.lobby->slots[i].race = *mpl::lobby_race_from_byte(race);
        // A guest changes its own copy at once and also tells the host. The message carries the
        // race but no slot number.
        if (mp.host_link)
            (void)mp.host_link->transport.send(net::msg::LobbyRace{race});
        return;
    }
    case MpTarget::Colour: {
        if (!mp.lobby)
            return;
        // The row counts through the free colours and is not a colour number itself: with 0, 2 and
        // 5 free, row 1 means colour 2.
        const std::vector<std::uint8_t> free = mp.lobby->free_colors();
        if (entry >= free.size() || i >= mp.lobby->slots.size())
            return;
        mp.lobby->slots[i].color = free[entry];
        if (mp.host_link)
            (void)mp.host_link->transport.send(net::msg::LobbyColor{free[entry]});
        return;
    }
    case MpTarget::ObserverPlace:
        if (mp.lobby && i < mp.lobby->observers.size())
            mp.lobby->observers[i] = entry == 0 ? mpl::Occupant::open() : mpl::Occupant::closed();
        return;
    default: return;
    }
}

// Returns true when the key is used up by the chat line, and false when the caller should treat it
// as a menu key.
bool App::mp_chat_key(Key k) {
    std::string& line = mp.chat_input;
    switch (k) {
    case Key::Backspace:
        pop_char(line);
        return true;
    case Key::Enter: {
        if (line.empty())
            return false;  // on to OK
        // A moved-from string has no guaranteed content, so clear() is what makes the line empty.
        std::string text = std::move(line);
        line.clear();
        // Built before text is moved into the message. A guest sends the bare text, while the host
        // sends the line with the name already in front; both add the named form to their own
        // chat.
        std::string formed = fmt::format("{}: {}", active_name(), text);
        if (mp.host_link) {
            (void)mp.host_link->transport.send(net::msg::Chat{0, std::move(text)});
        } else if (lan_ui.peers) {
            lan_ui.peers->send_all(net::msg::Chat{0, formed});
        }
        mp_chat_line(std::move(formed));
        return true;
    }
    // A leading space is ignored but still counts as used.
    case Key::Space:
        if (!line.empty())
            line.push_back(' ');
        return true;
    default: break;
    }
    const std::optional<char> c = chat_char(k);
    if (!c)
        return false;
    if (line.size() < CHAT_TYPING_LIMIT)
        line.push_back(*c);
    return true;
}

void App::mp_select_key(menu::MenuKind screen, bool down) {
    switch (screen) {
    case menu::MenuKind::Connection:
        if (mp.provider_sel != 0) {
            mp.provider_sel = 0;
            mp.provider_selected_at = now();
            play("ui_move");
        }
        return;
    case menu::MenuKind::Games: {
        if (mp.games.empty())
            return;
        const std::size_t last = mp.games.size() - 1;
        // The first press selects the top game whichever arrow it was. Later ones stop at the
        // ends, and limiting to last also brings back an index left beyond a shortened list.
        if (!mp.game_sel)
            mp.game_sel = 0;
        else if (down)
            mp.game_sel = std::min(*mp.game_sel + 1, last);
        else
            mp.game_sel = std::min(*mp.game_sel > 0 ? *mp.game_sel - 1 : 0, last);
        return;
    }
    case menu::MenuKind::MpCreate: {
        std::vector<std::size_t> maps_shown;
        // Rows of other kinds are left out, so the arrows step from map to map. If the current map
        // is not among those listed, the first one is picked.
        for (const ClassicRow& r : mp_map_rows())
            if (r.kind == ClassicRow::Kind::Map)
                maps_shown.push_back(r.map);
        if (maps_shown.empty())
            return;
        const auto at = mp.create_map ? std::find(maps_shown.begin(), maps_shown.end(), *mp.create_map)
                                      : maps_shown.end();
        std::size_t pick = 0;
        if (at != maps_shown.end()) {
            const auto pos = static_cast<std::size_t>(at - maps_shown.begin());
            pick = down ? std::min(pos + 1, maps_shown.size() - 1) : (pos > 0 ? pos - 1 : 0);
        }
        mp.create_map = maps_shown[pick];
        // The split choices also depend on the map's player count, so a new map clears the old
        // split.
        mp.create_split.reset();
        mp_scroll_to_selection();
        return;
    }
    default: return;
    }
}

}  // namespace qm_view
