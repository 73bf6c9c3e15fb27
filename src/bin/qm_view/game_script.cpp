// The run of a game script: its start, the step loop, the routines the steps share, and the end
// with its two logs.
#include "game_script.hpp"

#include <algorithm>
#include <iostream>

#include <fmt/format.h>

#include "core/files.hpp"
#include "core/saturating.hpp"
#include "debug_form.hpp"
#include "headless.hpp"
#include "menu.hpp"
#include "script_output.hpp"
#include "user_folders.hpp"

namespace qm_view {

namespace game_script {

// Plays a text script against one match. run_script builds a Run, calls start once, passes it the
// steps in order and ends with finish, which writes both logs. Run::step finds a handler by the
// first word, lets it act and then logs the state it left; handlers reach the game through frame,
// which hands one input to the App and then draws. The pointer is kept in Run, so it carries over
// from step to step. Points given by the script pass through to_frame, while the world and console
// helpers already yield frame points.
std::filesystem::path output_folder(const vornakel::Env& env) { return script_output_folder(env, "game"); }

// The size is halved before it is added, so x = 10 and w = 33 give 26. The sum is formed in 64
// bits and clamped, so it cannot wrap.
Point centre(const vornakel::ui::Rect& r) {
    return {vornakel::saturate_i32(std::int64_t{r.x} + r.w / 2), vornakel::saturate_i32(std::int64_t{r.y} + r.h / 2)};
}

// Multiplying before dividing keeps the precision: 50 percent of a width of 33 is 1650 / 100 = 16,
// where dividing first would give 0. Percentages are not limited to 0..100, so a step can aim
// outside the rectangle.
Point percent_point(const vornakel::ui::Rect& r, std::int32_t px, std::int32_t py) {
    return {vornakel::saturate_i32(std::int64_t{r.x} + std::int64_t{px} * r.w / 100),
            vornakel::saturate_i32(std::int64_t{r.y} + std::int64_t{py} * r.h / 100)};
}

// The match is exact, and the pointer table comes first, so it would win if both tables held the
// same word.
const StepKind* find_step(std::string_view word) {
    for (const std::span<const StepKind> table : {pointer_steps(), key_steps()})
        for (const StepKind& k : table)
            if (k.word == word)
                return &k;
    return nullptr;
}

Run::Run(App& app_, vornakel::Framebuffer& fb_, std::filesystem::path out_dir_, std::ostream& err_, Draw draw)
    : app(app_), fb(fb_), out_dir(std::move(out_dir_)), err(err_), draw_(std::move(draw)) {}

void Run::start() {
    if (!out_dir.empty())
        (void)vornakel::create_folders(out_dir, 0700);  // a folder that cannot be made fails the writes later
    // Must be read before load_map, since a changed generation is the only sign of success used
    // here.
    const std::uint64_t generation = app.match_generation;
    app.load_map(app.map_index);
    // load_map raises the generation only when the map loaded.
    map_loaded = app.match_generation != generation;
    if (!map_loaded) {
        const std::string title =
            app.map_index < app.maps.size() ? app.maps[app.map_index].title : fmt::format("#{}", app.map_index);
        err << fmt::format("game script: cannot load map {}\n", title);
    }
    // Cleared after a failed load too, because the steps still run then; run_script turns the
    // failure into exit status 1.
    app.intro_playing = false;
    app.menu_shown = false;
    app.briefing_shown = false;
    // With the menu flags clear, the layout sets GAME_PILLARBOX from the pillarbox option.
    app.update_view(std::max<std::uint32_t>(fb.width, 1), std::max<std::uint32_t>(fb.height, 1));
    draw();
}

// An unknown word still gets its row, so the row numbers stay equal to the step indices, which
// count from 0.
void Run::step(std::size_t number, std::string_view text) {
    const std::vector<std::string_view> words = words_of(text);
    if (const StepKind* kind = find_step(words[0]))
        kind->run(*this, words);
    else
        err << fmt::format("game script: unknown step {}\n", debug_form::quoted(words[0]));
    step_log += fmt::format("{}\t{}\t{}\n", number, text, state_summary(app));
}

bool Run::finish() {
    bool ok = true;
    // A failed write does not end the loop, so game.tsv is still tried when cues.tsv fails.
    for (const auto& [name, text] : {std::pair<std::string_view, const std::string&>{"cues.tsv", cue_log},
                                     std::pair<std::string_view, const std::string&>{"game.tsv", step_log}}) {
        const auto bytes = vornakel::ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        if (auto written = vornakel::write_file_atomic(out_dir / name, bytes); !written) {
            err << fmt::format("{} write failed: {}\n", name, written.error().message());
            ok = false;
        }
    }
    return ok;
}

GameInput Run::idle_input() const {
    GameInput in;
    in.pointer = pointer;
    return in;
}

// The App's pointer is set before the input is handled so that both agree, and the draw comes last
// so that the picture shows the result.
void Run::frame(const GameInput& in) {
    app.pointer = in.pointer;
    app.handle_game_input(in);
    draw();
}

void Run::draw() {
    if (draw_)
        draw_(app, fb);
    else
        app.draw(fb);
}

// With an offset of 80, script x 100 becomes frame x 20. The offset is widened before it is
// negated, so the negation cannot overflow.
Point Run::to_frame(std::int32_t x, std::int32_t y) const {
    return {vornakel::saturating_add(x, -std::int64_t{app.frame_offset.first}),
            vornakel::saturating_add(y, -std::int64_t{app.frame_offset.second})};
}

void Run::click(Point p, bool right, bool shift, bool ctrl) { click_frame(to_frame(p.first, p.second), right, shift, ctrl); }

// The same input is reused for the release, so shift and ctrl are still held when the button comes
// up.
void Run::click_frame(Point p, bool right, bool shift, bool ctrl) {
    pointer = p;
    GameInput in = idle_input();
    in.shift = shift;
    in.ctrl = ctrl;
    in.mouse_left = !right;
    in.mouse_right = right;
    frame(in);
    in.mouse_left = false;
    in.mouse_right = false;
    frame(in);
}

// The added half aims at the middle of the world pixel: with the camera at 100, wx 110 and a scale
// of 2, 10.5 * 2 gives 21. Only x gets the game_rect offset; y counts from the top of the frame.
Point Run::world_to_frame(std::int64_t wx, std::int64_t wy) const {
    const auto [kx, s] = app.view_scales();
    const float dx = static_cast<float>(wx - app.camera.first) + 0.5f;
    const float dy = static_cast<float>(wy - app.camera.second) + 0.5f;
    return {vornakel::saturating_add(vornakel::trunc_to_i32(dx * kx), app.game_rect.x), vornakel::trunc_to_i32(dy * s)};
}

vornakel::ui::Rect Run::console_rect(std::string_view layout, std::uint32_t id, vornakel::ui::Rect fallback) const {
    return app.hud_element(layout, id, fallback);
}

// The view points into the game data's own string, so it must not outlive that data.
std::string_view Run::type_name(std::uint16_t unit_type) const {
    const std::string* name = app.game_data ? app.game_data->strings.get(unit_type) : nullptr;
    return name ? std::string_view{*name} : std::string_view{};
}

int run_script(App& app, vornakel::Framebuffer& fb, std::string_view text, const vornakel::Env& env,
               std::ostream& err, Run::Draw draw) {
    Run run(app, fb, output_folder(env), err, std::move(draw));
    run.start();
    const std::vector<std::string_view> steps = steps_of(text);
    for (std::size_t i = 0; i < steps.size(); ++i)
        run.step(i, steps[i]);
    // Runs after a failed map load as well, so the logs are written before the exit status is
    // formed.
    const bool written = run.finish();
    return run.map_loaded && written && !run.write_failed ? 0 : 1;
}

}  // namespace game_script

int run_game_script(App& app, vornakel::Framebuffer& fb, const std::filesystem::path&, std::string_view text) {
    return game_script::run_script(app, fb, text, vornakel::Env::process(), std::cerr);
}

}  // namespace qm_view
