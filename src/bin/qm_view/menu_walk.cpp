// The menu walk: the steps, the common frame every step ends with, and the walk's outputs (sound
// cues, frame images, named shots, the walk log).
#include "menu_walk.hpp"

#include <algorithm>
#include <array>
#include <iostream>
#include <thread>

#include <fmt/format.h>

#include "core/files.hpp"
#include "core/saturating.hpp"
#include "core/sha256.hpp"
#include "debug_form.hpp"
#include "game_script_text.hpp"
#include "headless.hpp"
#include "menu.hpp"
#include "script_output.hpp"

namespace qm_view {

namespace menu_walk {

namespace {

using panewick::Key;

// A map for the fake announcement is hashed whole; larger files give the zero hash unread.
constexpr std::uint64_t MAX_HASHED_MAP = std::uint64_t{64} << 20;
// Used twice in lan_peer: as the port of the fake sender's address, and as the announced game port
// when the step's argument gives no number.
constexpr std::uint16_t FAKE_PEER_PORT = 6112;
// One row of sounds.tsv for each cue, in this order.
constexpr std::array<std::string_view, 4> MENU_CUES = {"ui_move", "ui_click", "ui_swish", "ui_swish_out"};

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

// Worked example, taking the cap as 100: the log held 90 names and now holds 60. It grew by 10 to
// 100, was cut to 50 and grew by 10 more, so 20 are new, and the sum 60 + 50 - 90 gives the same
// 20.
std::size_t fresh_sounds(std::size_t mark, std::size_t length) {
    // A shorter log was cut: it dropped its oldest half once before growing on to `length`.
    const std::size_t after_cut = length + PLAYED_SOUNDS_CAP / 2;
    // The inner min keeps the unsigned subtraction from wrapping when the mark lies above
    // `after_cut`.
    const std::size_t fresh = length >= mark ? length - mark : after_cut - std::min(mark, after_cut);
    // With the cap at 100, a mark of 40 and a length of 30 give 40, more than the log holds. The
    // limit matters to frame(), which starts reading at size minus this count and would wrap below
    // zero.
    return std::min(fresh, length);
}

std::string screen_name(const vornakel::menu::MenuScreen& screen) {
    std::string text = vornakel::menu::to_string(screen);
    // find_first_of gives npos when neither character occurs, and min then keeps the whole text. A
    // text such as "Options { tab }" becomes "Options".
    text.resize(std::min(text.size(), text.find_first_of("{ ")));
    return text;
}

// The App, the framebuffer and both streams are held by reference and must outlive the walk.
Walk::Walk(App& app, vornakel::Framebuffer& fb, std::filesystem::path out_dir, std::ostream& out, std::ostream& err,
           bool report_fps, Sleep sleep)
    : app_(app), fb_(fb), out_dir_(std::move(out_dir)), out_(out), err_(err), report_fps_(report_fps),
      sleep_(std::move(sleep)) {
    // An empty function, the default of run(), means real sleeping. wait() loops until app_.now()
    // reaches its deadline, so a replacement that returns at once still needs a clock that
    // advances.
    if (!sleep_)
        sleep_ = [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); };
}

// A failure does not stop the walk: it is reported, `failed_` stays set from then on, and finish()
// turns it into exit status 1.
bool Walk::write(const std::filesystem::path& path, std::string_view text, std::string_view label) {
    const auto bytes = vornakel::ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (auto written = vornakel::write_file_atomic(path, bytes); !written) {
        err_ << fmt::format("{} write failed: {}\n", label, written.error().message());
        failed_ = true;
        return false;
    }
    return true;
}

void Walk::start() {
    // With an empty folder path the file names stand alone and resolve against the working
    // directory, so there is nothing to create.
    if (!out_dir_.empty())
        (void)vornakel::create_folders(out_dir_, 0700);  // a folder that cannot be made fails the writes
    std::string sounds{SOUNDS_HEADER};
    for (const std::string_view cue : MENU_CUES) {
        // A cue that is not loaded gets a row with 0 samples instead of being left out.
        const auto samples = app_.ui_sounds.get(cue);
        sounds += fmt::format("{}\t{}\n", cue, samples ? samples->size() : 0);
    }
    write(out_dir_ / "sounds.tsv", sounds, "sounds.tsv");
    // Names already in the log are skipped this way. Without the mark the first step's row would
    // also list the sounds played before the walk began.
    sound_mark_ = app_.played_sounds.size();
}

// Input of the common frame, of typed keys and of drawn waits passes through here, so a set
// `input` hook sees all of it and the App's own handler gets none.
void Walk::give(const MenuInput& in) {
    if (input)
        input(in);
    else
        app_.handle_menu_input(in);
}

// A framebuffer with a zero side is laid out as one pixel there, so update_view never gets a zero
// size.
void Walk::lay_out() {
    app_.update_view(std::max<std::uint32_t>(fb_.width, 1), std::max<std::uint32_t>(fb_.height, 1));
}

void Walk::draw() { app_.draw_menu(fb_, app_.now()); }

// Key, wheel, button and pointer steps only prepare the common frame's input. The other kinds act
// first, and the frame then follows with the pointer and button as they stand. Even a step of kind
// None gets its frame and its log row.
void Walk::step(std::size_t number, std::string_view text) {
    const Step s = match_step(text);
    std::vector<Key> keys;
    std::int32_t wheel = 0;
    // Starts from `held`, so a hold lasts through later steps until a release. A click sets only
    // this local, so the button is down for one frame and back to `held` in the next step.
    bool button = held;
    switch (s.kind) {
    case StepKind::None: break;
    case StepKind::Hold: held = button = true; break;
    case StepKind::Release: held = button = false; break;
    case StepKind::Click: button = true; break;
    case StepKind::Key: keys.push_back(script_key(s.arg)); break;
    case StepKind::Move: {
        const auto [x, y] = move_point(s.arg);
        // The stored point is relative to the frame offset: with an offset of 10,20 a move to
        // 110,220 stores 100,200. The offset is negated as a 64-bit number and the sum saturates,
        // so extreme script values clamp instead of overflowing. The point stays set for the steps
        // that follow.
        pointer = Point{vornakel::saturating_add(x, -std::int64_t{app_.frame_offset.first}),
                        vornakel::saturating_add(y, -std::int64_t{app_.frame_offset.second})};
        break;
    }
    case StepKind::Wheel: wheel = signed_number(s.arg).value_or(0); break;
    case StepKind::Type:
        // Each typed key is an input of its own with its own shift state, given without layout or
        // drawing in between. Three keys make three inputs, then one common frame without keys and
        // one log row.
        for (const auto& [key, shift] : typed_keys(s.arg)) {
            MenuInput in;
            in.keys = {key};
            in.pointer = pointer;
            in.shift_down = shift;
            give(in);
        }
        break;
    case StepKind::Result: app_.result_key(script_key(s.arg)); break;
    case StepKind::BriefingKey: app_.briefing_key(script_key(s.arg)); break;
    case StepKind::ReadyAt:
        // An argument that is no number clears the fixed clock, and the ready room goes back to
        // its running time.
        app_.briefing_phase = unsigned_number(s.arg);
        app_.update_briefing();
        break;
    case StepKind::IntroEnd: intro_end(); break;
    case StepKind::Shot: shot(s.arg); break;
    case StepKind::Wait: wait(unsigned_number(s.arg).value_or(0), false); break;
    case StepKind::WaitDraw: wait(unsigned_number(s.arg).value_or(0), true); break;
    case StepKind::FixtureWin: win(); break;
    case StepKind::FixtureProgress: progress(s.arg); break;
    case StepKind::FixtureLanMap: lan_map(s.arg); break;
    case StepKind::FixtureLanPeer: lan_peer(s.arg); break;
    }
    frame(number, text, std::move(keys), wheel, button);
}

// The view is laid out before the input, so that hits are tested against the current screen, and
// again after it, because the input may have changed the screen that is about to be drawn.
void Walk::frame(std::size_t number, std::string_view text, std::vector<Key> keys, std::int32_t wheel, bool button) {
    MenuInput in;
    // Must come before the move on the next line, which empties `keys`.
    in.shift_down = std::find(keys.begin(), keys.end(), Key::LeftShift) != keys.end();
    in.keys = std::move(keys);
    in.pointer = pointer;
    in.wheel = wheel;
    in.left_down = button;
    lay_out();
    give(in);
    lay_out();
    draw();

    const std::string screen = screen_name(app_.menu_screen);
    // `prev_screen_` starts empty, so the first step writes an image too. Lan and Hotkeys are
    // written at each step because their content changes while the screen name stays the same.
    if (screen != prev_screen_ || text == "move:1122:1039" || screen == "Lan" || screen == "Hotkeys") {
        const std::string name = frame_image_name(number, screen);
        if (auto written = fb_.write_bmp(out_dir_ / name); !written) {
            err_ << fmt::format("{} write failed: {}\n", name, written.error().message());
            failed_ = true;
        }
    }
    prev_screen_ = screen;

    // `take` is at most the log's size, so the start index below cannot wrap.
    const std::size_t take = fresh_sounds(sound_mark_, app_.played_sounds.size());
    std::string sounds;
    for (std::size_t i = app_.played_sounds.size() - take; i < app_.played_sounds.size(); ++i) {
        if (!sounds.empty())
            sounds += '+';
        sounds += app_.played_sounds[i];
    }
    sound_mark_ = app_.played_sounds.size();

    // The five fields follow the columns of WALK_LOG_HEADER, and the state is read after the input
    // and the drawing.
    log_ += fmt::format("{}\t{}\t{}\t{}\t{}\n", number, text, screen, sounds, state_text(app_));
}

void Walk::shot(std::string_view name) {
    // The name becomes part of a file name: a slash would point into another folder and a NUL
    // would end the path early. A refused name fails the walk's exit status, but the step still
    // gets its frame and row.
    if (name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos) {
        err_ << fmt::format("menu script: bad file name {}\n", debug_form::quoted(name));
        failed_ = true;
        return;
    }
    // The phase is set before drawing so that the shot does not catch a screen halfway through its
    // slide.
    app_.swish_phase = 2;
    app_.swish_frames = 0;
    draw();
    const std::string file = fmt::format("shot-{}.bmp", name);
    if (auto written = fb_.write_bmp(out_dir_ / file); !written) {
        err_ << fmt::format("{} write failed: {}\n", file, written.error().message());
        failed_ = true;
    }
    std::string state = "settled";
    // Read after the draw, so the message tells the phase the draw left behind. Any phase other
    // than 0 and 1 counts as settled.
    if (app_.swish_phase == 0)
        state = fmt::format("out step {}", app_.swish_frames);
    else if (app_.swish_phase == 1)
        state = fmt::format("in step {}", app_.swish_frames);
    err_ << fmt::format("shot {}: {}\n", name, state);
}

// The plain form only updates the App every 10 ms. The drawing form runs whole frames about 16 ms
// apart, with the pointer but no keys. Neither adds a log row; the step's common frame does that
// afterwards.
void Walk::wait(std::uint64_t ms, bool drawing) {
    const Clock::time_point end = deadline(app_.now(), ms);
    std::uint64_t frames = 0;
    double sum_ms = 0, worst_ms = 0;
    while (app_.now() < end) {
        if (!drawing) {
            app_.update();
            sleep_(std::chrono::milliseconds(10));
            continue;
        }
        MenuInput in;
        in.pointer = pointer;
        lay_out();
        give(in);
        app_.update();
        // Only the draw is timed; layout, input, update and sleep stay outside. Draws of 4 and 8
        // ms report a mean of 6.0 and a worst of 8.0.
        const Clock::time_point t0 = app_.now();
        draw();
        const double took = std::chrono::duration<double, std::milli>(app_.now() - t0).count();
        ++frames;
        sum_ms += took;
        worst_ms = std::max(worst_ms, took);
        sleep_(std::chrono::milliseconds(16));
    }
    // A wait that is over at once has no frames, and the mean would divide by zero.
    if (drawing && report_fps_ && frames > 0)
        err_ << fmt::format("draw {}: {} frames, mean {:.1f} ms, worst {:.1f} ms\n",
                            vornakel::menu::to_string(app_.menu_screen), frames, sum_ms / static_cast<double>(frames),
                            worst_ms);
}

void Walk::win() {
    for (std::size_t i = 0; i < app_.world.players.size(); ++i)
        if (i != app_.local_player)
            app_.world.players[i].defeated = true;
    // Both flags are cleared before update(), so that it runs with neither the menu nor the
    // briefing shown.
    app_.menu_shown = false;
    app_.briefing_shown = false;
    app_.update();
    // The result shows at once instead of at the next multiple of the panel's ticks.
    app_.result_countdown = 0;
}

// Takes "k=v" with k from 1 to 6: "3=5" sets next[2] to 5. A malformed argument or an empty store
// changes nothing.
void Walk::progress(std::string_view arg) {
    const std::size_t eq = arg.find('=');
    if (eq == std::string_view::npos)
        return;
    const auto k = unsigned_number(arg.substr(0, eq), UINT8_MAX);
    const auto v = unsigned_number(arg.substr(eq + 1), UINT16_MAX);
    auto& store = app_.profiles;
    if (!k || *k < 1 || *k > 6 || !v || store.profiles.empty())
        return;
    // The same choice as progress_profile() in the state text, so the change shows in the "next"
    // field of the Mission screen.
    auto& profile = store.selected && *store.selected < store.profiles.size() ? store.profiles[*store.selected]
                                                                              : store.profiles.front();
    profile.progress.next[*k - 1] = static_cast<std::uint16_t>(*v);
}

// Takes the first map from `melee_start` on that has the tag in front of its title and room for n
// players. The closing bracket keeps "(1)" from matching "(12)". Without a match the earlier
// choice stays.
void Walk::lan_map(std::string_view arg) {
    const std::uint64_t n = unsigned_number(arg).value_or(2);
    const std::string tag = fmt::format("({})", n);
    for (std::size_t i = std::min(app_.melee_start, app_.maps.size()); i < app_.maps.size(); ++i)
        if (starts_with(app_.maps[i].title, tag) && app_.maps[i].players >= n) {
            app_.lan_ui.map_index = i;
            return;
        }
}

void Walk::lan_peer(std::string_view arg) {
    const auto port = unsigned_number(arg, UINT16_MAX);
    vornakel::Sha256Digest hash{};
    // Hashes the map chosen at this moment, so a lan_map step has to come before this one to take
    // effect.
    if (app_.lan_ui.map_index < app_.maps.size())
        if (const auto bytes = vornakel::read_file(app_.maps[app_.lan_ui.map_index].path, MAX_HASHED_MAP))
            hash = vornakel::sha256(*bytes);
    vornakel::net::Announce a;
    // Counted before the entry is added, so the first peer in an empty list is "Peer1".
    a.title = fmt::format("Peer{}", app_.lan_ui.found.size() + 1);
    a.map_hash = hash;
    a.port = static_cast<std::uint16_t>(port.value_or(FAKE_PEER_PORT));
    a.players = 1;
    a.starting = false;
    a.game_type = 0;
    a.map_width = 0;
    a.map_height = 0;
    a.speed = 6;
    app_.lan_ui.found.emplace_back(vornakel::net::SocketAddrV4{vornakel::net::LOCALHOST, FAKE_PEER_PORT}, std::move(a));
}

void Walk::intro_end() {
    app_.intro_playing = false;
    app_.intro_cinematic.reset();
    app_.intro_playlist.clear();
    // exchange empties `intro_map` as it reads it, so a pending map is loaded only once. With none
    // pending the walk lands in the menu with its title music.
    if (const std::optional<std::size_t> pending = std::exchange(app_.intro_map, std::nullopt)) {
        app_.load_map(*pending, std::nullopt, app_.now());
    } else {
        app_.menu_shown = true;
        app_.play_music("title");
    }
}

// Call once, after the last step. The log is written and printed even when earlier outputs failed,
// and the status also covers refused shot names.
int Walk::finish() {
    write(out_dir_ / "walk.tsv", log_, "walk.tsv");
    out_ << log_;
    out_.flush();
    app_.flush_profiles(app_.now(), true);
    return failed_ ? 1 : 0;
}

int run(App& app, vornakel::Framebuffer& fb, std::string_view text, const vornakel::Env& env, std::ostream& out,
        std::ostream& err, Walk::Sleep sleep) {
    // Only the presence of VK_FPS counts, not its value.
    Walk walk(app, fb, script_output_folder(env, "walk"), out, err, env.raw("VK_FPS").has_value(), std::move(sleep));
    walk.start();
    // The steps are views into `text`, which must stay alive until the walk ends. They are
    // numbered from 0 in the log and the image names.
    const std::vector<std::string_view> steps = game_script::steps_of(text);
    for (std::size_t i = 0; i < steps.size(); ++i)
        walk.step(i, steps[i]);
    return walk.finish();
}

}  // namespace menu_walk

// The path argument is ignored; the output folder comes from the process environment.
int run_menu_script(App& app, vornakel::Framebuffer& fb, const std::filesystem::path&, std::string_view text) {
    return menu_walk::run(app, fb, text, vornakel::Env::process(), std::cout, std::cerr);
}

}  // namespace qm_view
