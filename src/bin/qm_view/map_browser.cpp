/*
 * Turns a flat list of maps into the rows of one browser folder: an Up row, then folders, then
 * maps. MapTree::rows first compares the list with the records of the last build and calls rebuild
 * if they differ. The rebuild finds the common root, stores the paths below it as interned name
 * ids, and prepares the sort orders and folder ranks. Listing a folder is then a pass over
 * integers, without new path parsing or text sorting.
 */
#include "map_browser.hpp"

#include <algorithm>
#include <filesystem>
#include <numeric>

#include <fmt/format.h>

#include "core/ascii.hpp"
#include "core/unicode_text.hpp"
#include "core/utf8.hpp"

namespace qm_view {

namespace fs = std::filesystem;

namespace {

// File names are raw bytes that need not be valid UTF-8; decoding them makes them fit for labels
// and lower-casing.
std::string lossy(std::string_view raw) {
    return vornakel::decode_utf8_lossy(vornakel::ByteSpan(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size()));
}

// An absolute path keeps its root as the first component: "/maps/x.qmm" gives "/", "maps",
// "x.qmm".
std::vector<std::string> components(const fs::path& path) {
    std::vector<std::string> out;
    for (const fs::path& part : path)
        out.push_back(part.native());
    return out;
}

// Positions 0..n-1 stably sorted by their keys' bytes.
std::vector<std::size_t> order_by(const std::vector<std::string>& keys) {
    // The result lists positions, not ranks: keys "b", "a", "b" give 1, 0, 2.
    std::vector<std::size_t> order(keys.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Ties go by position, so a plain sort is stable here.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return keys[a] != keys[b] ? keys[a] < keys[b] : a < b;
    });
    return order;
}

}  // namespace

std::string create_map_label(const MapEntry& entry) {
    const fs::path name = entry.path.filename();
    std::string stem;
    // A path without a usable file name takes the map's title instead.
    if (!name.empty() && name != "." && name != "..") {
        const std::string& raw = name.native();
        const std::size_t dot = raw.rfind('.');
        // Just the last extension is cut, and a leading dot does not start one: "Ring.v2.qmm"
        // gives "Ring.v2", ".hidden" stays whole.
        stem = lossy(dot == std::string::npos || dot == 0 ? std::string_view(raw) : std::string_view(raw).substr(0, dot));
    } else {
        stem = entry.title;
    }
    // The extension follows the folders, not the file: "maps/duskvane/Ring.qmm" is labelled
    // "Ring.qmx". Case is ignored here, unlike in the folder ids used by rows.
    bool expansion = false;
    for (const fs::path& part : entry.path)
        expansion = expansion || vornakel::ascii_iequal(part.native(), "Duskvane");
    return fmt::format("{}.{}", stem, expansion ? "qmx" : "qmm");
}

MapTree::Seen MapTree::seen_of(const MapEntry& e) {
    // Records buffer addresses and lengths rather than text, which keeps the check cheap on each
    // call. A copy of the list has other buffers and so leads to a rebuild, even with equal text.
    return Seen{e.path.native().data(), e.path.native().size(), e.title.data(), e.title.size(), !e.campaign};
}

bool MapTree::unchanged(const std::vector<MapEntry>& maps) const {
    // built_ tells a tree built from an empty list from one never built, as seen_ is empty in
    // both.
    if (!built_ || seen_.size() != maps.size())
        return false;
    for (std::size_t i = 0; i < maps.size(); ++i)
        if (!(seen_[i] == seen_of(maps[i])))
            return false;
    return true;
}

std::uint32_t MapTree::intern(const std::string& name) {
    // Ids count up from 0 in order of first use, so names_[id] turns an id back into its name.
    // Names differing in case get different ids.
    const auto [it, added] = ids_.try_emplace(name, static_cast<std::uint32_t>(names_.size()));
    if (added)
        names_.push_back(name);
    return it->second;
}

