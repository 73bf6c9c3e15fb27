// The gamepad layer: the mapping of a pad state to a frame, the raw records, and polling and
// describing the sources through pipes and a scripted library.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/js_event.hpp"
#include "gamepad.hpp"
#include "gamepad_fakes.hpp"

namespace qm_view {
namespace {

namespace fs = std::filesystem;
namespace fixtures = vornakel::fixtures;
using gamepad::PadAxis;
using gamepad::PadButton;
using vornakel::Env;
using namespace qm_view::pad_fakes;

// Checks how gamepad input becomes a PadFrame, first through pure functions and then through a
// whole Gamepad. The helpers here feed map_state a current and a previous state, so edges can be
// tested without a device. The raw tests turn joystick records into a JsState and read buttons or
// sticks out of it. The layer tests open a Gamepad first, then send records or edit the library
// script, then poll, since a poll measures what it reads against the state last delivered. Most
// frames are compared as text.
PadFrame map(const PadState& cur, const PadState& prev = {}, Sticks s = {}) {
    return gamepad::map_state(cur, prev, s.lx, s.ly, s.rx, s.ry);
}

// A null member gives an untouched state, which the raw tests use for events that must set
// nothing.
PadState with(bool PadState::*member) {
    PadState p;
    if (member)
        p.*member = true;
    return p;
}

// With r = hypot(x, y), up to 0.18 gives zero and more gives (r - 0.18) / 0.82, capped at 1, in
// the same direction. So 0.59 gives 0.41 / 0.82 = 0.5, and the pointer gets 16 * 0.5 = 8. The y
// axis changes sign, because the sticks read upwards.
TEST(GamepadMap, SticksGetARadialDeadZoneAndScaleToPointerAndPan) {
    struct Case {
        Sticks in;
        PadVec left, right, pointer;
        PadStep pan;
        bool active;
    };
    // Pan is 14 times the right stick, rounded to whole steps. The stick (1, 1) has r = 1.414,
    // which is capped, leaving 0.70711 on each axis and 11.3137 for the pointer.
    const Case cases[] = {
        {{0.18f, 0, 0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, false},
        {{0.59f, 0, 0, 0}, {0.5f, 0}, {0, 0}, {8, 0}, {0, 0}, true},
        {{1, 0, 0, 0}, {1, 0}, {0, 0}, {16, 0}, {0, 0}, true},
        {{2, 0, 0, 0}, {1, 0}, {0, 0}, {16, 0}, {0, 0}, true},
        {{1, 1, 0, 0}, {0.70711f, -0.70711f}, {0, 0}, {11.3137f, -11.3137f}, {0, 0}, true},
        {{0, 1, 0, 0}, {0, -1}, {0, 0}, {0, -16}, {0, 0}, true},  // fully up
        {{0.1f, 0.1f, 0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, false},  // r = 0.141
        {{0, 0, 1, 0}, {0, 0}, {1, 0}, {0, 0}, {14, 0}, true},
        {{0, 0, 0, 1}, {0, 0}, {0, -1}, {0, 0}, {0, -14}, true},
        // rx' just above 0.25: 3.5 goes up to 4, and down to -4 on the other side
        {{0, 0, 0.3850001f, 0}, {0, 0}, {0.25f, 0}, {0, 0}, {4, 0}, true},
        {{0, 0, -0.3850001f, 0}, {0, 0}, {-0.25f, 0}, {0, 0}, {-4, 0}, true},
        // rx' exactly 0.75: 10.5, halves away from zero
        {{0, 0, 0.795f, 0}, {0, 0}, {0.75f, 0}, {0, 0}, {11, 0}, true},
        {{0, 0, 0, -0.795f}, {0, 0}, {0, 0.75f}, {0, 0}, {0, 11}, true},
        {{0, 0, 0.3f, 0}, {0, 0}, {0.14634f, 0}, {0, 0}, {2, 0}, true},  // 2.05 goes down
    };
    for (const Case& c : cases) {
        const std::string where = "stick (" + std::to_string(c.in.lx) + ", " + std::to_string(c.in.ly) + ", " +
                                  std::to_string(c.in.rx) + ", " + std::to_string(c.in.ry) + ")";
        const PadFrame f = map({}, {}, c.in);
        EXPECT_NEAR(f.left_stick.x, c.left.x, 1e-4) << where;
        EXPECT_NEAR(f.left_stick.y, c.left.y, 1e-4) << where;
        EXPECT_NEAR(f.right_stick.x, c.right.x, 1e-4) << where;
        EXPECT_NEAR(f.right_stick.y, c.right.y, 1e-4) << where;
        // The pointer is the stick times 16, so its rounding error grows too and needs the wider
        // tolerance.
        EXPECT_NEAR(f.pointer.x, c.pointer.x, 1e-3) << where;
        EXPECT_NEAR(f.pointer.y, c.pointer.y, 1e-3) << where;
        EXPECT_EQ(f.pan.x, c.pan.x) << where;
        EXPECT_EQ(f.pan.y, c.pan.y) << where;
        EXPECT_EQ(f.active, c.active) << where;
    }
}

// Presses are differences between two states: the first frame is measured against an empty state,
// the second against the same one. Key order counts as well: the four directions come out as Left
// Right Up Down however they were set, and A with Start gives Enter twice, once from each.
TEST(GamepadMap, ARisingEdgeGivesKeysAndFlagsOnlyInItsFirstFrame) {
    struct Case {
        std::vector<bool PadState::*> held;
        std::string keys, menu_keys, flags;
    };
    using P = PadState;
    const Case cases[] = {
        {{&P::a}, "", "Enter", "active a_held a_pressed any_held"},
        {{&P::b}, "", "Escape", "active b_pressed any_held"},
        {{&P::start}, "", "F10 Enter", "active any_held start_pressed"},
        {{&P::a, &P::start}, "", "Enter F10 Enter", "active a_held a_pressed any_held start_pressed"},
        {{&P::down, &P::up, &P::right, &P::left}, "", "Left Right Up Down",
         "active any_held dpad_left dpad_right dpad_up dpad_down"},
        {{&P::right}, "", "Right", "active any_held dpad_right"},
        {{&P::x}, "", "", "active x_pressed any_held"},
        {{&P::y}, "", "", "active y_pressed any_held"},
        {{&P::lb}, "", "", "active lb_pressed any_held"},
        {{&P::rb}, "", "", "active rb_pressed any_held"},
        {{&P::rt}, "", "", "active rt_pressed any_held"},
        {{&P::view}, "", "", "active any_held view_pressed"},
        // LT is only ever held; the stick clicks do not count as held buttons
        {{&P::lt}, "", "", "active lt_held"},
        {{&P::ls}, "Home", "", "active"},
        {{&P::rs}, "", "", "active"},
    };
    for (const Case& c : cases) {
        PadState cur;
        for (auto m : c.held)
            cur.*m = true;
        const PadFrame first = map(cur);
        EXPECT_EQ(names(first.keys), c.keys) << c.flags;
        EXPECT_EQ(names(first.menu_keys), c.menu_keys) << c.flags;
        EXPECT_EQ(flags(first), c.flags);

        // Held on: only the held flags stay (and an LT held last frame keeps the frame active).
        const PadFrame again = map(cur, cur);
        EXPECT_TRUE(again.keys.empty()) << c.flags;
        EXPECT_TRUE(again.menu_keys.empty()) << c.flags;
        // The dpad flags are missing here although the buttons are still down: they mark the edge,
        // as the pressed flags do, while a_held, lt_held and any_held follow the state.
        std::string held = "active";
        if (cur.a)
            held += " a_held";
        if (cur.lt)
            held += " lt_held";
        if (first.any_held)
            held += " any_held";
        EXPECT_EQ(flags(again), held) << c.flags;
    }
}

// The current state is empty, so the previous one alone decides. LT in it keeps the frame active
// without lt_held, which leaves one frame that shows the release.
TEST(GamepadMap, TheFrameAfterAnLtReleaseStaysActiveWithLtNotHeld) {
    EXPECT_EQ(flags(map({}, with(&PadState::lt))), "active");
    // No other member keeps a released frame active.
    EXPECT_EQ(flags(map({}, with(&PadState::a))), "");
    EXPECT_EQ(flags(map({}, with(&PadState::rt))), "");
    EXPECT_EQ(flags(map({}, {})), "");
}

// --- raw records ---

gamepad::JsState apply(std::initializer_list<fixtures::JsEvent> events, gamepad::JsState s = {}) {
    // Works on its own copy of the state, so a test can apply one more event to a saved state and
    // compare the two.
    const auto bytes = fixtures::js_events(events);
    gamepad::apply_js_records(s, test_maps(), bytes);
    return s;
}

// Each event goes into a fresh JsState and the whole PadState is compared, so a second member set
// by mistake fails like a missing one. The trigger axes count as held in two separate ranges,
// above zero but below 0.02, and above 0.5.
TEST(GamepadRaw, EachMappedKeyAndAxisLandsOnItsMember) {
    using P = PadState;
    struct Case {
        fixtures::JsEvent event;
        bool PadState::*member;  // null: nothing set
    };
    const auto b = [](std::uint8_t n) { return fixtures::js_button(n, true); };
    // Scales by 32767, so 0.01 becomes 328 and 0.6 becomes 19660.
    const auto ax = [](std::uint8_t n, double v) { return fixtures::js_axis(n, static_cast<std::int16_t>(std::lround(v * 32767))); };
    const Case cases[] = {
        {b(JA), &P::a}, {b(JB), &P::b}, {b(JX), &P::x}, {b(JY), &P::y}, {b(JLB), &P::lb}, {b(JRB), &P::rb},
        {b(JSTART), &P::start}, {b(JVIEW), &P::view}, {b(JLT), &P::lt}, {b(JRT), &P::rt}, {b(JUP), &P::up},
        {b(JDOWN), &P::down}, {b(JLEFT), &P::left}, {b(JRIGHT), &P::right}, {b(JLS), &P::ls}, {b(JRS), &P::rs},
        {b(JMODE), nullptr}, {b(JLAST_KEY), nullptr},
        {{fixtures::JS_EVENT_BUTTON, JA, -1}, &P::a},  // any nonzero value is pressed
        {{fixtures::JS_EVENT_BUTTON | fixtures::JS_EVENT_INIT, JB, 1}, &P::b},  // initial state counts
        {{0x03, JA, 1}, nullptr},                                                 // unknown type
        {ax(AHATY, -1), &P::up}, {ax(AHATY, 1), &P::down}, {ax(AHATX, -1), &P::left}, {ax(AHATX, 1), &P::right},
        // strictly past half way: 16383 is just below it, 16384 just above
        {fixtures::js_axis(AHATY, -16383), nullptr}, {fixtures::js_axis(AHATY, -16384), &P::up},
        {fixtures::js_axis(AHATX, 16383), nullptr}, {fixtures::js_axis(AHATX, 16384), &P::right},
        // triggers: just above zero (655 is below 0.02, 656 above), or past half way
        {ax(AZ, 0.01), &P::lt}, {ax(AZ, 0.3), nullptr}, {ax(AZ, 0.6), &P::lt}, {ax(AZ, 0.0), nullptr},
        {ax(AZ, -1), nullptr}, {fixtures::js_axis(AZ, 16383), nullptr}, {fixtures::js_axis(AZ, 16384), &P::lt},
        {fixtures::js_axis(AZ, 655), &P::lt}, {fixtures::js_axis(AZ, 656), nullptr}, {fixtures::js_axis(AZ, 1), &P::lt},
        {ax(ARZ, 0.01), &P::rt}, {ax(ARZ, 0.3), nullptr}, {ax(ARZ, 0.6), &P::rt},
    };
    for (const Case& c : cases) {
        const PadState got = gamepad::js_pad_state(apply({c.event}));
        EXPECT_EQ(got, with(c.member)) << "type " << int(c.event.type) << " number " << int(c.event.number)
                                       << " value " << c.event.value;
    }
}

// Raw y grows downwards, so js_sticks negates it: -32767 reads as 1.0 and 8192 as about -0.25. The
// divisor is 32767 on both sides of zero.
TEST(GamepadRaw, SticksAreReadWithYUpwards) {
    const auto s = gamepad::js_sticks(apply({fixtures::js_axis(AX, 32767), fixtures::js_axis(AY, -32767),
                                             fixtures::js_axis(ARX, -16384), fixtures::js_axis(ARY, 8192)}));
    EXPECT_FLOAT_EQ(s.lx, 1.0f);
    EXPECT_FLOAT_EQ(s.ly, 1.0f);
    EXPECT_FLOAT_EQ(s.rx, -16384 / 32767.0f);
    EXPECT_FLOAT_EQ(s.ry, -8192 / 32767.0f);
}

TEST(GamepadRaw, NumbersAndCodesPastTheTablesAreHandledWithoutTouchingOtherState) {
    // An axis number of 64 or more lands on ABS_X.
    EXPECT_FLOAT_EQ(apply({{fixtures::JS_EVENT_AXIS, 64, 32767}}).axes[0], 1.0f);
    EXPECT_FLOAT_EQ(apply({{fixtures::JS_EVENT_AXIS, 255, -32767}}).axes[0], -1.0f);

    // Mapped codes past the tables change nothing at all.
    const gamepad::JsState before = apply({fixtures::js_axis(AX, 100), fixtures::js_button(JA, true)});
    for (const auto& e : {fixtures::js_button(JPAST_KEYS, true), fixtures::js_button(JFAR, true),
                          fixtures::js_axis(APAST_AXES, 32767), fixtures::js_axis(AFAR, 32767)}) {
        const gamepad::JsState after = apply({e}, before);
        EXPECT_EQ(after.buttons, before.buttons) << int(e.number);
        EXPECT_EQ(after.axes, before.axes) << int(e.number);
    }
}

// Three whole records and 7 of the 8 bytes of a fourth go in as one buffer. A is pressed and
// released within it and ends up released, B stays pressed, and the cut press of X must leave no
// mark.
TEST(GamepadRaw, RecordsApplyInOrderAndATrailingPartRecordIsDropped) {
    auto bytes = fixtures::js_events({fixtures::js_button(JA, true), fixtures::js_button(JA, false),
                                      fixtures::js_button(JB, true)});
    const auto cut = fixtures::js_events({fixtures::js_button(JX, true)});
    bytes.insert(bytes.end(), cut.begin(), cut.begin() + 7);
    gamepad::JsState s;
    gamepad::apply_js_records(s, test_maps(), bytes);
    PadState want;
    want.b = true;
    EXPECT_EQ(gamepad::js_pad_state(s), want);
}

// --- the layer through pipes and a scripted library ---

Gamepad open_fake(FakeJs* js, std::shared_ptr<LibraryScript> lib, const Env& env = Env::from({})) {
    // The fake device is connected after the Gamepad has opened it, and records are sent after
    // that. A null js means no raw devices, a null lib no library.
    Gamepad g = Gamepad::open(env, fake_sources(js, std::move(lib)));
    if (js)
        js->connect();
    return g;
}

// The descriptor the gamepad holds for `path`.
int held_fd(const fs::path& path) {
    // Each entry is a link to what a descriptor has open, named after the descriptor's number. The
    // exact path must match; -1 means this process holds nothing open under it.
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
        // With an error code a failed link read does not throw: it gives an empty path, which
        // matches no device.
        std::error_code ec;
        if (fs::read_symlink(e.path(), ec) == path)
            return std::stoi(e.path().filename().string());
    }
    return -1;
}

// The y values are negated, so zero becomes negative zero and prints with its sign. Library pads
// are not negated and show 0.00.
const std::string IDLE_JS = "js left=(0.00,-0.00) right=(0.00,-0.00)";

// All four records wait in the pipe and a single poll applies them together. The later describe
// reports the sticks as that poll left them.
TEST(GamepadLayer, ARawDeviceDeliversItsMappedInput) {
    FakeJs js({0});
    Gamepad g = open_fake(&js, nullptr);
    js.send(0, fixtures::js_events({fixtures::js_button(JA, true), fixtures::js_axis(AX, 32767),
                                    fixtures::js_axis(AHATY, -32767), fixtures::js_button(JLS, true)}));
    const PadFrame f = g.poll();
    EXPECT_EQ(flags(f), "active a_held a_pressed any_held dpad_up");
    EXPECT_EQ(names(f.keys), "Home");
    EXPECT_EQ(names(f.menu_keys), "Enter Up");
    EXPECT_FLOAT_EQ(f.pointer.x, 16.0f);
    EXPECT_EQ(g.describe(), "SDL2 backend unavailable; js left=(1.00,-0.00) right=(0.00,-0.00)");
    // Held: no new edges.
    EXPECT_EQ(flags(g.poll()), "active a_held any_held");
}

// Edges come from comparing polls, so each change is polled before the next is sent. A press and
// its release applied in the same poll would cancel out.
TEST(GamepadLayer, PressedReleasedAndPressedAgainGivesTwoEdges) {
    FakeJs js({0});
    Gamepad g = open_fake(&js, nullptr);
    std::vector<std::string> seen;
    for (bool down : {true, false, true}) {
        js.send(0, fixtures::js_events({fixtures::js_button(JA, down)}));
        seen.push_back(flags(g.poll()));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"active a_held a_pressed any_held", "", "active a_held a_pressed any_held"}));
}

// LT comes from the trigger axis here: full travel holds it, the negative end releases it. The
// first poll after the release still compares against a held LT; the next compares two released
// states and is empty.
TEST(GamepadLayer, AnLtReleaseOnARawDeviceGivesExactlyOneMoreActiveFrame) {
    FakeJs js({0});
    Gamepad g = open_fake(&js, nullptr);
    js.send(0, fixtures::js_events({fixtures::js_axis(AZ, 32767)}));
    EXPECT_EQ(flags(g.poll()), "active lt_held");
    EXPECT_EQ(flags(g.poll()), "active lt_held");
    js.send(0, fixtures::js_events({fixtures::js_axis(AZ, -32767)}));
    EXPECT_EQ(flags(g.poll()), "active");
    EXPECT_EQ(flags(g.poll()), "");
}

// js1 is asked first, then js0, then the library. The first active source gives the frame, and
// those behind it stay unread.
TEST(GamepadLayer, TheLastOpenedActiveDeviceWinsAndTheOthersWait) {
    FakeJs js({0, 1});
    auto lib = std::make_shared<LibraryScript>();
    lib->pads.push_back({"0", "Pad", {PadButton::North}, {}});
    Gamepad g = open_fake(&js, lib);
    js.send(0, fixtures::js_events({fixtures::js_button(JA, true), fixtures::js_axis(AX, 32767)}));
    js.send(1, fixtures::js_events({fixtures::js_button(JB, true)}));

    EXPECT_EQ(flags(g.poll()), "active b_pressed any_held");
    // js0 and the library were not read.
    EXPECT_EQ(lib->drains, 0);
    // js0 still shows as idle although its X axis was sent, since the bytes are waiting in its
    // pipe. Listing the library's pad does not drain its events either.
    EXPECT_EQ(g.describe(), IDLE_JS + " | " + IDLE_JS + "; SDL2: 0 Pad left=(0.00,0.00) right=(0.00,0.00)");

    // js1 goes idle: js0 reports, measured against what js1 last delivered.
    js.send(1, fixtures::js_events({fixtures::js_button(JB, false)}));
    // The A record sent at the start is read now. It counts as pressed because the state last
    // delivered, from js1, had no A in it.
    EXPECT_EQ(flags(g.poll()), "active a_held a_pressed any_held");
    EXPECT_EQ(lib->drains, 0);

    // Both idle: the library's pad.
    js.send(0, fixtures::js_events({fixtures::js_button(JA, false), fixtures::js_axis(AX, 0)}));
    // The script has held North all along, but the last delivered state was js0's with A, so y
    // shows up as a fresh press.
    EXPECT_EQ(flags(g.poll()), "active y_pressed any_held");
    EXPECT_EQ(lib->drains, 1);
}

// The stick rests at 0.1, inside the dead zone, so the frames are empty while the drain count
// still rises by one per poll.
TEST(GamepadLayer, AnIdleLibraryGamepadIsReadEveryPoll) {
    auto lib = std::make_shared<LibraryScript>();
    lib->pads.push_back({"3", "Idle", {}, {{PadAxis::LeftX, 0.1f}}});
    Gamepad g = open_fake(nullptr, lib);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(flags(g.poll()), "");
        EXPECT_EQ(lib->drains, i);
    }
    // A press, its hold and a release all come through.
    lib->pads[0].held = {PadButton::South};
    EXPECT_EQ(flags(g.poll()), "active a_held a_pressed any_held");
    EXPECT_EQ(names(g.poll().menu_keys), "");
    lib->pads[0].held = {PadButton::LeftTrigger};
    EXPECT_EQ(flags(g.poll()), "active lt_held");
    lib->pads[0].held = {};
    // LT passes from the button to the axis between two polls and counts as held in both, so no
    // release frame comes in between. At exactly 0.5 it counts as released.
    lib->pads[0].axes[PadAxis::LeftTrigger] = 0.6f;  // the trigger axis past half way
    EXPECT_EQ(flags(g.poll()), "active lt_held");
    lib->pads[0].axes[PadAxis::LeftTrigger] = 0.5f;
    EXPECT_EQ(flags(g.poll()), "active");  // the release frame
    EXPECT_EQ(flags(g.poll()), "");
}

