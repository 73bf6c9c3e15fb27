/*
 * Answers questions about a mission by finding the campaign of its number and scanning that
 * campaign's row table. Cinematics are rows that borrow the number of the mission after them, so
 * one comparison in history unlocks both together. record_win raises a campaign's progress value
 * and history turns that value into list rows, while after_victory works from the mission number
 * alone. The key table, the row tables, the ranges in of_mission and the starting values of
 * Progress describe one numbering and have to change together.
 */
#include "campaign_progress.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace vornakel::campaign_progress {

// Position decides the number, so an inserted entry renumbers all that follow. Digits in a key are
// not the mission number: "veveda11" is mission 10. Both texts are needed to tell missions apart,
// since "vedadod01" is 22 under "vedadod" and 32 under "expvedadod".
const std::array<MissionKey, 64> MISSION_KEYS = {{
    {"veveda", "tutorial"},     {"veveda", "veveda01"},     {"veveda", "veveda02"},
    {"veveda", "veveda03"},     {"veveda", "veveda04"},     {"veveda", "veveda05"},
    {"veveda", "veveda06"},     {"veveda", "veveda08"},     {"veveda", "veveda09"},
    {"veveda", "veveda11"},     {"veveda", "veveda12"},  // 1..11
    {"vare", "vare01"},         {"vare", "vare02"},         {"vare", "vare03"},
    {"vare", "vare04"},         {"vare", "vare05"},         {"vare", "vare06"},
    {"vare", "vare07"},         {"vare", "vare08"},         {"vare", "vare09"},
    {"vare", "vare10"},  // 12..21
    {"vedadod", "vedadod01"},   {"vedadod", "vedadod02"},   {"vedadod", "vedadod03"},
    {"vedadod", "vedadod04"},   {"vedadod", "vedadod05"},   {"vedadod", "vedadod06"},
    {"vedadod", "vedadod07"},   {"vedadod", "vedadod08"},   {"vedadod", "vedadod09"},
    {"vedadod", "vedadod10"},  // 22..31
    {"expvedadod", "vedadod01"}, {"expvedadod", "vedadod02"}, {"expvedadod", "vedadod03"},
    {"expvedadod", "vedadod04"}, {"expvedadod", "vedadod05"}, {"expvedadod", "vedadod06"},
    {"expvedadod", "vedadod07"}, {"expvedadod", "vedadod08"},  // 32..39
    {"expveveda", "veveda01"},  {"expveveda", "veveda02"},  {"expveveda", "veveda03"},
    {"expveveda", "veveda04"},  {"expveveda", "veveda05a"}, {"expveveda", "veveda05b"},
    {"expveveda", "veveda06"},  {"expveveda", "veveda07"},  {"expveveda", "veveda08"},  // 40..48
    {"expvare", "vare01"},      {"expvare", "vare02"},      {"expvare", "vare03"},
    {"expvare", "vare04a"},     {"expvare", "vare04b"},     {"expvare", "vare04c"},
    {"expvare", "vare04d"},     {"expvare", "vare04e"},     {"expvare", "vare04f"},
    {"expvare", "vare05"},      {"expvare", "vare06"},      {"expvare", "vare07"},
    {"expvare", "vare08"},      {"expvare", "vare09"},      {"expvare", "bonus"},
    {"expvare", "vare10"},  // 49..64
}};

