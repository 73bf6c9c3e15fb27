// The command radial's page for a selection: each unit's card, the commands every card shows,
// their labels by kind, the retail tooltip as help and whether every unit can use them now.
#include <algorithm>
#include <array>
#include <optional>

#include "app.hpp"
#include "commands_parts.hpp"
#include "pad_wheel.hpp"
#include "tooltip_text.hpp"

namespace qm_view {

namespace {

using vornakel::Act;
using vornakel::Button;
namespace buttons = vornakel::buttons;

// Two buttons are the same command when these agree; the condition routine is not compared.
struct CommandKey {
    std::uint32_t act = 0;
    std::uint16_t act_arg = 0;
    std::uint16_t cond_arg = 0;
    bool operator==(const CommandKey&) const = default;
};

CommandKey key_of(const Button& b) { return {b.act, b.act_arg, b.cond_arg}; }

// Shown and enabled, shown only, or not on the card at all.
enum class Offer : std::uint8_t { Enabled, Disabled, Missing };

// A card may hold the same command in more than one slot. An enabled slot settles it at once; a
// disabled one is only remembered, since an enabled one may follow.
Offer offer(const buttons::Card& card, const CommandKey& key) {
    Offer best = Offer::Missing;
    for (const buttons::Slot& s : card) {
        if (s.state == buttons::State::Hidden || !(key_of(s.button) == key)) continue;
        if (s.state == buttons::State::Enabled) return Offer::Enabled;
        best = Offer::Disabled;
    }
    return best;
}

// Game string number n counts from 1; 0 and numbers past the table are no text.
std::string game_string(const App& app, std::uint32_t n) {
    // The test for 0 must come before the subtraction, which would otherwise wrap to a huge index.
    if (n == 0 || !app.game_data) return {};
    const std::string* s = app.game_data->strings.get(n - std::size_t{1});
    return s ? *s : std::string();
}

// Entry i of the game string table (from 0); empty past its end.
std::string string_entry(const App& app, std::size_t i) {
    if (!app.game_data) return {};
    const std::string* s = app.game_data->strings.get(i);
    return s ? *s : std::string();
}

// The low byte of the argument is the index, so 0x0105 reads entry 5. An index past the table
// leaves the label at 0, which game_string turns into empty text, and the fallback name is then
// used for techs and upgrades alike.
std::string tech_name(const App& app, std::uint16_t act_arg, bool upgrade) {
    const std::size_t n = act_arg & 0xFF;
    std::uint16_t label = 0;
    if (app.game_data) {
        if (upgrade && n < app.game_data->upgrades.size()) label = app.game_data->upgrades[n].label;
        if (!upgrade && n < app.game_data->techs.size()) label = app.game_data->techs[n].label;
    }
    std::string name = game_string(app, label);
    return name.empty() ? std::string("Upgrade") : name;
}

// Fixed commands have their label here; techs, upgrades and things to build take theirs from the
// game data. The result is not empty in any case, so an entry can be shown even without game data.
std::string label_of(const App& app, Act act, const Button& b) {
    switch (act) {
    case Act::Move: return "Move";
    case Act::Stop:
    case Act::StopOrMerge: return "Stop";
    case Act::Attack: return "Attack";
    case Act::Patrol: return "Patrol";
    case Act::Hold: return "Hold Position";
    case Act::Repair: return "Repair";
    case Act::Gather: return "Gather";
    case Act::ReturnCargo: return "Return Cargo";
    case Act::Rally: return "Set Rally Point";
    case Act::StimPacks:
    case Act::Research:
    case Act::TargetTech: return tech_name(app, b.act_arg, false);
    case Act::Upgrade: return tech_name(app, b.act_arg, true);
    case Act::LiftOff: return "Lift Off";
    case Act::Land: return "Land";
    case Act::CancelLast:
    case Act::CancelAddon:
    case Act::CancelConstruction:
    case Act::CancelMorph:
    case Act::CancelTarget: return "Cancel";
    case Act::Siege: return "Siege Mode";
    case Act::Unsiege: return "Unsiege";
    case Act::Burrow: return "Burrow";
    case Act::Unburrow: return "Unburrow";
    case Act::Cloak: return "Cloak";
    case Act::Decloak: return "Decloak";
    case Act::MergeAvatar: return "Warp Avatar";
    case Act::MergeDarkAvatar: return "Meld Dark Avatar";
    case Act::Load: return "Load";
    case Act::Unload: return "Unload";
    case Act::Nuke: return "Nuclear Strike";
    case Act::Heal: return "Heal";
    case Act::Infest: return "Infest";
    case Act::SpawnLarva: return "Spawn Larva";
    case Act::RechargeShields: return "Recharge Shields";
    case Act::PlaceBeacon: return "Place Beacon";
    case Act::Build:
    case Act::DroneBuild:
    case Act::Train:
    case Act::Addon:
    case Act::MorphUnit:
    case Act::MorphBuilding:
    case Act::TrainHangar: {
        // The argument is used directly as an entry counted from 0, unlike the labels in
        // tech_name, which are numbers counted from 1.
        std::string name = string_entry(app, b.act_arg);
        return name.empty() ? std::string("Action") : name;
    }
    // Named rather than covered by a default, so that a compiler which checks enum switches can
    // point out an act added later.
    case Act::Card:
    case Act::Special:
    case Act::Unclassified: break;
    }
    return "Action";
}

}  // namespace

// Builds the entries a whole selection has in common. It makes one card per unit, takes the
// visible commands of the first card as candidates and keeps those that show on the other cards
// too. No units gives an empty page without a title.
WheelPage wheel_page_for_selection(const App& app, std::span<const vornakel::sim::SimUnit> units, bool force,
                                   std::uint16_t set, const vornakel::button_sets::Sets* sets) {
    WheelPage page;
    if (units.empty()) return page;
    page.title = units.size() > 1                                ? "Group Commands"
                 : commands::is_building(app.world, units.front()) ? "Building Commands"
                                                                   : "Unit Commands";
    // A foreign button set is forced for a single unit only; a group falls back to the units' own
    // cards.
    const bool forced = force && units.size() == 1 && set != buttons::OWN_SET;
    std::vector<buttons::Card> cards;
    cards.reserve(units.size());
    for (const vornakel::sim::SimUnit& u : units) cards.push_back(buttons::card_of_set(app.world, u, forced, set, sets));

    // The first card is enough as a source, since a command it lacks cannot be shared by the whole
    // selection. Its slot order becomes the order on the wheel, and the search keeps a command in
    // two slots from being listed twice.
    std::vector<CommandKey> candidates;
    for (const buttons::Slot& s : cards.front())
        if (s.state != buttons::State::Hidden &&
            std::find(candidates.begin(), candidates.end(), key_of(s.button)) == candidates.end())
            candidates.push_back(key_of(s.button));

    for (const CommandKey& key : candidates) {
        // Counted by entries added, so candidates that some unit lacks do not use up room.
        if (page.entries.size() >= WHEEL_PAGE_ENTRIES) break;
        bool everyone = true, enabled = true;
        for (const buttons::Card& card : cards) {
            const Offer o = offer(card, key);
            // One unit without the command removes it from the page; one unit that cannot use it
            // now merely greys it. If two units offer it enabled and a third disabled, the entry
            // is listed with enabled 0.
            everyone = everyone && o != Offer::Missing;
            enabled = enabled && o == Offer::Enabled;
        }
        if (!everyone) continue;
        const auto& first = cards.front();
        // The key came from a visible slot of this same card, so the search finds one and the
        // iterator can be dereferenced below.
        const auto at = std::find_if(first.begin(), first.end(), [&](const buttons::Slot& s) {
            return s.state != buttons::State::Hidden && key_of(s.button) == key;
        });
        const Button& b = at->button;
        const Act act = Act::of(b.act);
        WheelEntry e;
        e.action = WHEEL_COMMAND;
        // The index refers to the first unit's card, so it has meaning only together with that
        // unit and the set stored in the entry.
        e.slot = static_cast<std::uint64_t>(at - first.begin());
        e.enabled = enabled ? 1 : 0;
        // A disabled command explains itself with its disabled text if it has one, and otherwise
        // keeps the enabled text.
        const std::uint16_t s = enabled || b.disabled_string == 0 ? b.enabled_string : b.disabled_string;
        // String 0 is no text, as on the command card's tooltip.
        const std::string text = game_string(app, s);
        e.help = text.empty() ? std::string() : button_tooltip_text(text);
        e.label = label_of(app, act, b);
        e.forced = forced ? 1 : 0;
        e.button_set = set;
        e.icon = b.icon;
        e.act = act;
        page.entries.push_back(std::move(e));
    }
    return page;
}

}  // namespace qm_view
