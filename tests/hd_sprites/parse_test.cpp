/*
 * Checks the animation parser on files built in memory: most tests take one small valid file,
 * change a field or a layer, write it out and parse the result. Parsing has two stages, and the
 * tests tell them apart: the header stage drops layers whose entry is unusable, and the image
 * stage then needs a diffuse that decodes and frames that fit it. The last test covers the choice
 * of file path by skin.
 */
#include <gtest/gtest.h>

#include <string>

#include "fixtures/anim.hpp"
#include "hd_sprites.hpp"

namespace {

using namespace vornakel;
namespace fa = vornakel::fixtures::anim;

Bytes solid(std::uint32_t w, std::uint32_t h, std::uint32_t argb) {
    return fa::argb_layer(w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h, argb));
}

// The valid starting point: one opaque 4 x 4 diffuse and one frame that covers it exactly. Tests
// rely on it parsing, so that a refusal comes from their own change.
fa::Anim basic() {
    fa::Anim a;
    a.box_width = 4;
    a.box_height = 4;
    a.layers = {{"diffuse", solid(4, 4, 0xFF112233), {}, {}}};
    a.frames = {{0, 0, 0, 0, 4, 4}};
    return a;
}

TEST(AnimParse, ReadsHeaderFramesAndLayers) {
    fa::Anim a = basic();
    a.scale = 0;
    a.box_width = 30;
    a.box_height = 20;
    // The negative offsets show that these two fields are read as signed. The box of 30 x 20 is
    // larger than the 4 x 4 diffuse, and that is accepted.
    a.frames = {{1, 2, -3, 4, 3, 2}, {7, 8, 9, -10, 0, 3}};
    a.layers.push_back({"teamcolor", solid(2, 3, 0xFFFF0000), {}, {}});  // size not compared
    const auto img = HdImage::parse(fa::write_anim(a));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->header.scale, 0);  // stays 0; drawing reads it as 1
    EXPECT_EQ(img->header.width, 30);
    EXPECT_EQ(img->header.height, 20);
    ASSERT_EQ(img->header.frames.size(), 2u);
    EXPECT_EQ(img->header.frames[0], (HdFrame{1, 2, -3, 4, 3, 2}));
    EXPECT_EQ(img->header.frames[1], (HdFrame{7, 8, 9, -10, 0, 3}));  // an empty frame stays
    ASSERT_EQ(img->header.layers.size(), 2u);
    EXPECT_EQ(img->header.layers[1].name, "teamcolor");
    EXPECT_EQ(img->diffuse.width, 4u);
    EXPECT_EQ(img->diffuse.pixels[0], 0xFF112233u);
    ASSERT_TRUE(img->teamcolor);
    EXPECT_EQ(img->teamcolor->width, 2u);
    EXPECT_FALSE(img->lit);
}

TEST(AnimParse, HeaderLengthRules) {
    // One layer whose data lies past the end; the frame table is put at offset 0 so it fits.
    fa::Anim a = basic();
    a.layers[0].offset = 100000;
    // The frame record then overlaps the start of the header, so its values mean nothing and only
    // the number of frames is checked.
    a.frame_table_offset = 0;
    Bytes b = fa::write_anim(a);
    b.resize(344);
    EXPECT_FALSE(AnimHeader::parse(b)) << "344 bytes: the layer entry lies past the end";
    b.resize(352);
    const auto h = AnimHeader::parse(b);
    ASSERT_TRUE(h) << "352 bytes: offset and size are inside, the third word need not be";
    EXPECT_TRUE(h->layers.empty());  // dropped: its data is outside the file
    EXPECT_EQ(h->frames.size(), 1u);
    EXPECT_FALSE(HdImage::parse(b));  // and then no diffuse

    const Bytes good = fa::write_anim(basic());
    // All these lengths are below the 344 bytes already refused above, including an empty file.
    for (const std::size_t n : {0, 9, 10, 100, 343})
        EXPECT_FALSE(HdImage::parse(ByteSpan(good).first(n))) << n;
}

