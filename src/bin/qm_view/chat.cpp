// The game screen's chat line: chat to the other players of a LAN match, the cheat phrases of a
// single-player game, and the chat log.
#include <array>
#include <string_view>

#include <fmt/format.h>

#include "app.hpp"
#include "chat_phrases.hpp"
#include "replay.hpp"
#include "shell_text.hpp"

namespace qm_view {

namespace net = vornakel::net;

namespace {

// push_chat_line drops the oldest lines beyond this.
constexpr std::size_t CHAT_LOG_LINES = 50;
// Counted in characters by first_chars, so valid UTF-8 text of this length can reach 800 bytes.
constexpr std::size_t CHAT_SEND_CHARS = 200;

struct Phrase {
    std::string_view text;
    std::uint8_t code;
};
// Texts must be in lower case, because cheat_code folds the typed line but not these. Several
// spellings may share a code.
constexpr std::array<Phrase, 19> PHRASES{{
    {"glad to see tulip", 0},
    {"quiz crab on ships", 1},
    {"fox's jig on a reef", 1},
    {"climb slowly", 2},
    {"climb steadily", 2},
    {"quiet marshmallows", 3},
    {"a silver kite", 4},
    {"tea with pickles", 5},
    {"green frog creek", 6},
    {"elk dont rush up hill on me", 7},
    {"elk don't rush up hill on me", 7},
    {"festival lumps", 8},
    {"anywhere but upstairs", 9},
    {"copper kayak", 10},
    {"borrow six bright candles", 11},
    {"maybe we lit his lamp", 12},
    {"hold still ox", 13},
    {"running quick", 14},
    {"pinbark", 15},
}};

// A fixed ASCII set, independent of the locale.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

// The result is a view into the caller's text and must not outlive it.
std::string_view trim_chat(std::string_view line) {
    while (!line.empty() && is_space(line.front())) line.remove_prefix(1);
    while (!line.empty() && is_space(line.back())) line.remove_suffix(1);
    return line;
}

// Only the ends and the case of A to Z are forgiven; inner spaces and punctuation must match
// exactly. "  Climb Slowly " becomes "climb slowly" and gives 2.
std::optional<std::uint8_t> cheat_code(std::string_view line) {
    std::string folded(trim_chat(line));
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const Phrase& p : PHRASES)
        if (folded == p.text) return p.code;
    return std::nullopt;
}

// In UTF-8 a byte of the form 10xxxxxx continues a character. For an "a", a two-byte letter and a
// "b", a count of 2 returns three bytes, so valid text is not cut inside a character.
std::string_view first_chars(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t n = 0; at < text.size() && n < count; ++n) {
        // Taken without looking at it, so a stray continuation byte still moves the loop forward.
        ++at;
        // Continuation bytes belong to the character before them.
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    }
    return text.substr(0, at);
}

void App::send_chat(std::string_view line) {
    if (net) {
        // No cheat phrase in a LAN match: the peers refuse cheats, so it is chat like any other.
        const std::string text(first_chars(line, CHAT_SEND_CHARS));
        // Entries may be empty and are skipped. The result of a send is ignored, and the line is
        // shown locally either way.
        for (auto& t : net->transports)
            if (t) (void)t->send(net::msg::Chat{0, text});
        push_chat_line(fmt::format("{}: {}", active_name(), text));
        return;
    }
    if (trim_chat(line).empty()) return;
    const auto code = cheat_code(line);
    if (!code) {
        push_chat_line(fmt::format("{}: {}", active_name(), line));
        return;
    }
    // The Cheat act holds the player in one byte, so a larger number becomes 255 and does not wrap
    // round to another player.
    const auto player = static_cast<std::uint8_t>(std::min<std::uint32_t>(local_player, 255));
    // Once the world has stepped the cheat applies at once; at tick 0 it has to wait in
    // pending_cheats.
    if (world.tick != 0) {
        (void)vornakel::replay::apply_act(world, vornakel::sim::RecAct::Cheat{player, *code});
    } else {
        pending_cheats.push_back(*code);  // the first step applies it
    }
    push_chat_line("Cheat enabled.");
    status("Cheat enabled");
    play("ui_click");
}

// The filter runs before the line is stored, so the log keeps the filtered text, and turning the
// option off later does not bring the words back.
void App::push_chat_line(std::string line) {
    if (live_options.game_language_filter) line = vornakel::mature_language_filter(line);
    chat_log.push_back(std::move(line));
    while (chat_log.size() > CHAT_LOG_LINES) chat_log.pop_front();
}

// Peers count from 0 but are shown from 1, so peer 0 reads "Player 1". The local peer's lines
// carry the active profile's name instead.
void App::push_net_chat(std::span<const std::pair<std::uint8_t, std::string>> lines, std::uint8_t local_peer) {
    for (const auto& [peer, text] : lines) {
        const std::string who = peer == local_peer ? active_name() : fmt::format("Player {}", peer + 1);
        push_chat_line(fmt::format("{}: {}", who, text));
    }
}

}  // namespace qm_view
