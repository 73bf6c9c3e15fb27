// The folder tree of the player maps that the custom game list and the Create Game list browse.
// The tree is built once per change of the map list, so the rows of a folder, asked for on every
// frame and click, cost one pass over the maps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "map_catalogue.hpp"

namespace qm_view {

// The two lists hide the campaign folders differently and order their maps by different labels.
enum class BrowserKind : std::uint8_t {
    Classic,  // "Duskvane" and "campaign" hidden at every depth; maps by title
    Create,   // hidden at the root only; maps by their Create Game label
};

// The Create Game label of a map: the file name without its last extension (the title when the
// path ends in no file name), then ".qmx" below a folder named Duskvane in any letter case,
// else ".qmm".
std::string create_map_label(const MapEntry& entry);

class MapTree {
public:
    // The rows of `folder` (raw names below the browser root, outermost first): Up inside a
    // folder, the sub-folders, then the maps, each group in its list's order. Empty when no
    // player map lies in a folder. The tree is rebuilt first when `maps` changed.
    std::vector<ClassicRow> rows(const std::vector<MapEntry>& maps, std::span<const std::string> folder,
                                 BrowserKind kind);
    // Forgets the tree: for a list whose entry texts were rewritten in place at the same length,
    // which the change check does not see.
    void reset() { built_ = false; }

private:
    // A player map of the tree: its name ids (the path below the root, file name last) are
    // parts_[first, first + count), kept in one array so a pass over the maps stays in cache.
    struct Item {
        std::size_t map = 0;  // index in the map list
        std::uint32_t first = 0;
        std::uint32_t count = 0;
    };

    bool unchanged(const std::vector<MapEntry>& maps) const;
    void rebuild(const std::vector<MapEntry>& maps);
    std::uint32_t intern(const std::string& name);

    // Where each entry's path and title live and how long they are, and its kind. Reading the
    // texts themselves on every call would cost a cache miss per text; any change to the list
    // (entries added, removed, moved or given new texts) moves or resizes them.
    struct Seen {
        const char* path = nullptr;
        std::size_t path_size = 0;
        const char* title = nullptr;
        std::size_t title_size = 0;
        bool player = false;
        bool operator==(const Seen&) const = default;
    };
    static Seen seen_of(const MapEntry& e);
    std::vector<Seen> seen_;
    bool built_ = false;
    std::vector<Item> items_;  // player maps with a parent folder, in map-list order
    std::vector<std::uint32_t> parts_;
    std::vector<std::string> names_;  // by name id
    std::unordered_map<std::string, std::uint32_t> ids_;
    std::vector<std::uint32_t> name_rank_;  // by name id: place of its sort key among all keys
    std::vector<std::size_t> classic_order_, create_order_;  // item positions sorted by map key
    std::uint32_t replays_id_ = 0, save_id_ = 0, duskvane_id_ = 0, campaign_id_ = 0;
};

}  // namespace qm_view