TEST(AnimParse, RefusesMalformedFiles) {
    struct Case {
        std::string name;
        Bytes bytes;
    };
    std::vector<Case> cases;
    {
        Bytes b = fa::write_anim(basic());
        b[3] = 'X';
        cases.push_back({"bad magic", b});
    }
    {
        fa::Anim a = basic();
        a.layer_count = 0;
        cases.push_back({"layer count 0", fa::write_anim(a)});
    }
    {
        fa::Anim a = basic();
        for (int i = 0; i < 10; ++i)
            a.layers.push_back({"x", solid(1, 1, 0), {}, {}});
        a.layer_count = 11;  // eleven slots fit in this long file
        cases.push_back({"layer count 11", fa::write_anim(a)});
    }
    {
        fa::Anim a = basic();
        a.frame_count = 0;
        cases.push_back({"frame count 0", fa::write_anim(a)});
    }
    {
        // Written once just to learn the length. A frame record takes 16 bytes, so a table
        // starting 15 bytes before the end lacks one byte.
        fa::Anim a = basic();
        Bytes b = fa::write_anim(a);
        a.frame_table_offset = static_cast<std::uint32_t>(b.size() - 15);
        cases.push_back({"frame table past the end", fa::write_anim(a)});
    }
    {
        fa::Anim a = basic();
        a.layers[0].name = "Diffuse";
        cases.push_back({"diffuse is case-sensitive", fa::write_anim(a)});
    }
    {
        fa::Anim a = basic();
        // A 4 x 4 picture needs 64 bytes of pixels, but 140 bytes leave at most 12 after the
        // 128-byte DDS header. The magic is intact, so the layer is kept and the failure comes
        // from decoding.
        a.layers[0].data = solid(4, 4, 0);
        a.layers[0].data.resize(140);  // "DDS " but too little data
        cases.push_back({"diffuse does not decode", fa::write_anim(a)});
    }
    {
        fa::Anim a = basic();
        a.layers[0].size = 0;
        cases.push_back({"diffuse of size 0 is dropped", fa::write_anim(a)});
    }
    {
        fa::Anim a = basic();
        a.layers[0].size = 1u << 30;
        cases.push_back({"diffuse past the end is dropped", fa::write_anim(a)});
    }
    {
        fa::Anim a = basic();
        a.layers[0].data[3] = 'X';
        cases.push_back({"diffuse without the DDS magic is dropped", fa::write_anim(a)});
    }
    {
        // The cut-off layer goes in front of a good diffuse. It passes the layer checks, so it is
        // chosen by name, and the parser does not fall back to the second one.
        fa::Anim a = basic();
        a.layers.insert(a.layers.begin(), {"diffuse", solid(4, 4, 0), {}, {}});
        a.layers[0].data.resize(140);
        cases.push_back({"the first kept diffuse wins even when it does not decode", fa::write_anim(a)});
    }
    // Width and height are tried separately, from one pixel too many up to the largest 16-bit
    // value, each time behind a valid first frame: one bad frame refuses the whole file.
    for (const std::uint16_t w : {5, 4096, 65535}) {
        fa::Anim a = basic();
        a.frames.push_back({0, 0, 0, 0, w, 4});
        cases.push_back({"a frame " + std::to_string(w) + " wide over a 4 x 4 picture", fa::write_anim(a)});
        a.frames.back() = {0, 0, 0, 0, 4, w};
        cases.push_back({"a frame " + std::to_string(w) + " tall over a 4 x 4 picture", fa::write_anim(a)});
    }
    {
        fa::Anim a = basic();
        // The box is as large as the frame, which does not help: a frame is measured against the
        // diffuse picture.
        a.box_width = a.box_height = 4096;
        a.layers = {{"diffuse", solid(1, 1, 0xFFFFFFFF), {}, {}}};
        a.frames = {{0, 0, 0, 0, 4096, 4096}};
        cases.push_back({"a 4096 x 4096 frame over a one-pixel picture", fa::write_anim(a)});
    }
    for (const auto& c : cases)
        EXPECT_FALSE(HdImage::parse(c.bytes)) << c.name;

    // A frame as large as the picture, one placed partly outside it, and an empty frame of any
    // size are kept.
    {
        fa::Anim a = basic();
        // The second frame starts at 3, 2 and reaches past the 4 x 4 picture, so the limit is on
        // size alone, not on position plus size. A frame with one side 0 passes even when the
        // other is 65535.
        a.frames = {{0, 0, 0, 0, 4, 4}, {3, 2, 0, 0, 4, 4}, {0, 0, 0, 0, 0, 65535}, {0, 0, 0, 0, 65535, 0}};
        const auto img = HdImage::parse(fa::write_anim(a));
        ASSERT_TRUE(img);
        EXPECT_EQ(img->header.frames.size(), 4u);
    }

    // The diffuse's last row, read as a frame record, is a whole 4 x 4 frame.
    fa::Anim a = basic();
    std::vector<std::uint32_t> px(16, 0xFF112233);
    // As a 16-byte record the row gives zero for position and offsets, then 4 and 4 for width and
    // height. The last pixel fills the remaining four bytes, which are no field of the frame.
    px[12] = px[13] = 0;
    px[14] = 0x00040004;
    a.layers[0].data = fa::argb_layer(4, 4, px);
    Bytes b = fa::write_anim(a);
    // One byte earlier than the refused table above, so the record ends on the last byte of the
    // file.
    a.frame_table_offset = static_cast<std::uint32_t>(b.size() - 16);  // ends exactly at the end
    EXPECT_TRUE(HdImage::parse(fa::write_anim(a)));
}

// A name of 32 characters comes back whole, a byte that is not valid UTF-8 becomes the replacement
// character U+FFFD, and a name ends at its first NUL.
TEST(AnimParse, LayerNames) {
    fa::Anim a = basic();
    const std::string long_name(32, 'n');
    a.layers.push_back({long_name, solid(1, 1, 0), {}, {}});
    a.layers.push_back({"bad\xFFname", solid(1, 1, 0), {}, {}});
    a.layers.push_back({"cut\0off", solid(1, 1, 0), {}, {}});
    // Set again with an explicit length, because building the string from the literal alone stops
    // at the NUL and would never put "off" into the file.
    a.layers.back().name = std::string("cut\0off", 7);
    const auto img = HdImage::parse(fa::write_anim(a));
    ASSERT_TRUE(img);
    ASSERT_EQ(img->header.layers.size(), 4u);
    EXPECT_EQ(img->header.layers[1].name, long_name);
    EXPECT_EQ(img->header.layers[2].name, "bad\xEF\xBF\xBDname");
    EXPECT_EQ(img->header.layers[3].name, "cut");
}

