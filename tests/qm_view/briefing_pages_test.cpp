// The briefing's page auto-advance and page keys on the test clock: when a page moves on by
// itself, what each key does, the mission start and the hand-over to the ready room.
#include <gtest/gtest.h>

#include <chrono>

#include <fmt/format.h>

#include "briefing_kit.hpp"

namespace qm_view {
namespace {

using namespace std::chrono_literals;
using panewick::Key;
using testing_app::begin_briefing;
using testing_app::count_of;
using testing_app::FakeVideos;
using testing_app::page_of;
using testing_app::TestApp;

// Each case gets a fresh App with two pages, because a last page would have nowhere to move on to.
// The cases with a time are checked on both sides of the limit: for 3000 ms the page must still be
// there at 2999 and be gone at 3000.
TEST(BriefingAdvance, WhenAPageMovesOnByItself) {
    struct Case {
        const char* name;
        vornakel::campaign::BriefingPage page;
        std::optional<std::uint64_t> after_ms;  // none: never
        bool phase = false, shot = false;
    };
    // The pages name videos by their length: "v3000" is the one of 3000 ms that the loop below
    // adds to the store. In the last two cases the page has a valid display time of 1000 ms, so
    // only the phase or the screenshot mode can hold it back.
    const Case cases[] = {
        {"display time 0 counts as none", page_of("a", std::nullopt, 0), std::nullopt},
        {"display time 0 with an auto-proceed video: its length", page_of("a", "v3000", 0, true), 3000},
        {"a display time wins over a longer video", page_of("a", "v9000", 2000, true), 2000},
        {"auto-proceed without display time: the probed length", page_of("a", "v4000", std::nullopt, true), 4000},
        {"a video without auto-proceed", page_of("a", "v4000"), std::nullopt},
        {"a video the store does not hold", page_of("a", "unknown", std::nullopt, true), std::nullopt},
        {"a video whose probe fails", page_of("a", "unprobed", std::nullopt, true), std::nullopt},
        {"a video without a length", page_of("a", "endless", std::nullopt, true), std::nullopt},
        {"the ready-room clock is fixed", page_of("a", std::nullopt, 1000), std::nullopt, true},
        {"screenshot mode", page_of("a", std::nullopt, 1000), std::nullopt, false, true},
    };
    for (const Case& c : cases) {
        TestApp t;
        FakeVideos v;
        for (const std::uint64_t ms : {3000u, 4000u, 9000u})
            v.add(fmt::format("v{}", ms), ms);
        // Held by the store and probed successfully, but the probe reports no duration.
        v.add("endless", std::nullopt);
        // Entered in the files only, not in the infos, so it resolves to a path while its probe
        // returns nothing.
        v.files["unprobed"] = "/videos/unprobed.webm";
        testing_app::install(t.app(), v);
        begin_briefing(t, {c.page, page_of("next")});
        // Set after begin_briefing and before the first update, so that the first decision about
        // the page already sees it.
        if (c.phase)
            t->briefing_phase = 500;
        t->shot_mode = c.shot;
        if (c.after_ms) {
            t.clock().advance(std::chrono::milliseconds(*c.after_ms - 1));
            t->update_briefing();
            EXPECT_EQ(t->briefing_page, 0u) << c.name << ": a millisecond early";
            t.clock().advance(1ms);
            t->update_briefing();
            EXPECT_EQ(t->briefing_page, 1u) << c.name;
            EXPECT_EQ(t->page_started, t.clock().now()) << c.name << ": the next page's timer starts";
        } else {
            // An hour is far beyond the longest time in the table, 9 seconds, so a page still
            // there is not merely late.
            t.clock().advance(1h);
            t->update_briefing();
            EXPECT_EQ(t->briefing_page, 0u) << c.name;
        }
        EXPECT_TRUE(t->briefing_shown) << c.name;
    }
}

// Nothing is drawn here, because drawing a page with a video resolves it as well and would blur
// the counts. What is counted comes from the advance decision in update_briefing alone.
TEST(BriefingAdvance, TheDecisionIsKeptPerMapAndPage) {
    TestApp t;
    FakeVideos v;
    v.add("clip", 2000);
    testing_app::install(t.app(), v);
    begin_briefing(t, {page_of("a", "clip", std::nullopt, true), page_of("b", "clip", std::nullopt, true)});
    // 50 frames of 10 ms make 500 ms, well below the clip's 2000, so the page stays and the same
    // decision is asked for again and again.
    for (int frame = 0; frame < 50; ++frame) {
        t.clock().advance(10ms);
        t->update_briefing();
    }
    EXPECT_EQ(v.resolves["clip"], 1) << "one resolve for page 0, however many frames";
    EXPECT_EQ(v.probes["/videos/clip.webm"], 1);
    // Another map at the same page index decides again.
    t->map_index = 1;
    t->update_briefing();
    EXPECT_EQ(v.resolves["clip"], 2);
    // The page's start was not touched by the change of map: 500 + 2000 = 2500 ms have passed
    // since then, more than the clip's 2000, so this update turns the page.
    t.clock().advance(2s);
    t->update_briefing();
    EXPECT_EQ(t->briefing_page, 1u);
    // One more update with page 1 current, so that its own decision has certainly been made before
    // the count is read.
    t->update_briefing();
    EXPECT_EQ(v.resolves["clip"], 3) << "and so does the next page";
}

// Three pages, so that page 1 is not the last one and can still move on by itself. After an arrow
// it inherits the time already spent on page 0: 600 + 400 = 1000 ms is its full display time, and
// page 2 follows. After Enter or Space only 400 ms count, and the remaining 600 are needed.
TEST(BriefingAdvance, ArrowsKeepThePageTimerAndEnterOrSpaceRestartIt) {
    for (const Key key : {Key::Down, Key::Right, Key::Enter, Key::Space}) {
        const bool restarts = key == Key::Enter || key == Key::Space;
        TestApp t;
        begin_briefing(t, {page_of("a", std::nullopt, 1000), page_of("b", std::nullopt, 1000),
                           page_of("c", std::nullopt, 1000)});
        t.clock().advance(600ms);
        t->briefing_key(key);
        ASSERT_EQ(t->briefing_page, 1u) << panewick::key_name(key);
        t.clock().advance(400ms);  // 1000 ms since page 0 began, 400 since the key
        t->update_briefing();
        EXPECT_EQ(t->briefing_page, restarts ? 1u : 2u) << panewick::key_name(key);
        if (restarts) {
            t.clock().advance(600ms);
            t->update_briefing();
            EXPECT_EQ(t->briefing_page, 2u) << panewick::key_name(key);
        }
    }
}

// The template is the presence of map_briefing; a default one is enough. Page 0 turns after its
// 100 ms in both runs, and the last page's own 100 ms are long over after 10 s. Only with a
// template does that time have an effect, and even then the briefing stays shown and the page
// index stays at 1, since the room runs within the briefing.
TEST(BriefingAdvance, TheLastPageWaitsForAKeyWithoutATemplateAndEntersTheRoomWithOne) {
    for (const bool with_template : {false, true}) {
        TestApp t;
        begin_briefing(t, {page_of("a", std::nullopt, 100), page_of("last", std::nullopt, 100)});
        if (with_template)
            t->map_briefing.emplace();
        t.clock().advance(100ms);
        t->update_briefing();
        ASSERT_EQ(t->briefing_page, 1u);
        t.clock().advance(10s);
        t->update_briefing();
        EXPECT_EQ(count_of(t.calls(), "enter_ready_room"), with_template ? 1u : 0u) << with_template;
        EXPECT_EQ(t->ready_room.has_value(), with_template);
        EXPECT_TRUE(t->briefing_shown);
        EXPECT_EQ(t->briefing_page, 1u);
    }
}

TEST(BriefingKeys, EnterOnTheLastPageStartsTheMissionOrEntersTheRoom) {
    for (const Key key : {Key::Enter, Key::Space}) {
        for (const bool with_template : {false, true}) {
            TestApp t;
            begin_briefing(t, {page_of("only")});
            if (with_template)
                t->map_briefing.emplace();
            // An old value on purpose: if leaving the briefing did not set last_step_time to now,
            // the comparison below would be off by an hour and 5 seconds.
            t->last_step_time = t.clock().now() - 1h;
            t.clock().advance(5s);
            // Drops what the setup recorded, so the exact lists below hold only what the key
            // caused.
            t.clear_records();
            t->briefing_key(key);
            const std::string what = std::string(panewick::key_name(key)) + (with_template ? " with" : " without");
            if (with_template) {
                EXPECT_TRUE(t->briefing_shown) << what;
                EXPECT_EQ(t.calls(), (std::vector<std::string>{"enter_ready_room"})) << what;
                EXPECT_EQ(t.sounds(), (std::vector<std::string>{"ui_swish"})) << what;
            } else {
                EXPECT_FALSE(t->briefing_shown) << what;
                EXPECT_EQ(t->last_step_time, t.clock().now()) << what << ": the briefing's time is not simulated";
                EXPECT_EQ(t.sounds(), (std::vector<std::string>{"ui_click"})) << what;
                EXPECT_FALSE(t->menu_shown) << what;
            }
        }
    }
}

// The first and last page differ: forward on the last page does nothing at all, while back on the
// first page stays there but still plays its sound and loads the poster again. Arrows leave
// page_started alone, Enter and Space set it to now.
TEST(BriefingKeys, PageKeys) {
    struct Case {
        const char* name;
        std::size_t from;
        Key key;
        std::size_t to;
        std::vector<std::string> sounds;
        int posters;  // poster loads the key caused
    };
    const Case cases[] = {
        {"Down on the first page", 0, Key::Down, 1, {"ui_move"}, 1},
        {"Right on the middle page", 1, Key::Right, 2, {"ui_move"}, 1},
        {"Down on the last page", 2, Key::Down, 2, {}, 0},
        {"Right on the last page", 2, Key::Right, 2, {}, 0},
        {"Up on the last page", 2, Key::Up, 1, {"ui_move"}, 1},
        {"Left on the first page", 0, Key::Left, 0, {"ui_move"}, 1},
        {"Up on the first page", 0, Key::Up, 0, {"ui_move"}, 1},
        {"Enter on the first page", 0, Key::Enter, 1, {"transmission"}, 1},
        {"Space on the middle page", 1, Key::Space, 2, {"transmission"}, 1},
        {"another key", 1, Key::A, 1, {}, 0},
        {"Tab", 1, Key::Tab, 1, {}, 0},
    };
    for (const Case& c : cases) {
        TestApp t;
        FakeVideos v;
        for (const char* name : {"v0", "v1", "v2"})
            v.add(name, 1000, testing_app::solid_frame(2, 2, 0x112233));
        testing_app::install(t.app(), v);
        begin_briefing(t, {page_of("a", "v0"), page_of("b", "v1"), page_of("c", "v2")});
        // The page is set by hand, past the key handling, so the poster has to be refreshed to
        // match it before the key is pressed.
        t->briefing_page = c.from;
        t->refresh_briefing_poster();
        const Clock::time_point started = t->page_started;
        // The setup has already loaded posters, v0 among them, so only the difference to this
        // count belongs to the key. It is taken for the page the key should lead to.
        const int before = v.poster_calls[fmt::format("v{}", c.to)];
        // Moves now away from the page's start; without it a restarted timer and an untouched one
        // would look the same below.
        t.clock().advance(3s);
        t.clear_records();
        t->briefing_key(c.key);
        EXPECT_EQ(t->briefing_page, c.to) << c.name;
        EXPECT_EQ(t.sounds(), c.sounds) << c.name;
        EXPECT_EQ(v.poster_calls[fmt::format("v{}", c.to)] - before, c.posters) << c.name;
        EXPECT_EQ(t->briefing_poster_key, std::optional<std::string>(fmt::format("v{}", c.to))) << c.name;
        EXPECT_EQ(t->page_started, c.key == Key::Enter || c.key == Key::Space ? t.clock().now() : started) << c.name;
        EXPECT_TRUE(t->briefing_shown) << c.name;
    }
}

TEST(BriefingKeys, MAndEscapeGoBackToTheFrontEnd) {
    for (const bool pages : {true, false}) {
        for (const Key key : {Key::M, Key::Escape}) {
            TestApp t;
            begin_briefing(t, pages ? std::vector{page_of("a"), page_of("b")} : std::vector<vornakel::campaign::BriefingPage>{});
            t.clear_records();
            t->briefing_key(key);
            EXPECT_TRUE(t->menu_shown) << panewick::key_name(key);
            EXPECT_FALSE(t->briefing_shown) << panewick::key_name(key);
            // Stops the test here if no sound was played, because front() on an empty vector is
            // undefined. Only the first sound is pinned; others may follow it.
            ASSERT_FALSE(t.sounds().empty());
            EXPECT_EQ(t.sounds().front(), "ui_click") << panewick::key_name(key);
        }
    }
}

// Without pages there is nothing to turn, so the arrows stay silent and Enter or Space leaves at
// once, with the same click as leaving the last page without a template.
TEST(BriefingKeys, TheTextBriefingLeavesOnEnterOrSpaceAndIgnoresTheArrows) {
    for (const Key key : {Key::Down, Key::Right, Key::Left, Key::Up, Key::Enter, Key::Space}) {
        const bool leaves = key == Key::Enter || key == Key::Space;
        TestApp t;
        begin_briefing(t, {});
        t.clear_records();
        t->briefing_key(key);
        EXPECT_EQ(t->briefing_shown, !leaves) << panewick::key_name(key);
        EXPECT_EQ(t.sounds(), leaves ? std::vector<std::string>{"ui_click"} : std::vector<std::string>{})
            << panewick::key_name(key);
        EXPECT_EQ(t->briefing_page, 0u);
    }
}

TEST(BriefingKeys, TheRunningReadyRoomTakesKeysUpdatesAndDrawing) {
    TestApp t;
    // Page 0 has a display time of 10 ms, so after the second that passes below it would be due to
    // turn if the room did not take over the update.
    begin_briefing(t, {page_of("a", std::nullopt, 10), page_of("b")});
    t->ready_room.emplace();
    t.clear_records();
    t.clock().advance(1s);
    // Page keys mean nothing in the room, and its clock does not turn the pages.
    t->briefing_key(Key::Right);
    t->briefing_key(Key::M);
    t->update_briefing();
    vornakel::Framebuffer fb(64, 36);
    // A colour other than black, so that the check for 0 below proves that every pixel was
    // written.
    std::fill(fb.pixels.begin(), fb.pixels.end(), 0x123456u);
    t->draw_briefing(fb);
    // Both keys are handed on to the room, in order. M does not lead back to the front end as it
    // does on a page.
    EXPECT_EQ(t.calls(), (std::vector<std::string>{"ready_room_key Right", "ready_room_key M"}));
    EXPECT_EQ(t->briefing_page, 0u);
    EXPECT_TRUE(t->briefing_shown);
    EXPECT_TRUE(t.sounds().empty());
    EXPECT_TRUE(std::all_of(fb.pixels.begin(), fb.pixels.end(), [](std::uint32_t p) { return p == 0; }))
        << "the room without art is black, not a page";
}

}  // namespace
}  // namespace qm_view
