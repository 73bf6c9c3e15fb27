// The single-player campaigns of the App: the active profile's progress, choosing a campaign on
// the episode screen, the mission list, starting a mission with the videos in front of it, and
// the map that follows a won mission.
#include <algorithm>
#include <array>

#include "app.hpp"
#include "core/unicode_text.hpp"
#include "map.hpp"

namespace qm_view {

namespace cp = vornakel::campaign_progress;
using cp::Campaign;

namespace {

// Campaigns that must be finished first, checked in order.
constexpr std::array<std::array<std::optional<Campaign>, 2>, cp::CAMPAIGN_COUNT> PREREQUISITES = {{
    {std::nullopt, std::nullopt},
    {Campaign::Veveda, std::nullopt},
    {Campaign::Veveda, Campaign::Vare},
    {std::nullopt, std::nullopt},
    {Campaign::ExpVedadod, std::nullopt},
    {Campaign::ExpVedadod, Campaign::ExpVeveda},
}};

// The stored number must be past the campaign's last mission. If the range ended at 10, a progress
// of 10 would be unfinished and 11 finished.
bool finished(const cp::Progress& p, Campaign c) { return p[c] > cp::mission_range(c).second; }

// Played by start_campaign_mission in front of the first mission of an expansion campaign.
const char* const EXPANSION_INTRO = "smk/quelxintr.webm";

}  // namespace

// Mission numbers start at 1 and index MISSION_KEYS; the key found there must match both the
// episode and the key of a map entry. The first match wins. An empty result means a number out of
// range or a mission with no map in the list.
std::optional<std::size_t> entry_of_mission(std::span<const MapEntry> list, std::uint16_t mission) {
    if (mission < 1 || mission > cp::MISSION_KEYS.size())
        return std::nullopt;
    const cp::MissionKey& key = cp::MISSION_KEYS[mission - 1];
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].campaign && list[i].campaign->episode == key.campaign && list[i].campaign->key == key.mission)
            return i;
    return std::nullopt;
}

// Shares the lookup with the const overload. The cast just restores the write access that this
// non-const App already has.
vornakel::profile::Profile* App::active_profile() {
    return const_cast<vornakel::profile::Profile*>(std::as_const(*this).active_profile());
}

// A missing selection and an index past the end both fall back to the first profile, so null means
// there are no profiles.
const vornakel::profile::Profile* App::active_profile() const {
    if (profiles.selected && *profiles.selected < profiles.profiles.size())
        return &profiles.profiles[*profiles.selected];
    return profiles.profiles.empty() ? nullptr : &profiles.profiles.front();
}

// Returns a copy, so a change to it has to go back through set_progress. Without a profile it is a
// default Progress.
cp::Progress App::progress() const {
    const vornakel::profile::Profile* p = active_profile();
    return p ? p->progress : cp::Progress{};
}

// Without a profile the new progress is dropped.
void App::set_progress(const cp::Progress& p) {
    if (vornakel::profile::Profile* active = active_profile())
        active->progress = p;
}

// Moves the episode cursor even when the campaign is still locked. Campaign 2 needs Veveda and
// then Vare; the first one unfinished puts 2, the campaign chosen and not the one missing, into
// campaign_prompt and ends the call.
void App::select_campaign(std::uint8_t campaign) {
    if (campaign >= cp::CAMPAIGN_COUNT)
        return;
    episode_cursor = campaign;
    episode_hover.reset();
    const cp::Progress p = progress();
    for (const std::optional<Campaign>& required : PREREQUISITES[campaign])
        if (required && !finished(p, *required)) {
            campaign_prompt = campaign;
            return;
        }
    enter_campaign(campaign);
}

// Makes no prerequisite test of its own; select_campaign does that before calling. Two or more
// history rows open the mission list, a single row starts at once, and an empty history leaves the
// screen as it is.
void App::enter_campaign(std::uint8_t campaign) {
    if (campaign >= cp::CAMPAIGN_COUNT)
        return;
    episode_cursor = campaign;
    episode_hover.reset();
    const auto rows = progress().history(static_cast<Campaign>(campaign));
    if (rows.size() >= 2) {
        mission_list = cp::MissionList{rows.size(), 0, 0};
        // The Mission screen numbers episodes from 1, so campaign 0 becomes episode 1;
        // launch_mission subtracts the 1 again.
        menu_screen = vornakel::menu::Mission{static_cast<std::uint8_t>(campaign + 1)};
    } else if (rows.size() == 1) {
        start_history_entry(rows.front()->mission, rows.front()->cinematic);
    }
}

void App::launch_mission(std::uint8_t episode) {
    play("ui_click");
    if (episode < 1 || episode > cp::CAMPAIGN_COUNT)
        return;
    // The rows are built anew from the current progress, so the cursor is checked against this
    // list before it is used as an index.
    const auto rows = progress().history(static_cast<Campaign>(episode - 1));
    if (mission_list.cursor < rows.size()) {
        const cp::MissionRow* row = rows[mission_list.cursor];
        start_history_entry(row->mission, row->cinematic);
    }
}

