// Fuzzes what the saved games screen and the replay browser show of a file: the first 8 bytes are
// the file's modification time (seconds, little-endian, signed), the rest its bytes. The file is
// written, stamped, summarised through the screens' cache twice (the second time from the cache)
// and turned into a row and a replay summary, whose texts must stay valid UTF-8.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/files.hpp"
#include "core/utf8.hpp"
#include "replay_info.hpp"

namespace {

const std::filesystem::path& file_path() {
    static const std::filesystem::path path = [] {
        char dir[] = "/tmp/fuzz_saved_rows.XXXXXX";
        if (!::mkdtemp(dir))
            std::abort();
        return std::filesystem::path(dir) / "r\xff.vkrep";
    }();
    return path;
}

void require(bool ok) {
    if (!ok)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8)
        return 0;
    std::int64_t seconds = 0;
    for (int i = 7; i >= 0; --i)
        seconds = static_cast<std::int64_t>(static_cast<std::uint64_t>(seconds) << 8 | data[i]);
    const vornakel::ByteSpan bytes(data + 8, size - 8);
    const std::filesystem::path& path = file_path();
    if (!vornakel::write_file_atomic(path, bytes, 0600, vornakel::FileSync::Later))
        return 0;
    const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    (void)::utimensat(AT_FDCWD, path.c_str(), times, 0);  // the file system may refuse or clamp the time

    qm_view::SummaryCache cache;
    const qm_view::SummaryCache::Entry first = cache.get(path);
    const qm_view::SummaryCache::Entry& again = cache.get(path);
    require(again.summary == first.summary);
    require(first.summary.has_value() == vornakel::replay::SaveFile::decode(bytes).has_value());

    const std::string row = qm_view::saved_row_text(path, first.summary);
    require(row.starts_with(": "));  // the file name is not UTF-8
    require(vornakel::is_valid_utf8(qm_view::replay_date(seconds)));
    if (first.summary) {
        const qm_view::ReplayInfo info =
            qm_view::make_replay_info(path, *first.summary, qm_view::stamp_seconds(first.stamp), "Me");
        require(vornakel::is_valid_utf8(info.file_name) && vornakel::is_valid_utf8(info.map_name));
        require(info.players.size() <= first.summary->races.size());
        for (const auto& [name, race] : info.players)
            require(race != vornakel::sim::Race::Neutral && (name == "Me" || name == "Computer"));
    }
    return 0;
}
