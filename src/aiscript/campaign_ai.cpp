/*
 * Runs one script thread for a player together with the tree of threads forked from it. `update`
 * opens one unit view and one memo for the whole pass and counts the tree once. `update_in` then
 * does a thread's upkeep, runs its instructions, runs its children and ends with defence, party
 * and research work. Forks made on the way raise the shared thread count, so the tree limit holds
 * across siblings within one step.
 */
#include "aiscript/campaign_ai.hpp"

#include <algorithm>
#include <utility>

#include "aiscript/memo.hpp"
#include "aiscript/unit_view.hpp"
#include "sim/world.hpp"

namespace vornakel::aiscript {

CampaignAi::CampaignAi(std::uint8_t player_index, AiScript s)
    : CampaignAi(player_index, s, SharedCode(decode(s.code()))) {}

CampaignAi::CampaignAi(std::uint8_t player_index, AiScript s, SharedCode code)
    : instructions(std::move(code)), record(std::move(s)), script(ai_script_value(record.id)),
      player(player_index) {}

std::size_t CampaignAi::label_index(std::uint16_t label) const {
    // Needs the instructions sorted by position. With instructions at bytes 0, 3 and 5, label 4
    // gives index 2; a label past the last one gives the list size, which `update_in` takes as the
    // end of the thread.
    const auto it = std::ranges::lower_bound(instructions, std::size_t{label}, {},
                                             &AiInstruction::position);
    return static_cast<std::size_t>(it - instructions.begin());
}

std::size_t CampaignAi::tree_size() const {
    std::size_t n = 1;
    for (const CampaignAi& c : children) n += c.tree_size();
    return n;
}

void CampaignAi::spawn_thread(std::uint16_t label) {
    if (children.size() >= CHILD_CAP || forked_labels.contains(label)) return;
    if (std::size_t{depth} + 1 > TREE_DEPTH_CAP) return;
    // During an update the running count covers the whole tree; outside one, `tree_size` sees just
    // this thread and those below it.
    const std::size_t threads = room_.threads ? *room_.threads : tree_size();
    if (threads >= TREE_THREAD_CAP) return;
    // Recorded after the limit checks, so a fork refused for lack of room can be tried again
    // later.
    forked_labels.insert(label);
    // The same script: the decoded list is shared, not decoded again.
    CampaignAi child(player, record, instructions);
    child.pc = label_index(label);
    child.persistent = persistent;
    child.army_topup = army_topup;
    child.start_point = start_point;
    child.depth = static_cast<std::uint8_t>(depth + 1);
    children.push_back(std::move(child));
    if (room_.threads) ++*room_.threads;
}

void CampaignAi::update(sim::World& world, std::optional<sim::Point> target) {
    const UnitViewScope view(world, player);
    const ActionMemoScope memo;
    std::size_t threads = tree_size();
    update_in(world, target, threads);
}

void CampaignAi::update_in(sim::World& world, std::optional<sim::Point> target,
                           std::size_t& threads) {
    if (player >= world.players.size()) return;
    if (town_started) worker_upkeep(world);  // supply upkeep included
    keep_workers_mining(world);
    if (town_started) army_top_up(world);

    if (pc >= instructions.size()) {
        done = true;
    } else if (!done && world.tick >= wake_tick) {
        room_.threads = &threads;
        for (std::size_t n = 0; n < STEP_INSTRUCTION_CAP; ++n) {
            ++executed;
            if (!execute(world, target, instructions[pc]) || pc >= instructions.size()) break;
        }
        // The count is a local of `update`, so the pointer must not outlive the instruction loop.
        room_.threads = nullptr;
    }

    // A child only forks below itself, so this list keeps its size while the children run.
    for (CampaignAi& child : children) child.update_in(world, target, threads);
    std::erase_if(children, [](const CampaignAi& c) { return c.done; });

    answer_attack(world);
    gather_party(world, target);
    start_pending_research(world);
}

}  // namespace vornakel::aiscript
