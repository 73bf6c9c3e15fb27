// The retail routine addresses of the supported build and the kinds they stand for.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <sstream>
#include <string_view>
#include <vector>

#include "buttons.hpp"

namespace vornakel {
namespace {

// One row of expectations for a kind of Act or Cond. Kind is the plain enum, so both tables can
// share this type and the check below.
template <class Kind>
struct Listed {
    Kind kind;
    std::string_view name;
    // Several routines may stand for one kind, as the seven of CanCancel do. The list is empty for
    // Unclassified, which is the answer for an address that no row lists.
    std::vector<std::uint32_t> addresses;
};

// Rows must stand in the order of the enum's values, because the name test compares each row's
// index with its kind. A new kind therefore needs its row at the matching place, not just anywhere
// in the list.
const std::vector<Listed<Act::Kind>> ACTS = {
    {Act::Move, "Move", {0x0074D2D0, 0x0074D4C0}},
    {Act::Stop, "Stop", {0x0074D2E0, 0x0074DB90}},
    {Act::Attack, "Attack", {0x0074D1D0, 0x0074D230, 0x0074D2C0, 0x0074D620, 0x0074DB80}},
    {Act::Patrol, "Patrol", {0x0074D500}},
    {Act::Hold, "Hold", {0x0074D430}},
    {Act::Repair, "Repair", {0x0074D640}},
    {Act::Gather, "Gather", {0x0074D400}},
    {Act::ReturnCargo, "ReturnCargo", {0x0074D650}},
    {Act::Card, "Card", {0x00784D50}},
    {Act::Build, "Build", {0x0074D520, 0x0074D5D0}},
    {Act::DroneBuild, "DroneBuild", {0x0074DC20}},
    {Act::Train, "Train", {0x0074D250}},
    {Act::Addon, "Addon", {0x0074D560}},
    {Act::Rally, "Rally", {0x0074D610}},
    {Act::StimPacks, "StimPacks", {0x0074D790}},
    {Act::Research, "Research", {0x0074D670}},
    {Act::Upgrade, "Upgrade", {0x0074DBD0}},
    {Act::LiftOff, "LiftOff", {0x0074D240}},
    {Act::Land, "Land", {0x0074D460}},
    {Act::CancelLast, "CancelLast", {0x0074D860}},
    {Act::CancelAddon, "CancelAddon", {0x0074D280, 0x0074D2A0}},
    {Act::CancelConstruction, "CancelConstruction", {0x0074D440}},
    {Act::CancelMorph, "CancelMorph", {0x0074D290, 0x0074D450}},
    {Act::CancelTarget, "CancelTarget", {0x00533F30, 0x006CBEC0, 0x0074D2B0, 0x007814E0}},
    {Act::Siege, "Siege", {0x0074D780}},
    {Act::Unsiege, "Unsiege", {0x0074D890}},
    {Act::TargetTech, "TargetTech", {0x0074D8A0}},
    {Act::MorphUnit, "MorphUnit", {0x0074D480}},
    {Act::MorphBuilding, "MorphBuilding", {0x0074DBE0}},
    {Act::Burrow, "Burrow", {0x0074D270}},
    {Act::Unburrow, "Unburrow", {0x0074D390}},
    {Act::Cloak, "Cloak", {0x0074D2F0}},
    {Act::Decloak, "Decloak", {0x0074D3A0}},
    {Act::StopOrMerge, "StopOrMerge", {0x0074D850}},
    {Act::MergeAvatar, "MergeAvatar", {0x0074D870}},
    {Act::MergeDarkAvatar, "MergeDarkAvatar", {0x0074D880}},
    {Act::Load, "Load", {0x0074D3B0}},
    {Act::Unload, "Unload", {0x0074DBA0}},
    {Act::Nuke, "Nuke", {0x0074D4D0}},
    {Act::Heal, "Heal", {0x0074D410}},
    {Act::Infest, "Infest", {0x0074D4E0}},
    {Act::SpawnLarva, "SpawnLarva", {0x0074D680}},
    {Act::RechargeShields, "RechargeShields", {0x0074D630}},
    {Act::TrainHangar, "TrainHangar", {0x0074D260}},
    {Act::PlaceBeacon, "PlaceBeacon", {0x0074D5A0}},
    {Act::Special, "Special", {0x0075C2C0, 0x0075C370, 0x0075C420}},
    {Act::Unclassified, "Unclassified", {}},
};

// The order follows the enum here too. The number in the Unchecked names is the row's index
// counted from 0: Unchecked2 is row 2, Unchecked5 row 5 and Unchecked17 row 17.
const std::vector<Listed<Cond::Kind>> CONDS = {
    {Cond::Always, "Always", {0x0065F590}},
    {Cond::CanProduce, "CanProduce", {0x00780480}},
    {Cond::Unchecked2, "Unchecked2", {0x00780690, 0x007806A0}},
    {Cond::CanCancel, "CanCancel",
     {0x00780620, 0x00780630, 0x00780640, 0x007806F0, 0x00780710, 0x00780720, 0x00781270}},
    {Cond::NotResearched, "NotResearched", {0x00780820}},
    {Cond::Unchecked5, "Unchecked5", {0x00780890}},
    {Cond::Researched, "Researched", {0x00780830, 0x00780840}},
    {Cond::Lifted, "Lifted", {0x00780B50}},
    {Cond::LiftedAlt, "LiftedAlt", {0x00780B70}},
    {Cond::Grounded, "Grounded", {0x00780BA0}},
    {Cond::CanBurrow, "CanBurrow", {0x00780BE0}},
    {Cond::Burrowed, "Burrowed", {0x00780C50}},
    {Cond::Carrying, "Carrying", {0x00781320}},
    {Cond::NotCarrying, "NotCarrying", {0x007812D0}},
    {Cond::SetBuildable, "SetBuildable", {0x00781440}},
    {Cond::HasRoom, "HasRoom", {0x007807B0}},
    {Cond::HasCargo, "HasCargo", {0x007807F0}},
    {Cond::Unchecked17, "Unchecked17", {0x007804D0}},
    {Cond::NukeReady, "NukeReady", {0x00780B10}},
    {Cond::CanCloak, "CanCloak", {0x007808A0, 0x00780960}},
    {Cond::Cloaked, "Cloaked", {0x00780900, 0x007809D0}},
    {Cond::IsHighAdept, "IsHighAdept", {0x00781030, 0x00781050}},
    {Cond::IsDarkAdept, "IsDarkAdept", {0x00781090}},
    {Cond::Unclassified, "Unclassified", {}},
};

// Every listed address gives its kind; the addresses one below and one above give Unclassified.
template <class Type, class Kind>
void check_classification(const std::vector<Listed<Kind>>& listed) {
    // Addresses of all rows are gathered before the first check, so a neighbour can be compared
    // with those of other kinds as well as its own.
    std::set<std::uint32_t> all;
    for (const auto& l : listed) all.insert(l.addresses.begin(), l.addresses.end());
    for (const auto& l : listed) {
        for (const std::uint32_t a : l.addresses) {
            EXPECT_EQ(Type::of(a), l.kind) << std::hex << a;
            // Testing both neighbours shows that the lookup matches exact addresses and not
            // ranges: 0x0074D2D0 is Move, but 0x0074D2CF and 0x0074D2D1 must be Unclassified.
            for (const std::uint32_t near : {a - 1, a + 1}) {
                // This guards the table, not the lookup. If two listed addresses were adjacent,
                // expecting Unclassified for the neighbour would be wrong, so the check stops
                // here.
                ASSERT_FALSE(all.contains(near)) << std::hex << near;
                EXPECT_EQ(Type::of(near), Type::Unclassified) << std::hex << near;
            }
        }
    }
    // Zero, the largest value and an address well away from the listed ones must take the same
    // fallback as a near miss.
    for (const std::uint32_t a : {0u, 0x00400000u, 0xFFFFFFFFu})
        EXPECT_EQ(Type::of(a), Type::Unclassified) << std::hex << a;
}

TEST(ButtonKinds, ActAddressesOfTheSupportedBuildGiveTheirKinds) {
    // A kind added to the enum without a row here fails this count, so it can't go untested
    // unnoticed.
    ASSERT_EQ(ACTS.size(), Act::COUNT);
    // Act is written out because Type appears in no parameter and can't be deduced. The enum type
    // comes from the vector.
    check_classification<Act>(ACTS);
}

TEST(ButtonKinds, CondAddressesOfTheSupportedBuildGiveTheirKinds) {
    // As with the actions, the count includes the row for Unclassified.
    ASSERT_EQ(CONDS.size(), Cond::COUNT);
    check_classification<Cond>(CONDS);
}

TEST(ButtonKinds, DisplayNamesAreTheKindsOwnNames) {
    for (std::size_t i = 0; i < ACTS.size(); ++i) {
        // Together with the size check in the tests above, this means that the rows cover the
        // values from 0 to COUNT - 1 without gaps or repeats.
        EXPECT_EQ(static_cast<std::size_t>(ACTS[i].kind), i) << ACTS[i].name;
        EXPECT_EQ(Act(ACTS[i].kind).name(), ACTS[i].name);
        std::ostringstream os;
        // Streaming an Act must give the same text as name(). For Cond only name() is checked.
        os << Act(ACTS[i].kind);
        EXPECT_EQ(os.str(), ACTS[i].name);
    }
    for (std::size_t i = 0; i < CONDS.size(); ++i) {
        EXPECT_EQ(static_cast<std::size_t>(CONDS[i].kind), i) << CONDS[i].name;
        EXPECT_EQ(Cond(CONDS[i].kind).name(), CONDS[i].name);
    }
}

}  // namespace
}  // namespace vornakel
