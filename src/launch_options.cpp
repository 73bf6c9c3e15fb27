/*
 * Turns the command line into a LaunchOptions through one table that gives each option's name,
 * whether a value follows it, and the function that stores it. All arguments are first checked as
 * UTF-8, then handled from left to right, so a later option acts on what earlier ones stored. An
 * unknown name or a missing value ends the parse with an error. A malformed value does not: the
 * storing function falls back to a default, an empty result or the earlier setting. The small text
 * parsers at the top do that reading for the table's functions.
 */
#include "launch_options.hpp"

#include <cstdlib>

#include <fmt/format.h>

#include "core/ascii.hpp"
#include "core/utf8.hpp"
#include "tables.hpp"

namespace vornakel {
namespace launch {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether `text` is decimal floating-point notation: a sign, then a word or digits with an
// optional point and exponent.
bool is_decimal_notation(std::string_view text) {
    // Only the local view is shortened. One sign is removed, so "-inf" passes and "--1" does not.
    if (!text.empty() && (text[0] == '+' || text[0] == '-'))
        text.remove_prefix(1);
    for (std::string_view word : {"inf", "infinity", "nan"})
        if (ascii_iequal(text, word))
            return true;
    // `digits` counts both sides of the point together, so "5." and ".5" pass while "." alone
    // fails.
    std::size_t i = 0, digits = 0;
    while (i < text.size() && is_digit(text[i]))
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        const std::size_t exponent_start = i;
        while (i < text.size() && is_digit(text[i]))
            ++i;
        // An exponent mark needs at least one digit after it: "1e" and "1e+" are refused.
        if (i == exponent_start)
            return false;
    }
    // Anything left over refuses the text: "1.5x" stops at position 3 of 4.
    return i == text.size();
}

}  // namespace

