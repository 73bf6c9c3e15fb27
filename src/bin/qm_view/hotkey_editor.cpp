// The hotkey editor: its entry from the main menu, the binding operations, Save and Cancel, and
// the per-frame input over the hit lists the previous frame's drawing filled.
#include "hotkey_editor.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "app.hpp"
#include "core/saturating.hpp"

namespace qm_view {

namespace menu = vornakel::menu;
namespace hotkey_data = vornakel::hotkey_data;
using panewick::Key;

namespace {

// Runs an editing session on the live binding table. Entry takes a copy of the table and
// bind_hotkey then changes the table in place; Save writes it out, Cancel puts the copy back and
// Escape leaves with the edits kept in memory. Each frame's input handles keys first, then the
// pointer, which it tests against boxes recorded by the last drawing. button_latch, shared with
// the restore prompt, makes a held button count as one press until it is released. The free
// functions before the App methods parse the drawing switches and work out texts, rows and tab
// hits.
constexpr std::uint64_t HOTKEYS_ENTRY = 4;

// Takes the first match, which is enough for unit cells, since the grid leaves gaps between them.
// The pointer leads into the list, so it is valid only until the list is next changed.
const HotkeyHit* first_hit(const std::vector<HotkeyHit>& hits, std::pair<std::int32_t, std::int32_t> p) {
    for (const HotkeyHit& h : hits)
        if (h.holds(p.first, p.second))
            return &h;
    return nullptr;
}

// Command buttons may overlap: the one drawn last lies on top and is the one the player sees.
const HotkeyHit* top_hit(const std::vector<HotkeyHit>& hits, std::pair<std::int32_t, std::int32_t> p) {
    for (auto it = hits.rbegin(); it != hits.rend(); ++it)
        if (it->holds(p.first, p.second))
            return &*it;
    return nullptr;
}

// Covers the space and codes 9 to 13 (tab to carriage return) whatever the locale, and takes bytes
// above 127, which a plain isspace call on a negative char must not be given.
bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

// The whole text must be one finite number, or the fallback is used. "1.5" gives 1.5, while
// "1.5px", " 1.5", "+1.5", "inf" and an empty string all give the fallback, as from_chars accepts
// neither leading blanks nor a plus sign.
float drawing_switch(const char* text, float fallback) {
    if (text == nullptr)
        return fallback;
    const char* end = text + std::strlen(text);
    float v = 0;
    const auto [ptr, ec] = std::from_chars(text, end, v);
    if (ec != std::errc{} || ptr != end || !std::isfinite(v))
        return fallback;
    return v;
}

// Each field's own default is passed as its fallback, so an unset or malformed variable leaves
// that field as it was.
HotkeyDrawSwitches HotkeyDrawSwitches::from_env() {
    HotkeyDrawSwitches s;
    s.unit_offset_x = drawing_switch(std::getenv("VK_UNIT_OFFX"), s.unit_offset_x);
    s.unit_offset_y = drawing_switch(std::getenv("VK_UNIT_OFFY"), s.unit_offset_y);
    s.key_px = drawing_switch(std::getenv("VK_KEY_PX"), s.key_px);
    s.key_scale = drawing_switch(std::getenv("VK_KEY_YS"), s.key_scale);
    s.hint_phase = drawing_switch(std::getenv("VK_HINT_PHASE"), s.hint_phase);
    s.title_scale = drawing_switch(std::getenv("VK_MORPH_YS"), s.title_scale);
    s.default_scale = drawing_switch(std::getenv("VK_DEF_YS"), s.default_scale);
    return s;
}

std::pair<std::string_view, std::string_view> hotkey_card_title(std::string_view label) {
    static constexpr std::array<std::array<std::string_view, 3>, 8> TITLES = {{
        {"generalLifted", "glue_hotkeysPanel_lifted_actionCard", "General - Lifted"},
        {"basicStructure", "glue_hotkeysPanel_basicStructure_actionCard", "Basic Structure"},
        {"generalCloaked", "glue_hotkeysPanel_cloaked_actionCard", "General - Cloaked"},
        {"generalTankMode", "glue_hotkeysPanel_tankMode_actionCard", "General - Tank Mode"},
        {"generalBurrowed", "glue_hotkeysPanel_burrowed_actionCard", "General - Burrowed"},
        {"generalSiegeMode", "glue_hotkeysPanel_siegeMode_actionCard", "General - Siege Mode"},
        {"generalUncloaked", "glue_hotkeysPanel_uncloaked_actionCard", "General - Uncloaked"},
        {"advancedStructure", "glue_hotkeysPanel_advancedStructure_actionCard", "Advanced Structure"},
    }};
    // A label that matches no row falls through to the general title, so an unknown card still
    // gets a heading.
    for (const auto& t : TITLES)
        if (t[0] == label)
            return {t[1], t[2]};
    return {"glue_hotkeysPanel_general_actionCard", "General"};
}

std::string hotkey_unit_line(std::string_view race_word, std::string_view name) {
    // Avoids naming the race twice: for "Vare", the name "Vare Scout" is cut to "Scout" and the
    // result is "Vare Scout", not "Vare Vare Scout". Blanks are trimmed only when the race word
    // was removed; any other name is kept as it is.
    if (!race_word.empty() && name.starts_with(race_word)) {
        name.remove_prefix(race_word.size());
        while (!name.empty() && is_blank(name.front()))
            name.remove_prefix(1);
        while (!name.empty() && is_blank(name.back()))
            name.remove_suffix(1);
    }
    return fmt::format("{} {}", race_word, name);
}

std::pair<std::string_view, std::optional<std::string_view>> hotkey_label_lines(std::string_view label) {
    // Returns the line starting at `from` and the position of its newline, or npos on the last
    // line. "Stop\r\nHalt" gives "Stop" and "Halt"; a third line would be ignored. The results are
    // views into the label, so the label must outlive them.
    const auto line_at = [&](std::size_t from) {
        const std::size_t end = label.find('\n', from);
        std::string_view line = label.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
        if (end != std::string_view::npos && line.ends_with('\r'))
            line.remove_suffix(1);
        return std::pair{line, end};
    };
    const auto [title, end] = line_at(0);
    if (end == std::string_view::npos)
        return {title, std::nullopt};
    // An empty second line is no description: it would only leave a gap above the default line.
    const std::string_view second = line_at(end + 1).first;
    if (second.empty())
        return {title, std::nullopt};
    return {title, second};
}

// A description takes precedence over the share count: with both, the row is 1190, not 1172.
float hotkey_default_row(bool description, std::uint64_t share) {
    if (description)
        return 1190.0f;
    return share > 1 ? 1172.0f : 1143.0f;
}

bool hotkey_tab_hit(const menu::FrameGeometry& g, RefBox tab, std::pair<std::int32_t, std::int32_t> p) {
    // Origin and size are truncated separately, and the right and bottom edges are excluded. With
    // scale 0.5, x 101 and w 75, the tab covers 37 columns, from box_x + 50 to box_x + 86. Only
    // the columns are shifted by the box.
    const float k = g.ref_scale;
    const std::int64_t x0 = std::int64_t{g.box_x} + vornakel::trunc_to_i32(tab.x * k);
    const std::int64_t x1 = x0 + vornakel::trunc_to_i32(tab.w * k);
    const std::int64_t y0 = vornakel::trunc_to_i32(tab.y * k);
    const std::int64_t y1 = y0 + vornakel::trunc_to_i32(tab.h * k);
    return p.first >= x0 && p.first < x1 && p.second >= y0 && p.second < y1;
}

menu::HotkeyRace next_hotkey_race(menu::HotkeyRace race) {
    switch (race) {
    case menu::HotkeyRace::Veveda: return menu::HotkeyRace::Vedadod;
    case menu::HotkeyRace::Vedadod: return menu::HotkeyRace::Vare;
    case menu::HotkeyRace::Vare: return menu::HotkeyRace::Veveda;
    }
    // Reached only by a value outside the enum, which is treated like the first race.
    return menu::HotkeyRace::Vedadod;
}

const vornakel::HotkeyData& App::hotkey_panel() const {
    return hotkey_data_source ? *hotkey_data_source : vornakel::HotkeyData::get();
}

void App::enter_hotkey_editor() {
    // What the player edits now is what Cancel will return to, saved or not.
    saved_hotkey_bindings = hotkey_bindings;
    hotkey_selected_unit.reset();
    hotkey_capture.reset();
    // Counted afresh on each entry, because Cancel empties the list without looking at the table
    // it puts back.
    hotkey_data::UnboundUnits unbound = hotkey_data::unbound_units(hotkey_bindings, hotkey_panel());
    unbound_units = std::move(unbound.units);
    hotkey_unbound_warning = unbound.warning;
    menu_screen = menu::Hotkeys{menu::HotkeyRace::Veveda};
}

// Changes only the table in memory: the file waits for Save, and Cancel can still undo this, as
// the copy made on entry is untouched. The list is emptied rather than recounted, on the
// assumption that the defaults leave no unit unbound.
void App::restore_hotkey_defaults() {
    hotkey_bindings = hotkey_panel().default_bindings();
    unbound_units.clear();
    hotkey_unbound_warning = false;
}

void App::bind_hotkey(std::uint16_t action, char letter) {
    // The letter must be 'A' to 'Z'. The rebind gets both forms: for 'H' the character 'H' and the
    // code 72 - 65 + 97 = 104, which is 'h'.
    const auto code = static_cast<std::uint16_t>(letter - 'A' + 'a');
    hotkey_data::UnboundUnits unbound =
        hotkey_data::apply_rebind(hotkey_bindings, action, static_cast<char32_t>(letter), code, hotkey_panel());
    unbound_units = std::move(unbound.units);
    hotkey_unbound_warning = unbound.warning;
}

// Goes through bind_hotkey, so the unbound list and the warning are refreshed just as after a
// typed letter.
void App::rebind_hotkey() { bind_hotkey(664, 'H'); }

// Leaves the bindings alone, which is why Escape can use it to keep unsaved edits. The cursor is
// put on entry 4 of the main menu.
void App::leave_hotkey_editor() {
    menu_screen = menu::Main{};
    menu_cursor = HOTKEYS_ENTRY;
}

void App::hotkey_editor_save() {
    // A table that did not reach the file is not called saved: the player stays to see why.
    if (auto saved = save_hotkeys(); !saved) {
        status(fmt::format("cannot save hotkeys: {}", saved.error()));
        return;
    }
    // The copy made on entry is now out of date, but it need not be renewed here: the next entry
    // takes a new one.
    leave_hotkey_editor();
}

void App::hotkey_editor_cancel() {
    // Returns to the table as it was on entry, also after a save that failed in between.
    hotkey_bindings = saved_hotkey_bindings;
    unbound_units.clear();
    hotkey_unbound_warning = false;
    leave_hotkey_editor();
}

void App::handle_hotkey_prompt(const MenuInput& input) {
    for (const Key k : input.keys) {
        if (k == Key::Enter || k == Key::Space)
            restore_hotkey_defaults();
        if (k == Key::Enter || k == Key::Space || k == Key::Escape) {
            hotkey_restore_prompt = false;
            play("ui_click");
        }
    }
    // The press on Restore that opened the prompt has already set the latch, so holding the button
    // down can't answer the question. A new press outside both buttons is used up too, and the
    // prompt stays open.
    if (input.pointer && input.left_down && !button_latch) {
        button_latch = true;
        const bool on_continue = ref_hit(menu_geometry, HOTKEY_PROMPT_CONTINUE, *input.pointer);
        if (on_continue)
            restore_hotkey_defaults();
        if (on_continue || ref_hit(menu_geometry, HOTKEY_PROMPT_CANCEL, *input.pointer)) {
            hotkey_restore_prompt = false;
            play("ui_click");
        }
    }
    // Needed here as well, since the main handler returns before its own release check while the
    // prompt is open.
    if (!input.left_down)
        button_latch = false;
}

void App::handle_hotkeys_input(const MenuInput& input, menu::HotkeyRace race) {
    if (hotkey_restore_prompt)
        return handle_hotkey_prompt(input);

    for (const Key k : input.keys) {
        // Relies on Key::A to Key::Z being consecutive. The capture is not cleared after a
        // binding, so a second letter rebinds the same command.
        if (hotkey_capture && k >= Key::A && k <= Key::Z) {
            bind_hotkey(*hotkey_capture, static_cast<char>('A' + (static_cast<int>(k) - static_cast<int>(Key::A))));
            play("ui_click");
        } else if (k == Key::F12) {
            capture_requested = true;
        } else if (k == Key::Escape) {
            // Edits stay in force, neither saved nor reverted; nothing else of the frame belongs
            // to the editor any more.
            leave_hotkey_editor();
            play("ui_click");
            return;
        } else if (k == Key::Tab) {
            // Updates the local race too, so two Tabs in one frame move two races on. The selected
            // unit and the capture belong to the old race and are dropped, or a letter could
            // rebind a command no longer in view.
            race = next_hotkey_race(race);
            menu_screen = menu::Hotkeys{race};
            hotkey_hover_unit.reset();
            hotkey_selected_unit.reset();
            hotkey_capture.reset();
            play("ui_click");
        }
    }

    const bool held = input.left_down;
    if (input.pointer) {
        const auto p = *input.pointer;
        const menu::FrameGeometry& g = menu_geometry;
        // True only on the first frame of a press: once a branch below sets the latch, the button
        // must be released before another press counts.
        bool edge = held && !button_latch;
        if (edge) {
            // Save is tested before Cancel, so their shared strip saves.
            if (ref_hit(g, HOTKEY_RESTORE, p)) {
                // Set before the early return so that the prompt, which takes over on the next
                // frame, sees this press as already used.
                button_latch = true;
                hotkey_restore_prompt = true;
                play("ui_click");
                return;
            }
            if (ref_hit(g, HOTKEY_SAVE, p)) {
                button_latch = true;
                hotkey_editor_save();
                play("ui_click");
                return;
            }
            if (ref_hit(g, HOTKEY_CANCEL, p)) {
                button_latch = true;
                hotkey_editor_cancel();
                play("ui_click");
                return;
            }
        }

        // The old picks are kept so that the move sound plays when the pointer enters a tab or
        // unit, not on each frame it rests there.
        const std::uint8_t tab_before = hotkey_race_tab;
        const std::optional<std::uint16_t> unit_before = hotkey_hover_unit;
        std::uint8_t tab = NO_PICK8;
        for (std::uint8_t i = 0; i < HOTKEY_TABS.size() && tab == NO_PICK8; ++i)
            if (hotkey_tab_hit(g, HOTKEY_TABS[i], p))
                tab = i;
        if (tab != NO_PICK8 && edge) {
            // The press is spent on the tab: no cell under it is selected in this frame.
            button_latch = true;
            edge = false;
            // The tab's index becomes the race, so HOTKEY_TABS must follow the order of the enum.
            menu_screen = menu::Hotkeys{static_cast<menu::HotkeyRace>(tab)};
            hotkey_hover_unit.reset();
            hotkey_selected_unit.reset();
            hotkey_capture.reset();
            play("ui_click");
        }
        hotkey_race_tab = tab;

        const HotkeyHit* unit = first_hit(hotkey_units, p);
        hotkey_hover_unit = unit ? std::optional<std::uint16_t>(unit->id) : std::nullopt;
        if (tab != NO_PICK8 && tab != tab_before)
            play("ui_move");
        if (hotkey_hover_unit && hotkey_hover_unit != unit_before)
            play("ui_move");

        if (edge) {
            button_latch = true;
            if (const HotkeyHit* command = top_hit(hotkey_cards, p)) {
                // Arms the capture for later frames: this frame's keys were handled before the
                // pointer, so a letter pressed together with the click is not bound to this
                // command.
                hotkey_capture = command->id;
                play("ui_click");
            }
            // Comes after the command test and clears the capture, since an armed command belongs
            // to the unit shown before.
            if (hotkey_hover_unit) {
                hotkey_selected_unit = hotkey_hover_unit;
                hotkey_capture.reset();
                play("ui_click");
            }
        }
    }
    // Stands outside the pointer check, so a release is noticed even when the pointer has no
    // position.
    if (!held)
        button_latch = false;
}

}  // namespace qm_view