// Plays the row's cinematic, if it has one, and then goes on to the mission's map. begin_intro is
// told what follows the videos: a map index, or nothing for the closing row.
void App::start_history_entry(std::uint16_t mission, std::uint16_t cinematic) {
    std::vector<std::string> videos = cp::cinematic_movies(cinematic);
    // The last campaign's closing row has no mission after it: its cinematic, then the menus.
    if (mission == cp::mission_range(Campaign::ExpVare).second + 1) {
        if (!videos.empty())
            begin_intro(std::move(videos), std::nullopt);
        return;
    }
    // Looked up before any video starts, so a mission without a map in the list does nothing at
    // all.
    const auto j = entry_of_mission(maps, mission);
    if (!j)
        return;
    // resolve_next_map later reads map_index to work out which mission was played.
    map_index = *j;
    if (!videos.empty())
        begin_intro(std::move(videos), *j);
    else
        start_campaign_mission(*j);
}

// A map that belongs to no campaign mission leaves `c` empty, so `expansion` is false and the map
// loads directly. That also makes the use of *m below valid, since `expansion` implies a mission
// number.
void App::start_campaign_mission(std::size_t index) {
    const auto m = map_mission(index);
    const auto c = m ? cp::of_mission(*m) : std::nullopt;
    const bool expansion = c == Campaign::ExpVedadod || c == Campaign::ExpVeveda || c == Campaign::ExpVare;
    if (expansion && *m == cp::mission_range(*c).first)
        begin_intro({std::string(EXPANSION_INTRO)}, index);
    else
        load_map(index);
}

// The reverse of entry_of_mission: finds the map's episode and key in MISSION_KEYS and returns the
// position plus 1.
std::optional<std::uint16_t> App::map_mission(std::size_t index) const {
    if (index >= maps.size() || !maps[index].campaign)
        return std::nullopt;
    const MapCampaign& block = *maps[index].campaign;
    for (std::size_t i = 0; i < cp::MISSION_KEYS.size(); ++i)
        if (cp::MISSION_KEYS[i].campaign == block.episode && cp::MISSION_KEYS[i].mission == block.key)
            return static_cast<std::uint16_t>(i + 1);
    return std::nullopt;
}

// Matches the episode and key by name, without going through a mission number.
std::optional<std::size_t> App::campaign_map_index(std::span<const MapEntry> list) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].campaign && list[i].campaign->episode == "veveda" && list[i].campaign->key == "veveda01")
            return i;
    return std::nullopt;
}

// A trigger's scenario that matches no map title, or whose key is empty, falls through to the
// campaign's order. A string index out of range instead ends the search with no next map.
std::optional<std::size_t> App::resolve_next_map() {
    // A map trigger's next scenario wins over the campaign's order.
    if (world.triggers && world.triggers->next_scenario) {
        const std::size_t at = *world.triggers->next_scenario;
        if (at >= scenario.strings.size())
            return std::nullopt;
        // The trigger's text and the map titles both go through scenario_file_key, so they are
        // compared in the same form.
        const std::string key = vornakel::map::scenario_file_key(vornakel::trim_white(scenario.strings[at]));
        if (!key.empty())
            for (std::size_t i = 0; i < maps.size(); ++i)
                if (vornakel::map::scenario_file_key(maps[i].title) == key)
                    return i;
    }
    const auto m = map_mission(map_index);
    if (!m)
        return std::nullopt;
    const auto c = cp::of_mission(*m);
    // The following mission must lie in the same campaign. With a range ending at 10, mission 4
    // leads to 5, while mission 10 gives 11 and so no next map.
    const std::uint16_t f = static_cast<std::uint16_t>(*m + 1);
    if (!c || f > cp::mission_range(*c).second)
        return std::nullopt;
    return entry_of_mission(maps, f);
}

// Stores the chosen screen in menu_screen and returns it as well. Any command above 2 opens the
// Registry screen.
vornakel::menu::MenuScreen App::episode_command(std::uint64_t command) {
    switch (command) {
    case 0:
        menu_screen = vornakel::menu::SavedGames{};
        break;
    case 1: {
        // The folder and the scroll position are reset before the rows are fetched. The first row
        // that is a map becomes the selection; if there is none, the previous map_index goes to
        // the lobby.
        classic_folder.clear();
        map_top = 0;
        const auto rows = classic_rows();
        const auto first = std::find_if(rows.begin(), rows.end(),
                                        [](const ClassicRow& r) { return r.kind == ClassicRow::Kind::Map; });
        if (first != rows.end()) {
            map_index = first->map;
            selected_map = first->map;
        }
        menu_screen = vornakel::menu::Lobby{map_index};
        break;
    }
    case 2:
        menu_screen = vornakel::menu::Replays{};
        break;
    default:
        menu_screen = vornakel::menu::Registry{};
        break;
    }
    return menu_screen;
}

}  // namespace qm_view
