// The campaign catalogue: the campaigns and missions the storage holds, with their titles,
// races and briefing names.
#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "campaign.hpp"
#include "campaign/text.hpp"
#include "campaign_progress.hpp"
#include "core/utf8.hpp"
#include "map.hpp"

namespace vornakel::campaign {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// All ASCII digits of the text read as one decimal number; none without a digit or past u32.
std::optional<std::uint32_t> digits_value(std::string_view s) {
    // The digits need not be adjacent: "a1b2" reads as 12. The range test after each digit keeps
    // the 64-bit value from overflowing.
    std::uint64_t v = 0;
    bool any = false;
    for (char c : s) {
        if (!is_digit(c))
            continue;
        any = true;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
        if (v > UINT32_MAX)
            return std::nullopt;
    }
    if (!any)
        return std::nullopt;
    return static_cast<std::uint32_t>(v);
}

// Folds ASCII letters only; other bytes must match exactly.
bool equals_ascii_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_upper(a[i]) != ascii_upper(b[i]))
            return false;
    return true;
}

// Keeps empty parts, so n separators always give n + 1 parts and the positions of path parts stay
// meaningful. The views point into `s`.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    std::size_t pos = 0;
    while (true) {
        std::size_t at = s.find(sep, pos);
        if (at == std::string_view::npos) {
            parts.push_back(s.substr(pos));
            return parts;
        }
        parts.push_back(s.substr(pos, at - pos));
        pos = at + 1;
    }
}

sim::Race default_race(std::string_view campaign_key) {
    if (campaign_key == "vare" || campaign_key == "expvare")
        return sim::Race::Vare;
    if (campaign_key == "vedadod" || campaign_key == "expvedadod")
        return sim::Race::Vedadod;
    return sim::Race::Veveda;
}

// The first active human slot decides alone. When its race value lies above the last playable
// race, the search stops and the campaign's own race is used; later human slots are not asked.
sim::Race mission_race(const map::Scenario& scenario, std::string_view campaign_key) {
    for (const map::PlayerSlot& slot : scenario.player_slots()) {
        if (!slot.active || !slot.human)
            continue;
        if (slot.race <= static_cast<std::uint8_t>(sim::Race::Vedadod))
            return static_cast<sim::Race>(slot.race);
        break;
    }
    return default_race(campaign_key);
}

