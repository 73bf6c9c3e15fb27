// Stage 7 of the rebuild: the videos the system plays, the HD main-menu clips, the cinematic
// subtitles and "videos/manifest.tsv", which the video store resolves names through.
#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "asset_cache/internal.hpp"
#include "video.hpp"

namespace vornakel::retail::detail {
namespace {

// These go into the list whether or not the storage lists them, so an absent one shows up in
// missing_videos.
constexpr std::array<std::string_view, 3> FIXED_VIDEOS = {"smk/tarrowin.webm", "smk/quelintr.webm",
                                                          "smk/quelxintr.webm"};
// Used only as a filter on what the storage lists under "smk/": a cinematic that is absent there
// is never asked for and so not reported as missing.
constexpr std::array<std::string_view, 25> CINEMATICS = {
    "smk/preveveda_1.webm", "smk/preveveda_2.webm", "smk/preveveda_3.webm", "smk/preveveda_4.webm",
    "smk/veveda1.webm",     "smk/veveda2.webm",     "smk/veveda3.webm",     "smk/veveda4.webm",
    "smk/prevare_2.webm",   "smk/prevare_3.webm",   "smk/prevare_4.webm",   "smk/vare1.webm",
    "smk/vare2.webm",       "smk/vare3.webm",       "smk/vare4.webm",       "smk/prevedadod_1.webm",
    "smk/prevedadod_2.webm", "smk/prevedadod_3.webm", "smk/vedadod1.webm",  "smk/vedadod2.webm",
    "smk/vedadod3.webm",    "smk/vedadod4.webm",    "smk/xvedadod.webm",    "smk/xveveda.webm",
    "smk/xvare.webm"};

// Folds A to Z only; any other byte must match exactly, and so must the lengths.
bool iequal(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// "hd2/glue/mainmenu/exit.webm" gives "exit.webm"; a path without a slash comes back whole.
std::string file_name(std::string_view path) {
    auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The fields must keep the order of the header line in copy_videos. An unknown duration becomes an
// empty field between two tabs, so a row still has eight columns.
std::string video_line(std::string_view rel, std::size_t size, const video::VideoInfo& info) {
    return fmt::format("{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}\n", manifest_field(rel), size,
                       manifest_field(info.codec), info.width, info.height,
                       info.duration_ms ? std::to_string(*info.duration_ms) : std::string(),
                       info.clusters, info.has_audio ? "true" : "false");
}

// Has the same eight columns as video_line, with the error after "ERR:" in the codec field, so a
// reader can split both kinds of row alike.
std::string error_line(std::string_view rel, std::size_t size, std::string_view error) {
    return fmt::format("{}\t{}\tERR:{}\t0\t0\t\t0\tfalse\n", manifest_field(rel), size, manifest_field(error));
}

// Storage paths of the videos to copy, without duplicates of the same spelling.
std::vector<std::string> video_list(const RetailInstall& install) {
    std::vector<std::string> list(FIXED_VIDEOS.begin(), FIXED_VIDEOS.end());
    for (const auto& path : install.list("smk/", ".webm")) {
        bool cinematic = std::ranges::any_of(CINEMATICS, [&](std::string_view c) { return iequal(c, path); });
        bool listed = std::ranges::any_of(list, [&](const std::string& l) { return iequal(l, path); });
        // Keeps the storage's own spelling, because that is what fetch is given later; of two
        // spellings that differ only in case, the first listed wins.
        if (cinematic && !listed)
            list.push_back(path);
    }
    // Everything under these folders is taken, and here duplicates are compared with case.
    for (std::string_view prefix : {"interstitials/", "glue/campaign/", "glue/expcampaign/"})
        for (const auto& path : install.list(prefix, ".webm"))
            if (std::ranges::find(list, path) == list.end())
                list.push_back(path);
    return list;
}

}  // namespace

RetailResult<void> copy_videos(CacheBuild& b) {
    b.stage("videos");
    VK_TRY(b.make_dir("videos"));
    std::string manifest = "rel\tsize\tcodec\twidth\theight\tduration_ms\tclusters\thas_audio\n";

    // HD main-menu clips: one that cannot be copied or parsed leaves no trace in the report.
    for (const auto& path : b.install.list("hd2/glue/mainmenu/", ".webm")) {
        // Drops the "glue" folder: the clip lands in "videos/hd2/mainmenu/". The manifest holds
        // `rel`, without the leading "videos/".
        std::string rel = "hd2/mainmenu/" + file_name(path);
        std::string target = "videos/" + rel;
        auto data = VK_TRY(b.fetch(path));
        // Testing cache_path first keeps an unsafe name away from write(), which would record it
        // in `missing`. The order also matters for `data`, which is dereferenced only once known
        // to be set.
        if (!data || !cache_path(b.root, target) || !VK_TRY(b.write(target, *data)))
            continue;
        ++b.report.videos;
        // The clip is already written and counted here; a failed parse only costs it the manifest
        // row.
        if (auto info = video::parse_webm(*data))
            manifest += video_line(rel, data->size(), *info);
    }

    for (const auto& path : b.install.list(b.install.localized_dir("smk/"), ".srt")) {
        // Subtitles are flattened into one folder under lower-case names, whatever case the
        // storage uses. They get no manifest row and are not counted as videos.
        std::string target = "videos/smk/" + ascii_lower_copy(file_name(path));
        auto data = VK_TRY(b.fetch(path));
        if (data && cache_path(b.root, target))
            VK_TRY(b.write(target, *data));
    }

    auto list = video_list(b.install);
    // Makes the manifest order independent of the order in which the storage lists its files.
    std::ranges::sort(list);
    for (const auto& path : list) {
        std::string target = "videos/" + path;
        auto data = VK_TRY(b.fetch(path));
        if (!data || !cache_path(b.root, target)) {
            // An absent video and one with an unsafe name both end here, not in `missing`.
            b.report.missing_videos.push_back(path);
            continue;
        }
        VK_TRY(b.write(target, *data));
        ++b.report.videos;
        auto info = video::parse_webm(*data);
        // A video that cannot be parsed stays in the cache and gets an error row.
        manifest += info ? video_line(path, data->size(), *info) : error_line(path, data->size(), info.error());
    }

    // The manifest is written fresh on every rebuild and counts as neither a file nor bytes.
    return write_file(b.root / "videos" / "manifest.tsv", text_bytes(manifest));
}

}  // namespace vornakel::retail::detail
