// Lockstep turns: the commit every peer runs alike, and one turn of a client and of the host.
#include <algorithm>
#include <type_traits>

#include <fmt/format.h>

#include "core/result.hpp"
#include "net.hpp"
#include "replay.hpp"

namespace vornakel::net {

namespace {

namespace ra = sim::rec_act;

IoError invalid_data(std::string text) { return IoError{IoError::Kind::InvalidData, 0, std::move(text)}; }
IoError other(std::string text) { return IoError{IoError::Kind::Other, 0, std::move(text)}; }

// A peer may chat faster than a turn ends; more lines than this in one turn are dropped, so a
// flooding peer cannot grow the lists without bound.
constexpr std::size_t MAX_TURN_CHAT_LINES = 64;

// The unit an action commands: its first unit field. None for the kinds that name a player.
std::optional<std::uint32_t> acting_unit(const sim::RecAct& act) {
    // The choice is made at compile time for each kind of action. check_sender uses the result to
    // find the owner, so the field returned must be the unit that acts, not a target.
    return std::visit(
        [](const auto& a) -> std::optional<std::uint32_t> {
            using T = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<T, ra::Issue> || std::is_same_v<T, ra::Rally> ||
                          std::is_same_v<T, ra::MorphUnit> || std::is_same_v<T, ra::Cloak> ||
                          std::is_same_v<T, ra::Hangar> || std::is_same_v<T, ra::QueueOrder>) {
                return a.unit;
            } else if constexpr (std::is_same_v<T, ra::Train> || std::is_same_v<T, ra::Research> ||
                                 std::is_same_v<T, ra::Upgrade> || std::is_same_v<T, ra::Cancel> ||
                                 std::is_same_v<T, ra::CancelBuild> || std::is_same_v<T, ra::CancelAddon> ||
                                 std::is_same_v<T, ra::CancelMorph> || std::is_same_v<T, ra::Dequeue>) {
                return a.building;
            } else if constexpr (std::is_same_v<T, ra::Morph>) {
                return a.larva;
            } else if constexpr (std::is_same_v<T, ra::MorphBuilding>) {
                return a.source;
            } else if constexpr (std::is_same_v<T, ra::Addon>) {
                return a.parent;
            } else if constexpr (std::is_same_v<T, ra::Cast>) {
                return a.caster;
            } else if constexpr (std::is_same_v<T, ra::UnloadOne>) {
                return a.transport;
            } else if constexpr (std::is_same_v<T, ra::Nuke>) {
                return a.ghost;
            } else if constexpr (std::is_same_v<T, ra::ShieldBattery>) {
                return a.battery;
            } else if constexpr (std::is_same_v<T, ra::SpawnLarva>) {
                return a.hatchery;
            } else if constexpr (std::is_same_v<T, ra::Cheat> || std::is_same_v<T, ra::Beacon> ||
                                 std::is_same_v<T, ra::AiSpawn>) {
                return std::nullopt;
            } else {
                // The condition depends on T, so it fails only if a kind reaches this branch. A
                // new action kind does not compile until it is listed above.
                static_assert(sizeof(T) == 0, "every action kind names its actor");
            }
        },
        act.value);
}

}  // namespace

// ---- the commit ----

std::optional<std::uint8_t> Lockstep::player_of_peer(std::uint8_t peer) const {
    // Without a setup, peer and player numbers are the same. With one, the player is the index of
    // the slot that the peer occupies: if slot 0 holds peer 0, slot 1 no human and slot 2 peer 1,
    // then peer 1 commands player 2.
    if (!setup) return peer;
    for (std::size_t i = 0; i < setup->slots.size(); ++i) {
        const auto& o = setup->slots[i].occupant;
        if (o.kind == multiplayer::SetupOccupant::Kind::Human && o.peer == peer)
            return static_cast<std::uint8_t>(i);
    }
    return std::nullopt;  // an observer commands nobody
}

