/*
 * Checks the campaign catalogue in two layers. The first tests call the naming rules directly:
 * sort keys, title casing, briefing names and titles read from scenario strings. The later ones
 * fill a FakeInstall, move it into Opened and run campaign::episodes on the result, so the same
 * rules are seen working together with storage paths, locales and race bytes. Files have to be
 * added before Opened takes the storage, and install is asserted before use because a failed open
 * leaves it empty.
 */
#include <gtest/gtest.h>

#include "campaign.hpp"
#include "campaign_progress.hpp"
#include "fixtures/campaign.hpp"
#include "helpers.hpp"

namespace {

using namespace campaign_test;
namespace campaign = vornakel::campaign;
using vornakel::sim::Race;

std::vector<std::string> keys_of(const campaign::Campaign& c) {
    std::vector<std::string> out;
    for (const auto& m : c.missions)
        out.push_back(m.key);
    return out;
}

// The sort key holds a number, a letter suffix and the key itself. Digits are joined wherever they
// stand, so a1b2 gives 12, while the suffix counts only trailing lowercase letters: b is 2, and
// both a1b2 and x07Z give 0.
TEST(CampaignCatalogue, MissionSortKeys) {
    using K = campaign::MissionSortKey;
    struct Case {
        const char* key;
        K sort;
    };
    // Letters are read in base 26 with a as 1, so intro gives 9, 14, 20, 18, 15, which makes
    // 4372851. Without digits, or with digits too large for 32 bits as in m99999999999, the number
    // is UINT32_MAX. Bonus is fixed one below that and tutorial at 0, which puts them behind and
    // ahead of missions numbered from 1.
    for (auto c : {Case{"tutorial", {0, 0, "tutorial"}}, Case{"bonus", {UINT32_MAX - 1, 0, "bonus"}},
                   Case{"vare04b", {4, 2, "vare04b"}}, Case{"veveda05a", {5, 1, "veveda05a"}},
                   Case{"vare04f", {4, 6, "vare04f"}}, Case{"vare10", {10, 0, "vare10"}},
                   Case{"intro", {UINT32_MAX, 9 * 26 * 26 * 26 * 26 + 14 * 26 * 26 * 26 + 20 * 26 * 26 + 18 * 26 + 15,
                                  "intro"}},
                   Case{"m99999999999", {UINT32_MAX, 0, "m99999999999"}}, Case{"a1b2", {12, 0, "a1b2"}},
                   Case{"x07Z", {7, 0, "x07Z"}}})
        EXPECT_EQ(campaign::mission_sort_key(c.key), c.sort) << c.key;
}

// Words are split at runs of whitespace, Unicode spaces such as U+3000 and U+00A0 included, and
// joined again with one space, so blank input gives an empty title.
TEST(CampaignCatalogue, TitleCase) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Roman numerals i to vi are written in capitals, but vii is treated as an ordinary word.
    // Casing reaches beyond ASCII and may lengthen the text, as a leading ß becomes SS. Bytes that
    // are not valid UTF-8 pass through unchanged, and the x between them is still capitalised.
    for (auto c : {Case{"the  FALL\tof\n episode iv", "The Fall Of Episode IV"}, Case{"", ""},
                   Case{"  ", ""}, Case{"vi ii iii v i", "VI II III V I"}, Case{"sector 7g", "Sector 7g"},
                   Case{"ÉCLAIR élan", "Éclair Élan"}, Case{"straße ßig", "Straße SSig"},
                   Case{"vii", "Vii"}, Case{"\u3000a\u00a0b", "A B"},
                   Case{"\xff\xf5\x80\x80 x\xe3\x80", "\xff\xf5\x80\x80 X\xe3\x80"}})
        EXPECT_EQ(campaign::title_case(c.in), c.out) << c.in;
}

