// Matching menu-walk steps and reading their arguments.
#include "menu_walk_text.hpp"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

namespace qm_view::menu_walk {

using panewick::Key;

namespace {

// The substr count is clamped to the length of s, so a text shorter than the prefix compares
// unequal instead of reading past its end.
bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

// The returned argument is a view into `text`, so the caller's characters must outlive the Step.
Step match_step(std::string_view text) {
    static constexpr std::pair<std::string_view, StepKind> EXACT[] = {
        {"hold", StepKind::Hold},          {"release", StepKind::Release},
        {"click", StepKind::Click},        {"intro:end", StepKind::IntroEnd},
        {"fixture:win", StepKind::FixtureWin}, {"fixture:lan-peer", StepKind::FixtureLanPeer},
    };
    // No word in this table begins another, so its order does not decide a match: "wait-draw:5"
    // fails "wait:" at the fifth character and matches WaitDraw with "5". The lan-peer form is in
    // both tables, bare with an empty argument and with a colon taking the rest.
    static constexpr std::pair<std::string_view, StepKind> PREFIX[] = {
        {"key:", StepKind::Key},
        {"move:", StepKind::Move},
        {"wheel:", StepKind::Wheel},
        {"type:", StepKind::Type},
        {"result:", StepKind::Result},
        {"briefing-key:", StepKind::BriefingKey},
        {"ready-at:", StepKind::ReadyAt},
        {"shot:", StepKind::Shot},
        {"wait:", StepKind::Wait},
        {"wait-draw:", StepKind::WaitDraw},
        {"fixture:progress:", StepKind::FixtureProgress},
        {"fixture:lan-map:", StepKind::FixtureLanMap},
        {"fixture:lan-peer:", StepKind::FixtureLanPeer},
    };
    for (const auto& [word, kind] : EXACT)
        if (text == word)
            return {kind, {}};
    for (const auto& [word, kind] : PREFIX)
        if (starts_with(text, word))
            return {kind, text.substr(word.size())};
    return {};
}

// One '+' is dropped and from_chars takes no sign for an unsigned type, so "+7" gives 7 while
// "-7", "++7" and "+" give none.
std::optional<std::uint64_t> unsigned_number(std::string_view text, std::uint64_t max) {
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    std::uint64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Comparing `end` with the end of the text rejects trailing characters such as "12ms"; a value
    // beyond 64 bits is reported through `ec`.
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || v > max)
        return std::nullopt;
    return v;
}

std::optional<std::int32_t> signed_number(std::string_view text) {
    // from_chars takes a '-' but no '+'; a sign must be followed by a digit either way.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // With the '+' gone, from_chars would accept the '-' and read "+-5" as -5.
        if (!text.empty() && text.front() == '-')
            return std::nullopt;
    }
    std::int32_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return v;
}

// The split is at the first colon, so "3:4:5" leaves "4:5" for y, which is malformed, and the
// result is (3, 0).
Point move_point(std::string_view arg) {
    const std::size_t colon = arg.find(':');
    if (colon == std::string_view::npos)
        return {0, 0};
    return {signed_number(arg.substr(0, colon)).value_or(0), signed_number(arg.substr(colon + 1)).value_or(0)};
}

// Letters and digits are offsets from Key::A and Key::Key0, so the enum must keep A to Z and 0 to
// 9 consecutive. "C2" gives A + 2 with shift, then Key0 + 2 without.
std::vector<std::pair<panewick::Key, bool>> typed_keys(std::string_view text) {
    std::vector<std::pair<panewick::Key, bool>> keys;
    for (const char c : text) {
        if (c >= 'A' && c <= 'Z')
            keys.emplace_back(static_cast<Key>(static_cast<int>(Key::A) + (c - 'A')), true);
        else if (c >= 'a' && c <= 'z')
            keys.emplace_back(static_cast<Key>(static_cast<int>(Key::A) + (c - 'a')), false);
        else if (c >= '0' && c <= '9')
            keys.emplace_back(static_cast<Key>(static_cast<int>(Key::Key0) + (c - '0')), false);
        else if (c == ' ')
            keys.emplace_back(Key::Space, false);
    }
    return keys;
}

std::chrono::steady_clock::time_point deadline(std::chrono::steady_clock::time_point now, std::uint64_t ms) {
    using Clock = std::chrono::steady_clock;
    using Dur = Clock::duration;
    const auto left = Clock::time_point::max() - now;
    // Milliseconds beyond what is left before the clock's maximum saturate there.
    const std::uint64_t left_ms =
        static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count());
    // The comparison is made in milliseconds, before `ms` is converted to the clock's finer unit,
    // because that conversion could itself overflow.
    if (ms >= left_ms)
        return Clock::time_point::max();
    return now + std::chrono::duration_cast<Dur>(std::chrono::milliseconds(static_cast<std::int64_t>(ms)));
}

// Step 7 with screen "main" gives "walk-07-main.bmp"; step 123 keeps its three digits.
std::string frame_image_name(std::size_t step, std::string_view screen) {
    return fmt::format("walk-{:02}-{}.bmp", step, screen);
}

}  // namespace qm_view::menu_walk