// Decides whether the peer may give this order at all; whether the order is possible is left to
// apply_act. It must depend only on state that all peers share, or they would apply different
// actions.
std::expected<void, sim::SimError> Lockstep::check_sender(const sim::World& world, std::uint8_t peer,
                                                          const sim::RecAct& act) const {
    // Cheats are off in LAN matches; every peer's AI makes its AiSpawn units itself.
    if (act.is<ra::Cheat>() || act.is<ra::AiSpawn>()) return std::unexpected(sim::SimError::Unsupported);
    const auto player = player_of_peer(peer);
    if (!player) return std::unexpected(sim::SimError::BadOwner);
    if (const auto* beacon = act.get<ra::Beacon>()) {
        // A beacon has no acting unit, so the player it names is compared directly.
        if (beacon->player != *player) return std::unexpected(sim::SimError::BadOwner);
        return {};
    }
    const auto id = acting_unit(act);
    const sim::SimUnit* u = id ? world.unit(*id) : nullptr;
    // A missing id, an unknown unit and a dead one are all BadUnit, tested before the owner is
    // read.
    if (!u || !u->alive) return std::unexpected(sim::SimError::BadUnit);
    if (u->owner != *player) return std::unexpected(sim::SimError::BadOwner);
    return {};
}

// Runs one turn: applies the actions of all peers, steps the world, then moves on to the next
// turn. Peers stay in step only if each calls it with the same lists in the same order, since an
// earlier action can change what a later one may do. Peer 0 goes first, and each list keeps its
// own order.
std::vector<Refusal> Lockstep::commit(sim::World& world, const std::vector<std::vector<sim::RecAct>>& per_peer) {
    std::vector<Refusal> local;
    for (std::size_t p = 0; p < per_peer.size(); ++p) {
        for (const sim::RecAct& act : per_peer[p]) {
            // Checked against the World as the earlier actions of this turn left it, on every
            // peer alike.
            std::expected<void, sim::SimError> ok =
                p <= 0xFF ? check_sender(world, static_cast<std::uint8_t>(p), act)
                          : std::unexpected(sim::SimError::BadOwner);
            if (ok) {
                // Recorded before it is applied and with the tick before the steps below. An
                // action that passes the sender check but is refused by apply_act is therefore in
                // the recording too, while one that fails the sender check is not.
                recording.push_back(sim::ActEntry{world.tick, act});
                ok = replay::apply_act(world, act);
            }
            // A refusal skips just that action. Every peer finds the same refusals, but each
            // reports only those of its own player.
            if (!ok && p == local_peer) local.push_back(Refusal{act, ok.error()});
        }
    }
    // At least one step is run, so a ticks_per_turn of 0 still moves the world forward.
    const std::uint32_t steps = std::max<std::uint32_t>(ticks_per_turn, 1);
    for (std::uint32_t i = 0; i < steps; ++i) ai::step_match(world, ais, 0);
    // Callers that need the number of the turn just played must have copied it before the commit.
    // The emptied slots make the host gather afresh next time.
    ++turn;
    slots.clear();
    return local;
}

// Makes the host read the peer's actions again, or use an empty list if its client is gone. Useful
// between a failed gather and the next try. Peer 0 is the host's own list and is left alone, as is
// a number beyond the slots.
void Lockstep::forget_peer_turn(std::uint8_t peer) {
    if (peer == 0 || peer >= slots.size()) return;
    slots[peer].reset();
}

replay::Recording Lockstep::to_recording() const {
    replay::Recording r;
    r.acts = recording;
    r.seed = sim::RANDOM_START;
    r.map_hash = Sha256Digest{};
    return r;
}

// ---- the client ----