// The title number is the position in MISSION_KEYS counted from 1, so entry 0 asks for title 1.
// That table's order is therefore tied to the numbering of mission_title.
std::optional<std::string> table_title(std::string_view campaign_key, std::string_view mission_key) {
    for (std::size_t i = 0; i < campaign_progress::MISSION_KEYS.size(); ++i) {
        const auto& k = campaign_progress::MISSION_KEYS[i];
        if (k.campaign == campaign_key && k.mission == mission_key) {
            if (auto title = campaign_progress::mission_title(static_cast<std::uint16_t>(i + 1)))
                return std::string(*title);
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// The first quoted line of the briefing's pages, in title case.
std::optional<std::string> briefing_title(const RetailInstall& install, std::string_view briefing,
                                          std::optional<RetailError>* fault) {
    auto path = locale_or_enus(install, fmt::format("rez/{}.txt", briefing));
    if (!path)
        return std::nullopt;
    auto bytes = install.read_by_path(*path);
    if (!bytes) {
        retail::note_fault(fault, *path, bytes.error());
        return std::nullopt;
    }
    BriefingScript script = parse_script(decode_utf8_lossy(*bytes));
    for (const BriefingPage& page : script.pages) {
        for (std::string_view line : split(page.text, '\n')) {
            if (line.ends_with('\r'))
                line.remove_suffix(1);
            std::string_view t = trim_white(line);
            // The length test keeps a line holding a single quote mark from passing as both the
            // opening and the closing one.
            if (t.size() < 2 || !t.starts_with('"') || !t.ends_with('"'))
                continue;
            std::string_view inner = trim_white(t.substr(1, t.size() - 2));
            // An empty pair of quotes does not end the search; the following lines and pages are
            // still tried.
            if (!inner.empty())
                return title_case(inner);
        }
    }
    return std::nullopt;
}

}  // namespace

// Tuples compare from left to right: "03" gives (3, 0), "03b" gives (3, 2) and "10" gives (10, 0),
// so they sort in that order, where a number outranks its suffix. A key without digits gets the
// largest number and comes even after "bonus"; the key text settles what is left.
MissionSortKey mission_sort_key(std::string_view key) {
    if (key == "tutorial")
        return {0, 0, std::string(key)};
    if (key == "bonus")
        return {UINT32_MAX - 1, 0, std::string(key)};
    std::uint32_t number = digits_value(key).value_or(UINT32_MAX);
    std::size_t start = key.size();
    while (start > 0 && key[start - 1] >= 'a' && key[start - 1] <= 'z')
        --start;
    // The trailing lower case letters are read in base 26 with a as 1, so "b" is 2 and "ab" is 1 *
    // 26 + 2 = 28. No letters give 0, which puts the plain mission before its variants.
    std::uint32_t suffix = 0;
    for (char c : key.substr(start))
        suffix = suffix * 26u + static_cast<std::uint32_t>(c - 'a' + 1);  // wraps by design
    return {number, suffix, std::string(key)};
}

// For example "the  iron vi 3rd WAVE" becomes "The Iron VI 3rd Wave".
std::string title_case(std::string_view text) {
    std::string out;
    for (std::string_view word : split_white(text)) {
        if (!out.empty())
            out += ' ';
        std::string upper(word);
        for (char& c : upper)
            c = ascii_upper(c);
        // Tested before the general rule, which would turn "vi" into "Vi".
        if (upper == "I" || upper == "II" || upper == "III" || upper == "IV" || upper == "V" || upper == "VI") {
            out += upper;
        } else if (std::any_of(word.begin(), word.end(), is_digit)) {
            out += word;
        } else {
            // Reads the first character whole, as it may take several bytes; an invalid first byte
            // is copied as it stands. The word must not be empty here, which is left to
            // split_white.
            auto first = next_char(word, 0);
            if (first->valid)
                append_upper(out, first->code);
            else
                out += word[0];
            out += lower(word.substr(first->size));
        }
    }
    return out;
}

// Builds names from "est", a race letter, a two-digit number, the key's suffix and an "x" for
// campaigns whose key starts with "exp". For expveveda and a mission "veveda05b" that gives
// estt05bx_hd, estt05bx, estt05x_hd, estt05x, estt05_hd and estt05. An unknown campaign, or a key
// without a usable number, gives no names.
std::vector<std::string> briefing_candidates(std::string_view campaign_key, std::string_view mission_key) {
    char race = 0;
    if (campaign_key == "vare" || campaign_key == "expvare")
        race = 'z';
    else if (campaign_key == "veveda" || campaign_key == "expveveda")
        race = 't';
    else if (campaign_key == "vedadod" || campaign_key == "expvedadod")
        race = 'p';
    else
        return {};
    if (mission_key == "tutorial")
        return {fmt::format("est{}0t_hd", race), fmt::format("est{}0t", race)};
    auto n = digits_value(mission_key);
    if (!n)
        return {};
    std::string base = fmt::format("est{}{:02}", race, *n);
    // Skips the leading letters and then the digits; what remains is the suffix, "b" in
    // "veveda05b".
    std::size_t i = 0;
    while (i < mission_key.size() && is_letter(mission_key[i]))
        ++i;
    while (i < mission_key.size() && is_digit(mission_key[i]))
        ++i;
    std::string_view suffix = mission_key.substr(i);
    std::string_view x = campaign_key.size() >= 3 && campaign_key.starts_with("exp") ? "x" : "";
    std::vector<std::string> out;
    if (!suffix.empty()) {
        out.push_back(fmt::format("{}{}{}_hd", base, suffix, x));
        out.push_back(fmt::format("{}{}{}", base, suffix, x));
    }
    if (!x.empty()) {
        out.push_back(base + "x_hd");
        out.push_back(base + "x");
    }
    out.push_back(base + "_hd");
    out.push_back(base);
    return out;
}

std::string scenario_title(const std::vector<std::string>& strings) {
    std::string_view s = strings.empty() ? std::string_view{} : trim_white(strings.front());
    while (s.starts_with('"'))
        s.remove_prefix(1);
    while (s.ends_with('"'))
        s.remove_suffix(1);
    s = trim_white(s);
    // A race and number prefix such as "T3)".
    std::size_t close = s.find(')');
    // Accepts one capital Z, P or T and up to three digits before the bracket, so "T3) Gate"
    // becomes "Gate" and "T)" counts as a prefix too. When there is no bracket, find gives a huge
    // position that fails the upper bound, and the lower bound ensures that s[0] exists.
    if (close >= 1 && close <= 4 && (s[0] == 'Z' || s[0] == 'P' || s[0] == 'T') &&
        std::all_of(s.begin() + 1, s.begin() + static_cast<std::ptrdiff_t>(close), is_digit))
        s = trim_white(s.substr(close + 1));
    // When nothing remains of the first string, the first string that is not blank serves, trimmed
    // but with quotes and prefix kept. A table holding just "T3)" is thus titled "T3)".
    if (s.empty()) {
        for (const std::string& str : strings) {
            std::string_view t = trim_white(str);
            if (!t.empty())
                return std::string(t);
        }
    }
    return std::string(s);
}

// Groups the listed scenario files by campaign, then walks EPISODE_KEYS, sorts each group and
// reads its missions one by one. A mission that cannot be used is skipped without ending the
// campaign.
std::vector<Campaign> episodes(const RetailInstall& install, std::optional<RetailError>* fault) {
    std::map<std::string, std::vector<std::pair<std::string, std::string>>, std::less<>> groups;
    for (const std::string& path : install.list("sd/campaign/", "scenario.chk")) {
        auto parts = split(path, '/');
        // A usable path is sd/campaign/<campaign>/<mission>/queledit/scenario.chk, which splits
        // into six parts with the campaign at index 2 and the mission at index 3.
        if (parts.size() != 6 || parts[4] != "queledit")
            continue;
        groups[std::string(parts[2])].emplace_back(std::string(parts[3]), path);
    }

    std::vector<Campaign> out;
    for (const EpisodeKey& ep : EPISODE_KEYS) {
        auto group = groups.find(ep.key);
        if (group == groups.end())
            continue;
        // Sorted by mission key, equal keys in listing order.
        std::vector<std::tuple<MissionSortKey, std::size_t, const std::pair<std::string, std::string>*>> sorted;
        // The running index makes each entry distinct, so the sort never gets as far as comparing
        // the pointers. These point into the group, which must not change while `sorted` is in
        // use.
        for (const auto& pair : group->second)
            sorted.emplace_back(mission_sort_key(pair.first), sorted.size(), &pair);
        std::sort(sorted.begin(), sorted.end());
        Campaign campaign{std::string(ep.key), std::string(ep.title), {}};
        std::uint64_t position = 0;
        for (const auto& entry : sorted) {
            const auto& [key, listed] = *std::get<2>(entry);
            // Taken before any of the skips below, so a mission that cannot be read leaves a gap
            // and the others keep their numbers.
            std::uint64_t order = position++;
            std::string chk = listed;
            // The listing covers only the "sd/campaign/" tree, so a localised scenario replaces
            // the path of a listed mission but never adds a mission.
            if (install.locale != "enus") {
                std::string local = fmt::format("locales/{}/assets/campaign/{}/{}/queledit/scenario.chk",
                                                install.locale, ep.key, key);
                if (install.contains(local))
                    chk = std::move(local);
            }
            auto bytes = install.read_by_path(chk);
            if (!bytes)
                retail::note_fault(fault, chk, bytes.error());
            // An empty file, like one that Scenario::parse refuses below, is skipped without a
            // fault being noted here.
            if (!bytes || bytes->empty())
                continue;
            auto scenario = map::Scenario::parse(*bytes);
            if (!scenario)
                continue;

            // The progress table's title goes before the one in the scenario itself.
            std::string title = table_title(ep.key, key).value_or(scenario_title(scenario->strings));
            std::optional<std::string> briefing;
            // Takes the most specific name that has a script in the player's language or in
            // English. Only presence is tested, so the script may still fail to load later.
            for (std::string& name : briefing_candidates(ep.key, key)) {
                if (locale_or_enus(install, fmt::format("rez/{}.txt", name))) {
                    briefing = std::move(name);
                    break;
                }
            }
            // The briefing is read only when there is no real title yet. If it has no quoted line
            // either, the empty or placeholder title stays.
            if (briefing && (title.empty() || equals_ascii_nocase(title, "untitled scenario")))
                if (auto from_briefing = briefing_title(install, *briefing, fault))
                    title = std::move(*from_briefing);

            campaign.missions.push_back(CampaignMission{
                .episode = campaign.key,
                .episode_name = campaign.title,
                .key = key,
                .name = std::move(title),
                .chk = std::move(chk),
                .briefing = std::move(briefing),
                .order = order,
                .race = mission_race(*scenario, ep.key),
            });
        }
        // Keeps the rule that a listed campaign has at least one mission.
        if (!campaign.missions.empty())
            out.push_back(std::move(campaign));
    }
    return out;
}

}  // namespace vornakel::campaign
