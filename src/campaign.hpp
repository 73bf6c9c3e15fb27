// The retail campaigns: the catalogue of campaigns and missions found in the storage, and the
// briefing scripts shown before a mission.
//
//     for (const campaign::Campaign& c : campaign::episodes(install))
//         for (const campaign::CampaignMission& m : c.missions)
//             if (auto script = campaign::load_briefing(install, m.briefing)) show(script->pages);
//
// Nothing here fails: whatever cannot be read is left out (the read faults can be collected).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "retail.hpp"
#include "sim/race.hpp"

namespace vornakel::campaign {

// --- briefing scripts ---

struct BriefingPage {
    std::string text;                        // trimmed; lines without trailing white space
    std::optional<std::string> background;   // script-wide: the last BACKGROUND of the script
    std::optional<std::string> font_color;   // script-wide: the last FONTCOLOR of the script
    std::optional<std::string> video;
    std::optional<std::uint32_t> display_time;  // ms after which the page advances itself
    bool screen_lower_left = false;             // script-wide
    bool video_autoproceed = false;             // the page advances after its video
    bool operator==(const BriefingPage&) const = default;
};

struct BriefingScript {
    std::vector<BriefingPage> pages;
    bool operator==(const BriefingScript&) const = default;
};

// Accepts any text: unknown directives and bad arguments are ignored or read as none.
BriefingScript parse_script(std::string_view text);

// "locales/<locale>/assets/<rel>" when the storage holds it, else the English copy when held.
std::optional<std::string> locale_or_enus(const RetailInstall& install, std::string_view rel);

// The script "rez/<name>.txt" with each page's background and font-colour file resolved to a
// storage path the storage holds (none when it holds no candidate). None without a name or a
// readable script.
// A script that cannot be read for a fault rather than its absence is noted in `fault`.
std::optional<BriefingScript> load_briefing(const RetailInstall& install,
                                            const std::optional<std::string>& name,
                                            std::optional<RetailError>* fault = nullptr);

// Pages the briefing screen shows: those with text or a video.
void keep_shown_pages(std::vector<BriefingPage>& pages);

// The files a page's background name may stand for, most specific first: the name trimmed of
// white space and quotes, backslashes as '/', ASCII lower case; for a ".pcx" name its ".dds" twin and
// that one below "hd2/"; then the name below "hd2/" unless it is there already.
std::vector<std::string> background_candidates(std::string_view raw);

// --- the catalogue ---

struct CampaignMission {
    std::string episode;       // the campaign's key
    std::string episode_name;  // the campaign's title
    std::string key;           // storage folder name, lower case
    std::string name;          // title; may be empty
    std::string chk;           // storage path the scenario was read from
    std::optional<std::string> briefing;  // retail briefing name, such as "estt01"
    std::uint64_t order = 0;   // position in the campaign's sorted key list, gaps included
    sim::Race race = sim::Race::Veveda;
    bool operator==(const CampaignMission&) const = default;
};

struct Campaign {
    std::string key;
    std::string title;
    std::vector<CampaignMission> missions;  // in mission order; never empty
    bool operator==(const Campaign&) const = default;
};

struct EpisodeKey {
    std::string_view key;
    std::string_view title;
};
// The campaigns in catalogue order.
inline constexpr std::array<EpisodeKey, 6> EPISODE_KEYS = {{
    {"veveda", "Veveda Campaign"},
    {"vare", "Vare Campaign"},
    {"vedadod", "Vedadod Campaign"},
    {"expveveda", "Duskvane: Veveda"},
    {"expvare", "Duskvane: Vare"},
    {"expvedadod", "Duskvane: Vedadod"},
}};

// Every campaign of EPISODE_KEYS with at least one usable mission, in catalogue order. A mission
// whose files cannot be read for a fault (a read error, damaged data) is left out like one the
// storage lacks, and the first such fault is noted in `fault`.
std::vector<Campaign> episodes(const RetailInstall& install, std::optional<RetailError>* fault = nullptr);

// (number, suffix, key): "tutorial" first, "bonus" after every numbered key.
using MissionSortKey = std::tuple<std::uint32_t, std::uint32_t, std::string>;
MissionSortKey mission_sort_key(std::string_view key);

// Words split at white space runs and joined by one space; roman numerals I..VI upper case,
// words with a digit kept, others capitalised.
std::string title_case(std::string_view text);

// Retail briefing names to try for a mission, most specific first.
std::vector<std::string> briefing_candidates(std::string_view campaign_key, std::string_view mission_key);

// The title a mission takes from its scenario's string table.
std::string scenario_title(const std::vector<std::string>& strings);

}  // namespace vornakel::campaign
