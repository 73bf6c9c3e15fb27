// The multiplayer widgets: combo box geometry and states, OK/Cancel targets, the map preview's
// pixels, and the art set read once with bad pictures left out.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app.hpp"
#include "fixtures/dds.hpp"
#include "fixtures/storage.hpp"
#include "fixtures/temp_dir.hpp"
#include "memory_retail.hpp"
#include "mp_scene.hpp"
#include "test_app.hpp"

namespace qm_view {
namespace {

using testing_app::TestApp;
using vornakel::Framebuffer;
namespace scene = mp_scene;

// Every channel is 0x64 = 100, so a pixel the widget darkened is easy to tell from one it left
// alone.
constexpr std::uint32_t PAPER = 0x646464;

// Fills the whole buffer first, so an untouched pixel reads back as exactly PAPER.
Framebuffer paper(std::uint32_t w, std::uint32_t h) {
    Framebuffer fb(w, h);
    fb.rect(0, 0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), PAPER);
    return fb;
}

// Indexes row by row, y * width + x. Both coordinates must lie inside the buffer: a negative one
// converts to a huge unsigned index.
std::uint32_t at(const Framebuffer& fb, std::int32_t x, std::int32_t y) {
    return fb.pixels[static_cast<std::size_t>(y) * fb.width + static_cast<std::size_t>(x)];
}

// Draws the same reference box at two view sizes. At 480 rows the scale is 480 / 1440, so the
// height 44 becomes 14.67 and is expected as 15, and the frame goes from 2 pixels to 1.
TEST(MpDropdown, BoxFrameAndThicknessFollowTheReferenceScale) {
    struct Case {
        std::uint32_t w, h;
        std::int32_t box_h, t;
    };
    for (const Case c : {Case{2560, 1440, 44, 2}, Case{854, 480, 15, 1}}) {
        SCOPED_TRACE(c.h);
        TestApp t;
        t->update_view(c.w, c.h);
        Framebuffer fb = paper(c.w, c.h);
        t->mp_dropdown(fb, 470, 96, 402, 44, "", 0x4CC428, 24, true, MpTarget::Occupant, 3);
        const auto& g = t->menu_geometry;
        ASSERT_EQ(t->mp.hits.size(), 1u);
        const MpHit hit = t->mp.hits[0];
        // Position and width come from the view's own geometry, so only the height is pinned to a
        // number worked out apart from it.
        EXPECT_EQ(hit, (MpHit{g.ref_x(470), g.ref_y(96), g.ref_len(402), c.box_h, MpTarget::Occupant, 3}));
        // The row halfway down stays clear of the corners, and n is the corner inset. With t = 2
        // the top side starts at column hit.x + 3, and hit.x + 2 must not have the frame's colour.
        const std::int32_t mid = hit.y + hit.h / 2, n = c.t + 1;
        // The left side is t pixels thick, then the darkened inside.
        for (std::int32_t i = 0; i < c.t; ++i)
            EXPECT_EQ(at(fb, hit.x + i, mid), 0x6C0000u) << i;
        EXPECT_EQ(at(fb, hit.x + c.t, mid), 0x292929u);  // 100 x 105 / 255 = 41
        // The top side starts after the corner inset.
        EXPECT_EQ(at(fb, hit.x + n, hit.y), 0x6C0000u);
        EXPECT_NE(at(fb, hit.x + n - 1, hit.y), 0x6C0000u);
        // The column just left of the target is still paper, so the frame starts exactly where the
        // target does.
        EXPECT_EQ(at(fb, hit.x - 1, mid), PAPER);
    }
}

TEST(MpDropdown, DisabledEnabledAndHotStates) {
    // The three colours are the ones expected for the label, the arrow and the frame; `target`
    // tells whether the box may be clicked.
    struct Case {
        const char* what;
        bool enabled;
        std::optional<std::pair<MpTarget, std::uint64_t>> hover;
        MpTarget kind;
        std::uint32_t text, arrow, frame;
        bool target;
    };
    // Each box is drawn with index 2. The disabled row is hovered at that same index, so it shows
    // that disabled wins over hot. Race with index 1 must stay cold, while Split with index 0 is
    // hot although the indexes differ.
    const Case cases[] = {
        {"disabled", false, std::pair{MpTarget::Race, std::uint64_t{2}}, MpTarget::Race, 0x808080, 0x808080, 0x6C0000, false},
        {"enabled", true, std::nullopt, MpTarget::Race, 0x123456, 0xC8B400, 0x6C0000, true},
        {"hot", true, std::pair{MpTarget::Race, std::uint64_t{2}}, MpTarget::Race, 0xB4FC74, 0xFFFFFF, 0xFC1000, true},
        {"other slot's hover", true, std::pair{MpTarget::Race, std::uint64_t{1}}, MpTarget::Race, 0x123456, 0xC8B400,
         0x6C0000, true},
        {"create box: the kind alone", true, std::pair{MpTarget::Split, std::uint64_t{0}}, MpTarget::Split, 0xB4FC74,
         0xFFFFFF, 0xFC1000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new App for each case keeps the hits and text records of one state out of the next.
        TestApp t;
        t->update_view(2560, 1440);
        t->mp.hover = c.hover;
        Framebuffer fb = paper(2560, 1440);
        t.clear_records();
        t->mp_dropdown(fb, 892, 96, 202, 44, "Vare", 0x123456, 24, c.enabled, c.kind, 2);
        EXPECT_TRUE(scene::has_record(t.app(), "mp_ui_text", "Vare", c.text));
        EXPECT_EQ(t->mp.hits.size(), c.target ? 1u : 0u);
        // k = 1: the arrow's widest row is row 96 + 22 - 7 + 1, centred on column 892 + 202 - 33.
        EXPECT_EQ(at(fb, 892 + 202 - 33, 96 + 22 - 7 + 1), c.arrow);
        // The row is 112 and the arrow's centre column 1061. Column 1047 still has the arrow's
        // colour and 1046 does not, so the widest row reaches exactly 14 columns to the left.
        EXPECT_EQ(at(fb, 892 + 202 - 33 - 14, 96 + 22 - 7 + 1), c.arrow);
        EXPECT_NE(at(fb, 892 + 202 - 33 - 15, 96 + 22 - 7 + 1), c.arrow);
        EXPECT_EQ(at(fb, 892, 96 + 22), c.frame);
    }
}

TEST(MpOkCancel, TargetsOnlyForTheEnabledButtons) {
    struct Case {
        bool ok, cancel;
        std::vector<MpHit> hits;
    };
    // The two targets do not overlap: OK ends before row 1149 + 66 = 1215 and Cancel starts at row
    // 1257.
    const MpHit ok{1643, 1149, 456, 66, MpTarget::Ok, 0}, cancel{1751, 1257, 396, 66, MpTarget::Cancel, 0};
    const Case cases[] = {{true, true, {ok, cancel}}, {true, false, {ok}}, {false, true, {cancel}}, {false, false, {}}};
    for (const Case& c : cases) {
        TestApp t;
        t->update_view(2560, 1440);  // k = 1: reference units are pixels
        Framebuffer fb(2560, 1440);
        // Whole vectors are compared below, so the order matters too: OK is recorded before
        // Cancel, and a disabled button leaves no entry at all.
        t->mp_okcancel(fb, c.ok, c.cancel);
        EXPECT_EQ(t->mp.hits, c.hits) << c.ok << c.cancel;
    }
}

TEST(MpMinimap, FitsThePreviewAndPlacesResourceAndStartBlocks) {
    TestApp t;
    t->update_view(2560, 1440);  // k = 1
    MapInfo info;
    // Two tiles of 32 units make 64 units a side, so the resource at (32, 32) is at the exact
    // centre.
    info.width = 2;
    info.height = 2;
    info.minimap.assign(MAP_PREVIEW_SIZE * MAP_PREVIEW_SIZE, 0xAB000011u);  // the top byte is dropped
    info.resources = {{32, 32}};
    info.starts = {{0, 13, 0}};  // owner 13 draws in owner 1's colour
    Framebuffer fb = paper(400, 300);
    t->mp_minimap(fb, info, 100, 100, 64, 64);  // 32 units a tile: 64 px, V = 1
    EXPECT_EQ(at(fb, 110, 150), 0x000011u);
    // The preview covers columns and rows 100 to 163. The last pixel is tested from the inside and
    // the next one from the outside.
    EXPECT_EQ(at(fb, 163, 163), 0x000011u);
    EXPECT_EQ(at(fb, 164, 163), PAPER);
    EXPECT_EQ(at(fb, 163, 164), PAPER);
    // The resource at the map's centre: two columns left of it and one right, one row.
    EXPECT_EQ(at(fb, 131, 132), 0x00E4FCu);
    // Unit 32 falls on pixel 100 + 32 = 132. The block fills columns 131 and 132, so 130, 133 and
    // the row below show the preview.
    EXPECT_EQ(at(fb, 132, 132), 0x00E4FCu);
    EXPECT_EQ(at(fb, 130, 132), 0x000011u);
    EXPECT_EQ(at(fb, 133, 132), 0x000011u);
    EXPECT_EQ(at(fb, 131, 133), 0x000011u);
    // The start at (0, 0): columns L-2 .. L+1, rows T-2 .. T, drawn over the frame outside.
    EXPECT_EQ(at(fb, 98, 98), 0x0050FFu);
    // The two samples are opposite corners of a block 4 wide and 3 high. It is not clipped to the
    // preview, so part of it lies on the paper.
    EXPECT_EQ(at(fb, 101, 100), 0x0050FFu);
    EXPECT_EQ(at(fb, 97, 98), PAPER);
    EXPECT_EQ(at(fb, 102, 100), 0x000011u);
    EXPECT_EQ(at(fb, 100, 101), 0x000011u);

    // A 250-pixel preview has V = 3: the resource is 6 wide and 3 high.
    Framebuffer big = paper(400, 300);
    // The centre is now pixel 125, so the block should fill columns 122 to 127 and rows 124 to
    // 126.
    t->mp_minimap(big, info, 0, 0, 250, 250);
    for (std::int32_t x = 125 - 3; x < 125 + 3; ++x)
        EXPECT_EQ(at(big, x, 125 - 1), 0x00E4FCu) << x;
    EXPECT_EQ(at(big, 125 - 4, 124), 0x000011u);
    EXPECT_EQ(at(big, 125 + 3, 124), 0x000011u);
    EXPECT_EQ(at(big, 124, 125 + 2), 0x000011u);
    // Row 126 is the block's last; rows 123 and 127 on either side must show the preview.
    EXPECT_EQ(at(big, 124, 125 + 1), 0x00E4FCu);
    EXPECT_EQ(at(big, 124, 125 - 2), 0x000011u);

    // A 0 x 0 map is drawn as 1 x 1.
    MapInfo zero = info, one = info;
    // The two maps differ in nothing but their size, so equal buffers mean that the zero size was
    // treated as one tile.
    zero.width = zero.height = 0;
    one.width = one.height = 1;
    Framebuffer a = paper(300, 200), b = paper(300, 200);
    t->mp_minimap(a, zero, 10, 10, 120, 80);
    t->mp_minimap(b, one, 10, 10, 120, 80);
    EXPECT_EQ(a.pixels, b.pixels);
    // The box is 120 wide and the square 80, which leaves (120 - 80) / 2 = 20 on each side. Column
    // 25 is inside the box but left of the square.
    EXPECT_EQ(at(a, 25, 15), PAPER);  // the square preview is centred: 80 px from column 30
    EXPECT_EQ(at(a, 31, 15), 0x000011u);
    EXPECT_EQ(at(a, 40, 60), 0x000011u);
}

// Spoils four pictures in four ways: half a file, a size of 0 x 0, a frame count larger than the
// data, and no file. Each must end as an absent member without harming the others.
TEST(MpArt, ReadOncePerRunWithBadPicturesLeftOut) {
    namespace dds = vornakel::fixtures::dds;
    testing_app::MemoryRetail retail;
    scene::write_art(retail);
    vornakel::Bytes truncated = retail.files["glue/selconn/pinfo.dds"];
    truncated.resize(truncated.size() / 2);
    retail.files["glue/selconn/pinfo.dds"] = truncated;
    retail.files["glue/gamesel/pjoin.dds"] = dds::argb_file(0, 0, {});
    vornakel::Bytes sheet = dds::dds_grp({{2, 2, scene::panel_file(2, 2, 0x777777)}});
    sheet[4] = 9;  // nine frames, one written
    retail.files["glue/create/icreate.dds.grp"] = sheet;
    retail.files.erase("glue/chatroom/pchat.dds");

    TestApp t;
    retail.attach(t.app());
    t->menu_at = 0;
    t->menu_screen = vornakel::menu::Connection{};
    Framebuffer fb(1280, 720);
    // Three frames are drawn because a set that was retried while pictures are absent would show
    // up as extra reads.
    for (int i = 0; i < 3; ++i)
        t->draw_menu(fb, t.clock().now());
    EXPECT_EQ(retail.total_reads(), 8u);
    // The total alone could hide one file read twice and another skipped, so each path is checked
    // as well.
    for (const auto& [path, bytes] : retail.files)
        EXPECT_LE(retail.reads(path), 1u) << path;
    ASSERT_TRUE(t->mp.art);
    const MpArt& art = *t->mp.art;
    EXPECT_TRUE(art.list_small && art.list_large && art.lobby_slots && art.lobby_info);
    EXPECT_FALSE(art.conn_info);
    EXPECT_FALSE(art.games_join);
    EXPECT_FALSE(art.lobby_chat);
    EXPECT_TRUE(art.create_icons.empty());
    // The list panel is drawn, the broken info panel is not.
    std::size_t list = 0, info = 0;
    // Each comparison adds 0 or 1, which counts the pixels that have exactly the panel's fixture
    // colour.
    for (const std::uint32_t p : fb.pixels) {
        list += p == scene::LIST_SMALL;
        info += p == scene::CONN_INFO;
    }
    EXPECT_GT(list, 0u);
    EXPECT_EQ(info, 0u);

    // A good sheet gives its frames; without any retail storage the set is empty and read once.
    testing_app::MemoryRetail good;
    scene::write_art(good);
    TestApp u;
    good.attach(u.app());
    // Nothing is drawn here: the first call to mp_art reads the set by itself.
    EXPECT_EQ(u->mp_art().create_icons.size(), 2u);
    TestApp bare;
    const MpArt& none = bare->mp_art();
    EXPECT_FALSE(none.list_small);
    // The same address on the second call shows that an empty set is kept as well.
    EXPECT_EQ(&bare->mp_art(), &none);
}


// Takes the pictures through a storage written to disk and opened again, where the test above
// hands them over from memory.
TEST(MpArt, ComesFromTheInstallationsStorage) {
    testing_app::MemoryRetail files;
    scene::write_art(files);
    vornakel::fixtures::TempDir dir;
    vornakel::fixtures::FakeInstall storage;
    // One picture is left out, so lobby_info must be the only absent member at the end.
    for (const auto& [path, bytes] : files.files)
        if (path != "glue/chatroom/pjoin.dds")
            storage.add(path, bytes);
    storage.write(dir.path());
    auto install = vornakel::RetailInstall::open(dir.path());
    ASSERT_TRUE(install.has_value());
    TestApp t;
    t->retail = std::move(*install);
    const MpArt& art = t->mp_art();
    ASSERT_TRUE(art.list_small);
    EXPECT_EQ(art.list_small->width, 1200u);
    // Stored pictures carry a full alpha byte above the colour, unlike the framebuffer pixels,
    // which are compared with the bare colour.
    EXPECT_EQ(art.list_small->pixels.front(), 0xFF000000u | scene::LIST_SMALL);
    EXPECT_TRUE(art.conn_info && art.list_large && art.games_join && art.lobby_slots && art.lobby_chat);
    EXPECT_FALSE(art.lobby_info);
    EXPECT_EQ(art.create_icons.size(), 2u);
}

}  // namespace
}  // namespace qm_view
