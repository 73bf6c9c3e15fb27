// What the threads of one root learn of the World during one update, kept while the World
// stays as it was. Inside an update only the threads' own commands change the World, and each
// that succeeds counts a change (`noted`); a count or an attempt that changed nothing gives the
// same answer again until the next change. A 256-thread tree whose threads all ask for the
// same things so costs about what one thread does, with the same results: an attempt is
// skipped only where running it again would change nothing and answer the same.
//
// A tree can still make a new attempt after each change, every instruction of every thread (a
// unit spawned, then a build asked for, in a loop of 256 threads): the attempts of one update
// are bounded, and past the bound an attempt fails quietly like one that finds no builder, to
// be made again at a later step. Scripts of a few threads stay far below it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <unordered_map>

namespace vornakel::aiscript {

inline constexpr std::size_t TREE_ATTEMPT_CAP = 1024;  // attempts of one root's tree in one update

struct ActionMemo {
    struct Entry {
        std::uint64_t at = 0;  // `changes` it was made at
        std::int32_t value = 0;
    };
    std::uint64_t changes = 0;
    std::size_t attempts_left = TREE_ATTEMPT_CAP;
    std::unordered_map<std::uint64_t, Entry> counts;
    std::unordered_map<std::uint64_t, Entry> fruitless;  // attempts that changed nothing, and their answer
    // Ground paths between two points (start x, y, goal x, y): terrain and regions never change
    // within an update, so these answers hold whatever the threads do.
    std::map<std::array<std::int32_t, 4>, bool> paths;
};

// Makes a memo the active one on this thread for its lifetime, unless one is active already.
class ActionMemoScope {
public:
    ActionMemoScope();
    ~ActionMemoScope();
    ActionMemoScope(const ActionMemoScope&) = delete;
    ActionMemoScope& operator=(const ActionMemoScope&) = delete;

private:
    ActionMemo memo_;
    bool outer_ = false;
};

// While one lives, updates on this thread keep no memo: every count and attempt is made afresh
// and none is bounded, the form the memo must agree with.
class ActionMemoOff {
public:
    ActionMemoOff();
    ~ActionMemoOff();
    ActionMemoOff(const ActionMemoOff&) = delete;
    ActionMemoOff& operator=(const ActionMemoOff&) = delete;

private:
    bool was_off_ = false;
};

// The active memo; none outside an update.
ActionMemo* active_memo();

// Counts a change of the World when a command succeeded; passes its result on.
template <typename R>
R noted(R result) {
    if (result)
        if (ActionMemo* m = active_memo()) ++m->changes;
    return result;
}

enum class MemoKind : std::uint64_t { CountOf = 1, Have, Had, Build, Train, TrainOrMorph, Research, Supply, Mining };

// What an answer depends on besides the World: the kind, the player, a type or research and
// the thread's cap for it (256 for none).
inline std::uint64_t memo_key(MemoKind kind, std::uint8_t player, std::uint32_t what, std::uint16_t cap = 0) {
    return static_cast<std::uint64_t>(kind) << 56 | std::uint64_t{player} << 48 | std::uint64_t{cap} << 32 | what;
}

// A count of the World, counted again only after a change.
template <typename F>
std::int32_t counted(std::uint64_t key, F count) {
    ActionMemo* m = active_memo();
    if (!m) return count();
    if (const auto it = m->counts.find(key); it != m->counts.end() && it->second.at == m->changes)
        return it->second.value;
    const std::int32_t n = count();
    m->counts[key] = {m->changes, n};
    return n;
}

// Whether the update has used up its attempts.
inline bool attempts_spent() {
    const ActionMemo* m = active_memo();
    return m && m->attempts_left == 0;
}

// Runs an attempt unless the same one changed nothing since the last change; its answer.
template <typename F>
bool remembered(std::uint64_t key, F attempt) {
    ActionMemo* m = active_memo();
    if (!m) return attempt();
    if (const auto it = m->fruitless.find(key); it != m->fruitless.end() && it->second.at == m->changes)
        return it->second.value != 0;
    if (m->attempts_left == 0) return false;
    --m->attempts_left;
    const std::uint64_t before = m->changes;
    const bool answer = attempt();
    if (m->changes == before) m->fruitless[key] = {before, answer};
    return answer;
}

}  // namespace vornakel::aiscript