TEST(AnimParse, FirstKeptLayerOfANameWins) {
    fa::Anim a = basic();
    a.layers = {{"diffuse", solid(4, 4, 0xFF000001), {}, {}},
                {"diffuse", solid(8, 8, 0xFF000002), {}, {}}};
    auto img = HdImage::parse(fa::write_anim(a));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->diffuse.pixels[0], 0xFF000001u);

    // Unlike a layer that is kept but does not decode, a dropped layer no longer takes up its
    // name.
    a.layers[0].size = 0;  // dropped by the layer checks: the second one is used
    img = HdImage::parse(fa::write_anim(a));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->diffuse.pixels[0], 0xFF000002u);
}

// The lit set is all or nothing for normal, ao_depth and specular: with ao_depth missing, or a
// normal of another size than the diffuse, there is no set, yet the image still parses. Emissive
// is optional: one of the wrong size is left out alone, and it cannot form a set by itself.
TEST(AnimParse, LitSetRules) {
    const auto with = [](std::vector<fa::Layer> extra) {
        fa::Anim a = basic();
        for (auto& l : extra)
            a.layers.push_back(std::move(l));
        return HdImage::parse(fa::write_anim(a));
    };
    const fa::Layer normal{"normal", solid(4, 4, 0x80808080), {}, {}};
    const fa::Layer ao{"ao_depth", solid(4, 4, 0xFFFFFFFF), {}, {}};
    const fa::Layer spec{"specular", solid(4, 4, 0xFF101010), {}, {}};
    const fa::Layer emissive{"emissive", solid(4, 4, 0xFF00FF00), {}, {}};
    const fa::Layer narrow_normal{"normal", solid(3, 4, 0x80808080), {}, {}};
    const fa::Layer big_emissive{"emissive", solid(4, 5, 0xFF00FF00), {}, {}};

    auto img = with({normal, ao, spec, emissive});
    ASSERT_TRUE(img);
    ASSERT_TRUE(img->lit);
    EXPECT_TRUE(img->lit->emissive);
    EXPECT_EQ(img->lit->specular.pixels[0], 0xFF101010u);

    img = with({normal, spec});
    ASSERT_TRUE(img) << "no ao_depth";
    EXPECT_FALSE(img->lit);

    img = with({narrow_normal, ao, spec, emissive});
    ASSERT_TRUE(img) << "normal one pixel narrower";
    EXPECT_FALSE(img->lit);

    img = with({normal, ao, spec, big_emissive});
    ASSERT_TRUE(img);
    ASSERT_TRUE(img->lit);
    EXPECT_FALSE(img->lit->emissive);

    img = with({emissive});
    ASSERT_TRUE(img);
    EXPECT_FALSE(img->lit);
}

// A serial belongs to one image object's content: parsing the same bytes twice gives two serials,
// a copy gets a new one, and a move carries the serial along and leaves the source with a
// different one.
TEST(AnimParse, EachParsedImageHasItsOwnSerial) {
    const Bytes b = fa::write_anim(basic());
    auto a = HdImage::parse(b);
    auto c = HdImage::parse(b);
    ASSERT_TRUE(a && c);
    EXPECT_NE(a->serial(), c->serial());
    const HdImage copy = *a;
    EXPECT_NE(copy.serial(), a->serial());
    // Saved before the move, since the source's serial changes. The optional still holds its
    // moved-from image afterwards, so reading a->serial() is valid.
    const std::uint64_t s = a->serial();
    const HdImage moved = std::move(*a);
    EXPECT_EQ(moved.serial(), s);
    EXPECT_NE(a->serial(), s);
}

// The number is padded to at least three digits and never cut: 7 gives 007, 1024 stays 1024. Skins
// 1 and 2 have a folder of their own; the other skins tried here, 0, 5 and 255, use the plain
// folder.
TEST(SkinAnimPath, PrefixBySkinAndThreeDigits) {
    const struct {
        std::uint16_t id;
        std::uint8_t skin;
        const char* path;
    } cases[] = {
        {42, 2, "anim/pimbrook/main_042.anim"}, {42, 5, "anim/main_042.anim"},
        {7, 0, "anim/main_007.anim"},           {1024, 0, "anim/main_1024.anim"},
        {0, 1, "anim/presale/main_000.anim"},   {65535, 255, "anim/main_65535.anim"},
        {999, 1, "anim/presale/main_999.anim"},
    };
    // The skin is cast for the message because a std::uint8_t would print as a character.
    for (const auto& c : cases)
        EXPECT_EQ(hd_sprites::skin_anim_path(c.id, c.skin), c.path) << c.id << " " << int(c.skin);
}

}  // namespace