std::expected<bool, IoError> client_turn(Lockstep& ls, sim::World& world, Transport& host,
                                         const std::vector<sim::RecAct>& acts) {
    // Kept because commit advances ls.turn, while the Sum sent afterwards must still name this
    // turn. The turn has a fixed order: send the actions, wait for the Bundle, commit, send the
    // hash, wait for the verdict. The result is true when the host reports a desync.
    const std::uint32_t t = ls.turn;
    std::size_t chat_lines = 0;
    auto take_chat = [&](const msg::Chat& c) {
        // The host relays the lines of many peers over this one connection, so the limit is
        // multiplied by the peer count. The counter covers both waits of the turn, and lines
        // beyond it are read but not kept.
        if (chat_lines++ < MAX_TURN_CHAT_LINES * MAX_BUNDLE_PEERS) ls.chat.emplace_back(c.from, c.text);
    };

    VK_TRY(host.send(msg::Turn{t, acts}));
    std::optional<msg::Bundle> bundle;
    while (!bundle) {
        Msg m = VK_TRY(host.recv());
        if (const auto* c = m.get<msg::Chat>()) {
            take_chat(*c);
        } else if (m.is<msg::Bye>()) {
            return std::unexpected(other(std::string(HOST_CLOSED)));
        } else if (auto* b = std::get_if<msg::Bundle>(&m.value)) {
            // A bundle for another turn ends the turn with an error, before anything is applied to
            // the world.
            if (b->turn != t) return std::unexpected(other(fmt::format("bundle turn {} != {}", b->turn, t)));
            bundle = std::move(*b);
        } else {
            return std::unexpected(invalid_data("expected Bundle, got " + m.debug()));
        }
    }

    // The client's own actions are applied from the bundle as well, not when they are sent, so
    // they take effect at the same point on every machine.
    std::vector<Refusal> refused = ls.commit(world, bundle->per_peer);
    ls.refused.insert(ls.refused.end(), refused.begin(), refused.end());
    // The hash is taken after the commit, the same point at which the host takes its own.
    VK_TRY(host.send(msg::Sum{t, replay::state_hash(world)}));

    for (;;) {
        Msg m = VK_TRY(host.recv());
        if (const auto* c = m.get<msg::Chat>()) {
            take_chat(*c);
        } else if (m.is<msg::Sum>()) {
            return false;
        } else if (m.is<msg::Desync>()) {
            return true;
        } else {
            return std::unexpected(invalid_data("expected Sum/Desync, got " + m.debug()));
        }
    }
}

// ---- the host ----

void relay_chat(std::span<Transport* const> clients, std::span<const std::pair<std::size_t, std::string>> lines) {
    // The number in each line is an index into clients, so the sender is shown as index + 1. The
    // sender is skipped, as are clients that have left, and a failed send does not keep the line
    // from the rest.
    for (const auto& [from, text] : lines) {
        for (std::size_t j = 0; j < clients.size(); ++j) {
            if (j == from || !clients[j]) continue;
            (void)clients[j]->send(msg::Chat{static_cast<std::uint8_t>(from + 1), text});
        }
    }
}

