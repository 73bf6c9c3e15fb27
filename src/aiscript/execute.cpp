#include "aiscript/campaign_ai.hpp"

#include "sim/world.hpp"

namespace vornakel::aiscript {

bool CampaignAi::execute(sim::World& world, std::optional<sim::Point>, const AiInstruction& ins) {
    const auto wait = [&](std::uint64_t ticks) {
        wake_tick = world.tick + ticks;
        return false;
    };
    const auto next = [&] {
        ++pc;
        return true;
    };
    switch (ins.opcode) {
        case 0x00:  // Goto
            jump(ins.u16(0));
            return true;
        case 0x02:  // Wait
            ++pc;
            return wait(ins.u16(0));
        case 0x03:  // EnableTown
        case 0x04:  // EnableTownAlt
            town_started = true;
            return next();
        case 0x05:  // ForkArg
        case 0x6f:  // ForkArgB
            if (ins.operand_count >= 2) spawn_thread(ins.u16(1));
            return next();
        case 0x06:  // RequestBuild
            request_build(world, ins);
            return next();
        case 0x07:  // RequestUpgrade
        case 0x08:  // RequestTech
            request_research(world, ins);
            return next();
        case 0x23:  // ArmyOff
            army_topup = false;
            return next();
        case 0x24:  // Finish
        case 0x25:  // FinishB
        case 0x28:  // FinishC
            done = true;
            return false;
        case 0x32:  // SupplyUpkeepOnB
        case 0x33:  // SupplyUpkeepOn
            supply_upkeep = true;
            maintain_supply(world);
            return next();
        case 0x36:  // ArmyOn
            army_topup = true;
            return next();
        case 0x3b:  // SetWorkerCap
            if (const auto w = worker_type(world.players[player].race)) max_counts[*w] = ins.u8(0);
            return next();
        case 0x40:  // Call
            if (call_stack.size() >= CALL_STACK_CAP) call_stack.erase(call_stack.begin());
            call_stack.push_back(pc + 1);
            jump(ins.u16(0));
            return true;
        case 0x41:  // Return
            if (call_stack.empty()) return next();
            pc = call_stack.back();
            call_stack.pop_back();
            return true;
        case 0x47:  // WaitResearch
            if (!pending_research.empty()) return wait(24);
            return next();
        case 0x48:  // Fork
            spawn_thread(ins.u16(0));
            return next();
        case 0x4b:  // SetMax
            if (ins.operand_count >= 2) max_counts[ins.u16(1)] = ins.u8(0);
            return next();
        default:  // the remaining opcodes come with the interpreter
            return next();
    }
}

}  // namespace vornakel::aiscript
