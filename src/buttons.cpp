/*
 * Decides whether each button on a unit's command card is enabled, disabled or hidden. Routine
 * addresses become Act and Cond kinds through tables that are sorted and checked at compile time,
 * and apply_rule then judges a Cond against the world. state answers for a single condition, while
 * card_of_set picks a set and passes fill_card a callback that judges each button. Both ask
 * offers_buttons before building the Context that the rules read from, and that order must stay.
 */
#include "buttons.hpp"

#include <algorithm>
#include <utility>

#include "data.hpp"
#include "sim/requirements.hpp"
#include "sim/world.hpp"
#include "tech.hpp"

namespace vornakel {

namespace {

// Pairs one routine address with the kind it stands for. Several addresses may share a kind, but
// one address must not appear twice in a table.
template <class Kind>
struct Route {
    std::uint32_t address;
    Kind kind;
};

using A = Act::Kind;
using C = Cond::Kind;

// Routine addresses of the supported retail build, by kind.
constexpr Route<A> ACT_ROUTES[] = {
    {0x0074D2D0, A::Move}, {0x0074D4C0, A::Move},
    {0x0074D2E0, A::Stop}, {0x0074DB90, A::Stop},
    {0x0074D1D0, A::Attack}, {0x0074D230, A::Attack}, {0x0074D2C0, A::Attack},
    {0x0074D620, A::Attack}, {0x0074DB80, A::Attack},
    {0x0074D500, A::Patrol},
    {0x0074D430, A::Hold},
    {0x0074D640, A::Repair},
    {0x0074D400, A::Gather},
    {0x0074D650, A::ReturnCargo},
    {0x00784D50, A::Card},
    {0x0074D520, A::Build}, {0x0074D5D0, A::Build},
    {0x0074DC20, A::DroneBuild},
    {0x0074D250, A::Train},
    {0x0074D560, A::Addon},
    {0x0074D610, A::Rally},
    {0x0074D790, A::StimPacks},
    {0x0074D670, A::Research},
    {0x0074DBD0, A::Upgrade},
    {0x0074D240, A::LiftOff},
    {0x0074D460, A::Land},
    {0x0074D860, A::CancelLast},
    {0x0074D280, A::CancelAddon}, {0x0074D2A0, A::CancelAddon},
    {0x0074D440, A::CancelConstruction},
    {0x0074D290, A::CancelMorph}, {0x0074D450, A::CancelMorph},
    {0x00533F30, A::CancelTarget}, {0x006CBEC0, A::CancelTarget}, {0x0074D2B0, A::CancelTarget},
    {0x007814E0, A::CancelTarget},
    {0x0074D780, A::Siege},
    {0x0074D890, A::Unsiege},
    {0x0074D8A0, A::TargetTech},
    {0x0074D480, A::MorphUnit},
    {0x0074DBE0, A::MorphBuilding},
    {0x0074D270, A::Burrow},
    {0x0074D390, A::Unburrow},
    {0x0074D2F0, A::Cloak},
    {0x0074D3A0, A::Decloak},
    {0x0074D850, A::StopOrMerge},
    {0x0074D870, A::MergeAvatar},
    {0x0074D880, A::MergeDarkAvatar},
    {0x0074D3B0, A::Load},
    {0x0074DBA0, A::Unload},
    {0x0074D4D0, A::Nuke},
    {0x0074D410, A::Heal},
    {0x0074D4E0, A::Infest},
    {0x0074D680, A::SpawnLarva},
    {0x0074D630, A::RechargeShields},
    {0x0074D260, A::TrainHangar},
    {0x0074D5A0, A::PlaceBeacon},
    {0x0075C2C0, A::Special}, {0x0075C370, A::Special}, {0x0075C420, A::Special},
};

// A routine not listed here comes out as Unclassified, which apply_rule shows as Enabled, so a
// missing entry never hides a button.
constexpr Route<C> COND_ROUTES[] = {
    {0x0065F590, C::Always},
    {0x00780480, C::CanProduce},
    {0x00780690, C::Unchecked2}, {0x007806A0, C::Unchecked2},
    {0x00780620, C::CanCancel}, {0x00780630, C::CanCancel}, {0x00780640, C::CanCancel},
    {0x007806F0, C::CanCancel}, {0x00780710, C::CanCancel}, {0x00780720, C::CanCancel},
    {0x00781270, C::CanCancel},
    {0x00780820, C::NotResearched},
    {0x00780890, C::Unchecked5},
    {0x00780830, C::Researched}, {0x00780840, C::Researched},
    {0x00780B50, C::Lifted},
    {0x00780B70, C::LiftedAlt},
    {0x00780BA0, C::Grounded},
    {0x00780BE0, C::CanBurrow},
    {0x00780C50, C::Burrowed},
    {0x00781320, C::Carrying},
    {0x007812D0, C::NotCarrying},
    {0x00781440, C::SetBuildable},
    {0x007807B0, C::HasRoom},
    {0x007807F0, C::HasCargo},
    {0x007804D0, C::Unchecked17},
    {0x00780B10, C::NukeReady},
    {0x007808A0, C::CanCloak}, {0x00780960, C::CanCloak},
    {0x00780900, C::Cloaked}, {0x007809D0, C::Cloaked},
    {0x00781030, C::IsHighAdept}, {0x00781050, C::IsHighAdept},
    {0x00781090, C::IsDarkAdept},
};

// The routes ordered by address for a binary search; an address listed twice would be a typo.
template <class Kind, std::size_t N>
constexpr std::array<Route<Kind>, N> by_address(const Route<Kind> (&routes)[N]) {
    std::array<Route<Kind>, N> sorted{};
    std::copy(std::begin(routes), std::end(routes), sorted.begin());
    std::sort(sorted.begin(), sorted.end(),
              [](const Route<Kind>& a, const Route<Kind>& b) { return a.address < b.address; });
    return sorted;
}

template <class Kind, std::size_t N>
constexpr bool distinct(const std::array<Route<Kind>, N>& sorted) {
    // Equal addresses are neighbours after the sort, so one pass over adjacent pairs finds a
    // duplicate; unsorted input could slip through.
    for (std::size_t i = 1; i < N; ++i)
        if (sorted[i - 1].address == sorted[i].address) return false;
    return true;
}

constexpr auto ACT_BY_ADDRESS = by_address(ACT_ROUTES);
constexpr auto COND_BY_ADDRESS = by_address(COND_ROUTES);
static_assert(distinct(ACT_BY_ADDRESS) && distinct(COND_BY_ADDRESS));

template <class Kind, std::size_t N>
Kind lookup(const std::array<Route<Kind>, N>& sorted, std::uint32_t address, Kind otherwise) {
    // lower_bound stops at the first address not below the wanted one, so equality must still be
    // checked: 0x0074D2D1 stops at 0x0074D2E0, differs from it and yields the fallback kind.
    const auto it = std::lower_bound(
        sorted.begin(), sorted.end(), address,
        [](const Route<Kind>& r, std::uint32_t a) { return r.address < a; });
    return it != sorted.end() && it->address == address ? it->kind : otherwise;
}

// Indexed by the numeric value of the kind, so the names must keep the enum's order. The asserts
// below catch a wrong count or an Unclassified that is not last, but not two swapped names.
constexpr std::string_view ACT_NAMES[] = {
    "Move", "Stop", "Attack", "Patrol", "Hold", "Repair", "Gather", "ReturnCargo", "Card", "Build",
    "DroneBuild", "Train", "Addon", "Rally", "StimPacks", "Research", "Upgrade", "LiftOff", "Land",
    "CancelLast", "CancelAddon", "CancelConstruction", "CancelMorph", "CancelTarget", "Siege",
    "Unsiege", "TargetTech", "MorphUnit", "MorphBuilding", "Burrow", "Unburrow", "Cloak", "Decloak",
    "StopOrMerge", "MergeAvatar", "MergeDarkAvatar", "Load", "Unload", "Nuke", "Heal", "Infest",
    "SpawnLarva", "RechargeShields", "TrainHangar", "PlaceBeacon", "Special", "Unclassified",
};
static_assert(std::size(ACT_NAMES) == Act::COUNT);
static_assert(static_cast<std::size_t>(A::Unclassified) + 1 == Act::COUNT);

constexpr std::string_view COND_NAMES[] = {
    "Always", "CanProduce", "Unchecked2", "CanCancel", "NotResearched", "Unchecked5", "Researched",
    "Lifted", "LiftedAlt", "Grounded", "CanBurrow", "Burrowed", "Carrying", "NotCarrying",
    "SetBuildable", "HasRoom", "HasCargo", "Unchecked17", "NukeReady", "CanCloak", "Cloaked",
    "IsHighAdept", "IsDarkAdept", "Unclassified",
};
static_assert(std::size(COND_NAMES) == Cond::COUNT);
static_assert(static_cast<std::size_t>(C::Unclassified) + 1 == Cond::COUNT);

}  // namespace

Act Act::of(std::uint32_t address) { return lookup(ACT_BY_ADDRESS, address, A::Unclassified); }

std::string_view Act::name() const { return ACT_NAMES[static_cast<std::size_t>(kind_)]; }

std::ostream& operator<<(std::ostream& os, Act act) { return os << act.name(); }

Cond Cond::of(std::uint32_t address) { return lookup(COND_BY_ADDRESS, address, C::Unclassified); }

std::string_view Cond::name() const { return COND_NAMES[static_cast<std::size_t>(kind_)]; }

std::ostream& operator<<(std::ostream& os, Cond cond) { return os << cond.name(); }

namespace buttons {

namespace {

constexpr std::uint16_t NUCLEAR_SILO = 108;
constexpr std::uint16_t DARK_ADEPT = 61;
constexpr std::uint16_t HIGH_ADEPT = 67;

constexpr State shown_if(bool on) { return on ? State::Enabled : State::Hidden; }

// The facts every rule for one unit may read, looked up once per card.
struct Context {
    // The owner must be a valid player index, as offers_buttons ensures, because it is used here
    // without a check. World and unit are held by reference and must outlive the context.
    Context(const sim::World& w, const sim::SimUnit& u, const button_sets::Sets* s)
        : world(w), unit(u), owner(w.players[u.owner]), type(w.unit_type_record(u.unit_type)), sets(s),
          census(w, u.owner) {}

