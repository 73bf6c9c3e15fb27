// The episode screen: which slot is highlighted, the clips of each edition and the kept backdrop,
// the incomplete notice, the prompt's wrapping, the slide-in, and the keys, slots, buttons and
// prompt answers of its input.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app.hpp"
#include "episode.hpp"
#include "episode_kit.hpp"
#include "test_app.hpp"

namespace qm_view {
namespace {

namespace menu = vornakel::menu;
namespace cp = vornakel::campaign_progress;
using panewick::Key;
using testing_app::FakeClips;
using testing_app::TestApp;
using vornakel::Framebuffer;

// Drives the episode screen without a window: the tests set cursor, hover, prompt or progress on a
// fixture's app, then draw into fb or hand over one MenuInput, and check the recorded calls,
// sounds, pixels and app state. Cursor and prompt hold a campaign, 0 to 2 in the base edition and
// 3 to 5 in the expansion, while hover holds a slot, 0 to 2 from left to right. `app` refers into
// `t` and the clip opener points back at `clips`, so `t` must be declared first and a fixture must
// stay where it was built.
struct Episode {
    TestApp t;
    App& app = t.app();
    FakeClips clips;
    Framebuffer fb{1280, 720};
    Episode() {
        app.menu_geometry = menu::frame_geometry(1280, 720);
        app.menu_screen = menu::Episode{};
        app.profiles = vornakel::profile::ProfileStore::fresh(1);
        app.menu_clip_opener = clips.opener();
    }
    void draw() { app.draw_episode(fb); }
    // Stores one past the last mission, since progress equal to the last mission still counts as
    // unfinished. It starts from the progress the app already has, so calls for several campaigns
    // add up.
    void finish(cp::Campaign c) {
        cp::Progress p = app.progress();
        p[c] = static_cast<std::uint16_t>(cp::mission_range(c).second + 1);
        app.set_progress(p);
    }
    std::size_t count(std::string_view call) const {
        return static_cast<std::size_t>(std::count(t.calls().begin(), t.calls().end(), call));
    }
    // The colour the last frame gave a text, as its glue_text_face record says.
    std::optional<std::string> colour_of(std::string_view text) const {
        // The text is written in quotes, so the closing quote keeps "Episode I" from matching a
        // record for "Episode IV". The search stops at the first record found, and the 8
        // characters after the head are the colour, such as 0xD0FF83.
        const std::string head = fmt::format("glue_text_face {:?} ", text);
        for (const std::string& c : t.calls())
            if (c.starts_with(head))
                return c.substr(head.size(), 8);
        return std::nullopt;
    }
    // Calls of earlier draws stay in the list, so false means that no draw of this fixture has
    // made such a call yet, while true doesn't say which draw made it.
    bool drew(std::string_view prefix) const {
        return std::any_of(t.calls().begin(), t.calls().end(), [&](const std::string& c) { return c.starts_with(prefix); });
    }
    void keys(std::vector<Key> k) {
        MenuInput in;
        in.keys = std::move(k);
        app.handle_menu_input(in);
    }
    void press(float sx, float sy, std::vector<Key> k = {}) {
        MenuInput in;
        in.pointer = std::pair{app.menu_geometry.scene_x(sx), app.menu_geometry.scene_y(sy)};
        in.left_down = true;
        in.keys = std::move(k);
        app.handle_menu_input(in);
    }
};

TEST(EpisodeDraw, TheCursorHighlightsTheMiddleSlotOfEitherEdition) {
    struct Case {
        std::uint64_t cursor;
        const char* lit;
        std::vector<const char*> plain;
    };
    // The expansion has its own order: 3 is Vedadod, 4 Veveda and 5 Vare, against Veveda, Vare,
    // Vedadod for 0 to 2.
    const Case cases[] = {{3, "Vedadod", {"Veveda", "Vare"}}, {0, "Veveda", {"Vare", "Vedadod"}},
                          {1, "Vare", {"Veveda", "Vedadod"}}, {5, "Vare", {"Veveda", "Vedadod"}}};
    for (const Case& c : cases) {
        Episode e;
        e.app.episode_cursor = c.cursor;
        e.draw();
        EXPECT_EQ(e.colour_of(c.lit), "0xD0FF83") << c.cursor;
        for (const char* p : c.plain)
            EXPECT_EQ(e.colour_of(p), "0x66E335") << c.cursor << " " << p;
        EXPECT_EQ(e.colour_of(c.cursor >= 3 ? "Episode IV" : "Episode I"), "0xC6DAFF");
        EXPECT_FALSE(e.colour_of(c.cursor >= 3 ? "Episode I" : "Episode IV")) << "the other edition is not drawn";
    }
}

TEST(EpisodeDraw, EachEditionOpensItsClipsOnceAndKeepsItsBackdrop) {
    Episode e;
    e.app.episode_cursor = 2;
    e.draw();
    e.draw();
    std::vector<std::string> names;
    for (const auto& p : *e.clips.opened)
        names.push_back(p.lexically_relative(e.app.asset_root).generic_string());
    // Three clips a slot, the main one, the disk and the one ending in "on", with the slots from
    // left to right: Vare, Veveda, Vedadod. Comparing the whole list also shows that the second
    // draw opened nothing.
    const std::vector<std::string> base = {
        "videos/glue/campaign/vare.webm", "videos/glue/campaign/diskvare.webm", "videos/glue/campaign/vareon.webm",
        "videos/glue/campaign/vevd.webm", "videos/glue/campaign/diskvevd.webm", "videos/glue/campaign/vevdon.webm",
        "videos/glue/campaign/vdod.webm", "videos/glue/campaign/diskvdod.webm", "videos/glue/campaign/vdodon.webm",
    };
    EXPECT_EQ(names, base);
    EXPECT_EQ(e.count("draw_episode_static true"), 1u);

    e.app.episode_cursor = 3;
    e.draw();
    e.draw();
    ASSERT_EQ(e.clips.opened->size(), 18u);
    // The expansion's nine follow the base's nine, so index 14 is 9 + 3 + 2, the last clip of the
    // middle slot, and 16 is 9 + 6 + 1, the disk clip of the right slot.
    EXPECT_EQ(e.clips.opened->at(9).lexically_relative(e.app.asset_root).generic_string(),
              "videos/glue/expcampaign/xvevd.webm");
    EXPECT_EQ(e.clips.opened->at(14).filename(), "xvdodon.webm");
    EXPECT_EQ(e.clips.opened->at(16).filename(), "diskxvare.webm");
    ASSERT_TRUE(e.app.campaign_layers);
    EXPECT_TRUE(e.app.campaign_layers->expansion);
    EXPECT_EQ(e.count("draw_episode_static true"), 2u);

    // A new size rebuilds the backdrop at that size; the clips stay.
    Framebuffer big(1920, 1080);
    e.app.draw_episode(big);
    EXPECT_EQ(e.count("draw_episode_static true"), 3u);
    ASSERT_TRUE(e.app.episode_backdrops[0]);
    EXPECT_EQ(e.app.episode_backdrops[0]->width, 1920);
    EXPECT_EQ(e.clips.opened->size(), 18u);
}

TEST(EpisodeDraw, AClipThatDoesNotOpenLeavesItsSlotDrawnWithoutIt) {
    Episode e;
    // Names are compared whole, so diskvevd and vevdon still open and only the middle slot's main
    // clip is absent.
    e.clips.failing = {"vevd"};
    e.draw();
    ASSERT_TRUE(e.app.campaign_layers);
    EXPECT_FALSE(e.app.campaign_layers->slots[1].main);
    EXPECT_TRUE(e.app.campaign_layers->slots[1].disk);
    const auto at = [&](float sx, float sy) {
        return e.fb.pixels[static_cast<std::size_t>(e.app.menu_geometry.scene_y(sy)) * 1280 +
                           static_cast<std::size_t>(e.app.menu_geometry.scene_x(sx))];
    };
    EXPECT_EQ(at(318, 60), 0u) << "no main clip in the middle slot";
    // The left slot's main clip, added at a quarter of its light.
    EXPECT_EQ(at(113, 215), 0x320A02u);
    // Its disk clip at full light.
    EXPECT_EQ(at(100, 330), 0xC8280Au);
    EXPECT_TRUE(e.colour_of("Veveda")) << "the slot's labels still show";
}

TEST(EpisodeDraw, TheHoveredSlotShowsItsHoverClipAndTheIncompleteNotice) {
    Episode e;
    e.app.stub_results.glue_measure = [](std::string_view, std::uint8_t, float) { return 100.0f; };
    e.finish(cp::Campaign::Veveda);
    e.app.episode_hover = 2;
    e.draw();
    EXPECT_TRUE(e.drew("glue_text_face \"Vare Campaign\" 0xC6DAFF false 1887 647.5 47.4 1"));
    EXPECT_TRUE(e.drew("glue_text_face \"incomplete\" 0xC6DAFF false 1887 711.5 47.4 1"));
    EXPECT_EQ(e.colour_of("Vedadod"), "0xD0FF83") << "the hovered slot's race label";

    struct Case {
        bool expansion;
        std::size_t slot;
        std::vector<cp::Campaign> finished;
        std::optional<std::string_view> notice;
    };
    // The notice names the first unfinished campaign among those before the slot's own: with
    // nothing finished the base's right slot asks for Veveda, not Vare. The base's middle slot
    // holds the first campaign, Veveda, and so has no notice.
    const Case cases[] = {
        {false, 0, {}, "Veveda Campaign\nincomplete"},
        {false, 0, {cp::Campaign::Veveda}, std::nullopt},
        {false, 1, {}, std::nullopt},
        {false, 2, {}, "Veveda Campaign\nincomplete"},
        {false, 2, {cp::Campaign::Veveda, cp::Campaign::Vare}, std::nullopt},
        {true, 0, {}, "Vedadod Campaign\nincomplete"},
        {true, 2, {cp::Campaign::ExpVedadod}, "Veveda Campaign\nincomplete"},
        {true, 2, {cp::Campaign::ExpVedadod, cp::Campaign::ExpVeveda}, std::nullopt},
    };
    for (const Case& c : cases) {
        cp::Progress p;
        for (const cp::Campaign f : c.finished)
            p[f] = static_cast<std::uint16_t>(cp::mission_range(f).second + 1);
        EXPECT_EQ(incomplete_notice(p, c.expansion, c.slot), c.notice) << c.expansion << c.slot;
    }
    // Finished means beyond the last mission, not at it.
    cp::Progress at_last;
    at_last[cp::Campaign::Veveda] = cp::mission_range(cp::Campaign::Veveda).second;
    EXPECT_FALSE(campaign_finished(at_last, 0));
}

TEST(EpisodePrompt, WrapsAtTheLimitAndKeepsTheBlankLine) {
    const auto twenty = [](std::string_view s) { return 20.0f * static_cast<float>(s.size()); };
    // At 20 a character the first line's 50 characters take 1000, and the next word would make it
    // 1200, over the limit of 1020. The last line, 48 characters and 960 wide, stays whole.
    EXPECT_EQ(wrap_prompt(prompt_text(2), 1020, twenty),
              (std::vector<std::string>{"We recommend that you complete the Veveda and Vare",
                                        "Campaigns before playing this campaign.", "",
                                        "Do you wish to play the Vedadod Campaign anyway?"}));
    const auto twenty_two = [](std::string_view s) { return 22.0f * static_cast<float>(s.size()); };
    // At 22 the last sentence needs 1056 and breaks before "anyway?", leaving 40 characters at
    // 880. Its index stays 3, because the first paragraph still fills two lines with the blank one
    // after them.
    EXPECT_EQ(wrap_prompt(prompt_text(2), 1020, twenty_two).at(3), "Do you wish to play the Vedadod Campaign");
    // A line exactly at the limit still fits.
    EXPECT_EQ(wrap_prompt(prompt_text(2), 1000, twenty).at(0), "We recommend that you complete the Veveda and Vare");
    const auto nothing = [](std::string_view) { return 0.0f; };
    // With zero widths nothing wraps, which leaves the splitting itself: a run of spaces becomes
    // one, a trailing space goes, and three newlines give two empty lines.
    EXPECT_EQ(wrap_prompt("a  b\n\n\nc ", 1020, nothing), (std::vector<std::string>{"a b", "", "", "c"}));
    EXPECT_EQ(wrap_prompt(prompt_text(0), 1020, twenty), std::vector<std::string>{""});
    EXPECT_EQ(prompt_text(3), "");

    // Drawn over everything, line by line from 497.6 every 64.3.
    Episode e;
    e.app.stub_results.glue_measure = [](std::string_view s, std::uint8_t, float) { return 20.0f * static_cast<float>(s.size()); };
    e.app.campaign_prompt = 2;
    e.draw();
    const auto line_at = [](const char* text, float j) {
        // The record holds the printed number, so the sum is done in float: in double it could
        // print with other digits.
        return fmt::format("glue_text_face {:?} 0xC6DAFF false 771.5 {} 47.4 1", text, 497.6f + 64.3f * j);
    };
    EXPECT_TRUE(e.drew(line_at("We recommend that you complete the Veveda and Vare", 0)));
    EXPECT_TRUE(e.drew(line_at("Campaigns before playing this campaign.", 1)));
    EXPECT_TRUE(e.drew(line_at("", 2)));
    EXPECT_TRUE(e.drew(line_at("Do you wish to play the Vedadod Campaign anyway?", 3)));

    // Without a prompt-box picture the box is darkened.
    Episode plain;
    plain.app.glue_art.emplace();
    vornakel::DdsImage white;
    white.width = white.height = 4;
    white.pixels.assign(16, 0xFFFFFFFFu);
    plain.app.glue_art->palcs_backgndl = white;
    plain.app.campaign_prompt = 1;
    plain.draw();
    // These pixel pairs lie on either side of the box's left edge, x 370, and then of its top
    // edge, y 210. The darkened white is 0x19, or 25, about a tenth of 255.
    EXPECT_EQ(plain.fb.pixels[250 * 1280 + 369], 0xFFFFFFu);
    EXPECT_EQ(plain.fb.pixels[250 * 1280 + 370], 0x191919u);
    EXPECT_EQ(plain.fb.pixels[209 * 1280 + 400], 0xFFFFFFu);
    EXPECT_EQ(plain.fb.pixels[210 * 1280 + 400], 0x191919u);
}

TEST(EpisodeDraw, DuringTheSlideInOnlyTheBackdropAndThePlatesShow) {
    Episode e;
    e.app.screen_transition = {ScreenTransition::Phase::SlideIn, std::nullopt, e.t.clock().now()};
    e.draw();
    EXPECT_EQ(e.count("draw_episode_static false"), 1u);
    EXPECT_FALSE(e.drew("glue_text_face")) << "no labels while sliding";
    EXPECT_FALSE(e.app.campaign_layers) << "no clips while sliding";
    e.t.clock().advance(std::chrono::milliseconds(600));  // 18 frames
    e.draw();
    EXPECT_FALSE(e.drew("glue_text_face"));
    // 600 ms is 18 frames of a thirtieth of a second; 640 ms is 19.2, cut to 19, and the labels
    // are there.
    e.t.clock().advance(std::chrono::milliseconds(40));  // 19
    e.draw();
    EXPECT_TRUE(e.drew("glue_text_face"));
    EXPECT_EQ(e.count("draw_episode_static false"), 1u) << "the sliding backdrop is kept";
    // The slide's picture is kept apart from entry 0, which belongs to the full backdrop and is
    // still empty although the labels already show.
    EXPECT_FALSE(e.app.episode_backdrops[0]);
}

TEST(EpisodeInput, KeysSelectByEditionAndMoveTheCursor) {
    // The choosing keys end the frame: the Up after them is not seen.
    struct Case {
        std::uint64_t cursor;
        std::vector<Key> keys;
        std::uint64_t after;
        std::optional<std::uint8_t> prompt;
    };
    // Letters choose by race within the current edition: T is 0 or 4, Z 1 or 5, P 2 or 3. Were the
    // Up in the first row read, the cursor would end at 3 instead of 4. Campaigns 0 and 3 come
    // without a prompt, and the cursor wraps between 5 and 0.
    const Case cases[] = {
        {4, {Key::T, Key::Up}, 4, 4},
        {0, {Key::T, Key::Up}, 0, std::nullopt},
        {1, {Key::Z, Key::Up}, 1, 1},
        {3, {Key::Z, Key::Up}, 5, 5},
        {2, {Key::P, Key::Up}, 2, 2},
        {5, {Key::P, Key::Up}, 3, std::nullopt},
        {4, {Key::Enter, Key::Up}, 4, 4},
        {5, {Key::Down}, 0, std::nullopt},
        {0, {Key::Up}, 5, std::nullopt},
        {2, {Key::Down, Key::Down, Key::Up}, 3, std::nullopt},
    };
    for (const Case& c : cases) {
        Episode e;
        e.app.episode_cursor = c.cursor;
        e.keys(c.keys);
        EXPECT_EQ(e.app.episode_cursor, c.after) << c.cursor << " " << panewick::key_name(c.keys[0]);
        EXPECT_EQ(e.app.campaign_prompt, c.prompt) << c.cursor << " " << panewick::key_name(c.keys[0]);
    }
    struct Leave {
        Key key;
        menu::MenuScreen to;
    };
    const Leave leaves[] = {{Key::L, menu::SavedGames{}}, {Key::R, menu::Replays{}}, {Key::U, menu::Lobby{0}},
                            {Key::C, menu::Registry{}},   {Key::Escape, menu::Registry{}}};
    for (const Leave& l : leaves) {
        Episode e;
        e.keys({l.key});
        EXPECT_EQ(e.app.menu_screen, l.to) << panewick::key_name(l.key);
        EXPECT_EQ(e.t.sounds(), std::vector<std::string>{"ui_click"});
    }
}

TEST(EpisodeInput, SlotsHoverAndSelectAndTheFourButtonsAreCommands) {
    Episode e;
    MenuInput over;
    over.pointer = std::pair{e.app.menu_geometry.scene_x(600), e.app.menu_geometry.scene_y(200)};
    e.app.handle_menu_input(over);
    // The same pointer position twice: the sound comes on entering the slot, not while resting in
    // it.
    e.app.handle_menu_input(over);
    EXPECT_EQ(e.app.episode_hover, std::optional<std::uint8_t>{2});
    EXPECT_EQ(e.t.sounds(), std::vector<std::string>{"ui_move"});
    e.press(600, 200);
    EXPECT_EQ(e.app.campaign_prompt, std::optional<std::uint8_t>{2}) << "the right slot is the Vedadod campaign";

    // Must follow the order of CAMPAIGN_BUTTONS, as the loop pairs the two by index.
    const menu::MenuScreen commands[] = {menu::SavedGames{}, menu::Lobby{0}, menu::Replays{}, menu::Registry{}};
    for (std::size_t b = 0; b < CAMPAIGN_BUTTONS.size(); ++b) {
        Episode f;
        const menu::SceneRect& r = CAMPAIGN_BUTTONS[b].rect;
        f.press(r.x + 2, r.y + r.h / 2);
        EXPECT_EQ(f.app.menu_screen, commands[b]) << b;
        EXPECT_EQ(f.t.sounds(), std::vector<std::string>{"ui_click"}) << b;
    }
    // The expansion's left slot stands for its Veveda campaign.
    Episode x;
    x.app.episode_cursor = 3;
    x.press(20, 300);
    EXPECT_EQ(x.app.campaign_prompt, std::optional<std::uint8_t>{4});
}

TEST(EpisodeInput, ThePromptTakesTheLastAnswerOfTheFrame) {
    // Yes covers scene x 157..315, No 326..484, both y 299..328.
    struct Case {
        std::optional<float> click_x;
        std::vector<Key> keys;
        std::optional<bool> entered;  // none: the prompt stays
    };
    // The click is taken before the keys, so the first row's No at 400 is overruled by Enter, and
    // the Yes at 200 by Escape. At 320 the pointer is in the gap between the buttons, so the
    // prompt stays open.
    const Case cases[] = {
        {400, {Key::Enter}, true}, {200, {}, true},   {400, {}, false},        {std::nullopt, {Key::Enter, Key::C}, false},
        {200, {Key::Escape}, false}, {std::nullopt, {Key::O}, true}, {320, {}, std::nullopt}, {std::nullopt, {Key::T}, std::nullopt},
    };
    for (const Case& c : cases) {
        Episode e;
        e.app.campaign_prompt = 2;
        // Starting away from the prompted campaign makes the move visible: 2 after Yes, still 0
        // after No.
        e.app.episode_cursor = 0;
        if (c.click_x) {
            e.press(*c.click_x, 310, c.keys);
        } else {
            e.keys(c.keys);
        }
        if (!c.entered) {
            EXPECT_EQ(e.app.campaign_prompt, std::optional<std::uint8_t>{2});
            // Without the prompt T would choose Veveda; here it changes nothing and makes no
            // sound, so the screen beneath doesn't react to it.
            EXPECT_TRUE(e.t.sounds().empty());
            continue;
        }
        EXPECT_FALSE(e.app.campaign_prompt);
        EXPECT_EQ(e.t.sounds(), std::vector<std::string>{"ui_click"});
        EXPECT_EQ(e.app.episode_cursor, *c.entered ? 2u : 0u) << "entering the campaign moves the cursor onto it";
    }
    // A held button answers once.
    Episode held;
    // The latch marks the button as already down, so left_down with the pointer on Yes isn't a new
    // press.
    held.app.button_latch = true;
    held.app.campaign_prompt = 1;
    held.press(200, 310);
    EXPECT_EQ(held.app.campaign_prompt, std::optional<std::uint8_t>{1});
}

}  // namespace
}  // namespace qm_view