TEST(CampaignCatalogue, BriefingCandidates) {
    using V = std::vector<std::string>;
    struct Case {
        const char* campaign;
        const char* mission;
        V names;
    };
    // The lists are ordered by preference: each name comes with _hd first, and the most specific
    // name leads. For expveveda and veveda05a the letter and the expansion's x give estt05ax,
    // dropping the letter gives estt05x, and dropping both gives estt05, six names in all. Bonus,
    // an unknown campaign or a number that overflows gives an empty list.
    const std::vector<Case> cases = {
        {"veveda", "veveda01", {"estt01_hd", "estt01"}},
        {"vare", "vare03", {"estz03_hd", "estz03"}},
        {"vare", "tutorial", {"estz0t_hd", "estz0t"}},
        {"veveda", "bonus", {}},
        {"other", "veveda01", {}},
        {"expveveda", "veveda05a", {"estt05ax_hd", "estt05ax", "estt05x_hd", "estt05x", "estt05_hd", "estt05"}},
        {"expvedadod", "vedadod01", {"estp01x_hd", "estp01x", "estp01_hd", "estp01"}},
        {"expvare", "vare10", {"estz10x_hd", "estz10x", "estz10_hd", "estz10"}},
        {"vare", "vare04f", {"estz04f_hd", "estz04f", "estz04_hd", "estz04"}},
        {"vare", "vare123", {"estz123_hd", "estz123"}},
        {"vare", "vare99999999999", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(campaign::briefing_candidates(c.campaign, c.mission), c.names) << c.campaign << " " << c.mission;
}

TEST(CampaignCatalogue, ScenarioTitles) {
    using V = std::vector<std::string>;
    struct Case {
        const char* name;
        V strings;
        std::string title;
    };
    // Surrounding blanks and quotes are stripped, then a prefix of T, P or Z, up to three digits
    // and a closing bracket is dropped: P123) goes, P1234) and P1a) stay. When nothing would be
    // left, the first non-empty string is returned as it stands, so Z4) does not fall through to
    // Next.
    const std::vector<Case> cases = {
        {"race prefix dropped", {" \"Z4) The Brood \" "}, "The Brood"},
        {"other letter kept", {"\"Q4) The Brood\""}, "Q4) The Brood"},
        {"bare letter", {"T) Alone"}, "Alone"},
        {"three digits", {"P123) Far"}, "Far"},
        {"four digits", {"P1234) Far"}, "P1234) Far"},
        {"letter in digits", {"P1a) X"}, "P1a) X"},
        {"empty first string", {"", "  ", " Second "}, "Second"},
        {"only a prefix: the first non-empty string whole", {"Z4)", "Next"}, "Z4)"},
        {"empty table", {}, ""},
        {"all quotes", {"\"\"\"", "Next"}, "\"\"\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(campaign::scenario_title(c.strings), c.title) << c.name;
}

TEST(CampaignCatalogue, EpisodesFollowTheCatalogueOrderAndTheStorageShape) {
    fx::FakeInstall storage;
    auto chk = [](std::vector<std::string> strings = {"A map"}, std::uint8_t race = 1) {
        return fx::mission_chk(strings, race);
    };
    // Listed in storage order; the catalogue sorts each campaign's missions.
    for (const char* key : {"vare10", "vare04b", "vare04a", "bonus", "vare02"})
        storage.add(fx::mission_storage_path("expvare", key), chk());
    storage.add(fx::mission_storage_path("veveda", "veveda01"), chk());
    storage.add(fx::mission_storage_path("veveda", "tutorial"), chk());
    storage.add(fx::mission_storage_path("expveveda", "veveda01"), chk());
    storage.add(fx::mission_storage_path("expvedadod", "vedadod01"), chk());
    storage.add(fx::mission_storage_path("other", "other01"), chk());
    storage.add("sd/campaign/veveda/veveda02/scenario.chk", chk());          // five parts
    storage.add("sd/campaign/veveda/veveda03/other/scenario.chk", chk());    // not queledit
    Opened o(std::move(storage));
    ASSERT_TRUE(o.install);
    auto eps = campaign::episodes(*o.install);
    ASSERT_EQ(eps.size(), 4u);
    EXPECT_EQ(eps[0].key, "veveda");
    EXPECT_EQ(eps[0].title, "Veveda Campaign");
    EXPECT_EQ(keys_of(eps[0]), (std::vector<std::string>{"tutorial", "veveda01"}));
    EXPECT_EQ(eps[1].key, "expveveda");
    EXPECT_EQ(eps[1].title, "Duskvane: Veveda");
    EXPECT_EQ(eps[2].key, "expvare");
    // The letter suffix puts 04a before 04b, the number puts 10 after both, and bonus comes last
    // by its fixed key.
    EXPECT_EQ(keys_of(eps[2]), (std::vector<std::string>{"vare02", "vare04a", "vare04b", "vare10", "bonus"}));
    EXPECT_EQ(eps[3].key, "expvedadod");
    // The progress numbering puts the expansion's Vedadod campaign first; the catalogue last.
    EXPECT_EQ(static_cast<int>(vornakel::campaign_progress::Campaign::ExpVedadod), 3);
    for (std::size_t i = 0; i < eps[2].missions.size(); ++i) {
        const auto& m = eps[2].missions[i];
        EXPECT_EQ(m.order, i);
        EXPECT_EQ(m.episode, "expvare");
        EXPECT_EQ(m.episode_name, "Duskvane: Vare");
        EXPECT_EQ(m.chk, fx::mission_storage_path("expvare", m.key));
    }
}

TEST(CampaignCatalogue, UnusableScenariosLeaveAGapInOrder) {
    fx::FakeInstall storage;
    storage.add(fx::mission_storage_path("vare", "vare01"), fx::mission_chk({"A"}));
    storage.add(fx::mission_storage_path("vare", "vare02"), "not a scenario");
    storage.add(fx::mission_storage_path("vare", "vare03"), vornakel::Bytes{});
    storage.add(fx::mission_storage_path("vare", "vare04"), fx::mission_chk({"D"}));
    storage.add(fx::mission_storage_path("vedadod", "vedadod01"), "broken");
    Opened o(std::move(storage));
    ASSERT_TRUE(o.install);
    auto eps = campaign::episodes(*o.install);
    ASSERT_EQ(eps.size(), 1u);  // a campaign without a usable mission is left out
    ASSERT_EQ(keys_of(eps[0]), (std::vector<std::string>{"vare01", "vare04"}));
    EXPECT_EQ(eps[0].missions[0].order, 0u);
    // Order is the place in the sorted list before unusable entries are dropped: vare04 is fourth,
    // so it keeps 3 although only one mission stands ahead of it in the result.
    EXPECT_EQ(eps[0].missions[1].order, 3u);
}

TEST(CampaignCatalogue, LocalizedScenarioOnlyForOtherLocales) {
    // The locales cover three outcomes: enus uses the common file although an enus copy exists,
    // dede uses its own copy, and frfr, which has none here, falls back to the common file.
    for (std::string locale : {"enus", "dede", "frfr"}) {
        fx::FakeInstall storage;
        std::string common = fx::mission_storage_path("veveda", "veveda01");
        storage.add(common, fx::mission_chk({"Common"}));
        storage.add("locales/enus/assets/campaign/veveda/veveda01/queledit/scenario.chk", fx::mission_chk({"EN"}));
        storage.add("locales/dede/assets/campaign/veveda/veveda01/queledit/scenario.chk", fx::mission_chk({"DE"}));
        Opened o(std::move(storage), locale);
        ASSERT_TRUE(o.install);
        auto eps = campaign::episodes(*o.install);
        ASSERT_EQ(eps.size(), 1u);
        std::string want = locale == "dede" ? "locales/dede/assets/campaign/veveda/veveda01/queledit/scenario.chk" : common;
        EXPECT_EQ(eps[0].missions[0].chk, want) << locale;
    }
}

TEST(CampaignCatalogue, TitlesRacesAndBriefings) {
    fx::FakeInstall storage;
    // Table titles win over the scenario's strings.
    storage.add(fx::mission_storage_path("veveda", "veveda01"), fx::mission_chk({"T1) Ignored"}, 1));
    // No table title: from the scenario.
    storage.add(fx::mission_storage_path("expvare", "vare04c"), fx::mission_chk({"\"Z4) Hidden Path\""}, 0));
    storage.add(fx::mission_storage_path("expvare", "vare04d"), fx::mission_chk({"\"Q4) Kept Whole\""}, 0));
    storage.add(fx::mission_storage_path("expvare", "vare04e"), fx::mission_chk({"", "Fallback"}, 0));
    // "Untitled Scenario" takes the first quoted line of the briefing.
    storage.add(fx::mission_storage_path("expvare", "vare04f"), fx::mission_chk({"UNTITLED SCENARIO"}, 5));
    fx::ScriptText t;
    // The first page offers only an empty pair of quotes, which is passed over, so the search goes
    // on to the second page. Its quoted line is then title-cased and its double space collapsed,
    // giving The Fall Of Duvu.
    t.pages = {{{"No quotes here", "\"\""}, {}, false, {}}, {{"intro", "  \"the  fall of duvu\"  "}, {}, false, {}}};
    storage.add(fx::briefing_storage_path("estz04fx"), fx::briefing_script(t));
    // Veveda race byte 2 in a Vare campaign: the slot's race wins; race 5: the campaign default.
    storage.add(fx::mission_storage_path("vare", "vare01"), fx::mission_chk({"x"}, 2));
    // Race bytes 5, 7 and 9 select no race, so the campaign's own is used: Vare, Vedadod and
    // Veveda in turn.
    storage.add(fx::mission_storage_path("vare", "vare02"), fx::mission_chk({"x"}, 5));
    storage.add(fx::mission_storage_path("vedadod", "vedadod01"), fx::mission_chk({"x"}, 7));
    storage.add(fx::mission_storage_path("veveda", "bonus"), fx::mission_chk({"Bonus"}, 9));
    // Briefings: the first candidate found, in either locale.
    storage.add(fx::briefing_storage_path("estt01"), "a");
    // Candidate order decides: estt01_hd ranks first, so it is chosen over estt01 although both
    // are present.
    storage.add(fx::briefing_storage_path("estt01_hd", "dede"), "b");
    storage.add(fx::briefing_storage_path("estz01"), "c");
    Opened o(std::move(storage), "dede");
    ASSERT_TRUE(o.install);
    auto eps = campaign::episodes(*o.install);
    ASSERT_EQ(eps.size(), 4u);
    struct Want {
        std::string key, name;
        Race race;
        std::optional<std::string> briefing;
    };
    // A fatal assertion returns from this lambda only, so a wrong mission count ends the check of
    // one campaign and the others still run.
    auto check = [](const campaign::Campaign& c, const std::vector<Want>& wants) {
        ASSERT_EQ(c.missions.size(), wants.size()) << c.key;
        for (std::size_t i = 0; i < wants.size(); ++i) {
            const auto& m = c.missions[i];
            EXPECT_EQ(m.key, wants[i].key) << c.key;
            EXPECT_EQ(m.name, wants[i].name) << m.key;
            EXPECT_EQ(m.race, wants[i].race) << m.key;
            EXPECT_EQ(m.briefing, wants[i].briefing) << m.key;
        }
    };
    check(eps[0], {{"veveda01", "Dry Reach", Race::Veveda, "estt01_hd"}, {"bonus", "Bonus", Race::Veveda, {}}});
    check(eps[1], {{"vare01", "Ashen Halls", Race::Vedadod, "estz01"}, {"vare02", "Breakout", Race::Vare, {}}});
    check(eps[2], {{"vedadod01", "Opening Blow", Race::Vedadod, {}}});
    check(eps[3], {{"vare04c", "Hidden Path", Race::Vare, {}},
                   {"vare04d", "Q4) Kept Whole", Race::Vare, {}},
                   {"vare04e", "Fallback", Race::Vare, {}},
                   {"vare04f", "The Fall Of Duvu", Race::Vare, "estz04fx"}});
}

}  // namespace