    const sim::World& world;
    const sim::SimUnit& unit;
    const sim::Player& owner;
    const UnitType* type;  // null for a type outside the table
    const button_sets::Sets* sets;
    // The build buttons of a card ask about many types: the owner's units are counted once.
    sim::RequirementCensus census;

    bool researched(std::uint8_t tech) const {
        // The cheat is tested first, so under it even a number past the table counts as
        // researched; otherwise the range test guards the array access.
        return owner.cheat_all_techs || (tech < sim::TECH_COUNT && owner.researched[tech] != 0);
    }
    bool is_hero() const { return type && (type->flags & unit_flags::HERO) != 0; }
};

State researched_rule(const Context& c, std::uint8_t tech) {
    return shown_if(c.researched(tech) || c.is_hero());
}

// The running item of a producer is its order, not a queue entry; both count as work to cancel.
bool is_producing(const sim::SimUnit& u) {
    return !u.production_queue.empty() || u.order.is<sim::Order::Train>() ||
           u.order.is<sim::Order::Research>() || u.order.is<sim::Order::Upgrade>();
}

State can_produce(const Context& c, std::uint16_t made) {
    // The retail tables name only real types; anything else offers nothing.
    const UnitType* made_type = c.world.unit_type_record(made);
    if (!made_type) return State::Hidden;
    // A unit that already has an add-on loses its add-on buttons altogether, while an unmet
    // requirement further down leaves the button on the card as Disabled.
    if ((made_type->flags & unit_flags::ADDON) != 0 && c.unit.addon) return State::Hidden;
    if (!c.census.has_requirements(made)) return State::Disabled;
    const auto index = c.world.index_of(c.unit.id);
    if (index && !c.world.producer_can_make(*index, made)) return State::Disabled;
    return State::Enabled;
}

State can_cancel(const Context& c) {
    const sim::SimUnit& u = c.unit;
    // Unfinished construction, current or queued work and a pending morph each suffice; the add-on
    // is looked at only when none applies.
    if (!u.completed || is_producing(u) || u.morph_target) return State::Enabled;
    if (u.addon) {
        // Only an add-on still being built can be cancelled. An id that does not resolve falls
        // through to Hidden.
        if (const sim::SimUnit* addon = c.world.unit(*u.addon)) return shown_if(!addon->completed);
    }
    return State::Hidden;
}

State set_buildable(const Context& c) {
    if (!c.sets || c.sets->size() <= BUILDABLE_SET) return State::Hidden;
    for (const Button& b : (*c.sets)[BUILDABLE_SET]) {
        // Only under CanProduce is the argument a unit type, so other buttons are passed over. One
        // type with its requirements met is enough.
        if (Cond::of(b.cond) != Cond::CanProduce) continue;
        if (c.census.has_requirements(b.cond_arg)) return State::Enabled;
    }
    return State::Hidden;
}

State has_room(const Context& c) {
    std::uint32_t used = 0;
    for (const std::uint32_t id : c.unit.passengers) {
        const sim::SimUnit* carried = c.world.unit(id);
        if (!carried) continue;
        if (const UnitType* t = c.world.unit_type_record(carried->unit_type)) used += t->space_required;
    }
    const std::uint32_t room = c.type ? c.type->space_provided : 0;
    // Any free space shows the button, whatever the next passenger needs: with 8 provided, 6 used
    // gives Enabled and 8 used gives Hidden. A unit that provides none has 0 >= 0 and stays Hidden
    // even when empty.
    return used >= room ? State::Hidden : State::Enabled;
}

State has_cargo(const Context& c) {
    for (const std::uint32_t id : c.unit.passengers)
        if (c.world.unit(id)) return State::Enabled;
    return State::Hidden;
}

State nuke_ready(const Context& c) {
    // Searches all units of the same owner, not just the asking one. A silo counts only when
    // alive, finished, still attached and holding a nuke.
    for (const sim::SimUnit& u : c.world.units) {
        if (u.alive && u.completed && u.owner == c.unit.owner && u.unit_type == NUCLEAR_SILO &&
            u.addon_attached && u.has_nuke) {
            return State::Enabled;
        }
    }
    return State::Hidden;
}

// False for a unit whose every button is hidden: a foreign owner, or a detached add-on.
bool offers_buttons(const sim::World& world, const sim::SimUnit& unit) {
    // Rejecting the owner first also protects the player lookup in Context, which is why callers
    // run this before building one.
    if (unit.owner >= world.players.size()) return false;
    // An add-on under construction still offers buttons; only a finished one that is detached does
    // not.
    return !(unit.completed && !unit.addon_attached && tech::is_addon(unit.unit_type));
}

State apply_rule(const Context& c, Cond cond, std::uint16_t cond_arg) {
    const sim::SimUnit& u = c.unit;
    // Tech rules use the low byte only: an argument of 0x0105 asks about tech 5. CanProduce gets
    // all 16 bits, since its argument is a unit type.
    const auto tech = static_cast<std::uint8_t>(cond_arg & 0xFF);
    switch (cond) {
        case Cond::Always:
        case Cond::Unchecked2:
        case Cond::Unchecked5:
        case Cond::Unchecked17:
        case Cond::Unclassified: return State::Enabled;
        case Cond::CanProduce: return can_produce(c, cond_arg);
        case Cond::CanCancel: return can_cancel(c);
        case Cond::NotResearched:
            if (c.owner.cheat_all_techs) return State::Hidden;
            if (tech >= sim::TECH_COUNT) return State::Enabled;
            return c.researched(tech) ? State::Hidden : State::Enabled;
        case Cond::Researched: return researched_rule(c, tech);
        case Cond::Lifted:
        case Cond::LiftedAlt: return shown_if(u.lifted);
        case Cond::Grounded: return shown_if(!u.lifted);
        case Cond::CanBurrow:
            // Being a hero does not help here, unlike under CanCloak, which goes through
            // researched_rule.
            if (!c.researched(tech)) return State::Hidden;
            return shown_if(!u.status.burrowed);
        case Cond::Burrowed: return shown_if(u.status.burrowed);
        case Cond::Carrying: return shown_if(u.carried_amount > 0);
        case Cond::NotCarrying: return shown_if(u.carried_amount == 0);
        case Cond::SetBuildable: return set_buildable(c);
        case Cond::HasRoom: return has_room(c);
        case Cond::HasCargo: return has_cargo(c);
        case Cond::NukeReady: return nuke_ready(c);
        case Cond::CanCloak:
            // A cloaked unit hides this button even with the research done, so CanCloak and
            // Cloaked are never both Enabled for one unit.
            if (u.status.cloaked) return State::Hidden;
            return researched_rule(c, tech);
        case Cond::Cloaked: return shown_if(u.status.cloaked);
        case Cond::IsHighAdept: return shown_if(u.unit_type == HIGH_ADEPT);
        case Cond::IsDarkAdept: return shown_if(u.unit_type == DARK_ADEPT);
    }
    return State::Enabled;
}

}  // namespace

std::ostream& operator<<(std::ostream& os, State s) {
    switch (s) {
        case State::Enabled: return os << "Enabled";
        case State::Disabled: return os << "Disabled";
        case State::Hidden: return os << "Hidden";
    }
    return os << "State(" << static_cast<int>(s) << ')';
}

State state(const sim::World& world, const sim::SimUnit& unit, std::uint32_t cond,
            std::uint16_t cond_arg, const button_sets::Sets* sets) {
    // Each call that passes this test builds its own Context, census included, so judging many
    // buttons of one unit is cheaper through card_of_set.
    if (!offers_buttons(world, unit)) return State::Hidden;
    return apply_rule(Context(world, unit, sets), Cond::of(cond), cond_arg);
}

Card card_of_set(const sim::World& world, const sim::SimUnit& unit, bool force, std::uint16_t set,
                 const button_sets::Sets* sets) {
    // The given set is used only when forced and not OWN_SET; without force it is ignored and the
    // unit's type number doubles as the set id.
    const std::uint16_t id = force && set != OWN_SET ? set : unit.unit_type;
    // Every button of a unit that offers none is hidden: the card stays empty.
    if (!sets || id >= sets->size() || !offers_buttons(world, unit)) return Card{};
    // Built after the checks above, since it indexes the players, and shared by all the card's
    // rules so the census is set up once.
    const Context c(world, unit, sets);
    return fill_card((*sets)[id], [&](const Button& b) { return apply_rule(c, Cond::of(b.cond), b.cond_arg); });
}

}  // namespace buttons
}  // namespace vornakel
