// The chat line: cheat phrases in a single-player game, chat in a LAN match, and the chat log.
#include <gtest/gtest.h>

#include "chat_phrases.hpp"
#include "fixtures/loopback.hpp"
#include "session_fixture.hpp"

namespace qm_view {
namespace {

namespace net = vornakel::net;
namespace sim = vornakel::sim;

// Outer whitespace is trimmed and A to Z folds to lower case, but the rest must match exactly. So
// "climbslowly" without its space and "pinbark!" with an extra mark give nullopt, while the elk
// phrase is accepted with or without its straight apostrophe.
TEST(CheatCode, PhrasesMatchTrimmedAndFoldedOnly) {
    struct Case {
        const char* line;
        std::optional<std::uint8_t> code;
    };
    const Case cases[] = {
        {"  CLIMB SLOWLY  ", 2},
        {"climb steadily", 2},
        {"climbslowly", std::nullopt},
        {"elk dont rush up hill on me", 7},
        {"elk don't rush up hill on me", 7},
        {"elk don\xE2\x80\x99t rush up hill on me", std::nullopt},  // a curly apostrophe
        {"Fox's Jig On A Reef", 1},
        {"glad to see tulip", 0},
        {"\tpinbark\n", 15},
        {"pinbark!", std::nullopt},
        {"CL\xC3\x8D" "MB SLOWLY", std::nullopt},  // only A to Z fold
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(cheat_code(c.line), c.code) << c.line;
}

// The limit counts characters of UTF-8 text, not bytes: two characters of the second string are
// three bytes, since its accented letter takes two. A limit beyond the end returns the whole
// string.
TEST(FirstChars, CutsAfterWholeCharacters) {
    EXPECT_EQ(first_chars("abc", 2), "ab");
    EXPECT_EQ(first_chars("a\xC3\xA9z", 2), "a\xC3\xA9");
    EXPECT_EQ(first_chars("ab", 5), "ab");
}

struct ChatApp {
    testing_app::SessionApp s;
    // A loaded map is needed because the tests read world.players and step the World. The language
    // filter is turned on here, so a test that wants raw text must turn it off again.
    ChatApp() {
        const auto map = s.add_map("duel.chk", vornakel::fixtures::session::army_map(2), "Duel");
        s.app.load_map(map);
        s.app.live_options.game_language_filter = true;
    }
    App& app() { return s.app; }
};

TEST(SendChat, APhraseBeforeTheFirstStepWaitsForItsConfirmationShowsAtOnce) {
    ChatApp c;
    ASSERT_EQ(c.app().world.tick, 0u);
    const std::string name = c.app().active_name();
    c.app().send_chat("  RUNNING QUICK  ");
    // Only the code is queued: at tick 0 the player's flag stays unset until step_once applies
    // what is pending.
    EXPECT_EQ(c.app().pending_cheats, std::vector<std::uint8_t>{14});
    EXPECT_FALSE(c.app().world.players[c.app().local_player].cheat_never_lose);
    ASSERT_EQ(c.app().chat_log.size(), 1u);
    EXPECT_EQ(c.app().chat_log.back(), "Cheat enabled.");
    EXPECT_EQ(c.app().status_text, "Cheat enabled");
    EXPECT_EQ(c.app().played_sounds.back(), "ui_click");
    c.app().step_once();
    EXPECT_TRUE(c.app().world.players[c.app().local_player].cheat_never_lose);

    // Once the World has stepped a phrase applies at once.
    c.app().world.players[c.app().local_player].cheat_never_lose = false;
    c.app().send_chat("running quick");
    EXPECT_TRUE(c.app().pending_cheats.empty());
    EXPECT_TRUE(c.app().world.players[c.app().local_player].cheat_never_lose);

    // Without its space the line is no phrase, so it falls through to chat and is logged behind
    // the player's name.
    c.app().send_chat("runningquick");
    EXPECT_EQ(c.app().chat_log.back(), name + ": runningquick");
    c.app().send_chat("   ");
    EXPECT_EQ(c.app().chat_log.back(), name + ": runningquick");  // a blank line does nothing
}

TEST(SendChat, InALanMatchEveryLineIsChatCutTo200AndTheLogIsFiltered) {
    ChatApp c;
    auto pair = vornakel::fixtures::loopback_tcp_pair();
    auto peer = net::TcpTransport::open(std::move(pair.client));
    auto end = net::TcpTransport::open(std::move(pair.server));
    ASSERT_TRUE(peer && end);
    // Having a session in net is what makes the App treat lines as LAN chat, so a bare session
    // with one transport is enough here and no match is started.
    c.app().net.emplace();
    c.app().net->transports.emplace_back(std::move(*end));
    const std::string name = c.app().active_name();

    c.app().send_chat("running quick");
    auto got = peer->recv();
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(*got, net::Msg(net::msg::Chat{0, "running quick"}));
    EXPECT_TRUE(c.app().pending_cheats.empty());
    EXPECT_FALSE(c.app().world.players[c.app().local_player].cheat_never_lose);
    EXPECT_EQ(c.app().chat_log.back(), name + ": running quick");

    // One space and 249 letters make 250 characters. The cut to 200 keeps the space and 199
    // letters, so chat is sent untrimmed, unlike a phrase lookup.
    const std::string long_line = " " + std::string(249, 'x');
    c.app().send_chat(long_line);
    got = peer->recv();
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, net::Msg(net::msg::Chat{0, long_line.substr(0, 200)}));
    EXPECT_EQ(c.app().chat_log.back(), name + ": " + long_line.substr(0, 200));

    // The peer receives the line as typed. The filter works only on what goes into this machine's
    // log.
    c.app().send_chat("oh shit");
    got = peer->recv();
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, net::Msg(net::msg::Chat{0, "oh shit"}));
    EXPECT_EQ(c.app().chat_log.back(), name + ": oh ****");

    // Seats count from 0 but are shown from 1, so seat 1 appears as "Player 2", and seat 0 appears
    // under the local name.
    c.app().push_net_chat(std::vector<std::pair<std::uint8_t, std::string>>{{1, "shit happens"}, {0, "me"}}, 0);
    ASSERT_GE(c.app().chat_log.size(), 2u);
    EXPECT_EQ(c.app().chat_log[c.app().chat_log.size() - 2], "Player 2: **** happens");
    EXPECT_EQ(c.app().chat_log.back(), name + ": me");
}

TEST(PushChatLine, TheFiftyFirstLineDropsTheOldest) {
    ChatApp c;
    c.app().live_options.game_language_filter = false;
    // Lines "0" to "50" are 51 entries for a log of 50, so "0" is dropped and "1" becomes the
    // front.
    for (int i = 0; i < 51; ++i) c.app().push_chat_line(std::to_string(i));
    ASSERT_EQ(c.app().chat_log.size(), 50u);
    EXPECT_EQ(c.app().chat_log.front(), "1");
    EXPECT_EQ(c.app().chat_log.back(), "50");
    c.app().push_chat_line("shit");
    EXPECT_EQ(c.app().chat_log.back(), "shit");  // the filter is off
}

}  // namespace
}  // namespace qm_view
