// One ready-room frame at 1280 x 720 (s = 0.5, no pillar): the clips' transparency, the art's
// slide-in, what waits for the room to settle, portraits and their frames, the transmission's
// wrapping and scroll, the text message's end, the labels and the rows the transmission keeps.
#include <gtest/gtest.h>

#include <cmath>

#include "ready_room_kit.hpp"

namespace qm_view {
namespace {

using namespace std::chrono_literals;
using panewick::Key;
using ready_kit::act;
using ready_kit::calls_starting;
using testing_app::pixel;
using testing_app::TestApp;
using vornakel::Framebuffer;

// These codes go first in act(), and the remaining arguments depend on the action: a time in ms
// comes second for WAIT, TEXT, SPEAK and TRANSMISSION, and a portrait slot comes third for SHOW,
// HIDE and SPEAK.
constexpr std::uint8_t WAIT = 1, TEXT = 3, OBJECTIVES = 4, SHOW = 5, HIDE = 6, SPEAK = 7, TRANSMISSION = 8, SKIP = 9;

// The first column of `row` holding `colour`, or -1.
std::int64_t first_column(const Framebuffer& fb, std::uint32_t row, std::uint32_t colour) {
    // The match is exact, so a blended or scaled edge pixel does not count as a hit. Scanning from
    // the left makes the result the left edge of a flat-coloured picture, and -1 lets a test state
    // that the colour is absent from the row.
    for (std::uint32_t x = 0; x < fb.width; ++x)
        if (pixel(fb, x, row) == colour)
            return x;
    return -1;
}

// Drawing also records text calls and moves the portrait players on, so a few tests call this for
// its effects and drop the picture. The new buffer for each call keeps one frame's pixels from
// passing for the next one's.
Framebuffer frame_of(TestApp& t) {
    Framebuffer fb(1280, 720);
    t->draw_ready_room(fb);
    return fb;
}

// Shifts bind tighter than the mask, so this moves the wanted byte down first: channel(0xC86432,
// 16) is 0xC8, shift 8 gives 0x64 and shift 0 gives 0x32.
std::uint32_t channel(std::uint32_t c, int shift) { return c >> shift & 0xFF; }

TEST(ReadyDraw, TheMainClipIsHalfTransparentUnlessThePointerIsOverStart) {
    TestApp t;
    ready_kit::FakeClips clips;
    clips.install(t.app());
    t->world.players[0].race = vornakel::sim::Race::Vare;  // no projector in front
    t->shot_mode = true;
    ready_kit::open_room(t, {act(SKIP)});
    // The clip lies at columns 772..1067, rows 0..433.
    const std::uint32_t clip = 0xC86432, back = ready_kit::BACKDROPS[0];
    // Three pointer states are needed: with none and with Replay the clip must stay blended, which
    // shows that being over some button is not enough. Start alone makes it opaque, and that pixel
    // is then compared exactly.
    for (const std::optional<Key> hover : {std::optional<Key>{}, std::optional(Key::R), std::optional(Key::S)}) {
        t->hovered_ready_button = hover;
        const Framebuffer fb = frame_of(t);
        const std::uint32_t p = pixel(fb, 900, 200);
        if (hover == Key::S) {
            EXPECT_EQ(p, clip);
        } else {
            for (const int shift : {16, 8, 0}) {
                // Half transparency is the mean of clip and backdrop, taken per channel so that no
                // carry runs into the neighbouring one. The tolerance of 2 leaves room for
                // rounding in the blend.
                const int mid = static_cast<int>(channel(clip, shift) + channel(back, shift)) / 2;
                EXPECT_NEAR(static_cast<int>(channel(p, shift)), mid, 2) << shift;
            }
        }
        EXPECT_EQ(pixel(fb, 771, 200), back) << "left of the clip";
        EXPECT_EQ(pixel(fb, 900, 434), back) << "below the clip";
    }
}

TEST(ReadyDraw, TheProjectorPlaysItsOpeningThenTheLoop) {
    TestApp t;
    ready_kit::FakeClips clips;
    clips.frames["proj.webm"] = ready_kit::FakeClips::rgba(0x0000FF, 255);
    clips.frames["proloop.webm"] = ready_kit::FakeClips::rgba(0x00FF00, 255);
    // An alpha of 0 takes the main clip out of the picture. Column 1080 is also beyond that clip's
    // last column, 1067, but still within the projector's 793..1088, so the pixel read there can
    // come from the projector.
    clips.frames["start.webm"] = ready_kit::FakeClips::rgba(0, 0);  // a clear main clip
    clips.install(t.app());
    ready_kit::open_room(t, {act(SKIP)});
    // The projector lies 14 scene units right of the main clip: columns 793..1088.
    t.clock().advance(9999ms);
    EXPECT_EQ(pixel(frame_of(t), 1080, 200), 0x0000FFu) << "its 10 s are not over";
    // The switch is tested to the millisecond: at 9999 ms the opening is still drawn, and at
    // exactly 10000 ms the loop has taken over.
    t.clock().advance(1ms);
    EXPECT_EQ(pixel(frame_of(t), 1080, 200), 0x00FF00u);
}

TEST(ReadyDraw, ArtSlidesInFromItsSideAndStandsInPlaceAfterTwentyOneSteps) {
    TestApp t;
    ready_kit::open_room(t, {act(SKIP)});
    const std::uint32_t wide_row = 691, top_row = 20;
    // Columns are 1.5 per scene unit here, so the wide art's distance of 640 units is 960 columns
    // and it starts at 160 + 960 = 1120. The right art starts 80 units out, at 1090 + 120 = 1210.
    // A step lasts about 33 ms, which puts 667 ms at step 20 and 701 ms at step 21.
    const struct {
        std::chrono::milliseconds at;
        std::int64_t wide, left, right;
    } steps[] = {
        // n = 0: the left art is out of the frame, the right art 120 columns out.
        {0ms, 160 + 960, -1, 1210},
        {667ms, 163, 160 - 0, 1090},  // n = 20: the wide art (d = 640) is 3 columns out still
        {701ms, 160, 160, 1090},      // n = 21: in place
    };
    for (const auto& s : steps) {
        // Moving the start back instead of the clock forward gives each row its own age,
        // independent of the rows before it.
        t->ready_room_started = t.clock().now() - s.at;
        const Framebuffer fb = frame_of(t);
        EXPECT_EQ(first_column(fb, wide_row, ready_kit::WIDE_COLOUR), s.wide < 1280 ? s.wide : -1) << s.at.count();
        if (s.at == 0ms) {
            EXPECT_EQ(first_column(fb, top_row, ready_kit::LEFT_COLOUR), -1);
        } else if (s.at == 701ms) {
            EXPECT_EQ(first_column(fb, top_row, ready_kit::LEFT_COLOUR), s.left);
        }
        EXPECT_EQ(first_column(fb, top_row, ready_kit::RIGHT_COLOUR), s.right) << s.at.count();
        EXPECT_EQ(first_column(fb, 305, ready_kit::HIDDEN_COLOUR), -1) << "not WS_VISIBLE";
    }
    // In shot mode and with a fixed phase everything stands in place at once.
    for (const bool shot : {true, false}) {
        t->shot_mode = shot;
        // One switch is on at a time: shot mode without a phase, then phase 0 without shot mode.
        // The room has just been started in both passes, so a slide still running would show the
        // wide art at column 1120 instead of 160.
        t->briefing_phase = shot ? std::nullopt : std::optional<std::uint64_t>(0);
        t->ready_room_started = t.clock().now();
        const Framebuffer fb = frame_of(t);
        EXPECT_EQ(first_column(fb, wide_row, ready_kit::WIDE_COLOUR), 160) << shot;
        EXPECT_EQ(first_column(fb, top_row, ready_kit::LEFT_COLOUR), 160) << shot;
    }
}

TEST(ReadyDraw, TheSkipArtShowsOnlyOnceSkipTutorialIsAllowed) {
    TestApp t;
    t->shot_mode = true;
    ready_kit::open_room(t, {act(WAIT, 1000), act(SKIP)});
    // The skip art's rows start at 600.
    EXPECT_EQ(first_column(frame_of(t), 601, ready_kit::SKIP_COLOUR), -1);
    EXPECT_TRUE(calls_starting(t.calls(), "glue_text_face \"Skip Tutorial\"").empty());
    // The 1000 ms wait has to end before SKIP runs, and 2050 ms is enough for both. Time alone
    // changes nothing here: update_briefing is what moves the run on, so it must come before the
    // flag is read.
    t.clock().advance(2050ms);
    t->update_briefing();
    ASSERT_TRUE(t->ready_room->skip_tutorial);
    // The records are cleared so that the count of one below belongs to the second frame alone.
    t.clear_records();
    EXPECT_EQ(first_column(frame_of(t), 601, ready_kit::SKIP_COLOUR), 190);
    EXPECT_EQ(calls_starting(t.calls(), "glue_text_face \"Skip Tutorial\"").size(), 1u);
}

TEST(ReadyDraw, TextsPortraitsAndLabelsWaitForTheRoomToSettle) {
    TestApp t;
    ready_kit::FakePortraits portraits;
    portraits.install(t.app());
    ready_kit::give_portraits(t.app());
    ready_kit::open_room(t, {act(SHOW, 0, 0, 0, 0, 0, 0, 1)});
    // The slot is marked as shown by hand, so the portrait checks do not depend on the SHOW action
    // having been run by an update.
    t->ready_room->portrait_slots[0].shown = true;
    const auto texts = [&] { return calls_starting(t.calls(), "glue_text_face"); };
    // 799 ms and 800 ms lie on either side of the moment the room settles. The early frame must
    // already hold the art, but no text, no portrait frame, and a player whose talking value is
    // still 2, which stands for no clip chosen.
    t->ready_room_started = t.clock().now() - 799ms;
    t.clear_records();
    const Framebuffer early = frame_of(t);
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(t->portrait_players[0].talking, 2) << "no clip chosen yet";
    EXPECT_EQ(first_column(early, 40, ready_kit::FRAME_COLOUR), -1) << "no frame picture yet";
    EXPECT_EQ(first_column(early, 20, ready_kit::LEFT_COLOUR), 160) << "the art is there";

    t->ready_room_started = t.clock().now() - 800ms;
    t.clear_records();
    const Framebuffer settled = frame_of(t);
    // The heading is drawn without objectives, then the three labels of a room without Skip Tutorial.
    const std::vector<std::string> expected = {
        "glue_text_face \"Objectives\" 0xC6DAFF false 800 140 46.7 1",
        "glue_text_face \"Start\" 0x66E335 false 2000 1335.8413 47.5 2",
        "glue_text_face \"Replay\" 0x66E335 false 1625 1335.8413 47.5 2",
        "glue_text_face \"Cancel\" 0x66E335 false 1265 1335.8413 47.5 2",
    };
    // The whole list is compared, so the order of the calls counts as well as their number: the
    // heading first, then Start, Replay and Cancel.
    EXPECT_EQ(texts(), expected);
    EXPECT_NE(first_column(settled, 40, ready_kit::FRAME_COLOUR), -1);
    EXPECT_TRUE(t->glue_art) << "the art is given back";
}

TEST(ReadyDraw, LabelsLightUpUnderThePointerAndFollowTheRoomsTexts) {
    TestApp t;
    t->shot_mode = true;
    // Neutral has no room of its own and gets the Veveda one, which is why the gluRdyT texts apply
    // and the GluRdyZ text must leave Cancel unchanged.
    t->world.players[0].race = vornakel::sim::Race::Neutral;
    t->ui_strings["gluRdyT-4"] = "Nochmal";
    t->ui_strings["gluRdyT-13"] = "Ziele";
    t->ui_strings["GluRdyZ-2"] = "Zurueck";  // another room's text
    // With 10 units a character the centring can be followed by hand. Start is 50 wide and begins
    // at 2000 - 25 = 1975, Nochmal is 70 wide and begins at 1625 - 35 = 1590, and Cancel is 60
    // wide and begins at 1265 - 30 = 1235. The heading is not centred and stays at 800.
    t->stub_results.glue_measure = [](std::string_view s, std::uint8_t, float) { return 10.0f * static_cast<float>(s.size()); };
    ready_kit::open_room(t, {act(SKIP)});
    t->hovered_ready_button = Key::R;
    t.clear_records();
    const Framebuffer fb = frame_of(t);
    EXPECT_EQ(pixel(fb, 5, 710), ready_kit::BACKDROPS[1]) << "the Veveda backdrop";
    const std::vector<std::string> expected = {
        "glue_text_face \"Ziele\" 0xC6DAFF false 800 140 46.7 1",
        "glue_text_face \"Start\" 0x66E335 false 1975 1335.8413 47.5 2",
        "glue_text_face \"Nochmal\" 0xD0FF83 false 1590 1335.8413 47.5 2",
        "glue_text_face \"Cancel\" 0x66E335 false 1235 1335.8413 47.5 2",
    };
    EXPECT_EQ(calls_starting(t.calls(), "glue_text_face"), expected);
}

TEST(ReadyDraw, ObjectivesLinesAreTrimmedAndSpacedAndMissingStringsShowNothing) {
    TestApp t;
    t->briefing_phase = 0;
    t->scenario.strings = {"Title", "  Destroy the base \r\n\r\nSurvive  "};
    // The string number counts from 1, so 2 means strings[1], the text with the spaces and the
    // blank line.
    ready_kit::open_room(t, {act(OBJECTIVES, 0, 0, 2)});
    t.clear_records();
    (void)frame_of(t);
    // Lines are 45 units apart and the blank one keeps its place: 210 for the first, 255 left
    // empty, 300 for the third. Spaces and line ends around the text must be gone from the calls.
    const std::vector<std::string> objectives = {
        "glue_text_face \"Destroy the base\" 0xC6DAFF false 800 210 30.7 3",
        "glue_text_face \"Survive\" 0xC6DAFF false 800 300 30.7 3",
    };
    const auto texts = calls_starting(t.calls(), "glue_text_face");
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(texts.begin() + 1, texts.begin() + 3), objectives);
    // 0 names no string, 3 is one past the two strings there are, and 0xFFFFFFFF is the largest
    // value the field can be given. In each case the frame must come down to the heading and three
    // labels, which makes 4 calls.
    for (const std::uint32_t bad : {0u, 3u, 0xFFFFFFFFu}) {
        t->ready_room->objectives = bad;
        t.clear_records();
        (void)frame_of(t);
        EXPECT_EQ(calls_starting(t.calls(), "glue_text_face").size(), 4u) << bad << ": heading and labels only";
    }
}

TEST(ReadyDraw, TransmissionScrollHoldsFourSecondsThenReachesItsEndEvenly) {
    // The distances fit 54 units a line less 176 of room, never below zero: 5 lines give 270 - 176
    // = 94, 4 give 40 and 3 give 0. After the hold, the 6000 ms that remain spread the distance
    // evenly, so at 17000 half is done: 47 or 20. Later times stay at the end value.
    const struct {
        std::size_t lines;
        std::int64_t t;
        float scroll;
    } cases[] = {
        {3, 20'000, 0.0f},  {4, 20'000, 40.0f}, {5, 20'000, 94.0f}, {5, 50'000, 94.0f},
        {5, 14'000, 0.0f},  {5, 17'000, 47.0f}, {4, 17'000, 20.0f}, {1, 20'000, 0.0f},
    };
    // Start time, string number and length in ms: the text runs from 10000 to 20000, and its
    // four-second hold ends at 14000.
    const BriefingRun::Shown shown{10'000, 1, 10'000};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(transmission_scroll(c.lines, c.t, shown), c.scroll) << c.lines << " at " << c.t;
    // Shorter than the hold: all at once after it.
    EXPECT_FLOAT_EQ(transmission_scroll(5, 4000, {0, 1, 3000}), 0.0f);
    EXPECT_FLOAT_EQ(transmission_scroll(5, 4001, {0, 1, 3000}), 94.0f);
}

TEST(ReadyDraw, TransmissionTextWrapsToTheBoxAndScrollsOutOfIt) {
    TestApp t;
    // The extra 0.9 puts the limit between two lengths: 59 characters measure 590.9 and fit into
    // 600, while 60 measure 600.9 and do not. Two words of 25 with a space measure 510.9, and
    // adding the third would give 770.9.
    t->stub_results.glue_measure = [](std::string_view s, std::uint8_t, float) { return 10.0f * static_cast<float>(s.size()) + 0.9f; };
    const std::string a(25, 'a'), b(25, 'b'), c(25, 'c');
    // 600 units hold 59 characters: the first two words share a line; the blank line gives none.
    t->scenario.strings = {"Title", a + " " + b + " " + c + "\r\n\r\ndd\nee\nff"};
    EXPECT_EQ(t->transmission_lines(t->scenario.strings[1], 600.0f),
              (std::vector<std::string>{a + " " + b, c, "dd", "ee", "ff"}));

    t->briefing_phase = 0;
    ready_kit::open_room(t, {act(TRANSMISSION, 10'000, 0, 2)});
    // The phase must be set before the update, and the records cleared before drawing, so that the
    // list holds this one frame's calls.
    const auto lines_at = [&](std::uint64_t phase) {
        t->briefing_phase = phase;
        t->update_briefing();
        t.clear_records();
        (void)frame_of(t);
        std::vector<std::string> ys;
        for (const std::string& call : calls_starting(t.calls(), "glue_text_face")) {
            // Size 35.1 with the last argument 3 tells the transmission's lines from the heading,
            // objectives and labels. The baseline is then cut out between the x of 800 and the
            // size; 5 is the length of the text searched for before it.
            if (call.find(" 35.1 3") == std::string::npos)
                continue;
            ys.push_back(call.substr(call.find(" 800 ") + 5, call.find(" 35.1") - call.find(" 800 ") - 5));
        }
        return ys;
    };
    // The box's rows are scene 300..360: reference 900..1080, baselines up to 1115.1.
    EXPECT_EQ(lines_at(0), (std::vector<std::string>{"938.5", "992.5", "1046.5", "1100.5"}));
    // At 7000 ms the scroll is 47. The first line moves to 891.5, above the box, and is dropped,
    // while the fifth rises to 1107.5 and comes in.
    EXPECT_EQ(lines_at(7'000), (std::vector<std::string>{"945.5", "999.5", "1053.5", "1107.5"})) << "half of 94";
    EXPECT_TRUE(lines_at(10'000).empty()) << "the transmission is over";
}

TEST(ReadyDraw, ATextMessageEndingAt5000IsNotDrawnAt5000) {
    TestApp t;
    t->stub_results.glue_measure = [](std::string_view s, std::uint8_t, float) { return 10.0f * static_cast<float>(s.size()); };
    t->scenario.strings = {"Title", "  Hold the line  "};
    t->briefing_phase = 0;
    ready_kit::open_room(t, {act(TEXT, 5000, 0, 2)});
    const auto message_at = [&](std::uint64_t phase) {
        t->briefing_phase = phase;
        t->update_briefing();
        t.clear_records();
        (void)frame_of(t);
        return calls_starting(t.calls(), "glue_text_face \"Hold");
    };
    // The trimmed message has 13 characters, 130 units. Centred in the 600 units that start at
    // 800, it begins at 800 + (600 - 130) / 2 = 1035.
    EXPECT_EQ(message_at(4999), (std::vector<std::string>{"glue_text_face \"Hold the line\" 0xC6DAFF false 1035 938.5 35.1 3"}));
    EXPECT_TRUE(message_at(5000).empty());
    // The end is decided while drawing, by comparing times; the run is not changed for it. Code
    // that reads text_message must therefore not take its presence to mean that the message is
    // visible.
    EXPECT_TRUE(t->ready_room->text_message) << "the run still holds it";
    t->ready_room->text_message = BriefingRun::Shown{0, 99, 9000};  // past the string table
    t->ready_room->transmission = BriefingRun::Shown{0, 99, 9000};
    // Phase 100 lies well inside both 9000 ms spans, so it is the string number 99, not the time,
    // that keeps the two texts away.
    t->briefing_phase = 100;
    t.clear_records();
    (void)frame_of(t);
    for (const std::string& call : calls_starting(t.calls(), "glue_text_face"))
        EXPECT_EQ(call.find(" 35.1 3"), std::string::npos) << call;
}

TEST(ReadyDraw, PortraitsTheirFramesAndTheirScanLines) {
    TestApp t;
    ready_kit::FakePortraits portraits;
    portraits.install(t.app());
    ready_kit::give_portraits(t.app());
    t->briefing_phase = 100;
    // The third argument is the slot and the last one the unit type, with 65535 for none. The four
    // slots cover an idle portrait, a frame without a unit, a talking portrait, and one that is
    // shown and then hidden again.
    ready_kit::open_room(t, {act(SHOW, 0, 0, 0, 0, 0, 0, 1), act(SHOW, 0, 1, 0, 0, 0, 0, 65535),
                             act(SHOW, 0, 2, 0, 0, 0, 0, 2), act(SPEAK, 5000, 2), act(SHOW, 0, 3, 0, 0, 0, 0, 3),
                             act(HIDE, 0, 3)});
    const Framebuffer fb = frame_of(t);
    const std::uint32_t back = ready_kit::BACKDROPS[1];
    // Slot k's portrait: columns 201..370, rows from round((20 + 115k + 3.5) * 1.5), 165 of them;
    // its frame picture at column 190 from row round((20 + 115k) * 1.5).
    const std::uint32_t idle = ready_kit::FakePortraits::colour(11, false);
    EXPECT_EQ(pixel(fb, 300, 114), idle) << "row 114: scene row 76, even";
    // Odd scene rows are dimmed to 135/255 per channel, with integer division: a channel of 200
    // would become 105. Row 116 / 1.5 is 77.3, hence scene row 77.
    EXPECT_EQ(pixel(fb, 300, 116), (channel(idle, 16) * 135 / 255) << 16 | (channel(idle, 8) * 135 / 255) << 8 |
                                       channel(idle, 0) * 135 / 255)
        << "row 116: scene row 77, odd";
    EXPECT_EQ(pixel(fb, 200, 100), back) << "left of the portrait";
    EXPECT_EQ(pixel(fb, 191, 31), ready_kit::FRAME_COLOUR) << "slot 0's frame";
    // Slot 1 names no unit type: its frame alone.
    EXPECT_EQ(pixel(fb, 300, 250), back);
    // Slot 1's frame begins at 135 * 1.5 = 202.5, rounded to 203, so row 204 is just inside it.
    // Slot 2 begins at 375 and slot 3 at 548, which explains rows 376 and 549 below.
    EXPECT_EQ(pixel(fb, 191, 204), ready_kit::FRAME_COLOUR);
    // Slot 2 talks and the Veveda room has no highlighted frame for it: the portrait alone.
    EXPECT_EQ(pixel(fb, 300, 400), ready_kit::FakePortraits::colour(12, true));
    EXPECT_EQ(pixel(fb, 191, 376), back);
    // Slot 3 is hidden: nothing.
    EXPECT_EQ(pixel(fb, 300, 600), back);
    EXPECT_EQ(pixel(fb, 191, 549), back);
    // Without weights an idle clip is variant 0; slots without a unit, or hidden, choose nothing.
    EXPECT_EQ(t->portrait_players[0].portrait, 11);
    EXPECT_EQ(t->portrait_players[0].talking, 0);
    EXPECT_EQ(t->portrait_players[0].variant, 0);
    EXPECT_EQ(t->portrait_players[2].portrait, 12);
    EXPECT_EQ(t->portrait_players[2].talking, 1);
    EXPECT_EQ(t->portrait_players[1].talking, 2);
    EXPECT_EQ(t->portrait_players[3].talking, 2);

    // A talking slot with its highlighted frame draws that one.
    t->ready_race = 0;
    EXPECT_EQ(pixel(frame_of(t), 191, 376), ready_kit::HIGHLIGHT_COLOUR);
}

TEST(ReadyDraw, PortraitClipsFollowEachOtherWithoutAGap) {
    TestApp t;
    ready_kit::FakePortraits portraits;
    portraits.install(t.app());
    ready_kit::give_portraits(t.app());
    t->briefing_phase = 100;
    ready_kit::open_room(t, {act(SHOW, 0, 0, 0, 0, 0, 0, 1)});
    (void)frame_of(t);
    EXPECT_DOUBLE_EQ(t->portrait_players[0].start, 0.1);
    EXPECT_EQ(t->portrait_players[0].talking, 0);
    // The starts follow each other at 0.1, 0.6, 1.1 and 1.6 s, and the last clip would end at 2.1.
    // A new clip starts where the previous one ended, not at the time of the frame, so the
    // expected start is 1.6 rather than 2.0.
    t->briefing_phase = 2000;  // three clips of 0.5 s have ended since
    // The same generator step as the app's, repeated n times. The unsigned arithmetic wraps at 32
    // bits, which is part of the generator.
    const auto lcg = [](std::uint32_t s, int n) {
        for (int i = 0; i < n; ++i)
            s = s * 214013u + 2531011u;
        return s;
    };
    std::uint32_t seed = t->presentation_rng;
    (void)frame_of(t);
    EXPECT_DOUBLE_EQ(t->portrait_players[0].start, 1.6);
    EXPECT_EQ(t->presentation_rng, lcg(seed, 3)) << "one step per ended clip";
    // Frames not decoded, or no tables: the frame picture alone, and no endless catch-up.
    ready_kit::FakePortraits::forget(t.app());
    t->briefing_phase = 90'000;
    seed = t->presentation_rng;
    Framebuffer fb = frame_of(t);
    EXPECT_DOUBLE_EQ(t->portrait_players[0].start, 1.6);
    EXPECT_EQ(t->presentation_rng, seed);
    EXPECT_EQ(pixel(fb, 300, 114), ready_kit::BACKDROPS[1]);
    EXPECT_EQ(pixel(fb, 191, 31), ready_kit::FRAME_COLOUR);
    // A clip without frames has no length, so catching up by clip ends could never reach the
    // present. The limit of 256 changes ends the loop, and the random state shows that exactly
    // that many steps were taken.
    portraits.count = 0;  // a clip without frames
    portraits.fill(t.app());
    fb = frame_of(t);
    EXPECT_EQ(t->presentation_rng, lcg(seed, 256)) << "at most 256 clip changes a frame";
    t->portrait_data.emplace(std::nullopt);
    seed = t->presentation_rng;
    fb = frame_of(t);
    EXPECT_EQ(t->presentation_rng, seed);
    EXPECT_EQ(pixel(fb, 191, 31), ready_kit::FRAME_COLOUR);
}

TEST(ReadyDraw, WithoutArtOrDialogTheFrameIsBlack) {
    for (const bool dialog_only : {false, true}) {
        TestApp t;
        t->shot_mode = true;
        ready_kit::open_room(t, {act(SKIP)});
        if (dialog_only)
            t->glue_art->glurdyt.reset();
        else
            t->glue_art.reset();
        Framebuffer fb(64, 36);
        // The buffer starts in a colour that is not black, so the frame passes only if the drawing
        // has overwritten every pixel.
        std::fill(fb.pixels.begin(), fb.pixels.end(), 0x123456u);
        t->draw_ready_room(fb);
        EXPECT_TRUE(std::all_of(fb.pixels.begin(), fb.pixels.end(), [](std::uint32_t p) { return p == 0; }))
            << dialog_only;
        // Art that was there before the frame must still be there afterwards, even when the race's
        // dialog is missing from it.
        EXPECT_EQ(t->glue_art.has_value(), dialog_only);
    }
}

TEST(ReadyDraw, MissingControlsLeaveOutWhatTheyAnchor) {
    TestApp t;
    ready_kit::FakeClips clips;
    clips.install(t.app());
    t->shot_mode = true;
    t->world.players[0].race = vornakel::sim::Race::Vare;
    ready_kit::open_room(t, {act(SKIP)});
    // With the pointer on Start the clip is opaque, so a clip drawn in spite of the missing
    // control would cover the backdrop colour completely.
    t->hovered_ready_button = Key::S;
    for (const std::int32_t id : {13, 12, -1}) {
        // The dialog is built anew in each pass without the control of that id, so the gaps do not
        // add up from one pass to the next.
        t->glue_art->glurdyz = ready_kit::room_dialog("glurdyz", static_cast<std::uint32_t>(id));
        t.clear_records();
        const Framebuffer fb = frame_of(t);
        if (id == 13) {
            EXPECT_EQ(pixel(fb, 900, 200), ready_kit::BACKDROPS[0]) << "no clips";
        }
        if (id == -1) {
            EXPECT_TRUE(calls_starting(t.calls(), "glue_text_face \"Objectives\"").empty());
        }
        // The Start label hangs on the TEXTBOX, not on the hot box.
        EXPECT_EQ(calls_starting(t.calls(), "glue_text_face \"Start\"").size(), 1u) << id;
    }
}

TEST(ReadyDraw, TheTransmissionKeepsTheSameRowsAsAFullFrameCopy) {
    TestApp t;
    for (auto& slot : t->fonts) {
        slot = vornakel::text::UiFont::load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        ASSERT_TRUE(slot) << "fonts-dejavu-core is a package of scripts/setup";
    }
    // The fields are set directly because no room is opened here: no pillar and half scale, as for
    // a 1280 x 720 window.
    t->menu_geometry.box_x = 0;
    t->menu_geometry.ref_scale = 0.5f;
    Framebuffer base(1280, 720);
    // A pattern that differs from pixel to pixel shows a row that was not restored, or was
    // restored from the wrong place. A flat background would hide both.
    for (std::size_t i = 0; i < base.pixels.size(); ++i)
        base.pixels[i] = static_cast<std::uint32_t>(i * 2654435761u >> 8) & 0xFFFFFF;
    // Baselines from the box's top (reference 900) to just below its bottom (1080 + 35.1), as the
    // room draws them; ascenders reach over the top, descenders below the bottom.
    const auto draw = [&](Framebuffer& out) {
        for (const float y : {900.0f, 938.5f, 1046.5f, 1100.5f, 1115.1f})
            t->glue_text_face(out, "\xC3\x85gjy Transmission \xC3\x89", 0xC6DAFF, std::nullopt, 800.0f, y, 35.1f, 3);
    };
    Framebuffer clipped = base;
    // The box is rows 450..539 (900 and 1080 halved). The wider span allows two text sizes either
    // way plus 2 rows: 415 - 2 = 413 to 575 + 2 = 577. It has to cover whatever the text can
    // touch, since the comparison below includes the rows outside the box.
    draw_clipped_rows(clipped, 450, 540, static_cast<std::int32_t>(std::round((900 - 2 * 35.1) * 0.5)) - 2,
                      static_cast<std::int32_t>(std::round((1080 + 2 * 35.1) * 0.5)) + 2, draw);
    Framebuffer reference = base, copy = base;
    draw(copy);
    // The plain method serves as the measure: draw on a full copy, then take over just the box's
    // rows. The result must agree with the clipped drawing in every pixel.
    std::copy(copy.pixels.begin() + 450 * 1280, copy.pixels.begin() + 540 * 1280, reference.pixels.begin() + 450 * 1280);
    // These two checks keep the test from passing for nothing: text that never left the box, or
    // never entered it, would make the final comparison meaningless.
    EXPECT_NE(copy.pixels, base.pixels) << "the text reaches outside the box";
    EXPECT_NE(reference.pixels, base.pixels) << "and inside it";
    EXPECT_TRUE(clipped.pixels == reference.pixels);
}

}  // namespace
}  // namespace qm_view
