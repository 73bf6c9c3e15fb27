// The command line: every option, its value conversions and the errors that end start-up.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "launch_options.hpp"

namespace vornakel {
namespace {

using Args = std::vector<std::string>;

// Parses arguments that are expected to be valid. The environment holds just what the caller
// passes, so a VORNAKEL_DISPLAY set on the test machine has no influence.
LaunchOptions parsed(const Args& args, std::map<std::string, std::string> env = {}) {
    auto r = LaunchOptions::parse(args, Env::from(std::move(env)));
    // EXPECT, not ASSERT, since ASSERT returns without a value and cannot be used in a function
    // that returns one.
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().line);
    // After a failed parse the caller gets default options, so its own checks still run and no
    // empty result is read.
    return r ? *r : LaunchOptions{};
}

TEST(LaunchOptions, NoArgumentsGiveTheDefaults) {
    const LaunchOptions o = parsed({});
    EXPECT_EQ(o.width, 1280u);
    EXPECT_EQ(o.height, 720u);
    EXPECT_TRUE(o.fullscreen);
    EXPECT_EQ(o.shot_screen, "menu");
    // One combined check: it fails as soon as a single field is set, but does not tell which.
    EXPECT_FALSE(o.install || o.cache || o.locale || o.chk || o.races || o.replay || o.display ||
                 o.start_screen || o.console_skin || o.announcer || o.menu_at ||
                 o.gamepad_probe || o.import_characters || o.shot || o.shot_map ||
                 o.menu_script || o.game_script);
    EXPECT_FALSE(o.freeze || o.no_intro || o.sd || o.no_fog || o.pillarbox || o.hud_stats ||
                 o.show_fps || o.show_turn_rate || o.no_color_cycling || o.minimap_standard ||
                 o.no_bonus_skins || o.pimbrook || o.debug_input);
    EXPECT_TRUE(o.menu_phase.empty());
}

// All the options stand on one command line, so an option that took too many or too few arguments
// would upset its neighbours. The "a" after "--assets", for example, would be refused as an
// unknown argument if it were not consumed as a value.
TEST(LaunchOptions, EveryOptionSetsItsValue) {
    const LaunchOptions o = parsed({
        "--install", "/i", "--cache", "c", "--language", "frfr", "--assets", "a", "--maps", "m",
        "--tiles", "t", "--chk", "x.chk", "--races", "z", "--replay", "r.vkrep", "--width", "800",
        "--height", "600", "--windowed", "--display", "x11", "--freeze", "--no-intro",
        "--start-screen", "credits", "--sd", "--no-fog", "--pillarbox", "--hud-stats",
        "--show-fps", "--show-turn-rate", "--no-color-cycling", "--minimap-standard",
        "--no-bonus-skins", "--pimbrook", "--console-skin", "silver", "--announcer", "vask",
        "--menu-at", "2.5", "--menu-phase", "multi=1", "--debug-input", "--import-characters",
        "chars", "--shot", "s.bmp", "--shot-screen", "game", "--shot-map", "+7", "--menu-script",
        "m.txt", "--game-script", "g.txt",
    });
    EXPECT_EQ(o.install, "/i");
    EXPECT_EQ(o.cache, "c");
    // "--language" fills the same field as "--locale".
    EXPECT_EQ(o.locale, "frfr");
    EXPECT_EQ(o.chk, "x.chk");
    EXPECT_EQ(o.races, std::vector<Race>{Race::Vare});
    EXPECT_EQ(o.replay, "r.vkrep");
    EXPECT_EQ(o.width, 800u);
    EXPECT_EQ(o.height, 600u);
    EXPECT_FALSE(o.fullscreen);
    EXPECT_EQ(o.display, "x11");
    EXPECT_EQ(o.start_screen, "credits");
    EXPECT_TRUE(o.freeze && o.no_intro && o.sd && o.no_fog && o.pillarbox && o.hud_stats &&
                o.show_fps && o.show_turn_rate && o.no_color_cycling && o.minimap_standard &&
                o.no_bonus_skins && o.pimbrook && o.debug_input);
    EXPECT_EQ(o.console_skin, 1);
    EXPECT_EQ(o.announcer, 2);
    EXPECT_EQ(o.menu_at, 2.5f);
    EXPECT_EQ(o.menu_phase, (std::map<std::string, float>{{"multi", 1.0f}}));
    EXPECT_EQ(o.import_characters, "chars");
    EXPECT_EQ(o.shot, "s.bmp");
    EXPECT_EQ(o.shot_screen, "game");
    // Given as "+7": a single plus sign is allowed.
    EXPECT_EQ(o.shot_map, 7u);
    EXPECT_EQ(o.menu_script, "m.txt");
    EXPECT_EQ(o.game_script, "g.txt");
    // The probe is the one value left out of the line above, so it must still be off.
    EXPECT_FALSE(o.gamepad_probe);
}

// Arguments are read from left to right and the first bad one ends parsing. Names match exactly,
// including case, and a value is never joined with "=", so "--width=800" is an unknown name as a
// whole. Repeating a switch is fine: in "--sd --sd extra" only the last argument is refused.
TEST(LaunchOptions, CommandLineErrorsGiveOneLineAndStatus2) {
    struct Case {
        Args args;
        std::string line;
    };
    const Case cases[] = {
        {{"--SD"}, "unknown argument --SD"},
        {{"--sd=1"}, "unknown argument --sd=1"},
        {{"--width=800"}, "unknown argument --width=800"},
        {{"map.chk"}, "unknown argument map.chk"},
        {{""}, "unknown argument "},
        {{"-sd"}, "unknown argument -sd"},
        {{"--sd", "--sd", "extra"}, "unknown argument extra"},
        {{"--chk"}, "option --chk needs a value"},
        {{"--sd", "--install"}, "option --install needs a value"},
        {{"--assets"}, "option --assets needs a value"},
        {{"--width"}, "option --width needs a value"},
        {{"--races"}, "option --races needs a value"},
        {{"--shot"}, "option --shot needs a value"},
        {{"--menu-phase"}, "option --menu-phase needs a value"},
        // The first bad argument decides, whatever follows it.
        {{"--bogus", "--chk"}, "unknown argument --bogus"},
        // Not UTF-8: refused before any option is looked at, shown with the bytes replaced.
        {{"--chk", "m\xFF.chk"}, "argument is not valid UTF-8: m\xEF\xBF\xBD.chk"},
        {{"--bogus", "\xC3"}, "argument is not valid UTF-8: \xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        auto r = LaunchOptions::parse(c.args, Env::from({}));
        // ASSERT, because the error may be read only when parsing has failed.
        ASSERT_FALSE(r.has_value()) << c.line;
        EXPECT_EQ(r.error().line, c.line);
        EXPECT_EQ(r.error().status, 2) << c.line;
    }
}

TEST(LaunchOptions, AValueIsTheNextArgumentWhateverItLooksLike) {
    const LaunchOptions o = parsed({"--chk", "--sd", "--install", "", "--locale", " de DE "});
    EXPECT_EQ(o.chk, "--sd");
    // The "--sd" above was consumed as the value of "--chk", so the switch itself was never seen.
    EXPECT_FALSE(o.sd);
    EXPECT_EQ(o.install, "");
    EXPECT_EQ(o.locale, " de DE ");  // normalised only when the locale is settled
    EXPECT_EQ(parsed({"--shot", "--shot"}).shot, "--shot");
    EXPECT_EQ(parsed({"--start-screen", "--windowed"}).start_screen, "--windowed");
    // "--windowed" became the screen name here, which leaves the default of full screen in place.
    EXPECT_TRUE(parsed({"--start-screen", "--windowed"}).fullscreen);
}

TEST(LaunchOptions, LaterOccurrencesReplaceEarlierOnes) {
    // Both spellings write one field, so the order on the command line decides, not the spelling.
    EXPECT_EQ(parsed({"--language", "frfr", "--locale", "dede"}).locale, "dede");
    EXPECT_EQ(parsed({"--locale", "dede", "--language", "frfr"}).locale, "frfr");
    EXPECT_TRUE(parsed({"--windowed", "--fullscreen"}).fullscreen);
    EXPECT_FALSE(parsed({"--fullscreen", "--windowed"}).fullscreen);
    EXPECT_EQ(parsed({"--install", "/a", "--install", "/b"}).install, "/b");
    // The second list replaces the first and is not appended to it; otherwise Vare would come
    // first.
    EXPECT_EQ(parsed({"--races", "z", "--races", "p,p"}).races,
              (std::vector<Race>{Race::Vedadod, Race::Vedadod}));
    // An unknown name sets 0 and does not keep the earlier 1. Sizes behave differently, as the
    // next test shows.
    EXPECT_EQ(parsed({"--announcer", "quab", "--announcer", "nobody"}).announcer, 0);
}

// A size is an optional single "+" followed by ASCII digits only. Anything else is ignored without
// an error, and the field keeps what it had: 1024 after "--width 1024 --width abc", or the default
// 1280 when nothing valid came before. Zero is a valid size.
TEST(LaunchOptions, SizesKeepTheirEarlierValueWhenInvalid) {
    struct Case {
        Args args;
        // 64 bits wide, so that the largest accepted value fits. 18446744073709551615 is stored,
        // while one more would overflow and is treated as invalid, not wrapped to 0.
        std::uint64_t width;
    };
    const Case cases[] = {
        {{"--width", "1024", "--width", "abc"}, 1024},
        {{"--width", "-5"}, 1280},
        {{"--width", "+"}, 1280},
        {{"--width", "-"}, 1280},
        {{"--width", ""}, 1280},
        {{"--width", " 800"}, 1280},
        {{"--width", "800 "}, 1280},
        {{"--width", "8 00"}, 1280},
        {{"--width", "++800"}, 1280},
        {{"--width", "0x20"}, 1280},
        {{"--width", "1e3"}, 1280},
        {{"--width", "\xD9\xA3"}, 1280},  // a digit of another script
        {{"--width", "+800"}, 800},
        {{"--width", "0"}, 0},
        {{"--width", "0007"}, 7},
        {{"--width", "18446744073709551615"}, UINT64_MAX},
        {{"--width", "18446744073709551616"}, 1280},
        {{"--width", "99999999999999999999999"}, 1280},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parsed(c.args).width, c.width) << c.args.back();
    // Height follows the same rule with its own default of 720.
    EXPECT_EQ(parsed({"--height", "900", "--height", "x"}).height, 900u);
    EXPECT_EQ(parsed({"--height", "-1"}).height, 720u);
}

// Uses the same number format as the sizes, but an invalid value clears the field: "3" followed by
// "x" leaves no map. A valid value after an invalid one is stored as usual.
TEST(LaunchOptions, AnInvalidShotMapDropsAnEarlierOne) {
    EXPECT_EQ(parsed({"--shot-map", "3"}).shot_map, 3u);
    EXPECT_FALSE(parsed({"--shot-map", "3", "--shot-map", "x"}).shot_map);
    EXPECT_FALSE(parsed({"--shot-map", "-3"}).shot_map);
    EXPECT_EQ(parsed({"--shot-map", "x", "--shot-map", "+4"}).shot_map, 4u);
}

// Accepted are a sign, digits with an optional point and exponent, and the words for infinity and
// NaN in either case. The whole text must match, so spaces, a decimal comma and hexadecimal are
// refused.
TEST(LaunchOptions, DecimalNumbers) {
    struct Case {
        std::string text;
        std::optional<float> want;  // nullopt: invalid; NaN is checked on its own
    };
    const float inf = std::numeric_limits<float>::infinity();
    // A value out of range is not an error: "1e50" is beyond the largest float and becomes
    // infinity, and "1e-60" is too small and becomes 0.
    const Case cases[] = {
        {"2", 2.0f},         {"1.5", 1.5f},      {"+1.5", 1.5f},   {"-0.25", -0.25f},
        {".5", 0.5f},        {"5.", 5.0f},       {"1e3", 1000.0f}, {"2.5E-1", 0.25f},
        {"1e+2", 100.0f},    {"inf", inf},       {"-Infinity", -inf}, {"INF", inf},
        {"1e50", inf},       {"1e-60", 0.0f},    {"0.1", 0.1f},    {"", std::nullopt},
        {"abc", std::nullopt}, {".", std::nullopt}, {"+", std::nullopt}, {"1e", std::nullopt},
        {"e5", std::nullopt}, {" 1", std::nullopt}, {"1 ", std::nullopt}, {"0x1p3", std::nullopt},
        {"1,5", std::nullopt}, {"--1", std::nullopt}, {"+-1", std::nullopt},
        {"infin", std::nullopt}, {"nan(1)", std::nullopt}, {"1.2.3", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(launch::parse_decimal(c.text), c.want) << c.text;
    // NaN is unequal even to itself, so these texts would fail the comparison used for the table.
    for (const char* text : {"nan", "NaN", "-nan"}) {
        auto v = launch::parse_decimal(text);
        ASSERT_TRUE(v.has_value()) << text;
        EXPECT_TRUE(std::isnan(*v)) << text;
    }

    EXPECT_EQ(parsed({"--menu-at", "1.25"}).menu_at, 1.25f);
    // As with "--shot-map", an invalid value drops the earlier one.
    EXPECT_FALSE(parsed({"--menu-at", "1.25", "--menu-at", "soon"}).menu_at);
    EXPECT_EQ(parsed({"--gamepad-probe", "2"}).gamepad_probe, 2.0f);
    EXPECT_FALSE(parsed({"--gamepad-probe", "abc"}).gamepad_probe);
    // Parsing does not check the range, so a negative number of seconds is kept.
    EXPECT_EQ(parsed({"--gamepad-probe", "-1"}).gamepad_probe, -1.0f);
}

// Each text goes to both options at once, which also shows that a name known to one of them means
// nothing to the other: "gold" is skin 2 but announcer 0.
TEST(LaunchOptions, CodesCompareTheWholeValueExactly) {
    struct Case {
        std::string text;
        // 0 stands for every text that is not a known code, including different case, added spaces
        // and the empty text.
        std::uint8_t skin, announcer;
    };
    const Case cases[] = {
        {"gold", 2, 0},   {"silver", 1, 0},        {"Gold", 0, 0},    {" gold", 0, 0},
        {"gold ", 0, 0},  {"", 0, 0},              {"quab", 0, 1},    {"vask", 0, 2},
        {"obrel", 0, 3},  {"quabvaskobrel", 0, 4}, {"tamsuri", 0, 5}, {"Tamsuri", 0, 0},
        {"quab,vask", 0, 0},
    };
    for (const Case& c : cases) {
        const LaunchOptions o = parsed({"--console-skin", c.text, "--announcer", c.text});
        EXPECT_EQ(o.console_skin, c.skin) << c.text;
        EXPECT_EQ(o.announcer, c.announcer) << c.text;
    }
}

TEST(LaunchOptions, RaceLists) {
    using enum Race;
    struct Case {
        std::string text;
        std::vector<Race> want;
    };
    // The text is split at each comma and empty pieces count. "z,P,,veveda," has five pieces: "z",
    // "P", an empty one, "veveda" and another empty one. Letter case is ignored, but spaces are
    // not trimmed, and a piece that is not recognised gives Veveda. An empty text is one empty
    // piece, so the list has one entry.
    const Case cases[] = {
        {"z,P,,veveda,", {Vare, Vedadod, Veveda, Veveda, Veveda}},
        {"VARE", {Vare}},
        {"VeDaDoD", {Vedadod}},
        {" z", {Veveda}},
        {"z ", {Veveda}},
        {"", {Veveda}},
        {",", {Veveda, Veveda}},
        {"t", {Veveda}},
        {"zz", {Veveda}},
        {"p;z", {Veveda}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parsed({"--races", c.text}).races, c.want) << c.text;
    EXPECT_EQ(parse_race("Z"), Vare);
    EXPECT_EQ(parse_race("p"), Vedadod);
    // A letter outside ASCII, two bytes long, falls back like other unknown text.
    EXPECT_EQ(parse_race("\xC3\x9A"), Veveda);
}

// Unlike "--races", a repeated "--menu-phase" adds to the table, and only a name given again is
// overwritten.
TEST(LaunchOptions, MenuPhasesCollectOverAllOccurrences) {
    using Table = std::map<std::string, float>;
    struct Case {
        Args args;
        Table want;
    };
    // Entries without "=" or with an invalid number are skipped one by one. In the first row "bad"
    // and "exit=x" drop out, and "single" goes from 1.5 to 2. "a=b=1" splits into "a" and "b=1",
    // which is no number. Names are kept as written, even an empty one.
    const Case cases[] = {
        {{"--menu-phase", "single=1.5,bad,exit=x,single=2"}, {{"single", 2.0f}}},
        {{"--menu-phase", "multi=1", "--menu-phase", "exit=3,multi=0.5"},
         {{"multi", 0.5f}, {"exit", 3.0f}}},
        {{"--menu-phase", "a=b=1"}, {}},   // split at the first "=" only
        {{"--menu-phase", "=1"}, {{"", 1.0f}}},
        {{"--menu-phase", ""}, {}},
        {{"--menu-phase", ",,,"}, {}},
        {{"--menu-phase", "exiton= 1"}, {}},
        {{"--menu-phase", "Single=1"}, {{"Single", 1.0f}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parsed(c.args).menu_phase, c.want) << c.args.back();
}

TEST(LaunchOptions, DisplayChoiceStartsFromTheEnvironment) {
    EXPECT_EQ(parsed({}, {{"VORNAKEL_DISPLAY", "x11"}}).display, "x11");
    // A variable that is set but empty gives an empty choice, which is not the same as no choice.
    EXPECT_EQ(parsed({}, {{"VORNAKEL_DISPLAY", ""}}).display, "");
    // A value that is not UTF-8 counts as unset and causes no error, unlike such bytes on the
    // command line.
    EXPECT_FALSE(parsed({}, {{"VORNAKEL_DISPLAY", "x\xFF"}}).display);
    EXPECT_EQ(parsed({"--display", "wayland"}, {{"VORNAKEL_DISPLAY", "x11"}}).display, "wayland");
    // Checked only when the window opens.
    EXPECT_EQ(parsed({"--display", "Weird"}).display, "Weird");
    // A last "--display" is no error: it asks for the automatic choice.
    EXPECT_FALSE(parsed({"--display"}, {{"VORNAKEL_DISPLAY", "x11"}}).display);
    // The last "--display" also clears a choice made earlier on the same command line.
    EXPECT_FALSE(parsed({"--sd", "--display", "x11", "--display"}).display);
}

TEST(LaunchOptions, UnsignedNumbersDirectly) {
    EXPECT_EQ(launch::parse_unsigned("+0"), 0u);
    // Larger than a signed 64-bit integer can hold, so a signed conversion on the way would fail
    // here.
    EXPECT_EQ(launch::parse_unsigned("12345678901234567890"), 12345678901234567890u);
    EXPECT_FALSE(launch::parse_unsigned("+"));
    // A minus sign is refused even where the value would be zero.
    EXPECT_FALSE(launch::parse_unsigned("-0"));
    // The digits must reach the end of the text; a trailing line break makes it invalid.
    EXPECT_FALSE(launch::parse_unsigned("1\n"));
}

}  // namespace
}  // namespace vornakel
