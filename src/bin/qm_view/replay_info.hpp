// What the list screens show of one save or replay file: the summary of a replay for the replay
// browser, the row text of a saved game, and the cache that keeps the decoded summaries while a
// file keeps its size and time, so a frame does not read and verify the files again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mp.hpp"
#include "replay.hpp"
#include "sim/race.hpp"

namespace qm_view {

// The fields of a save or replay file the list screens read.
struct SaveSummary {
    std::string map_name;
    std::vector<vornakel::sim::Race> races;
    std::uint32_t local_player = 0;
    std::uint64_t save_tick = 0;
    std::size_t actions = 0;
    bool operator==(const SaveSummary&) const = default;
};
SaveSummary summary_of(const vornakel::replay::SaveFile& save);

struct ReplayInfo {
    std::string file_name;
    std::string map_name;
    std::string date;
    std::string length;
    std::vector<std::pair<std::string, vornakel::sim::Race>> players;

    // The fixed summary that stands in for a real one in reference captures.
    static ReplayInfo reference();
    bool operator==(const ReplayInfo&) const = default;
};

// A modification time in whole seconds since 1970-01-01 UTC (earlier times count as 0) as
// "MM/DD/YYYY h:MM AM", proleptic Gregorian, 12-hour clock, no time zone; the year keeps all its
// digits past 9999.
std::string replay_date(std::int64_t seconds);
// The last path component as shown: invalid UTF-8 replaced, so the row and the file it names
// stay one.
std::string shown_file_name(const std::filesystem::path& path);
// The summary of a replay: the date from `mtime_seconds` (empty when the time could not be read),
// the length at 24 ticks a second, and one player per race that is not Neutral, the local one
// named `profile_name`, the others "Computer".
ReplayInfo make_replay_info(const std::filesystem::path& path, const SaveSummary& save,
                            std::optional<std::int64_t> mtime_seconds, std::string_view profile_name);

// A saved game's row: "{name}: {map}  tick {T}  ({N} cmds)", or "{name}: {path} (corrupt)" for a
// file that did not load; the name is empty when the file name is not UTF-8.
std::string saved_row_text(const std::filesystem::path& path, const std::optional<SaveSummary>& save);

// Whole seconds of a stamp's time, rounded toward the past; none without a time.
std::optional<std::int64_t> stamp_seconds(const FileStamp& stamp);

// Decoded summaries by path, each kept with the stamp of the file it was read from.
class SummaryCache {
public:
    struct Entry {
        FileStamp stamp;
        std::optional<SaveSummary> summary;  // none: the file did not load
    };
    // The entry of `path`, read again when the file's stamp changed or could not be taken.
    const Entry& get(const std::filesystem::path& path);
    // Forgets every file but these, so the cache never outgrows the list shown.
    void retain(std::span<const std::filesystem::path> paths);
    std::size_t size() const { return entries_.size(); }
    std::size_t loads() const { return loads_; }

private:
    std::map<std::filesystem::path, Entry> entries_;
    std::size_t loads_ = 0;
};

}  // namespace qm_view