std::expected<bool, PeerError> host_turn_peers(Lockstep& ls, sim::World& world, std::span<Transport* const> clients,
                                               const std::vector<sim::RecAct>& own) {
    const std::size_t n = clients.size();
    // Slot 0 is the host and slot i + 1 is clients[i], so three clients need four slots. The size
    // differs after each commit, which empties the list. After an interrupted gather it still
    // matches, and the actions already received are kept.
    if (ls.slots.size() != n + 1) ls.slots.assign(n + 1, std::nullopt);
    if (!ls.slots[0]) ls.slots[0].emplace();
    // Added to what is there, so the host's actions from an interrupted call are not lost.
    ls.slots[0]->insert(ls.slots[0]->end(), own.begin(), own.end());
    const std::uint32_t t = ls.turn;

    std::vector<std::pair<std::size_t, std::string>> relay;
    std::vector<std::size_t> chat_lines(n, 0);
    // The count runs per client over both phases of the turn. From the 65th line on, a client's
    // chat is neither stored nor relayed.
    auto take_chat = [&](std::size_t i, const msg::Chat& c) {
        if (chat_lines[i]++ >= MAX_TURN_CHAT_LINES) return;
        ls.chat.emplace_back(static_cast<std::uint8_t>(i + 1), c.text);
        relay.emplace_back(i, c.text);
    };
    auto fail = [](IoError e, std::size_t i) {
        return std::unexpected(PeerError{std::move(e), static_cast<std::uint8_t>(i + 1)});
    };

    // Gather, strictly in peer order.
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t peer = i + 1;
        // A client that left sends nothing more.
        if (!clients[i] && !ls.slots[peer]) ls.slots[peer].emplace();
        // A slot filled by an earlier, interrupted call is not read again; that client has already
        // sent its Turn and would not send a second one.
        while (!ls.slots[peer]) {
            auto got = clients[i]->recv();
            if (!got) return fail(got.error(), i);
            Msg& m = *got;
            if (auto* turn = std::get_if<msg::Turn>(&m.value)) {
                // Actions meant for another turn are refused rather than applied late, since all
                // peers must apply them in the same turn.
                if (turn->turn != t)
                    return fail(other(fmt::format("peer {} out of order: {} != {}", peer, turn->turn, t)), i);
                ls.slots[peer] = std::move(turn->acts);
            } else if (const auto* sum = m.get<msg::Sum>(); sum && sum->turn < t) {
                // A verdict the client missed: echoed as it came.
                if (auto r = clients[i]->send(*sum); !r) return fail(r.error(), i);
            } else if (const auto* c = m.get<msg::Chat>()) {
                take_chat(i, *c);
            } else if (m.is<msg::Bye>()) {
                return fail(other(std::string(PEER_LEFT)), i);
            } else {
                return fail(invalid_data("expected Turn, got " + m.debug()), i);
            }
        }
    }

    relay_chat(clients, relay);
    // Emptied so that the second relay, after the hashes, does not repeat these lines.
    relay.clear();

    // Each action stays in its sender's list: the commit checks it against that sender.
    msg::Bundle bundle;
    bundle.turn = t;
    bundle.per_peer.reserve(ls.slots.size());
    // The position in per_peer is the peer number that commit uses, so a peer without actions
    // still needs its empty list.
    for (auto& slot : ls.slots) bundle.per_peer.push_back(slot ? std::move(*slot) : std::vector<sim::RecAct>{});
    // From here on an error no longer ends the turn. Some clients may already hold the bundle and
    // will commit it, so the host must commit too. Only the first error is kept.
    std::optional<PeerError> first;
    auto remember = [&](IoError e, std::size_t i) {
        if (!first) first = PeerError{std::move(e), static_cast<std::uint8_t>(i + 1)};
    };
    // Only a client that received the bundle will answer with a Sum; waiting for any other would
    // stall the host.
    std::vector<bool> sent(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        if (!clients[i]) continue;
        if (auto r = clients[i]->send(bundle); !r) {
            remember(r.error(), i);
        } else {
            sent[i] = true;
        }
    }

    // The host commits the very lists it sent, so any difference in the hashes comes from the
    // simulation and not from the input.
    std::vector<Refusal> refused = ls.commit(world, bundle.per_peer);
    ls.refused.insert(ls.refused.end(), refused.begin(), refused.end());
    const std::uint64_t hash = replay::state_hash(world);

    bool desync = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (!sent[i]) continue;
        // Chat may arrive ahead of the hash and does not count as the answer. The first message of
        // another kind, or an error, ends the wait for this client.
        for (bool waiting = true; waiting;) {
            auto got = clients[i]->recv();
            if (!got) {
                remember(got.error(), i);
                break;
            }
            const Msg& m = *got;
            if (const auto* c = m.get<msg::Chat>()) {
                take_chat(i, *c);
                continue;
            }
            waiting = false;
            if (const auto* sum = m.get<msg::Sum>()) {
                // The turn must match as well as the hash. Each client gets its own verdict, so
                // one that differs does not change what the others are told.
                if (sum->hash == hash && sum->turn == t) {
                    if (auto r = clients[i]->send(msg::Sum{t, hash}); !r) remember(r.error(), i);
                } else {
                    desync = true;
                    if (auto r = clients[i]->send(msg::Desync{t, static_cast<std::uint8_t>(i + 1)}); !r)
                        remember(r.error(), i);
                }
            } else if (m.is<msg::Bye>()) {
                remember(other(std::string(PEER_LEFT)), i);
            } else {
                remember(invalid_data("expected Sum, got " + m.debug()), i);
            }
        }
    }
    relay_chat(clients, relay);

    // An error takes precedence over a desync in the result. The world has already advanced at
    // this point, which a caller can tell from ls.turn.
    if (first) return std::unexpected(std::move(*first));
    return desync;
}

}  // namespace vornakel::net
