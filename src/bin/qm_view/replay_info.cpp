// The summaries the saved games screen and the replay browser show of a file.
#include "replay_info.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "core/utf8.hpp"
#include "render.hpp"

namespace qm_view {

namespace {

constexpr std::int64_t DAY = 86'400;

struct Civil {
    std::int64_t year;
    unsigned month, day;
};

// Days since 1970-01-01 as a proleptic Gregorian date, through 400-year eras of 146097 days.
Civil civil_from_days(std::int64_t z) {
    // Moves day 0 to 1 March of year 0, so that a leap day is the last day of its year. For
    // 1970-01-01 z becomes 719468, which gives era 4, doe 135080, yoe 369 and doy 306.
    z += 719'468;
    // Division truncates toward zero, so negative days are shifted first to round down; doe then
    // always lies in 0 to 146096.
    const std::int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
    const auto doe = static_cast<unsigned>(z - era * 146'097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months counted from March as 0. Day 306 gives mp 10, d 1 and m 1, which is 1 January.
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the March-based year, so they belong to the next calendar year:
    // 369 + 1600 + 1 = 1970.
    return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

}  // namespace

SaveSummary summary_of(const vornakel::replay::SaveFile& save) {
    return {save.map_name, save.races, save.local_player, save.save_tick, save.recording.acts.size()};
}

ReplayInfo ReplayInfo::reference() {
    return {"LastReplay.vkrep",
            "Bottleneck",
            "10/25/2026 10:07 PM",
            "00:11",
            {{"Blue wing", vornakel::sim::Race::Veveda}, {"Ravel", vornakel::sim::Race::Vare}}};
}

std::string replay_date(std::int64_t seconds) {
    // With no negative seconds left, the remainder below is a true time of day.
    seconds = std::max<std::int64_t>(seconds, 0);
    const Civil c = civil_from_days(seconds / DAY);
    const std::int64_t in_day = seconds % DAY;
    const auto hour = static_cast<unsigned>(in_day / 3600), minute = static_cast<unsigned>(in_day / 60 % 60);
    // Hours 0 and 12 both show as 12; hour 22 shows as 10 with PM.
    const unsigned shown = hour % 12 == 0 ? 12 : hour % 12;
    return fmt::format("{:02}/{:02}/{:04} {}:{:02} {}", c.month, c.day, c.year, shown, minute, hour < 12 ? "AM" : "PM");
}

std::string shown_file_name(const std::filesystem::path& path) {
    const std::string name = path.filename().native();
    return vornakel::decode_utf8_lossy(vornakel::ByteSpan(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
}

ReplayInfo make_replay_info(const std::filesystem::path& path, const SaveSummary& save,
                            std::optional<std::int64_t> mtime_seconds, std::string_view profile_name) {
    ReplayInfo info;
    info.file_name = shown_file_name(path);
    info.map_name = save.map_name;
    if (mtime_seconds)
        info.date = replay_date(*mtime_seconds);
    info.length = vornakel::render::format_time(save.save_tick);
    for (std::size_t i = 0; i < save.races.size(); ++i) {
        // Neutral slots are skipped but still counted by i, because local_player is a slot number.
        // With races Neutral, Vare, Veveda and local player 1, the first player listed is Vare
        // under the profile's name.
        if (save.races[i] == vornakel::sim::Race::Neutral)
            continue;
        info.players.emplace_back(i == save.local_player ? std::string(profile_name) : std::string("Computer"),
                                  save.races[i]);
    }
    return info;
}

std::string saved_row_text(const std::filesystem::path& path, const std::optional<SaveSummary>& save) {
    const std::string file = path.filename().native();
    const std::string name = vornakel::is_valid_utf8(file) ? file : std::string();
    if (!save)
        return fmt::format("{}: {} (corrupt)", name, path.string());
    return fmt::format("{}: {}  tick {}  ({} cmds)", name, save->map_name, save->save_tick, save->actions);
}

std::optional<std::int64_t> stamp_seconds(const FileStamp& stamp) {
    if (!stamp.mtime_ns)
        return std::nullopt;
    const std::int64_t ns = *stamp.mtime_ns;
    constexpr std::int64_t G = 1'000'000'000;
    // Division alone would round times before 1970 up: -1 ns gives 0 with remainder -1, corrected
    // to -1, while exactly -1'000'000'000 ns has no remainder and stays -1.
    return ns / G - (ns % G < 0 ? 1 : 0);
}

// The reference stays valid until retain drops the path; a later read of the same file replaces
// the contents in place.
const SummaryCache::Entry& SummaryCache::get(const std::filesystem::path& path) {
    // Taken before the load, so a file that changes while it is read keeps the older stamp and is
    // read again next time.
    const FileStamp stamp = file_stamp(path);
    const auto found = entries_.find(path);
    // A file whose stamp cannot be taken is read every time: nothing says it stayed the same.
    if (found != entries_.end() && stamp.size && found->second.stamp == stamp)
        return found->second;
    ++loads_;
    Entry entry{stamp, std::nullopt};
    // A failed load is stored as well, so a corrupt file is not read again until its stamp
    // changes.
    if (auto loaded = vornakel::replay::SaveFile::load(path))
        entry.summary = summary_of(*loaded);
    return entries_.insert_or_assign(path, std::move(entry)).first->second;
}

void SummaryCache::retain(std::span<const std::filesystem::path> paths) {
    std::erase_if(entries_, [&](const auto& e) { return std::find(paths.begin(), paths.end(), e.first) == paths.end(); });
}

}  // namespace qm_view
