// Lookups over the map list that pick the scene of a headless reference shot. Each scans in list
// order and takes the first match; without a match the value stays what it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "map_catalogue.hpp"

namespace qm_view {

// Shots "lobby", "create", "lobby-chat" and "lobby-trappers": the first melee map, then the first
// melee entry titled with "Bottleneck" ("The Trappers" for "lobby-trappers").
std::size_t lobby_shot_map(const MapCatalogue& catalogue, std::string_view shot);

// "lobby-trappers": the row of the custom-game browser to select, the first Map row whose entry's
// title holds "Red meadows"; `selected` when there is none.
std::optional<std::size_t> trappers_row(const std::vector<ClassicRow>& rows, const std::vector<MapEntry>& maps,
                                        std::optional<std::size_t> selected);

// Shots "ingame-<race>": a campaign map of the race by its path, then a named map for "veveda"
// and "veveda2", then the map whose title holds `shot_map` (the VK_SHOT_MAP switch), ignoring case.
std::size_t ingame_shot_map(const MapCatalogue& catalogue, std::string_view race,
                            const std::optional<std::string>& shot_map);

// "leaderboard-marines": the number (from 1) of the first map string holding "of 10 Marines";
// 0 when none does.
std::uint32_t leaderboard_label(const std::vector<std::string>& strings);

// "briefing": the page named by the VK_BRIEF_PAGE switch ("+"? digits, within 64 bits), at most
// the last page, 0 without pages; any other value keeps `page`.
std::size_t briefing_shot_page(const std::optional<std::string>& brief_page, std::size_t page_count,
                               std::size_t page);

}  // namespace qm_view