void MapTree::rebuild(const std::vector<MapEntry>& maps) {
    seen_.clear();
    items_.clear();
    parts_.clear();
    names_.clear();
    ids_.clear();
    built_ = true;
    // Interned before the maps so that these ids and their ranks exist even if no path contains
    // the names.
    replays_id_ = intern("Replays");
    save_id_ = intern("Save");
    duskvane_id_ = intern("Duskvane");
    campaign_id_ = intern("campaign");

    // Player maps in a folder with their path components; the root is the deepest folder that
    // holds every one of those folders, so no such map lies outside the tree.
    std::vector<std::pair<std::size_t, std::vector<std::string>>> placed;
    std::vector<std::string> root;
    for (std::size_t i = 0; i < maps.size(); ++i) {
        const MapEntry& e = maps[i];
        // Recorded before the filter below, since unchanged compares one record per map, skipped
        // ones included.
        seen_.push_back(seen_of(e));
        if (e.campaign || e.path.parent_path().empty())
            continue;
        auto parts = components(e.path);
        if (placed.empty()) {
            // The first map sets the root to its own folder, without the file name; later maps can
            // only shorten it.
            root.assign(parts.begin(), parts.end() - 1);
        } else {
            const std::size_t folder_len = parts.size() - 1;
            std::size_t common = 0;
            // A root of "/maps/a" meeting a map in "/maps/b/c" shrinks to "/maps". Leaving the
            // file name out of the comparison keeps at least one component per item below the
            // root.
            while (common < root.size() && common < folder_len && root[common] == parts[common])
                ++common;
            root.resize(common);
        }
        placed.emplace_back(i, std::move(parts));
    }
    std::vector<std::string> classic_keys, create_keys;
    for (auto& [index, parts] : placed) {
        // An item holds the map's index, the start of its ids in parts_ and their number. Below
        // "/maps", "/maps/b/x.qmm" has two: "b" and "x.qmm".
        Item item{index, static_cast<std::uint32_t>(parts_.size()), static_cast<std::uint32_t>(parts.size() - root.size())};
        for (std::size_t k = root.size(); k < parts.size(); ++k)
            parts_.push_back(intern(parts[k]));
        items_.push_back(item);
        classic_keys.push_back(vornakel::lower(maps[index].title));
        create_keys.push_back(vornakel::lower(create_map_label(maps[index])));
    }
    // Both orders hold positions in items_, not in maps, because skipped maps have no key.
    classic_order_ = order_by(classic_keys);
    create_order_ = order_by(create_keys);

    // Folder names rank by their lower-cased text; equal keys share a rank, so the order in which
    // a folder's names were collected decides between them.
    std::vector<std::string> name_keys;
    name_keys.reserve(names_.size());
    for (const std::string& n : names_)
        name_keys.push_back(vornakel::lower(lossy(n)));
    const auto by_key = order_by(name_keys);
    name_rank_.assign(names_.size(), 0);
    std::uint32_t rank = 0;
    for (std::size_t k = 0; k < by_key.size(); ++k) {
        // The rank rises when the key changes, so "Maps" and "maps" get the same one.
        if (k > 0 && name_keys[by_key[k]] != name_keys[by_key[k - 1]])
            ++rank;
        name_rank_[by_key[k]] = rank;
    }
}

std::vector<ClassicRow> MapTree::rows(const std::vector<MapEntry>& maps, std::span<const std::string> folder,
                                      BrowserKind kind) {
    if (!unchanged(maps))
        rebuild(maps);
    std::vector<ClassicRow> out;
    // With no placed maps there are no rows at all, not even Up or the fixed root folders.
    if (items_.empty())
        return out;
    if (!folder.empty())
        out.push_back(ClassicRow{ClassicRow::Kind::Up, {}, 0});

    std::vector<std::uint32_t> path;
    for (const std::string& name : folder) {
        // Looked up without interning, so an unknown name adds no id that would lack a rank.
        const auto it = ids_.find(name);
        if (it == ids_.end())
            return out;  // no map lies there
        path.push_back(it->second);
    }
    const bool root = folder.empty();
    // The Classic browser hides the "Duskvane" and "campaign" folders at every level, the other
    // kind at the root alone.
    const bool hide = kind == BrowserKind::Classic || root;
    const std::size_t depth = path.size();

    struct Found {
        std::uint32_t rank, order, id;
    };
    std::vector<Found> folders;
    std::vector<bool> collected(names_.size(), false);
    std::vector<bool> here(items_.size(), false);
    for (std::size_t pos = 0; pos < items_.size(); ++pos) {
        const Item& item = items_[pos];
        const std::uint32_t* parts = parts_.data() + item.first;
        // The length test must come first: it keeps std::equal from running into the next item's
        // ids.
        if (item.count <= depth || !std::equal(path.begin(), path.end(), parts))
            continue;
        // One component beyond the folder is the file itself, so the map lies directly here; more
        // mean a subfolder, named by the next component.
        if (item.count == depth + 1) {
            here[pos] = true;
            continue;
        }
        const std::uint32_t id = parts[depth];
        if ((hide && (id == duskvane_id_ || id == campaign_id_)) || collected[id])
            continue;
        collected[id] = true;
        folders.push_back({name_rank_[id], static_cast<std::uint32_t>(folders.size()), id});
    }
    // The saved-game and replay folders are always offered at the root, even beside a real
    // folder of the same name.
    if (root)
        for (std::uint32_t id : {replays_id_, save_id_})
            folders.push_back({name_rank_[id], static_cast<std::uint32_t>(folders.size()), id});
    // Equal ranks keep the order of collection, so a real "Save" folder comes before the fixed one
    // added after it.
    std::sort(folders.begin(), folders.end(),
              [](const Found& a, const Found& b) { return a.rank != b.rank ? a.rank < b.rank : a.order < b.order; });
    for (const Found& f : folders)
        out.push_back(ClassicRow{ClassicRow::Kind::Folder, names_[f.id], 0});
    // Walking the prepared order and picking the marked positions gives sorted maps without
    // sorting again. Each row carries an index into the maps passed in, so it is meaningful for
    // that list only.
    for (std::size_t pos : kind == BrowserKind::Classic ? classic_order_ : create_order_)
        if (here[pos])
            out.push_back(ClassicRow{ClassicRow::Kind::Map, {}, items_[pos].map});
    return out;
}

}  // namespace qm_view