// The expected flags come from the mapping itself, given a state with the matching member, so a
// wrong button translation shows without the flag strings being spelled out again.
TEST(GamepadLayer, TheLibrarysPadStatesMapLikeTheRawOnes) {
    using P = PadState;
    const std::pair<PadButton, bool PadState::*> cases[] = {
        {PadButton::South, &P::a},       {PadButton::East, &P::b},         {PadButton::West, &P::x},
        {PadButton::North, &P::y},       {PadButton::LeftBumper, &P::lb},  {PadButton::RightBumper, &P::rb},
        {PadButton::Start, &P::start},   {PadButton::Back, &P::view},      {PadButton::LeftTrigger, &P::lt},
        {PadButton::RightTrigger, &P::rt}, {PadButton::DpadUp, &P::up},    {PadButton::DpadDown, &P::down},
        {PadButton::DpadLeft, &P::left}, {PadButton::DpadRight, &P::right}, {PadButton::LeftStick, &P::ls},
        {PadButton::RightStick, &P::rs},
    };
    for (const auto& [button, member] : cases) {
        auto lib = std::make_shared<LibraryScript>();
        lib->pads.push_back({"0", "Pad", {button}, {}});
        Gamepad g = open_fake(nullptr, lib);
        EXPECT_EQ(flags(g.poll()), flags(map(with(member)))) << static_cast<int>(button);
    }
    // Sticks come with y upwards, as the mapping takes them.
    auto lib = std::make_shared<LibraryScript>();
    lib->pads.push_back({"0", "Pad", {}, {{PadAxis::LeftY, 1.0f}, {PadAxis::RightX, -1.0f}}});
    Gamepad g = open_fake(nullptr, lib);
    const PadFrame f = g.poll();
    // Fully up is +1 from the library, and the mapping turns it into 16 * -1 for the pointer. The
    // right stick fully left gives a pan of 14 * -1.
    EXPECT_FLOAT_EQ(f.pointer.y, -16.0f);
    EXPECT_EQ(f.pan.x, -14);
}

