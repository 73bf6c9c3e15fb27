// The fixed knowledge of the six single-player campaigns: mission numbers and their storage keys,
// the mission-list rows with the cinematics between them, the per-profile progress value and the
// unlock rules, and the cursor of the mission-select list. Constant tables and pure functions.
//
//     campaign_progress::Progress p;                  // a new profile
//     p.record_win(3);                                // Veveda now 4
//     for (const MissionRow* row : p.history(Campaign::Veveda)) draw(row->title);
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vornakel::campaign_progress {

// The numbering of `Progress`, of the episode screen and of the mission screen; the catalogue
// lists the expansion campaigns in another order, and the two meet only through key texts.
enum class Campaign : std::uint8_t { Veveda = 0, Vare = 1, Vedadod = 2, ExpVedadod = 3, ExpVeveda = 4, ExpVare = 5 };
inline constexpr std::size_t CAMPAIGN_COUNT = 6;

struct MissionKey {
    std::string_view campaign;
    std::string_view mission;
};
// Entry i is mission number i + 1.
extern const std::array<MissionKey, 64> MISSION_KEYS;

struct MissionRow {
    std::string_view title;       // empty for some hidden rows
    std::uint16_t mission = 0;    // for a cinematic row: the mission that follows it
    std::uint16_t cinematic = 0;  // 0: a mission row
    bool hidden = false;          // only reached as the continuation of the previous mission
};
// One table per campaign, indexed by `Campaign`, in mission-list order.
extern const std::array<std::span<const MissionRow>, CAMPAIGN_COUNT> MISSION_ROWS;

// Cinematic number -> video path; numbers without a video give nothing.
std::optional<std::string_view> cinematic_video(std::uint16_t number);

// 1..11 Veveda, 12..21 Vare, 22..31 Vedadod, 32..39 ExpVedadod, 40..48 ExpVeveda, 49..64 ExpVare.
std::optional<Campaign> of_mission(std::uint16_t mission);
// Smallest and largest mission number of the campaign's mission rows (hidden rows included).
std::pair<std::uint16_t, std::uint16_t> mission_range(Campaign c);

// Per campaign the highest unlocked row number; above the campaign's last mission it is finished.
struct Progress {
    std::array<std::uint16_t, CAMPAIGN_COUNT> next = {1, 12, 22, 32, 40, 49};

    std::uint16_t& operator[](Campaign c) { return next[static_cast<std::size_t>(c)]; }
    std::uint16_t operator[](Campaign c) const { return next[static_cast<std::size_t>(c)]; }

    // Unlocks what follows mission `mission`; never lowers a value; 0 and 65+ change nothing.
    void record_win(std::uint16_t mission);
    // The rows the mission list shows: listed rows up to the progress value, in table order.
    std::vector<const MissionRow*> history(Campaign c) const;

    bool operator==(const Progress&) const = default;
};

// The videos of a cinematic: the prelude first when one exists for it.
std::vector<std::string> cinematic_movies(std::uint16_t number);

struct AfterVictory {
    std::vector<std::string> movies;
    std::optional<std::uint16_t> next;
};
std::optional<AfterVictory> after_victory(std::uint16_t mission);

// The retail list title of a mission without its number prefix; none when its row has no title.
std::optional<std::string_view> mission_title(std::uint16_t mission);

// The mission-select cursor; 8 rows are visible at once.
struct MissionList {
    static constexpr std::uint64_t VISIBLE = 8;
    std::uint64_t count = 0;
    std::uint64_t cursor = 0;
    std::uint64_t top = 0;

    void step(std::int32_t rows);
    // Moves the window only; the cursor may end up outside it.
    void scroll(std::int32_t rows);

    bool operator==(const MissionList&) const = default;
};

}  // namespace vornakel::campaign_progress
