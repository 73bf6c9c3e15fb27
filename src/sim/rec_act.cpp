// The names and debug texts of player actions.
#include "sim/rec_act.hpp"

#include <array>
#include <sstream>

#include "core/debug_fields.hpp"
#include "sim/spells.hpp"

namespace vornakel::sim {

namespace {

// Indexed by the variant index, so the order must match RecAct::Value: Cheat is alternative 20 and
// its name stands at index 20. Too many names fail to compile, but a missing one would just leave
// an empty name at the end.
constexpr std::array<std::string_view, RecAct::KIND_COUNT> ACT_NAMES = {
    "Issue",       "Train",       "Morph",     "MorphBuilding", "Research",      "Upgrade",
    "Cancel",      "Rally",       "Addon",     "Cast",          "CancelBuild",   "UnloadOne",
    "MorphUnit",   "Cloak",       "Nuke",      "ShieldBattery", "Hangar",        "SpawnLarva",
    "CancelAddon", "CancelMorph", "Cheat",     "Beacon",        "Dequeue",       "QueueOrder",
    "AiSpawn"};

// std::visit needs a matching overload for every alternative, so a new action without one does not
// compile. A new field in an existing action gives no such error and stays out of the text until
// it is added here. Braces and separators are left to DebugFields.
struct FieldPrinter {
    std::ostream& os;
    void operator()(const rec_act::Issue& a) { DebugFields{os}("unit", a.unit)("order", a.order); }
    // The label unit stands for a 16-bit unit type here, as in Morph, MorphBuilding and Addon; in
    // Issue or Cloak it is the 32-bit number of a single unit.
    void operator()(const rec_act::Train& a) { DebugFields{os}("building", a.building)("unit", a.unit); }
    void operator()(const rec_act::Morph& a) { DebugFields{os}("larva", a.larva)("unit", a.unit); }
    void operator()(const rec_act::MorphBuilding& a) { DebugFields{os}("source", a.source)("unit", a.unit); }
    void operator()(const rec_act::Research& a) { DebugFields{os}("building", a.building)("tech", a.tech); }
    void operator()(const rec_act::Upgrade& a) { DebugFields{os}("building", a.building)("upgrade", a.upgrade); }
    void operator()(const rec_act::Cancel& a) { DebugFields{os}("building", a.building); }
    void operator()(const rec_act::Rally& a) { DebugFields{os}("unit", a.unit)("x", a.x)("y", a.y); }
    void operator()(const rec_act::Addon& a) { DebugFields{os}("parent", a.parent)("unit", a.unit); }
    void operator()(const rec_act::Cast& a) {
        DebugFields{os}("caster", a.caster)("spell", a.spell)("target", a.target);
    }
    // Several actions carry nothing but a building, so their texts differ only in the name that
    // debug() writes first.
    void operator()(const rec_act::CancelBuild& a) { DebugFields{os}("building", a.building); }
    void operator()(const rec_act::UnloadOne& a) { DebugFields{os}("transport", a.transport)("unit", a.unit); }
    // Both meanings meet here: unit is the one that changes and unit_type is what it becomes.
    void operator()(const rec_act::MorphUnit& a) { DebugFields{os}("unit", a.unit)("unit_type", a.unit_type); }
    void operator()(const rec_act::Cloak& a) { DebugFields{os}("unit", a.unit)("cloaked", a.cloaked); }
    void operator()(const rec_act::Nuke& a) { DebugFields{os}("ghost", a.ghost)("x", a.x)("y", a.y); }
    void operator()(const rec_act::ShieldBattery& a) {
        DebugFields{os}("battery", a.battery)("target", a.target);
    }
    void operator()(const rec_act::Hangar& a) { DebugFields{os}("unit", a.unit); }
    void operator()(const rec_act::SpawnLarva& a) { DebugFields{os}("hatchery", a.hatchery); }
    void operator()(const rec_act::CancelAddon& a) { DebugFields{os}("building", a.building); }
    void operator()(const rec_act::CancelMorph& a) { DebugFields{os}("building", a.building); }
    void operator()(const rec_act::Cheat& a) { DebugFields{os}("player", a.player)("code", a.code); }
    void operator()(const rec_act::Beacon& a) { DebugFields{os}("player", a.player)("x", a.x)("y", a.y); }
    void operator()(const rec_act::Dequeue& a) { DebugFields{os}("building", a.building); }
    void operator()(const rec_act::QueueOrder& a) { DebugFields{os}("unit", a.unit)("order", a.order); }
    void operator()(const rec_act::AiSpawn& a) {
        DebugFields{os}("player", a.player)("unit", a.unit)("x", a.x)("y", a.y);
    }
};

}  // namespace

// The view points into static literals and stays valid after the action is gone. A default RecAct
// holds the first alternative and so reports "Issue".
std::string_view RecAct::name() const { return ACT_NAMES[value.index()]; }

std::string RecAct::debug() const {
    std::ostringstream os;
    os << name();
    std::visit(FieldPrinter{os}, value);
    return os.str();
}

// The text is built in a separate stream first, so number formatting set on os does not change the
// fields, and a width applies to the whole text.
std::ostream& operator<<(std::ostream& os, const RecAct& a) { return os << a.debug(); }

}  // namespace vornakel::sim