// Covers a library that fails to start and one that runs without a pad. describe tells them apart:
// a failed library is named first, a running one after the raw devices, with its pad count.
TEST(GamepadLayer, WithoutAnySourceEveryPollIsTheEmptyFrame) {
    auto lib = std::make_shared<LibraryScript>();
    lib->starts_ok = false;
    Gamepad g = open_fake(nullptr, lib);
    EXPECT_EQ(lib->starts, 1);
    EXPECT_EQ(g.describe(), "SDL2 backend unavailable; js unavailable");
    const PadFrame f = g.poll();
    EXPECT_EQ(flags(f), "");
    EXPECT_TRUE(f.keys.empty() && f.menu_keys.empty());

    // A library with no pad connected is also the empty frame.
    Gamepad none = open_fake(nullptr, std::make_shared<LibraryScript>());
    EXPECT_EQ(none.describe(), "js unavailable; SDL2: 0 gamepads");
    EXPECT_EQ(flags(none.poll()), "");
}

// The value is compared as it stands, with no trimming and no reading as a number, so 00 and a
// zero after a space leave the sources on, as does an unset variable.
TEST(GamepadLayer, OnlyQmGamepadExactlyZeroTurnsTheSourcesOff) {
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {"0", false}, {"00", true}, {"off", true}, {"", true}, {" 0", true}, {"\xff", true}, {std::nullopt, true},
    };
    for (const auto& [value, on] : cases) {
        FakeJs js({0});
        auto lib = std::make_shared<LibraryScript>();
        const Env env = value ? Env::from({{"QM_GAMEPAD", *value}}) : Env::from({});
        Gamepad g = open_fake(&js, lib, env);
        const std::string shown = value ? "\"" + *value + "\"" : "unset";
        // The start count shows that the library was not even tried, which the text from describe
        // could not tell from a failed start.
        EXPECT_EQ(lib->starts, on ? 1 : 0) << shown;
        EXPECT_EQ(g.describe(), on ? IDLE_JS + "; SDL2: 0 gamepads" : "SDL2 backend unavailable; js unavailable") << shown;
    }
    // Off, no device is even opened.
    FakeJs js({0});
    Gamepad g = open_fake(&js, nullptr, Env::from({{"QM_GAMEPAD", "0"}}));
    EXPECT_EQ(held_fd(js.path(0)), -1);
    EXPECT_EQ(flags(g.poll()), "");
}

