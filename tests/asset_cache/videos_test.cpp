/*
 * Runs whole rebuilds over a fake storage that holds just a few videos and compares the video
 * manifest, the copies and the report's counts with values worked out by hand. clip() builds small
 * WebM files whose size, duration and tracks reappear as manifest columns. The storage is filled
 * first and moved into Installed, then materialize() writes the cache the checks read. Paths whose
 * spelling the installation may change are asked back from its list() and not assumed.
 */
#include <gtest/gtest.h>

#include "fixtures/webm.hpp"
#include "helpers.hpp"

namespace {

using namespace asset_test;
namespace webm = vornakel::fixtures::webm;

// Eight tab-separated columns. A video without a duration leaves its column empty, so the number
// of tabs in a line stays the same.
const std::string HEADER = "rel\tsize\tcodec\twidth\theight\tduration_ms\tclusters\thas_audio\n";

// The audio flag changes more than the sound track: with it the clip is VP9 with two clusters,
// without it VP8 with one. The codec, cluster and has_audio columns therefore change together, and
// a mixed-up line shows.
Bytes clip(std::uint32_t w, std::uint32_t h, std::optional<double> duration, bool audio) {
    if (audio)
        return webm::file({.duration = duration,
                           .tracks = {{.type = 1, .codec = "V_VP9", .width = w, .height = h},
                                      {.type = 2, .codec = "A_OPUS"}},
                           .clusters = 2});
    return webm::file({.duration = duration, .tracks = {{.type = 1, .codec = "V_VP8", .width = w, .height = h}},
                       .clusters = 1});
}

// Covers the kinds of video a rebuild meets: fixed names, cinematics, listed folders, menu clips,
// damaged files and a subtitle.
TEST(RebuildVideos, ManifestLinesCopiesAndMissingVideos) {
    fx::FakeInstall storage;
    Bytes intro = clip(640, 480, 1500.0, true);
    // No duration, which must come out as an empty field and not as 0.
    Bytes xvare = clip(320, 200, std::nullopt, false);
    Bytes inter = clip(64, 48, 250.0, false);
    Bytes menu = clip(1920, 1080, 4000.0, false);
    // Eight bytes without an EBML header. As a listed video they get a line with size 8 and an
    // error in the codec column; as a menu clip they get no line.
    Bytes damaged = {'n', 'o', 't', ' ', 'w', 'e', 'b', 'm'};
    storage.add("smk/quelintr.webm", intro);
    storage.add("smk/XVARE.webm", xvare);              // a cinematic, any case
    storage.add("smk/other.webm", inter);              // neither fixed nor a cinematic
    storage.add("interstitials/brk.webm", inter);
    storage.add("glue/campaign/tab\tname.webm", inter);  // field text with a tab
    storage.add("glue/expcampaign/bad.webm", damaged);
    storage.add("hd2/glue/mainmenu/single.webm", menu);
    storage.add("hd2/glue/mainmenu/broken.webm", damaged);
    storage.add("locales/enus/assets/smk/Intro.SRT", "1\n00:00:01,000 --> 00:00:02,000\nHello\n");
    Installed in({}, std::move(storage), false);
    ASSERT_TRUE(in.install);
    auto report = in.install->materialize(in.cache);
    ASSERT_TRUE(report) << report.error().message();

    auto files = tree(in.cache / "videos");
    auto listed = in.install->list("glue/campaign/", ".webm");
    // Asserted before listed[0] is read.
    ASSERT_EQ(listed.size(), 1u);
    std::string tab_path = listed[0];
    std::string tab_field = tab_path;
    // The tab becomes a space in the manifest only, since a raw tab would split the path into two
    // columns. The file keeps its real name in the cache.
    std::replace(tab_field.begin(), tab_field.end(), '\t', ' ');
    // The prefix picks out the one cinematic beginning with x; at(0) throws if the listing is
    // empty.
    std::string xvare_path = in.install->list("smk/x", ".webm").at(0);

    std::string want = HEADER;
    // Menu clips come ahead of the listed videos, and their cache path drops the "glue" folder:
    // hd2/glue/mainmenu/ becomes hd2/mainmenu/.
    want += "hd2/mainmenu/single.webm\t" + std::to_string(menu.size()) + "\tV_VP8\t1920\t1080\t4000\t1\tfalse\n";
    // Listed videos in byte order of their paths.
    std::vector<std::pair<std::string, std::string>> lines = {
        {"glue/expcampaign/bad.webm", "glue/expcampaign/bad.webm\t8\tERR:not EBML/WebM (missing 0x1A45DFA3)\t0\t0\t\t0\tfalse\n"},
        {tab_path, tab_field + "\t" + std::to_string(inter.size()) + "\tV_VP8\t64\t48\t250\t1\tfalse\n"},
        {"interstitials/brk.webm", "interstitials/brk.webm\t" + std::to_string(inter.size()) + "\tV_VP8\t64\t48\t250\t1\tfalse\n"},
        {"smk/quelintr.webm", "smk/quelintr.webm\t" + std::to_string(intro.size()) + "\tV_VP9\t640\t480\t1500\t2\ttrue\n"},
        {xvare_path, xvare_path + "\t" + std::to_string(xvare.size()) + "\tV_VP8\t320\t200\t\t1\tfalse\n"},
    };
    // Sorted here because two of the paths are only known at run time. Pairs compare by path
    // first, so the text of the line does not affect the order.
    std::sort(lines.begin(), lines.end());
    for (const auto& [path, line] : lines)
        want += line;
    EXPECT_EQ(as_text(files["manifest.tsv"]), want);

    EXPECT_EQ(files["smk/quelintr.webm"], intro);
    EXPECT_EQ(files[xvare_path], xvare);
    EXPECT_EQ(files["glue/expcampaign/bad.webm"], damaged);
    EXPECT_EQ(files["hd2/mainmenu/single.webm"], menu);
    EXPECT_EQ(files["hd2/mainmenu/broken.webm"], damaged);  // kept, without a line
    // The subtitle is stored as Intro.SRT under the locale and lands in lower case beside the
    // videos.
    EXPECT_EQ(as_text(files["smk/intro.srt"]), "1\n00:00:01,000 --> 00:00:02,000\nHello\n");
    EXPECT_FALSE(files.contains("smk/other.webm"));
    EXPECT_EQ(report->missing_videos, (std::vector<std::string>{"smk/quelxintr.webm", "smk/tarrowin.webm"}));
    EXPECT_EQ(report->videos, 7u);  // 2 menu clips, 5 listed videos
    EXPECT_EQ(report->files, 8u);   // and the subtitle
    // The other stages' sources are missing here, none of this stage's.
    for (const auto& m : report->missing)
        for (std::string_view p : {"smk/", "hd2/", "interstitials/", "glue/campaign/", "glue/expcampaign/"})
            EXPECT_FALSE(m.starts_with(p) && (m.ends_with(".webm") || m.ends_with(".srt"))) << m;
}

// Two names that differ only in case are one cinematic: it must be copied, listed and counted a
// single time.
TEST(RebuildVideos, APathListedTwiceIsCopiedOnce) {
    fx::FakeInstall storage;
    Bytes c = clip(8, 8, 100.0, false);
    storage.add("smk/vare1.webm", c);
    storage.add("smk/VARE1.webm", c);
    Installed in({}, std::move(storage), false);
    ASSERT_TRUE(in.install);
    auto report = in.install->materialize(in.cache);
    ASSERT_TRUE(report) << report.error().message();
    std::string manifest = as_text(*file_bytes(in.cache / "videos/manifest.tsv"));
    // One newline ends the header and one the only video line.
    EXPECT_EQ(std::count(manifest.begin(), manifest.end(), '\n'), 2) << manifest;
    EXPECT_EQ(report->videos, 1u);
}

}  // namespace
