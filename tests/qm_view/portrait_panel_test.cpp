// The portrait panel (tables, clip look-ups with their background decodes, the pending map) and
// the console's portrait slot on a test clock: which unit, which clip and frame, stills, the
// frame picture and the blit rectangle.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/pixel_math.hpp"
#include "fixtures/portdata.hpp"
#include "fixtures/stub_decoder.hpp"
#include "fixtures/tbl.hpp"
#include "fixtures/webm.hpp"
#include "app_fixture.hpp"
#include "hud_scene.hpp"
#include "memory_retail.hpp"
#include "portrait_panel.hpp"

namespace qm_view {
namespace {

namespace stub = vornakel::fixtures::stub_decoder;
namespace fp = vornakel::fixtures::portdata;
namespace pp = portrait_panel;
using namespace std::chrono_literals;
using vornakel::video::PosterFrame;

// The comma expression runs the installation while the globals are initialised, before main and so
// before any test can start a decode.
const bool stub_installed = (stub::install(), true);

// The tests recognise a decoded picture of this clip by its width of 64.
vornakel::Bytes clip_bytes() {
    namespace webm = vornakel::fixtures::webm;
    return webm::file({.duration = 6400.0, .tracks = {{.width = 64, .height = 48}}, .clusters = 1});
}

PortraitTables tables_of(const fp::Tables& t) {
    PortraitTables out;
    // The fixture is written out and parsed back, so the tests work on tables that went through
    // the real parser. The cast assigns just the PortData base and the names are added separately.
    // The parse result is dereferenced unchecked, so the fixture must be valid.
    static_cast<vornakel::PortData&>(out) = *vornakel::PortData::parse(fp::write_dat(t));
    out.clip_names.strings = t.names;
    return out;
}

// A frame whose every pixel tells the clip and the frame: red the clip tag, green the frame.
PosterFrame tagged(std::uint8_t clip, std::uint8_t frame) {
    PosterFrame f;
    f.width = 8;
    f.height = 8;
    for (int i = 0; i < 64; ++i)
        f.rgb.insert(f.rgb.end(), {clip, frame, 0x55});
    return f;
}
// The frame number is stored in one byte, so frames can be told apart up to 256 per clip.
PortraitFrames clip_of(std::uint8_t tag, std::size_t frames) {
    auto out = std::make_shared<std::vector<PosterFrame>>();
    for (std::size_t i = 0; i < frames; ++i)
        out->push_back(tagged(tag, static_cast<std::uint8_t>(i)));
    return out;
}

// Polls until `done` holds (at most five seconds), as frames would.
template <typename F>
bool eventually(F done) {
    // The predicate is called again on every round and is expected to do the polling itself,
    // because a finished decode is picked up only when somebody asks for it. 500 rounds of 10 ms
    // make the five seconds.
    for (int i = 0; i < 500; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// The HUD scene with the fixture's portrait tables, unit types 0 and 5 with portraits 1 and 2
// and type 6 without one, a unit of each, and a clock the test moves.
struct Slot {
    hud_scene::Scene s{0};
    Clock::time_point clock = Clock::time_point{} + 1h;
    std::uint32_t plain = 0, shielded = 0, depot = 0;

    Slot() {
        // The scene's game data is copied, changed and then put back in both places that point to
        // it, so the world and the app agree about the portraits.
        auto data = std::make_shared<vornakel::GameData>(*s.app.world.game_data);
        data->units[hud_scene::T_PLAIN].portrait = 1;
        data->units[hud_scene::T_SHIELDED].portrait = 2;
        // Portrait 0 means that the type has none.
        data->units[hud_scene::T_DEPOT].portrait = 0;
        data->strings.strings.assign(8, "Unit");
        // The quotes in this name let the debug line test check that they are escaped.
        data->strings.strings[hud_scene::T_PLAIN] = "Vev \"Marine\"";
        s.app.world.game_data = data;
        s.app.game_data = data;
        // The lambda keeps a pointer to this Slot, so a Slot must stay where it was built: a copy
        // or a move would go on reading the old object's clock.
        s.app.clock_source = [this] { return clock; };
        // Portrait times are seconds from this epoch. Setting it to the current clock makes each
        // test's timeline start at 0.
        s.app.portrait_epoch = clock;
        plain = s.add(0, hud_scene::T_PLAIN);
        shielded = s.add(0, hud_scene::T_SHIELDED);
        depot = s.add(0, hud_scene::T_DEPOT);
    }
    App& app() { return s.app; }
    // Filling the tables in directly lets the slot choose clips without an installation.
    void tables() { app().portrait_data.emplace(tables_of(fp::sample())); }
    // Every idle variant of portrait p's clip tagged 10 * p + variant, talking ones 100 + ...
    void clips(std::size_t frames) {
        // Needs tables() first, since the paths come from those tables. A second call replaces the
        // clips of the first, which lets a test change their length midway. The highest tag is 100
        // + 20 + 3 = 123, so it fits the red byte.
        const PortraitTables& t = **app().portrait_data;
        for (std::uint16_t p = 1; p <= 2; ++p)
            for (std::uint8_t v = 0; v < 4; ++v)
                for (const bool talking : {false, true})
                    app().portrait_clips.insert_or_assign(
                        *vornakel::portrait::clip_path(t, t.clip_names, vornakel::portrait::clip_key(p, v, talking), v),
                        clip_of(static_cast<std::uint8_t>((talking ? 100 : 0) + 10 * p + v), frames));
    }
    void select(std::uint32_t id) { app().selection = {id}; }
    // The cue stores the time at which the voice ends, not its length. The flag marks it as new
    // until the next HUD frame takes it up.
    void voice(std::uint16_t type, Clock::duration length) {
        app().talk_cue = {type, clock + length};
        app().talk_cue_new = true;
    }
    // The expected picture rectangle: the slot's corner plus an inset, in units of a 1440-row
    // screen. At 1080 rows g is 0.75, so the picture is 120 by 123 pixels. The scale is read from
    // fb, so the frame under test has to be stored there first.
    vornakel::ui::Rect blit() {
        const vornakel::ui::Rect r = app().hud_element("statport", 1, HUD_PORTRAIT);
        const float g = static_cast<float>(fb.height) / 1440.0f;
        return {r.x + vornakel::round_i32(11 * g), r.y + vornakel::round_i32(17 * g), vornakel::round_i32(160 * g),
                vornakel::round_i32(164 * g)};
    }
    vornakel::Framebuffer fb{1920, 1080};
    // One HUD frame; the colour near the top left of the portrait picture, clear of the frame
    // picture in its middle.
    std::uint32_t frame() {
        fb = s.frame(1920, 1080, 0x204020);
        const vornakel::ui::Rect b = blit();
        return fb.pixels[static_cast<std::size_t>(b.y + 2) * fb.width + static_cast<std::size_t>(b.x + 2)];
    }
    // Packs the colour as tagged() lays it out: tag 110 with frame 0 gives 0x6E0055. Shifting a
    // pixel right by 16 gives the tag back.
    static std::uint32_t colour(std::uint8_t tag, std::uint8_t frame) {
        return std::uint32_t{tag} << 16 | std::uint32_t{frame} << 8 | 0x55;
    }
};

TEST(PortraitTables, LoadOnceFromTheInstallationAndAWrongSizeFailsForTheRun) {
    // One size on either side of 1320 bytes, so both a short and a long table are refused.
    for (const std::size_t size : {std::size_t{1319}, std::size_t{1321}}) {
        App app = testing_app::bare_app();
        testing_app::MemoryRetail files;
        for (auto& [path, bytes] : fp::files(fp::sample()))
            files.files[path] = bytes;
        files.files["arr/portdata.dat"].resize(size);
        files.attach(app);
        EXPECT_EQ(app.portrait_tables(), nullptr) << size;
        // The file now has the right size, but the first failure is remembered: the answer stays
        // null and the read count below stays at 1.
        files.files["arr/portdata.dat"].resize(vornakel::PORTDATA_SIZE);
        EXPECT_EQ(app.portrait_tables(), nullptr) << "kept for the run";
        EXPECT_EQ(app.portrait_clip_frames(1, 0, false), nullptr);
        EXPECT_EQ(files.reads("arr/portdata.dat"), 1u);
    }
    App app = testing_app::bare_app();
    testing_app::MemoryRetail files;
    for (auto& [path, bytes] : fp::files(fp::sample()))
        files.files[path] = bytes;
    files.attach(app);
    const PortraitTables* t = app.portrait_tables();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->idle_clips[2], 2u);
    EXPECT_EQ(t->clip_names.strings, fp::sample().names);
    // The same pointer comes back, so callers share one loaded copy and the files are not read a
    // second time.
    EXPECT_EQ(app.portrait_tables(), t);
    EXPECT_EQ(files.reads("arr/portdata.tbl"), 1u);
    // Without the names, or without any installation: none.
    App no_tbl = testing_app::bare_app();
    testing_app::MemoryRetail dat_only;
    dat_only.files["arr/portdata.dat"] = fp::write_dat(fp::sample());
    dat_only.attach(no_tbl);
    EXPECT_EQ(no_tbl.portrait_tables(), nullptr);
    App bare = testing_app::bare_app();
    EXPECT_EQ(bare.portrait_tables(), nullptr);
}

TEST(PortraitPanel, AFailingVariantFallsBackOnceBothDecodesRan) {
    stub::set_mode("ok");
    App app = testing_app::bare_app();
    testing_app::MemoryRetail files;
    // Variant 2 holds bytes that are not WebM and variant 1 a good clip, so the request for
    // variant 2 has to fail before variant 1 is tried.
    files.files = {{"portrait/vev/vevmar2.webm", vornakel::Bytes{'n', 'o', 't', ' ', 'w', 'e', 'b', 'm'}},
                   {"portrait/vev/vevmar1.webm", clip_bytes()}};
    files.attach(app);
    app.portrait_data.emplace(tables_of(fp::sample()));
    EXPECT_EQ(app.portrait_clip_frames(1, 2, false), nullptr) << "variant 2 decodes first";
    EXPECT_EQ(pp::pending_count(), 1u);
    EXPECT_EQ(files.reads("portrait/vev/vevmar1.webm"), 0u) << "lower variants wait";
    PortraitFrames got;
    // Each round polls the running decode. When variant 2 fails, a later round reads and starts
    // variant 1, and the round that finds it finished returns its frames.
    ASSERT_TRUE(eventually([&] { return (got = app.portrait_clip_frames(1, 2, false)) != nullptr; }));
    ASSERT_EQ(got->size(), pp::CLIP_FRAMES);
    EXPECT_EQ((*got)[0].width, 64u);
    // A null entry records a failed clip, while a missing entry means it has not been settled yet.
    // Without the null entry every frame would start the same failing decode again.
    EXPECT_EQ(app.portrait_clips.at("portrait/vev/vevmar2.webm"), nullptr);
    EXPECT_EQ(app.portrait_clips.at("portrait/vev/vevmar1.webm"), got);
    // Both known now: straight from the cache, nothing read again.
    EXPECT_EQ(app.portrait_clip_frames(1, 2, false), got);
    EXPECT_EQ(files.reads("portrait/vev/vevmar2.webm"), 1u);
    EXPECT_EQ(files.reads("portrait/vev/vevmar1.webm"), 1u);
    EXPECT_EQ(pp::pending_count(), 0u);
    // The decoder was asked for 64 frames at 10 a second.
    ASSERT_FALSE(stub::runs().empty());
    const std::vector<std::string> args = stub::runs().back();
    EXPECT_NE(std::find(args.begin(), args.end(), "64"), args.end());
}

TEST(PortraitPanel, WhileAVariantDecodesLowerOnesAreNotShown) {
    App app = testing_app::bare_app();
    testing_app::MemoryRetail files;
    files.attach(app);
    app.portrait_data.emplace(tables_of(fp::sample()));
    const PortraitFrames one = clip_of(1, 3);
    // Variant 1 is ready from the start, so a null answer below can only come from waiting for
    // variant 2.
    app.portrait_clips["portrait/vev/vevmar1.webm"] = one;
    std::promise<void> go;
    std::shared_future<void> gate = go.get_future().share();
    // The job is registered under the clip's own path, so the look-up finds it pending and polls
    // it instead of reading the file. The gate holds it open until the test lets go, which avoids
    // depending on timing. An empty result counts as a failed decode.
    pp::start_decode("portrait/vev/vevmar2.webm", [gate] {
        gate.wait();
        return pp::Frames{};
    });
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(app.portrait_clip_frames(1, 2, false), nullptr);
    go.set_value();
    PortraitFrames got;
    ASSERT_TRUE(eventually([&] { return (got = app.portrait_clip_frames(1, 2, false)) != nullptr; }));
    // Only now, with variant 2 known to have failed, does the look-up fall back to the clip that
    // was cached all along.
    EXPECT_EQ(got, one);
    EXPECT_EQ(app.portrait_clips.at("portrait/vev/vevmar2.webm"), nullptr);
    EXPECT_EQ(files.total_reads(), 0u);
}

TEST(PortraitPanel, AReplacedPendingKeyDiscardsTheFirstResultAndPollsNeverWait) {
    std::promise<void> first_go, second_go;
    std::shared_future<void> g1 = first_go.get_future().share(), g2 = second_go.get_future().share();
    // The job shares ownership of this promise, so it stays valid for as long as the job needs it.
    auto first_done = std::make_shared<std::promise<void>>();
    std::future<void> first_finished = first_done->get_future();
    pp::start_decode("k", [g1, first_done] {
        g1.wait();
        first_done->set_value();
        return pp::Frames{PosterFrame{}};
    });
    // Starting the same key again replaces the entry instead of adding one. The jobs return one
    // and two frames, so the frame count shows whose result arrived.
    pp::start_decode("k", [g2] {
        g2.wait();
        return pp::Frames{PosterFrame{}, PosterFrame{}};
    });
    EXPECT_EQ(pp::pending_count(), 1u);
    EXPECT_EQ(pp::poll_decode("k").state, pp::Poll::State::Running);
    EXPECT_EQ(pp::poll_decode("other").state, pp::Poll::State::NotPending);
    first_go.set_value();
    first_finished.wait();
    // The promise is set just before the first job returns, so this short sleep gives its result
    // time to arrive where it could be mistaken for the second one.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(pp::poll_decode("k").state, pp::Poll::State::Running) << "the first result is not this key's";
    second_go.set_value();
    pp::Poll p;
    ASSERT_TRUE(eventually([&] { return (p = pp::poll_decode("k")).state != pp::Poll::State::Running; }));
    ASSERT_EQ(p.state, pp::Poll::State::Finished);
    EXPECT_EQ(p.frames.size(), 2u);
    EXPECT_EQ(pp::poll_decode("k").state, pp::Poll::State::NotPending) << "a finished decode leaves the map";
    // The key for a still carries a prefix and the time, so a still and a clip of the same file
    // can be pending side by side.
    EXPECT_EQ(pp::still_key(0.6f, "portrait/a0.webm"), "still 0.6 portrait/a0.webm");
}

TEST(PortraitPanel, AJobThatThrowsIsCachedAsAFailureAndNotStartedAgain) {
    // The exception must not escape from the worker or leave the key running for ever. It ends as
    // a finished decode with no frames, just like a clip that could not be decoded.
    pp::start_decode("t", [] () -> pp::Frames { throw std::runtime_error("decoder fault"); });
    pp::Poll p;
    ASSERT_TRUE(eventually([&] { return (p = pp::poll_decode("t")).state != pp::Poll::State::Running; }));
    ASSERT_EQ(p.state, pp::Poll::State::Finished) << "a throwing job still answers";
    EXPECT_TRUE(p.frames.empty());

    App app = testing_app::bare_app();
    testing_app::MemoryRetail files;
    // The file itself would decode. If the failure were forgotten, the look-up would read it and
    // the read count at the end would show it.
    files.files["portrait/vev/vevmar0.webm"] = clip_bytes();
    files.attach(app);
    app.portrait_data.emplace(tables_of(fp::sample()));
    const std::string path = "portrait/vev/vevmar0.webm";
    // This is variant 0, so there is no lower variant to fall back on once it fails.
    pp::start_decode(path, [] () -> pp::Frames { throw std::bad_alloc(); });
    ASSERT_TRUE(eventually([&] {
        (void)app.portrait_clip_frames(1, 0, false);
        return app.portrait_clips.contains(path);
    }));
    EXPECT_EQ(app.portrait_clips.at(path), nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(app.portrait_clip_frames(1, 0, false), nullptr);
    EXPECT_EQ(files.reads(path), 0u) << "never read, never decoded again";
    EXPECT_EQ(pp::pending_count(), 0u);
}

TEST(PortraitPanel, ShotModeAnswersAtOnceAndBadClipsGiveNone) {
    stub::set_mode("ok");
    fp::Tables t = fp::sample();
    t.idle[4] = 40;  // past the names
    t.idle[5] = 7;   // an empty name
    t.idle[6] = 8;   // a name that is not UTF-8
    t.names.push_back("");
    t.names.push_back("Vev\\Bad\xFF");
    App app = testing_app::bare_app();
    testing_app::MemoryRetail files;
    for (auto& [path, bytes] : fp::files(t))
        files.files[path] = bytes;
    files.files["portrait/vev/vevmar0.webm"] = clip_bytes();
    files.files["portrait/vare/varhyd0.webm"] = vornakel::Bytes(200, 0x1A);  // not WebM
    files.attach(app);
    // In shot mode the look-up decodes before it returns, so the first call already has the frames
    // and nothing is left pending.
    app.shot_mode = true;
    stub::clear_runs();
    const PortraitFrames got = app.portrait_clip_frames(1, 0, false);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->size(), pp::CLIP_FRAMES);
    EXPECT_EQ(pp::pending_count(), 0u) << "no thread";
    EXPECT_EQ(stub::runs().size(), 1u);
    // These bytes are turned down before the decoder starts, which is why the run count below is
    // still 1.
    EXPECT_EQ(app.portrait_clip_frames(2, 0, false), nullptr);
    EXPECT_EQ(app.portrait_clips.at("portrait/vare/varhyd0.webm"), nullptr);
    // Covers portrait 0, the three entries with unusable names, and ids as high as 4000: the
    // look-up answers null for each, so callers need not check the id first.
    for (const std::uint16_t id : {0, 4, 5, 6, 109, 110, 4000})
        EXPECT_EQ(app.portrait_clip_frames(id, 3, false), nullptr) << id;
    EXPECT_EQ(stub::runs().size(), 1u) << "none of them reached the decoder";
    // The still job: one frame at the time asked for, none for bytes that are not WebM.
    const pp::Frames still = pp::decode_still(clip_bytes(), 0.6f);
    ASSERT_EQ(still.size(), 1u);
    EXPECT_EQ(still[0].width, 64u);
    // The still was the latest decode to reach the stub, so its arguments are the last ones
    // recorded.
    const std::vector<std::string> args = stub::runs().back();
    EXPECT_NE(std::find(args.begin(), args.end(), "0.6"), args.end());
    EXPECT_TRUE(pp::decode_still(vornakel::Bytes(50, 0), 0.6f).empty());
    EXPECT_TRUE(pp::decode_clip(vornakel::Bytes{}).empty());
}

TEST(PortraitSlot, TheSelectedUnitsVoiceTalksAtOnceAndIdlesAfterIt) {
    Slot t;
    t.tables();
    // Five frames at ten a second make clips of 0.5 s, and the times below build on that.
    t.clips(5);
    t.select(t.plain);
    const std::uint32_t idle = t.frame();
    ASSERT_EQ(t.app().portrait.talking, 0);
    EXPECT_EQ(idle >> 16, 10u + t.app().portrait.variant);
    t.clock += 200ms;
    // The clock is at 0.2 s, so the voice lasts until 0.9 s. The idle clip still has 0.3 s to run
    // and is cut short.
    t.voice(hud_scene::T_PLAIN, 700ms);
    const std::uint32_t talking = t.frame();
    EXPECT_EQ(t.app().portrait.talking, 1);
    EXPECT_FALSE(t.app().talk_cue_new);
    EXPECT_EQ(talking, Slot::colour(static_cast<std::uint8_t>(110 + t.app().portrait.variant), 0)) << "at once";
    const double started = t.app().portrait.start;
    // The voice ends at 0.9 s; the talking clip plays out to 0.7 s, the next one to 1.2 s, then idle.
    t.clock += 600ms;
    {
        // The frame is drawn in its own statement because drawing may pick another variant. Inside
        // one macro call it would be uncertain whether the variant was read before or after.
        const std::uint32_t shown = t.frame();
        EXPECT_EQ(shown >> 16, 110u + t.app().portrait.variant);
    }
    // At 0.8 s the clip that began at 0.2 s is over. The next began at 0.7 s, exactly where the
    // first ended, and still talks because the voice was running then.
    EXPECT_DOUBLE_EQ(t.app().portrait.start, started + 0.5);
    // Now at 1.3 s: the second talking clip ended at 1.2 s, after the voice, so an idle clip
    // follows.
    t.clock += 500ms;
    const std::uint32_t after = t.frame();
    EXPECT_EQ(t.app().portrait.talking, 0);
    EXPECT_EQ(after >> 16, 10u + t.app().portrait.variant);
}

TEST(PortraitSlot, AnotherTypesVoiceShowsTheSpeakerUntilItEnds) {
    Slot t;
    t.tables();
    t.clips(5);
    t.select(t.plain);
    (void)t.frame();
    // The voice belongs to a type that is not selected, so the slot leaves the selected unit's
    // portrait 1 for the speaker's portrait 2.
    t.voice(hud_scene::T_SHIELDED, 1s);
    {
        const std::uint32_t shown = t.frame();
        EXPECT_EQ(shown >> 16, 120u + t.app().portrait.variant);
    }
    EXPECT_EQ(t.app().portrait.portrait, 2);
    t.clock += 900ms;
    (void)t.frame();
    EXPECT_EQ(t.app().portrait.portrait, 2);
    // The clock is now exactly at the stored end time, and that moment already counts as after the
    // voice.
    t.clock += 100ms;  // the voice has ended
    {
        const std::uint32_t shown = t.frame();
        EXPECT_EQ(shown >> 16, 10u + t.app().portrait.variant);
    }
    EXPECT_EQ(t.app().portrait.portrait, 1);
    EXPECT_EQ(t.app().portrait.talking, 0);
}

TEST(PortraitSlot, AfterAPauseClipsFollowInStepAndAtMost256Pass) {
    Slot t;
    t.tables();
    t.clips(5);
    t.select(t.plain);
    (void)t.frame();
    const double start = t.app().portrait.start;
    // The start time moves on by whole clips instead of jumping to the present. Of 10.25 s, 20
    // clips use up 10.0; the remaining 0.25 s falls in frame 2.
    t.clock += 10250ms;
    const std::uint32_t shown = t.frame();
    EXPECT_DOUBLE_EQ(t.app().portrait.start, start + 10.0) << "20 clips of 0.5 s, no gap";
    EXPECT_EQ(shown & 0xFF00, 2u << 8) << "frame 2 of the clip";
    // One-frame clips and a minute: 256 pass, the next frame goes on from there.
    t.clips(1);
    const double from = t.app().portrait.start;
    std::uint32_t seed = t.app().presentation_rng;
    // One-frame clips last 0.1 s, so about 600 would be due after this minute. The limit of 256
    // keeps one HUD frame from working through a long pause in full: 256 * 0.1 = 25.6 s.
    t.clock += 60s;
    (void)t.frame();
    EXPECT_NEAR(t.app().portrait.start, from + 25.6, 1e-9);
    // Replays the generator to show that each clip passed over draws exactly one number. Another
    // draw in the slot would change the sequence and fail here.
    for (int i = 0; i < 256; ++i)
        seed = seed * 214013u + 2531011u;
    EXPECT_EQ(t.app().presentation_rng, seed);
    (void)t.frame();
    // The clock has not moved since. The second frame just works off the next 256 clips, reaching
    // 51.2 s.
    EXPECT_NEAR(t.app().portrait.start, from + 51.2, 1e-9);
}

TEST(PortraitSlot, StillsOnlyShowTheStillAndNoneShowsTheFramePicture) {
    stub::set_mode("ok");
    Slot t;
    testing_app::MemoryRetail files;
    for (auto& [path, bytes] : fp::files(fp::sample()))
        files.files[path] = bytes;
    files.files["portrait/vev/vevmar0.webm"] = clip_bytes();
    files.attach(t.app());
    t.select(t.plain);
    // Setting 1 shows a still and setting 2, used further down, only the frame picture.
    t.app().live_options.portraits = 1;
    stub::clear_runs();
    // Each drawn frame polls the decode, and the poster is stored under the unit type once it has
    // finished. The look-up goes by type, not by portrait number.
    ASSERT_TRUE(eventually([&] {
        (void)t.frame();
        return t.app().portrait_posters.contains(hud_scene::T_PLAIN);
    }));
    ASSERT_TRUE(t.app().portrait_posters.at(hud_scene::T_PLAIN));
    (void)t.frame();
    // The stub's first pixel bytes are 0, 1, 2: the still is drawn, not a clip.
    const vornakel::ui::Rect b = t.blit();
    EXPECT_EQ(t.fb.pixels[static_cast<std::size_t>(b.y) * t.fb.width + static_cast<std::size_t>(b.x)], 0x000102u);
    EXPECT_EQ(t.app().portrait.talking, 2) << "no clip chosen";
    // A single run shows that no clip was decoded beside the still and that the finished still was
    // not decoded again by later frames.
    ASSERT_EQ(stub::runs().size(), 1u);
    const std::vector<std::string> args = stub::runs().back();
    EXPECT_NE(std::find(args.begin(), args.end(), "0.6"), args.end());
    // 2: the frame picture alone.
    t.app().live_options.portraits = 2;
    (void)t.frame();
    EXPECT_NE(t.fb.pixels[static_cast<std::size_t>(b.y) * t.fb.width + static_cast<std::size_t>(b.x)], 0x000102u);
    EXPECT_EQ(stub::runs().size(), 1u);
}

TEST(PortraitSlot, ATypeWithoutAPortraitDrawsTheFrameAloneAndIsNotRetried) {
    Slot t;
    testing_app::MemoryRetail files;
    for (auto& [path, bytes] : fp::files(fp::sample()))
        files.files[path] = bytes;
    files.attach(t.app());
    t.select(t.depot);
    const std::uint32_t before = t.frame();
    // The entry exists but is empty. That is how the slot remembers that this type has no still,
    // and why the second frame reads no files.
    ASSERT_TRUE(t.app().portrait_posters.contains(hud_scene::T_DEPOT));
    EXPECT_FALSE(t.app().portrait_posters.at(hud_scene::T_DEPOT));
    const std::size_t reads = files.total_reads();
    EXPECT_EQ(t.frame(), before);
    EXPECT_EQ(files.total_reads(), reads);
    EXPECT_EQ(pp::pending_count(), 0u);
    // The frame picture: the console's grey conover, centred on the slot.
    const vornakel::ui::Rect r = t.app().hud_element("statport", 1, HUD_PORTRAIT);
    const float g = 1080.0f / 1440.0f;
    // At 1080 rows the picture measures 128 * 0.75 * 0.75 = 72 by 64 * 0.75 * 0.75 = 36 pixels.
    // Both are rounded before halving, so the corner checks below hit the exact first and last
    // pixel.
    const std::int32_t iw = vornakel::round_i32(128 * 0.75f * g), ih = vornakel::round_i32(64 * 0.75f * g);
    const std::int32_t x = r.x + vornakel::round_i32(-9 * g) + r.w / 2 - iw / 2;
    const std::int32_t y = r.y + vornakel::round_i32(18 * g) + r.h / 2 - ih / 2;
    const auto at = [&](std::int32_t px, std::int32_t py) {
        return t.fb.pixels[static_cast<std::size_t>(py) * t.fb.width + static_cast<std::size_t>(px)];
    };
    EXPECT_EQ(at(x, y), 0x808080u);
    EXPECT_EQ(at(x + iw - 1, y + ih - 1), 0x808080u);
    t.app().selection.clear();
    (void)t.frame();
    EXPECT_NE(at(x, y), 0x808080u) << "no unit, no frame picture";
}

TEST(PortraitSlot, DebugLinesWithoutAnInstallation) {
    Slot t;
    // The environment belongs to the whole process, so the variable is removed again after the
    // capture to keep the debug lines out of other tests.
    setenv("VK_DEBUG_PORTRAIT", "1", 1);
    testing::internal::CaptureStderr();
    t.select(t.plain);
    (void)t.frame();
    (void)t.frame();
    t.select(t.shielded);
    (void)t.frame();
    const std::string err = testing::internal::GetCapturedStderr();
    unsetenv("VK_DEBUG_PORTRAIT");
    // Three frames give two lines: the slot reports when the type changes, not on every frame. The
    // quotes in the unit's name are escaped, so the name field can still be read back.
    EXPECT_EQ(err, "portrait type=0 name=\"Vev \\\"Marine\\\"\" install=false -> none\n"
                   "portrait type=5 name=\"Unit\" install=false -> none\n");
    EXPECT_EQ(t.app().portrait_tables(), nullptr);
}

TEST(PortraitSlot, TheClipIsBlitIntoItsRectangle) {
    for (const auto& [w, h] : {std::pair{1920u, 1080u}, std::pair{1280u, 720u}}) {
        Slot t;
        t.tables();
        t.clips(5);
        t.select(t.plain);
        // Stored in t.fb before blit() is called, because that takes its scale from the stored
        // frame's height: 0.75 at 1080 rows and 0.5 at 720.
        t.fb = t.s.frame(w, h, 0x204020);
        const vornakel::ui::Rect b = t.blit();
        // Compares just the red byte, the clip's tag, so it does not matter which frame of the
        // clip is showing.
        const auto at = [&](std::int32_t px, std::int32_t py) {
            return t.fb.pixels[static_cast<std::size_t>(py) * t.fb.width + static_cast<std::size_t>(px)] >> 16;
        };
        const std::uint32_t tag = 10u + t.app().portrait.variant;
        EXPECT_EQ(at(b.x, b.y), tag) << w;
        EXPECT_EQ(at(b.x + b.w - 1, b.y + b.h - 1), tag) << w;
        // One pixel outside each side must not carry the tag. With the two corners inside, this
        // fixes the rectangle exactly, so a rounding error of one pixel in its place or size shows
        // up.
        EXPECT_NE(at(b.x - 1, b.y), tag) << w;
        EXPECT_NE(at(b.x, b.y - 1), tag) << w;
        EXPECT_NE(at(b.x + b.w, b.y + b.h / 2), tag) << w;
        EXPECT_NE(at(b.x + b.w / 2, b.y + b.h), tag) << w;
    }
}

}  // namespace
}  // namespace qm_view