// The numbers 0 and 2 leave a gap, and both devices are still found. On device 2, 3277 / 32767
// prints as 0.10, a y of 100 is negated to -0.003 and prints as -0.00, and -16384 becomes 0.50.
TEST(GamepadLayer, DescribeListsEveryRawDeviceAndLibraryPadWithTwoDecimals) {
    FakeJs js({0, 2});
    auto lib = std::make_shared<LibraryScript>();
    lib->pads.push_back({"5", "Pad One", {}, {{PadAxis::LeftX, 0.5f}, {PadAxis::LeftY, -0.254f}, {PadAxis::RightY, 1}}});
    lib->pads.push_back({"9", "Two", {}, {}});
    Gamepad g = open_fake(&js, lib);
    // Raw readings before the dead zone; a tiny negative value keeps its sign.
    js.send(2, fixtures::js_events({fixtures::js_axis(AX, 3277), fixtures::js_axis(AY, 100),
                                    fixtures::js_axis(ARX, -32767), fixtures::js_axis(ARY, -16384)}));
    // describe reports stored readings, so the records have to be polled in first.
    g.poll();
    EXPECT_EQ(g.describe(), IDLE_JS + " | js left=(0.10,-0.00) right=(-1.00,0.50); SDL2: 5 Pad One "
                                      "left=(0.50,-0.25) right=(0.00,1.00) | 9 Two left=(0.00,0.00) right=(0.00,0.00)");
}