namespace {

// The row of cinematic 6 carries 4 and stands before mission 4's own row: a win of 3 raises
// progress to 4 and lists the two in that order. The closing cinematic carries 12, one above the
// last mission, so it is listed once progress has passed 11.
constexpr MissionRow VEVEDA_ROWS[] = {
    {"Tutorial: First Orders", 1, 0, false},
    {"1. Dry Reach", 2, 0, false},
    {"2. Outpost Lumen", 3, 0, false},
    {"Cinematic: Dry Reach Watch", 4, 6, false},
    {"3. Uneasy Pact", 4, 0, false},
    {"4. The Ferrow Works", 5, 0, false},
    {"5. Uprising", 6, 0, false},
    {"Cinematic: The Loss of Davad II", 7, 7, false},
    {"6. Davad II", 7, 0, false},
    {"7. The Last Lever", 8, 0, false},
    {"8. The Long Advance", 9, 0, false},
    {"Cinematic: Open Revolt", 10, 8, false},
    {"9. Halden Field", 10, 0, false},
    {"10. Iron Dawn", 11, 0, false},
    {"Cinematic: The Crowning", 12, 9, false},
};

constexpr MissionRow VARE_ROWS[] = {
    {"1. Ashen Halls", 12, 0, false},
    {"2. Breakout", 13, 0, false},
    {"3. The New Order", 14, 0, false},
    {"Cinematic: The Vision", 15, 13, false},
    {"4. Herald of the Brood-mind", 15, 0, false},
    {"5. The Vividir", 16, 0, false},
    {"Cinematic: Fight aboard the Vividir", 17, 14, false},
    {"6. The Hidden Ones", 17, 0, false},
    {"7. The Sifting", 18, 0, false},
    {"8. Debt Repaid", 19, 0, false},
    {"Cinematic: The Crossing", 20, 15, false},
    {"9. The Fall upon Duvu", 20, 0, false},
    {"10. Closing the Ring", 21, 0, false},
    {"Cinematic: The Fall upon Duvu", 22, 16, false},
};

constexpr MissionRow VEDADOD_ROWS[] = {
    {"1. Opening Blow", 22, 0, false},
    {"2. Through the Fire", 23, 0, false},
    {"3. The Ridge", 24, 0, false},
    {"Cinematic: Zavev Burns", 25, 20, false},
    {"4. Seeking Rororeze", 25, 0, false},
    {"5. Divided Loyalty", 26, 0, false},
    {"Cinematic: The Trap", 27, 21, false},
    {"6. Under the Shadow", 27, 0, false},
    {"7. Home Soil", 28, 0, false},
    {"Cinematic: Back to Duvu", 29, 22, false},
    {"8. Rororeze Judged", 29, 0, false},
    {"9. Night Stalkers", 30, 0, false},
    {"10. Heart of the Tempest", 31, 0, false},
    {"Cinematic: The End of the Revovize", 32, 23, false},
};

constexpr MissionRow EXP_VEDADOD_ROWS[] = {
    {"1. Flight from Duvu", 32, 0, false},
    {"2. Sands of Doravoda", 33, 0, false},
    {"3. Heirs of the Rav'Eziv", 34, 0, false},
    {"4. The Search for Zuze", 35, 0, false},
    {"5. Durero Field", 36, 0, false},
    {"6. Back to the Ember World", 37, 0, false},
    {"7. The Rebel", 38, 0, false},
    {"8. Last Hours", 39, 0, false},
    {"Cinematic: Wrath of the Rav'Eziv", 40, 25, false},
};

constexpr MissionRow EXP_VEVEDA_ROWS[] = {
    {"1. Opening Blow", 40, 0, false},
    {"2. The Zidiruri Docks", 41, 0, false},
    {"3. Remains of Rozeduvi", 42, 0, false},
    {"4. Storming Davevo", 43, 0, false},
    {"5a. Throne Lost (Landfall)", 44, 0, false},
    {"5b. Throne Lost (Sky Hunt)", 45, 0, true},
    {"6. Throne in Flight", 46, 0, false},
    {"7. Loyal Blood", 47, 0, false},
    {"8. Binding the Beast", 48, 0, false},
    {"Cinematic: Fleet Victory Report", 49, 26, false},
};

// The untitled hidden rows keep the unlock chain whole. A win of 52 moves progress to 53, which
// adds nothing to the list; without these rows the next larger number would be 58, and "5. Colours
// Shown" would open five missions early.
constexpr MissionRow EXP_VARE_ROWS[] = {
    {"1. Foul Upheaval", 49, 0, false},
    {"2. Rule of Flame", 50, 0, false},
    {"3. The Zir-Azazur League", 51, 0, false},
    {"4. Davevo Set Free", 52, 0, false},
    {"", 53, 0, true},
    {"", 54, 0, true},
    {"", 55, 0, true},
    {"", 56, 0, true},
    {"", 57, 0, true},
    {"5. Colours Shown", 58, 0, false},
    {"6. Wrath of the Brood", 59, 0, false},
    {"7. Weaving the Net", 60, 0, false},
    {"8. Felling the Beast", 61, 0, false},
    {"9. The Settling", 62, 0, false},
    {"", 63, 0, true},
    {"10. Last Light", 64, 0, false},
    {"Cinematic: The Rising", 65, 27, false},
};

// Index = cinematic number; empty = no video.
constexpr std::array<std::string_view, 28> CINEMATIC_VIDEOS = {
    "",
    "",
    "smk/preveveda_1.webm",
    "smk/preveveda_2.webm",
    "smk/preveveda_3.webm",
    "smk/preveveda_4.webm",
    "smk/veveda1.webm",
    "smk/veveda2.webm",
    "smk/veveda3.webm",
    "smk/veveda4.webm",
    "smk/prevare_2.webm",
    "smk/prevare_3.webm",
    "smk/prevare_4.webm",
    "smk/vare1.webm",
    "smk/vare2.webm",
    "smk/vare3.webm",
    "smk/vare4.webm",
    "smk/prevedadod_1.webm",
    "smk/prevedadod_2.webm",
    "smk/prevedadod_3.webm",
    "smk/vedadod1.webm",
    "smk/vedadod2.webm",
    "smk/vedadod3.webm",
    "smk/vedadod4.webm",
    "smk/quelxintr.webm",
    "smk/xvedadod.webm",
    "smk/xveveda.webm",
    "smk/xvare.webm",
};
// The intro of the expansion is no cinematic's prelude.
constexpr std::uint16_t NOT_A_KNOWN_VIDEO = 24;

bool is_known_video(std::string_view path) {
    for (std::size_t n = 2; n < CINEMATIC_VIDEOS.size(); ++n)
        if (n != NOT_A_KNOWN_VIDEO && CINEMATIC_VIDEOS[n] == path)
            return true;
    return false;
}

std::span<const MissionRow> rows_of(Campaign c) { return MISSION_ROWS[static_cast<std::size_t>(c)]; }

bool is_ascii_alnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

// The order must follow the values of Campaign, because rows_of indexes with the enum value.
const std::array<std::span<const MissionRow>, CAMPAIGN_COUNT> MISSION_ROWS = {
    std::span<const MissionRow>(VEVEDA_ROWS),      std::span<const MissionRow>(VARE_ROWS),
    std::span<const MissionRow>(VEDADOD_ROWS),     std::span<const MissionRow>(EXP_VEDADOD_ROWS),
    std::span<const MissionRow>(EXP_VEVEDA_ROWS), std::span<const MissionRow>(EXP_VARE_ROWS),
};

std::optional<std::string_view> cinematic_video(std::uint16_t number) {
    if (number >= CINEMATIC_VIDEOS.size() || CINEMATIC_VIDEOS[number].empty())
        return std::nullopt;
    return CINEMATIC_VIDEOS[number];
}

std::optional<Campaign> of_mission(std::uint16_t m) {
    if (m >= 1 && m <= 11) return Campaign::Veveda;
    if (m >= 12 && m <= 21) return Campaign::Vare;
    if (m >= 22 && m <= 31) return Campaign::Vedadod;
    if (m >= 32 && m <= 39) return Campaign::ExpVedadod;
    if (m >= 40 && m <= 48) return Campaign::ExpVeveda;
    if (m >= 49 && m <= 64) return Campaign::ExpVare;
    return std::nullopt;
}

// Cinematic rows are skipped because the closing one would push the upper end too far: Veveda
// would give 12 in place of 11.
std::pair<std::uint16_t, std::uint16_t> mission_range(Campaign c) {
    std::uint16_t first = UINT16_MAX, last = 0;
    for (const MissionRow& row : rows_of(c)) {
        if (row.cinematic != 0)
            continue;
        first = std::min(first, row.mission);
        last = std::max(last, row.mission);
    }
    return {first, last};
}

// A repeated win of an old mission leaves progress alone: a win of 3 with the value at 7 computes
// 4, and the max keeps 7.
void Progress::record_win(std::uint16_t m) {
    auto c = of_mission(m);
    if (!c)
        return;
    auto rows = rows_of(*c);
    // Cinematic rows take part in this search, which is how a finished campaign gets its value:
    // after mission 11 the only larger number in the table is the 12 of the closing cinematic.
    auto later = std::find_if(rows.begin(), rows.end(), [&](const MissionRow& r) { return r.mission > m; });
    std::uint16_t next = 0;
    if (later == rows.end()) {
        next = static_cast<std::uint16_t>(mission_range(*c).second + 1);
    } else {
        next = later->mission;
        for (auto it = later; it != rows.end(); ++it)
            if (it->mission > m)
                next = std::min(next, it->mission);
    }
    (*this)[*c] = std::max((*this)[*c], next);
}

// The pointers lead into the static row tables, so they stay valid as long as the program runs.
// With a value of 4, Veveda yields missions 1 to 3, the cinematic before 4 and mission 4 itself.
std::vector<const MissionRow*> Progress::history(Campaign c) const {
    std::vector<const MissionRow*> out;
    std::uint16_t v = (*this)[c];
    for (const MissionRow& row : rows_of(c))
        if (!row.hidden && row.mission <= v)
            out.push_back(&row);
    return out;
}

std::vector<std::string> cinematic_movies(std::uint16_t number) {
    auto video = cinematic_video(number);
    if (!video)
        return {};
    std::string_view name = *video;
    constexpr std::string_view PREFIX = "smk/", SUFFIX = ".webm";
    if (name.starts_with(PREFIX) && name.size() >= 9 && name.ends_with(SUFFIX)) {
        std::string_view stem = name.substr(PREFIX.size(), name.size() - PREFIX.size() - SUFFIX.size());
        auto digit = stem.find_first_of("0123456789");
        if (digit != std::string_view::npos) {
            // Cinematic 7 has "smk/veveda2.webm": its stem splits at the digit and gives
            // "smk/preveveda_2.webm", which the table holds, so both are returned. Cinematic 13
            // would need "smk/prevare_1.webm", which is not there, so its video stands alone, as
            // does a stem without digits.
            std::string candidate = fmt::format("smk/pre{}_{}.webm", stem.substr(0, digit), stem.substr(digit));
            if (is_known_video(candidate))
                return {std::move(candidate), std::string(name)};
        }
    }
    return {std::string(name)};
}

std::optional<AfterVictory> after_victory(std::uint16_t m) {
    auto c = of_mission(m);
    if (!c)
        return std::nullopt;
    // A win of 3 gives f = 4, the movies of cinematic 6 and next = 4. A win of 11 gives f = 12,
    // the movies of cinematic 9 and no next, as 12 lies above the range. The next mission may be a
    // hidden one: 44 leads to 45.
    std::uint16_t f = static_cast<std::uint16_t>(m + 1);
    AfterVictory out;
    for (const MissionRow& row : rows_of(*c)) {
        if (row.mission == f && row.cinematic != 0) {
            out.movies = cinematic_movies(row.cinematic);
            break;
        }
    }
    if (f <= mission_range(*c).second)
        out.next = f;
    return out;
}

std::optional<std::string_view> mission_title(std::uint16_t m) {
    auto c = of_mission(m);
    if (!c)
        return std::nullopt;
    for (const MissionRow& row : rows_of(*c)) {
        if (row.mission != m || row.cinematic != 0 || row.title.empty())
            continue;
        std::string_view title = row.title;
        constexpr std::string_view TUTORIAL = "Tutorial: ";
        if (title.starts_with(TUTORIAL))
            return title.substr(TUTORIAL.size());
        // Only a leading run of letters and digits counts as a number prefix: in "5a. Throne Lost
        // (Landfall)" the dot is at 2, so the title starts at 4.
        auto dot = title.find(". ");
        if (dot != std::string_view::npos &&
            std::all_of(title.begin(), title.begin() + static_cast<std::ptrdiff_t>(dot), is_ascii_alnum))
            return title.substr(dot + 2);
        return title;
    }
    return std::nullopt;
}

void MissionList::step(std::int32_t rows) {
    // With no rows, count - 1 below would wrap to the largest value.
    if (count == 0)
        return;
    // Capping the cursor at half the signed range lets any 32-bit step be added without overflow.
    std::int64_t moved = static_cast<std::int64_t>(std::min<std::uint64_t>(cursor, INT64_MAX / 2)) + rows;
    std::uint64_t last = count - 1;
    cursor = moved < 0 ? 0 : std::min<std::uint64_t>(static_cast<std::uint64_t>(moved), last);
    // Moves the window the least that shows the cursor: with top 0, a step from 7 to 8 gives top
    // 1. This also brings back a cursor that scroll left outside.
    if (cursor < top)
        top = cursor;
    else if (cursor >= top + VISIBLE)
        top = cursor - (VISIBLE - 1);
}

void MissionList::scroll(std::int32_t rows) {
    // With 20 rows the window starts at 12 at the latest. With fewer than 8 it stays at 0, and the
    // test keeps the unsigned subtraction from wrapping.
    std::uint64_t max_top = count >= VISIBLE ? count - VISIBLE : 0;
    std::int64_t moved = static_cast<std::int64_t>(std::min<std::uint64_t>(top, INT64_MAX / 2)) + rows;
    top = moved < 0 ? 0 : std::min<std::uint64_t>(static_cast<std::uint64_t>(moved), max_top);
}

}  // namespace vornakel::campaign_progress
