// The game script's logs: the one-line state summary of each step-log row, the cue log's rows and
// the unit dump. Reading them never changes the game.
#include <array>
#include <cstdlib>
#include <map>
#include <variant>

#include <fmt/format.h>

#include "core/utf8.hpp"
#include "debug_form.hpp"
#include "game_script.hpp"

namespace qm_view::game_script {

namespace {

namespace sim = vornakel::sim;

// Turns the state of the game into text for the script's logs. state_summary builds the one line
// that ends a step-log row, with helpers for the first selected unit and for lists of names, and
// unit_dump makes a table of the live units. log_new_cues is the one routine that keeps its place
// between calls: it moves the Run's read position on and appends to its cue log. Type names and
// cue texts pass through tsv_field, so a tab or line break inside them cannot split a row.
std::string type_name_of(const App& app, std::uint16_t unit_type) {
    const std::string* name = app.game_data ? app.game_data->strings.get(unit_type) : nullptr;
    return name ? tsv_field(*name) : std::string();
}

// There are 256 sub-pixels to a pixel, and the division goes toward zero: 300 gives 1 and -300
// gives -1, not -2.
std::int32_t whole(std::int32_t sub_pixels) { return sub_pixels / 256; }

// Takes the local player if that index exists, else the owner of the first selected unit, else 0.
// The 0 comes back even when there are no players, so the caller checks the index again.
std::uint8_t reporting_player(const App& app) {
    const std::size_t players = app.world.players.size();
    if (app.local_player < players)
        return static_cast<std::uint8_t>(app.local_player);
    if (const sim::SimUnit* u = app.first_selected(); u && u->owner < players)
        return u->owner;
    return 0;
}

std::string first_unit(const App& app, const sim::SimUnit& u) {
    std::string out = fmt::format(
        "{}@({},{}) order={} carry={} prod={} done={} remaining={} winner={}", type_name_of(app, u.unit_type),
        whole(u.x), whole(u.y), u.order.debug(), u.carried_amount,
        debug_form::list(u.production_queue, [](const sim::Order& o) { return o.debug(); }),
        debug_form::value(u.completed), u.work_timer, debug_form::optional(app.world.winner));
    // Only attack and gather orders name a target here. Other orders, and a target id that no
    // longer finds a unit, leave the target part out.
    std::optional<std::uint32_t> target;
    if (const auto* a = u.order.get<sim::Order::AttackUnit>())
        target = a->target;
    else if (const auto* g = u.order.get<sim::Order::Gather>())
        target = g->resource;
    if (target)
        if (const sim::SimUnit* t = app.world.unit(*target)) {
            // Both axes are summed in sub-pixels and divided once, so fractions add up: offsets of
            // 200 and 100 give 300 / 256 = 1, where dividing each first would give 0. The 64-bit
            // operands keep the differences from overflowing.
            const std::int64_t dist =
                (std::abs(std::int64_t{t->x} - u.x) + std::abs(std::int64_t{t->y} - u.y)) / 256;
            out += fmt::format(" target={}@({},{}) dist={}", type_name_of(app, t->unit_type), whole(t->x),
                               whole(t->y), dist);
        }
    return out;
}

// Order and duplicates are kept. The separator depends on the index and not on the text so far, so
// a type without a name still holds its place, as in "A++B".
std::string joined_names(const App& app, const std::vector<std::uint16_t>& types) {
    std::string out;
    for (std::size_t i = 0; i < types.size(); ++i) {
        if (i)
            out += '+';
        out += type_name_of(app, types[i]);
    }
    return out;
}

}  // namespace

// state_summary leaves these types out of the per-player counts, and unit_dump adds the remaining
// amount to their rows.
bool is_resource_type(std::uint16_t unit_type) {
    return unit_type == 176 || unit_type == 177 || unit_type == 178 || unit_type == 188;
}

// Each character is replaced one for one, so the length stays the same and a CR LF pair becomes
// two blanks.
std::string tsv_field(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    return out;
}

std::string state_summary(const App& app) {
    const sim::World& w = app.world;
    std::string out;
    out.reserve(512);

    // 1: camera, card page, targeting and the first selected unit.
    const auto targeting = debug_form::optional(app.targeting, [](const std::pair<vornakel::Act, std::uint16_t>& t) {
        return fmt::format("({}, {})", debug_form::streamed(t.first), t.second);
    });
    const sim::SimUnit* first = app.first_selected();
    out += fmt::format("camera={} card={} target={} first=[{}] ", fmt::format("({}, {})", app.camera.first, app.camera.second),
                       debug_form::optional(app.card_page), targeting, first ? first_unit(app, *first) : "");

    // 2: the reporting player's economy, the selection, the card and the players.
    const std::uint8_t player = reporting_player(app);
    // Null when the world has no such player; minerals and gas then print as 0.
    const sim::Player* p = player < w.players.size() ? &w.players[player] : nullptr;
    std::string selected;
    // Tracks whether a name was added, because an empty first name would make a test on the text
    // itself drop the separator.
    bool any = false;
    for (const std::uint32_t id : app.selection)
        if (const sim::SimUnit* u = w.unit(id)) {
            if (any)
                selected += '+';
            any = true;
            selected += type_name_of(app, u->unit_type);
        }
    // The map sorts by name, so the output does not depend on the order of the unit list, and
    // types that share a name are counted together.
    std::map<std::string, std::size_t> own;
    // Units with an owner number of 12 or more are not counted in the players field.
    std::array<std::size_t, 12> owned{};
    for (const sim::SimUnit& u : w.units) {
        if (!u.alive)
            continue;
        if (u.owner == player)
            ++own[type_name_of(app, u.unit_type)];
        if (u.owner < owned.size() && !is_resource_type(u.unit_type))
            ++owned[u.owner];
    }
    std::string units, players;
    for (const auto& [name, count] : own)
        units += fmt::format("{}{}={}", units.empty() ? "" : " ", name, count);
    // Owners without units are skipped, so 12 units of player 0 and 4 of player 3 print as "p0:12
    // p3:4".
    for (std::size_t k = 0; k < owned.size(); ++k)
        if (owned[k])
            players += fmt::format("{}p{}:{}", players.empty() ? "" : " ", k, owned[k]);
    out += fmt::format(
        "tick={} minerals={} gas={} supply={}/{} selected=[{}] commands=[{}] build={} units=[{}] status={} result={} "
        "players=[{}]",
        w.tick, p ? p->minerals : 0, p ? p->gas : 0, w.supply_used(player), w.supply_cap(player), selected,
        joined_names(app, app.card_units), app.placing ? type_name_of(app, *app.placing) : "", units,
        debug_form::quoted(app.status_text), debug_form::optional(app.game_result), players);

    // 3: the end-of-game panel and the deciding tick.
    const bool dialog = app.result_panel && app.result_countdown == 0 && app.game_result.has_value();
    // elapsed follows the current tick until there is a result and then stays at result_tick, even
    // if the game runs on.
    out += fmt::format(" dialog={} elapsed={}", debug_form::value(dialog), app.game_result ? app.result_tick : w.tick);

    // 4: the campaign AI threads.
    out += " ais=[";
    for (std::size_t i = 0; i < app.campaign_ais.size(); ++i) {
        const auto& ai = app.campaign_ais[i];
        // The script id packs four characters with the lowest byte first, so 0x44434241 prints as
        // ABCD. The lossy decoding copes with bytes that are not valid UTF-8. A finished thread is
        // marked with a trailing "!".
        const std::uint8_t id[4] = {static_cast<std::uint8_t>(ai.script), static_cast<std::uint8_t>(ai.script >> 8),
                                    static_cast<std::uint8_t>(ai.script >> 16), static_cast<std::uint8_t>(ai.script >> 24)};
        out += fmt::format("{}p{}:{}@{}{}", i ? " " : "", ai.player, vornakel::decode_utf8_lossy(vornakel::ByteSpan(id, 4)),
                           ai.pc, ai.finished() ? "!" : "");
    }
    out += ']';
    return out;
}

void log_new_cues(Run& run) {
    const sim::World& w = run.app.world;
    if (!w.triggers)
        return;
    const std::vector<vornakel::TriggerCue>& queue = w.triggers->cues;
    // If the queue has become shorter than the read position, nothing is logged and the position
    // falls back: after 5 read entries, a queue of 3 gives from = 3 and cue_read = 3.
    const std::size_t from = std::min(run.cue_read, queue.size());
    run.cue_read = queue.size();
    const std::vector<std::string>& strings = run.app.scenario.strings;
    const auto string_of = [&](std::uint32_t n) {
        // String numbers count from 1. Zero and numbers past the end give an empty text, and the
        // cue still gets its row.
        return n >= 1 && n <= strings.size() ? std::string_view(strings[n - 1]) : std::string_view();
    };
    // Rows carry the tick at which they are logged, not one stored with the cue, so calling this
    // less often makes the ticks coarser. Cues that are neither text nor sound add no row but
    // count as read.
    for (std::size_t i = from; i < queue.size(); ++i) {
        if (const auto* text = std::get_if<vornakel::TriggerCue::Text>(&queue[i].cue))
            run.cue_log += fmt::format("{}\ttext\t{}\n", w.tick, tsv_field(string_of(text->string)));
        else if (const auto* sound = std::get_if<vornakel::TriggerCue::Sound>(&queue[i].cue))
            run.cue_log += fmt::format("{}\twav\t{}\n", w.tick, tsv_field(string_of(sound->string)));
    }
}

std::string unit_dump(const App& app) {
    std::string out(UNIT_DUMP_HEADER);
    // The 96 bytes per unit are only an estimate to save regrowth; longer rows still fit.
    out.reserve(app.world.units.size() * 96 + out.size());
    for (const sim::SimUnit& u : app.world.units) {
        if (!u.alive)
            continue;
        // Only the first waypoint is shown, while the path column gives how many there are.
        const std::string next =
            u.waypoints.empty()
                ? std::string("None")
                : fmt::format("Some(({}, {}))", whole(u.waypoints.front().x), whole(u.waypoints.front().y));
        // Hit points are also stored in 256ths, so 10240 prints as 40.
        out += fmt::format("{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}", u.id, u.owner, type_name_of(app, u.unit_type),
                           whole(u.x), whole(u.y), u.hp / 256, u.order.debug(), u.waypoints.size(), next);
        // The parts from here on go beyond the nine header columns and appear only for some units,
        // so each carries its own key.
        if (is_resource_type(u.unit_type))
            out += fmt::format("\tres={}", u.resource_amount);
        if (u.anim)
            out += fmt::format("\tanim={} move={} fling={} ended={} ignore={} tick={}", u.anim->slot,
                               static_cast<std::int32_t>(u.anim->speed), static_cast<std::int32_t>(u.anim->speed_override),
                               debug_form::value(u.anim->ended), debug_form::value(u.anim->held), u.anim->executed);
        out += '\n';
    }
    return out;
}

}  // namespace qm_view::game_script