TEST(GamepadLayer, AReadErrorSkipsThatDeviceForTheFrame) {
    FakeJs js({0, 1});
    Gamepad g = open_fake(&js, nullptr);
    js.send(1, fixtures::js_events({fixtures::js_button(JB, true)}));
    EXPECT_EQ(flags(g.poll()), "active b_pressed any_held");

    // js1's reads now fail (reading a folder), although its B is still held.
    const int fd = held_fd(js.path(1));
    ASSERT_GE(fd, 0);
    const vornakel::UniqueFd folder(::open(js.folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // dup2 puts the folder behind the number the Gamepad already holds and closes the pipe's end
    // in the same step. Reads through that number then fail with EISDIR. The folder's first
    // descriptor is separate and closes itself.
    ASSERT_GE(::dup2(folder.get(), fd), 0);
    js.send(0, fixtures::js_events({fixtures::js_button(JA, true)}));
    // js1 is asked before js0 and its last known state has B down, so without the skip it would
    // give this frame again.
    EXPECT_EQ(flags(g.poll()), "active a_held a_pressed any_held");
    EXPECT_EQ(flags(g.poll()), "active a_held any_held");
}

// /dev/zero has more to read at every attempt, so a poll that read until the device ran dry would
// never return.
TEST(GamepadLayer, ADeviceThatNeverRunsDryStillLetsThePollReturn) {
    vornakel::fixtures::TempDir dir;
    fs::create_symlink("/dev/zero", dir.path() / "js0");
    GamepadSources s = fake_sources(nullptr, nullptr);
    s.js_prefix = (dir.path() / "js").string();
    Gamepad g = Gamepad::open(Env::from({}), s);
    EXPECT_EQ(g.describe(), "SDL2 backend unavailable; " + IDLE_JS);
    // Zero records are of no known type.
    EXPECT_EQ(flags(g.poll()), "");
}

TEST(GamepadLayer, RawDevicesAreOpenedNonBlockingAndClosedWithTheGamepad) {
    FakeJs js({0, 3});
    std::vector<int> asked;
    GamepadSources s = fake_sources(&js, nullptr);
    // The map query receives the open descriptor, so this replacement can inspect its flags before
    // handing back the usual maps. It writes to asked by reference, which outlives the Gamepad
    // below.
    s.js_maps = [&asked](int fd) {
        const int flags = ::fcntl(fd, F_GETFL);
        const int fd_flags = ::fcntl(fd, F_GETFD);
        // Stored as 1 or 0 per device. Without O_NONBLOCK a poll would wait on a device that has
        // nothing to say; FD_CLOEXEC keeps the descriptor out of programs started later.
        asked.push_back((flags & O_ACCMODE) == O_RDONLY && (flags & O_NONBLOCK) && (fd_flags & FD_CLOEXEC));
        return test_maps();
    };
    {
        Gamepad g = Gamepad::open(Env::from({}), s);
        EXPECT_EQ(asked, (std::vector<int>{1, 1}));
        EXPECT_GE(held_fd(js.path(3)), 0);
        // Moving hands the descriptors over: the new object still describes both devices, and once
        // the block ends neither path may be open.
        Gamepad moved = std::move(g);
        EXPECT_EQ(moved.describe(), "SDL2 backend unavailable; " + IDLE_JS + " | " + IDLE_JS);
    }
    EXPECT_EQ(held_fd(js.path(0)), -1);
    EXPECT_EQ(held_fd(js.path(3)), -1);
}

// With zeroed maps the hat axis is read as ABS_X, and 16384 / 32767 = 0.50 is past the dead zone,
// so the frame is active. The button gets code 0, which sets no pad member, so A does not show.
TEST(GamepadLayer, FailedMapQueriesLeaveZeroedMaps) {
    // A pipe answers no joystick query: every button lands on code 0 and every axis on ABS_X.
    FakeJs js({0});
    GamepadSources s = fake_sources(&js, nullptr);
    s.js_maps = gamepad::query_js_maps;
    Gamepad g = Gamepad::open(Env::from({}), s);
    js.connect();
    js.send(0, fixtures::js_events({fixtures::js_button(JA, true), fixtures::js_axis(AHATY, 16384)}));
    EXPECT_EQ(flags(g.poll()), "active");  // ABS_X at 0.5
    EXPECT_EQ(g.describe(), "SDL2 backend unavailable; js left=(0.50,-0.00) right=(0.00,-0.00)");
}

// Runs the real library, so the pads depend on the machine. The checks hold for any number of
// them; with none the loop has nothing to do, and the text from describe is compared up to the
// count.
TEST(GamepadSdl, TheLibraryStartsWithoutADisplayOrDevices) {
    auto lib = gamepad::start_sdl();
    ASSERT_NE(lib, nullptr);
    lib->drain_events();
    // Whatever pads this machine has, each reads within range.
    for (std::size_t i = 0; i < lib->count(); ++i)
        for (PadAxis a : {PadAxis::LeftX, PadAxis::LeftY, PadAxis::RightX, PadAxis::RightY}) {
            const float v = lib->axis(i, a);
            EXPECT_TRUE(v >= -1.0f && v <= 1.0f) << lib->name(i);
        }
    GamepadSources s = fake_sources(nullptr, nullptr);
    s.start_library = gamepad::start_sdl;
    Gamepad g = Gamepad::open(Env::from({}), s);
    EXPECT_TRUE(g.describe().starts_with("js unavailable; SDL2: ")) << g.describe();
    g.poll();
}

}  // namespace
}  // namespace qm_view
