// The HUD's text layers: message lines, the error line, the status line and targeting hints,
// the chat lines and the chat input, as texts handed to the glue text service and as pixels of
// the built-in font.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "hud_scene.hpp"

namespace qm_view {
namespace {

using hud_scene::Scene;
using namespace std::chrono_literals;

constexpr std::uint32_t MESSAGE = 0xD6D2F0, ERROR = 0xFCF8F4, STATUS = 0xFFF08C, CHAT = 0xFFF6BE,
                        INPUT = 0xFFFFFF, ATTACK = 0xFF7878, PATROL = 0x8CC8FF;

struct TextScene : Scene {
    Clock::time_point t = Clock::time_point{} + 1h;
    TextScene() : Scene(std::nullopt) {
        app.clock_source = [this] { return t; };
        app.started_at = t;
        // Every text measures 10 units a character.
        app.stub_results.glue_measure = [](std::string_view s, std::uint8_t, float) {
            return 10.0f * static_cast<float>(s.size());
        };
    }
    std::vector<HudText> of(std::uint32_t colour) {
        std::vector<HudText> out;
        for (const HudText& h : texts)
            if (h.colour == colour)
                out.push_back(h);
        return out;
    }
};

TEST(HudText, MessageLinesStackUpFromTheBottom) {
    TextScene s;
    s.app.transmissions.lines = {{"oldest", 9000}, {"gone", 2000}, {"   three spaces", 9000}, {"\t\xE3\x80\x80wide", 9000},
                                 {"", 9000}, {"newest", 3001}};
    s.t += 3s;  // 3000 ms: "gone" has expired
    s.frame(640, 480);
    EXPECT_EQ(s.of(MESSAGE), (std::vector<HudText>{
                                 {"newest", MESSAGE, 77, 847, 31.1f, 3},
                                 // the blank line keeps its place
                                 {"wide", MESSAGE, 77, 751, 31.1f, 3},
                                 {"three spaces", MESSAGE, 77, 703, 31.1f, 3},
                                 {"oldest", MESSAGE, 77, 655, 31.1f, 3},
                             }));
    s.t += 1ms;  // 3001: "newest" is no longer shown
    s.frame(640, 480);
    ASSERT_FALSE(s.of(MESSAGE).empty());
    EXPECT_EQ(s.of(MESSAGE).front().text, "wide");
    EXPECT_EQ(s.of(MESSAGE).front().y, 799);
    // A clock that reads before its origin counts 0.
    s.t = s.app.started_at - 1h;
    s.frame(640, 480);
    EXPECT_EQ(s.of(MESSAGE).size(), 5u);
}

TEST(HudText, TheErrorLineLastsFourWholeSeconds) {
    const struct {
        std::chrono::milliseconds age;
        bool shown;
    } rows[] = {{0ms, true}, {3900ms, true}, {3999ms, true}, {4000ms, false}, {9000ms, false}, {-5000ms, true}};
    for (const auto& r : rows) {
        TextScene s;
        s.app.error_text = "Not enough minerals.";
        s.app.error_time = s.t - r.age;
        s.frame(640, 480);
        if (r.shown) {
            EXPECT_EQ(s.of(ERROR), (std::vector<HudText>{{"Not enough minerals.", ERROR, 1180, 916, 31.1f, 3}}))
                << r.age.count();
            EXPECT_TRUE(s.app.error_text) << r.age.count();
        } else {
            EXPECT_TRUE(s.of(ERROR).empty()) << r.age.count();
            EXPECT_FALSE(s.app.error_text) << r.age.count();
        }
    }
}

TEST(HudText, ChatLinesAndTheInputLine) {
    TextScene s;
    for (int i = 0; i < 8; ++i)
        s.app.chat_log.push_back("line " + std::to_string(i));
    s.frame(640, 480);
    std::vector<HudText> want, shadows;
    for (int i = 0; i < 6; ++i) {
        const float y = 170.0f + 34.0f * static_cast<float>(i);
        want.push_back({"line " + std::to_string(i + 2), CHAT, 40, y, 24, 3});
        shadows.push_back({"line " + std::to_string(i + 2), 0, 41.5f, y + 1.5f, 24, 3});
    }
    EXPECT_EQ(s.of(CHAT), want);
    EXPECT_EQ(s.of(0), shadows);
    EXPECT_TRUE(s.of(INPUT).empty());
    // Each shadow is handed on before its line.
    ASSERT_GE(s.texts.size(), 2u);
    EXPECT_EQ(s.texts[s.texts.size() - 2].colour, 0u);

    // Open with no lines: only the prompt, centred on 1280 by its width.
    TextScene open;
    open.app.chat_open = true;
    open.frame(640, 480);
    EXPECT_EQ(open.of(INPUT), (std::vector<HudText>{{"Say: _", INPUT, 1250, 900, 24, 3}}));
    EXPECT_EQ(open.of(0), (std::vector<HudText>{{"Say: _", 0, 1251.5f, 901.5f, 24, 3}}));
    EXPECT_TRUE(open.of(CHAT).empty());
    open.app.chat_text = "gg";
    open.frame(640, 480);
    EXPECT_EQ(open.of(INPUT), (std::vector<HudText>{{"Say: gg_", INPUT, 1240, 900, 24, 3}}));

    // Nothing at all without lines, input or session.
    TextScene quiet;
    quiet.frame(640, 480);
    EXPECT_TRUE(quiet.of(0).empty());
}

// The columns and rows holding `colour`: (min x, max x, min y, max y), or none.
std::optional<std::array<std::int32_t, 4>> extent(const vornakel::Framebuffer& fb, std::uint32_t colour) {
    std::optional<std::array<std::int32_t, 4>> e;
    for (std::uint32_t y = 0; y < fb.height; ++y)
        for (std::uint32_t x = 0; x < fb.width; ++x)
            if (fb.pixels[std::size_t{y} * fb.width + x] == colour) {
                const auto xi = static_cast<std::int32_t>(x), yi = static_cast<std::int32_t>(y);
                if (!e)
                    e = std::array{xi, xi, yi, yi};
                (*e)[0] = std::min((*e)[0], xi);
                (*e)[1] = std::max((*e)[1], xi);
                (*e)[2] = std::min((*e)[2], yi);
                (*e)[3] = std::max((*e)[3], yi);
            }
    return e;
}

TEST(HudText, StatusLineAndHintsUseConsoleUnitsAsPixels) {
    // 640 x 480 and 1280 x 960 both have UW 640 and UH 345: the same pixels either way.
    const struct {
        const char* what;
        std::uint32_t w, h;
        bool attack, patrol;
        std::uint32_t colour;
        std::int32_t x, y;
        const char* text;
    } rows[] = {
        {"status, 640 x 480", 640, 480, false, false, STATUS, 280, 317, "HHHHHHHHHH"},
        {"status, 1280 x 960", 1280, 960, false, false, STATUS, 280, 317, "HHHHHHHHHH"},
        {"attack-move hint", 640, 480, true, false, ATTACK, 224, 297, "ATTACK-MOVE: right click"},
        {"patrol hint", 640, 480, false, true, PATROL, 244, 297, "PATROL: right click"},
    };
    for (const auto& r : rows) {
        TextScene s;
        s.app.status_text = "HHHHHHHHHH";
        s.app.status_until = s.t + 1ms;
        s.app.attack_move_hint = r.attack;
        s.app.patrol_hint = r.patrol;
        vornakel::Framebuffer want(r.w, r.h);
        want.text(r.x, r.y, r.text, r.colour, 1);
        const auto e = extent(s.frame(r.w, r.h, 0x204020), r.colour);
        ASSERT_TRUE(e) << r.what;
        EXPECT_EQ(e, extent(want, r.colour)) << r.what;
    }
    // The status line ends at its time; an empty one draws nothing.
    TextScene s;
    s.app.status_text = "HHHHHHHHHH";
    s.app.status_until = s.t;
    EXPECT_FALSE(extent(s.frame(640, 480, 0x204020), STATUS));
    s.app.status_until = s.t + 1s;
    s.app.status_text.clear();
    EXPECT_FALSE(extent(s.frame(640, 480, 0x204020), STATUS));
}

}  // namespace
}  // namespace qm_view