// Accepts one leading plus and then digits only; "", "+" and "-7" give nothing.
std::optional<std::uint64_t> parse_unsigned(std::string_view text) {
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (!is_digit(c))
            return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, since unsigned overflow would wrap unnoticed. At value
        // 1844674407370955161 a further digit 5 still fits and gives UINT64_MAX, while 6 is
        // refused.
        if (value > (UINT64_MAX - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<float> parse_decimal(std::string_view text) {
    if (!is_decimal_notation(text))
        return std::nullopt;
    // The text is checked above, so strtof sees no spaces, hexadecimal or trailing bytes; it
    // rounds correctly and gives infinity or zero beyond the range of a float. The command line
    // is read before anything sets a locale, so the decimal point is ".".
    const std::string copy(text);
    char* end = nullptr;
    // strtof reads up to a terminating zero, which a string_view need not have, hence the copy
    // above.
    const float value = std::strtof(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size())
        return std::nullopt;
    return value;
}

// Matches exact lower-case words. Every other text gives 0, so a later "Gold" replaces an earlier
// "gold" with 0.
std::uint8_t console_skin_code(std::string_view text) {
    if (text == "gold")
        return 2;
    if (text == "silver")
        return 1;
    return 0;
}

std::uint8_t announcer_code(std::string_view text) {
    constexpr std::string_view WORDS[] = {"quab", "vask", "obrel", "quabvaskobrel", "tamsuri"};
    // The code is the position plus 1, leaving 0 for unknown words; "vask" gives 2. Reordering the
    // list would change the codes.
    for (std::size_t i = 0; i < std::size(WORDS); ++i)
        if (text == WORDS[i])
            return static_cast<std::uint8_t>(i + 1);
    return 0;
}

}  // namespace launch

// Case does not matter, and any unrecognized entry, the empty one included, becomes Veveda.
Race parse_race(std::string_view entry) {
    const std::string lowered = ascii_lowered(entry);
    if (lowered == "z" || lowered == "vare")
        return Race::Vare;
    if (lowered == "p" || lowered == "vedadod")
        return Race::Vedadod;
    return Race::Veveda;
}

namespace {

using Apply = void (*)(LaunchOptions& o, const std::string& value);

// `apply` is a plain function pointer, so the table's lambdas cannot capture and receive
// everything through their parameters.
struct OptionSpec {
    std::string_view name;
    bool takes_value;
    Apply apply;
};

// Pieces between commas, empty ones included.
std::vector<std::string_view> split_commas(std::string_view text) {
    // The result has at least one piece: "a,,b" gives "a", "" and "b", and an empty text gives one
    // empty piece. The pieces are views into `text`, whose characters must outlive them.
    std::vector<std::string_view> out;
    for (;;) {
        const std::size_t comma = text.find(',');
        out.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos)
            return out;
        text.remove_prefix(comma + 1);
    }
}

// Pieces without "=" or with a bad number are skipped and the rest still count: "a=1,b,c=x,a=2"
// stores only a = 2. Entries of an earlier option stay unless the same name is given again.
void add_menu_phases(LaunchOptions& o, std::string_view value) {
    for (std::string_view piece : split_commas(value)) {
        const std::size_t eq = piece.find('=');
        if (eq == std::string_view::npos)
            continue;
        if (auto seconds = launch::parse_decimal(piece.substr(eq + 1)))
            o.menu_phase.insert_or_assign(std::string(piece.substr(0, eq)), *seconds);
    }
}

#define VK_SWITCH(NAME, FIELD, VALUE) \
    {NAME, false, [](LaunchOptions& o, const std::string&) { o.FIELD = VALUE; }}
#define VK_TEXT(NAME, FIELD) \
    {NAME, true, [](LaunchOptions& o, const std::string& v) { o.FIELD = v; }}

// Names must be unique, as the search takes the first match. Options that share a field, such as
// "--fullscreen" and "--windowed", override each other, and the last one given wins. "--assets",
// "--maps" and "--tiles" store nothing, but being listed with a value keeps that value from being
// read as an option.
const OptionSpec OPTIONS[] = {
    VK_TEXT("--install", install),
    VK_TEXT("--cache", cache),
    VK_TEXT("--locale", locale),
    VK_TEXT("--language", locale),
    {"--assets", true, [](LaunchOptions&, const std::string&) {}},
    {"--maps", true, [](LaunchOptions&, const std::string&) {}},
    {"--tiles", true, [](LaunchOptions&, const std::string&) {}},
    VK_TEXT("--chk", chk),
    {"--races", true,
     [](LaunchOptions& o, const std::string& v) {
         // Built aside and then moved in, so a repeated option replaces the whole list rather than
         // extending it.
         std::vector<Race> races;
         for (std::string_view piece : split_commas(v))
             races.push_back(parse_race(piece));
         o.races = std::move(races);
     }},
    VK_TEXT("--replay", replay),
    // An invalid size keeps the size before it.
    {"--width", true,
     [](LaunchOptions& o, const std::string& v) {
         o.width = launch::parse_unsigned(v).value_or(o.width);
     }},
    {"--height", true,
     [](LaunchOptions& o, const std::string& v) {
         o.height = launch::parse_unsigned(v).value_or(o.height);
     }},
    VK_SWITCH("--fullscreen", fullscreen, true),
    VK_SWITCH("--windowed", fullscreen, false),
    VK_TEXT("--display", display),
    VK_SWITCH("--freeze", freeze, true),
    VK_SWITCH("--no-intro", no_intro, true),
    VK_TEXT("--start-screen", start_screen),
    VK_SWITCH("--sd", sd, true),
    VK_SWITCH("--no-fog", no_fog, true),
    VK_SWITCH("--pillarbox", pillarbox, true),
    VK_SWITCH("--hud-stats", hud_stats, true),
    VK_SWITCH("--show-fps", show_fps, true),
    VK_SWITCH("--show-turn-rate", show_turn_rate, true),
    VK_SWITCH("--no-color-cycling", no_color_cycling, true),
    VK_SWITCH("--minimap-standard", minimap_standard, true),
    VK_SWITCH("--no-bonus-skins", no_bonus_skins, true),
    VK_SWITCH("--pimbrook", pimbrook, true),
    {"--console-skin", true,
     [](LaunchOptions& o, const std::string& v) { o.console_skin = launch::console_skin_code(v); }},
    {"--announcer", true,
     [](LaunchOptions& o, const std::string& v) { o.announcer = launch::announcer_code(v); }},
    {"--menu-at", true,
     [](LaunchOptions& o, const std::string& v) { o.menu_at = launch::parse_decimal(v); }},
    {"--menu-phase", true, [](LaunchOptions& o, const std::string& v) { add_menu_phases(o, v); }},
    VK_SWITCH("--debug-input", debug_input, true),
    {"--gamepad-probe", true,
     [](LaunchOptions& o, const std::string& v) { o.gamepad_probe = launch::parse_decimal(v); }},
    VK_TEXT("--import-characters", import_characters),
    VK_TEXT("--shot", shot),
    VK_TEXT("--shot-screen", shot_screen),
    // An invalid map choice also drops an earlier valid one.
    {"--shot-map", true,
     [](LaunchOptions& o, const std::string& v) { o.shot_map = launch::parse_unsigned(v); }},
    VK_TEXT("--menu-script", menu_script),
    VK_TEXT("--game-script", game_script),
};

#undef VK_SWITCH
#undef VK_TEXT

// Compares the whole argument, so "--width=800" is not found; the value has to be an argument of
// its own.
const OptionSpec* find_option(std::string_view name) {
    for (const OptionSpec& spec : OPTIONS)
        if (spec.name == name)
            return &spec;
    return nullptr;
}

}  // namespace

std::expected<LaunchOptions, LaunchError> LaunchOptions::parse(std::span<const std::string> args,
                                                               const Env& env) {
    // The arguments are text: one that is not UTF-8 ends the parse before any is looked at.
    for (const std::string& a : args)
        if (!is_valid_utf8(a))
            return std::unexpected(LaunchError{fmt::format(
                "argument is not valid UTF-8: {}",
                decode_utf8_lossy(ByteSpan(reinterpret_cast<const std::uint8_t*>(a.data()),
                                           a.size())))});

    LaunchOptions o;
    // Set before the loop so that a "--display" argument replaces the environment's choice.
    o.display = env.utf8("VORNAKEL_DISPLAY");
    // The body advances `i` itself, by 1 for a switch and by 2 for an option with its value.
    for (std::size_t i = 0; i < args.size();) {
        const OptionSpec* spec = find_option(args[i]);
        if (spec == nullptr)
            return std::unexpected(LaunchError{fmt::format("unknown argument {}", args[i])});
        if (!spec->takes_value) {
            spec->apply(o, {});
            ++i;
            continue;
        }
        if (i + 1 >= args.size()) {
            // A last "--display" asks for the automatic choice, over the environment's.
            if (spec->name == "--display") {
                o.display.reset();
                break;
            }
            return std::unexpected(
                LaunchError{fmt::format("option {} needs a value", spec->name)});
        }
        // The next argument is taken as the value whatever it looks like: "--chk --sd" stores
        // "--sd" as the text and does not turn `sd` on.
        spec->apply(o, args[i + 1]);
        i += 2;
    }
    return o;
}

}  // namespace vornakel
