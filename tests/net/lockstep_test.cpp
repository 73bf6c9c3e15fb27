/*
 * Checks the lockstep turn, in which clients send a Turn with their actions, the host answers with
 * a Bundle of everybody's, all commit it, and hashes of the resulting worlds are compared by Sum
 * or Desync. The first tests call Lockstep::commit directly, the next play one side against
 * scripted peers in a single thread, and the last run a host and two clients on threads over TCP.
 * A commit records the accepted actions at the turn's first tick, applies them, steps the world
 * and advances the turn. Failures before it leave turn and world untouched; later ones find the
 * turn already committed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <thread>

#include <sys/socket.h>

#include "fixtures/lan_match.hpp"
#include "fixtures/loopback.hpp"
#include "fixtures/net_wire.hpp"
#include "net.hpp"
#include "replay.hpp"

namespace vornakel::net {
namespace {

using namespace std::chrono_literals;
using fixtures::lan_unit;
using sim::Order;
using sim::RecAct;
namespace ra = sim::rec_act;
using Acts = std::vector<RecAct>;

RecAct move(std::uint32_t unit, std::int32_t x, std::int32_t y) { return ra::Issue{unit, Order::Move{{x, y}}}; }

// A peer that answers from a script: recv pops the inbox (empty: a time-out), send is recorded
// and handed to `on_send`.
struct ScriptedPeer final : Transport {
    // Messages that recv hands out in order. on_send may add to it, which is how a script answers
    // something the other side has just sent.
    std::deque<Msg> inbox;
    std::vector<Msg> sent;
    std::function<void(const Msg&)> on_send;
    bool broken = false;  // every send fails

    std::expected<void, IoError> send(const Msg& m) override {
        // Fails before recording, so sent lists just the messages that got through.
        if (broken) return std::unexpected(IoError::system(EPIPE));
        sent.push_back(m);
        if (on_send) on_send(m);
        return {};
    }
    std::expected<Msg, IoError> recv() override {
        // EAGAIN is what a socket read reports when its time runs out. An empty inbox gives it at
        // once, so asking a peer too often fails the test without a wait or a second thread.
        if (inbox.empty()) return std::unexpected(IoError::system(EAGAIN));
        Msg m = std::move(inbox.front());
        inbox.pop_front();
        return m;
    }
};

// A scripted client that commits each Bundle on its own World and reports that World's hash.
struct MirrorClient {
    ScriptedPeer peer;
    sim::World world = fixtures::lan_world();
    Lockstep ls;

    explicit MirrorClient(std::uint8_t number) {
        ls.local_peer = number;
        // The callback keeps this object's address, so a MirrorClient has to stay where it was
        // built; a copy or move would go on driving the old one.
        peer.on_send = [this](const Msg& m) {
            if (const auto* b = m.get<msg::Bundle>()) {
                ls.commit(world, b->per_peer);
                // The hash is taken after the commit, and the Sum is queued while the host is
                // still inside its Bundle send. It is therefore ready when the host starts its
                // check.
                peer.inbox.push_back(msg::Sum{b->turn, replay::state_hash(world)});
            }
        };
    }
};

struct Host {
    sim::World world = fixtures::lan_world();
    Lockstep ls;
    // Position sets the number: clients[i] is peer i + 1, since peer 0 is the host. A null entry
    // stands for a client that left.
    std::expected<bool, PeerError> turn(std::vector<Transport*> clients, const Acts& own = {}) {
        return host_turn_peers(ls, world, clients, own);
    }
};

// ---- the commit ----

TEST(LockstepCommit, Turn3IsRecordedAtTick12AndAppliedBeforeItsFirstStep) {
    sim::World w = fixtures::lan_world();
    Lockstep ls;
    const RecAct order = move(lan_unit(0), 900, 700);
    for (std::uint32_t t = 0; t < 4; ++t) {
        // The outer list is indexed by peer, so this order comes from the host, which owns the
        // unit. With four ticks a turn, turn 3 covers ticks 12 to 15: recorded at 12, with the
        // world at 16 afterwards.
        ls.commit(w, {t == 3 ? Acts{order} : Acts{}, {}, {}});
        EXPECT_EQ(ls.turn, t + 1);
        EXPECT_EQ(w.tick, 4u * (t + 1));
    }
    ASSERT_EQ(ls.recording.size(), 1u);
    EXPECT_EQ(ls.recording[0], (sim::ActEntry{12, order}));

    // Plays the same 16 ticks without Lockstep and applies the order just before the step that
    // leaves tick `at`. 12 must give the same hash; 13 must not, or the test could not notice an
    // order applied one tick late.
    auto reference = [&](std::uint64_t at) {
        sim::World r = fixtures::lan_world();
        while (r.tick < 16) {
            if (r.tick == at) { EXPECT_TRUE(replay::apply_act(r, order)); }
            r.step();
        }
        return replay::state_hash(r);
    };
    EXPECT_EQ(replay::state_hash(w), reference(12));
    EXPECT_NE(replay::state_hash(w), reference(13)) << "the reference can tell the tick apart";

    const replay::Recording rec = ls.to_recording();
    EXPECT_EQ(rec.acts, ls.recording);
    EXPECT_EQ(rec.seed, sim::RANDOM_START);
    EXPECT_EQ(rec.map_hash, Sha256Digest{});
}

TEST(LockstepCommit, RunsTheComputerPlayersBeforeEveryStepAndEmptiesTheSlots) {
    sim::World w = fixtures::lan_world();
    ASSERT_TRUE(w.spawn_px(0, 106, 640, 640));  // a town hall of player 0 to aim at
    Lockstep ls;
    // Six steps instead of the usual four show that the length of a turn comes from this field.
    ls.ticks_per_turn = 6;
    ls.ais = {ai::SimpleAi(1), ai::SimpleAi(2)};
    // Leftovers of a gather, one peer answered and two missing. The commit works from its argument
    // and clears these, so the next turn begins with nothing collected.
    ls.slots = {Acts{}, std::nullopt, std::nullopt};
    ls.commit(w, {});
    EXPECT_EQ(w.tick, 6u);
    EXPECT_TRUE(ls.slots.empty());
    // Each ran its first decision cycle at the turn's first step, before the World stepped.
    for (const ai::SimpleAi& a : ls.ais) EXPECT_EQ(a.next_update_tick, 12u);
}

TEST(LockstepCommit, EveryActionIsCheckedAgainstItsSender) {
    sim::World w = fixtures::lan_world();
    // Unit ids start at 1, so a unit's place in w.units is its id minus one.
    w.units[lan_unit(2, 1) - 1].alive = false;
    Lockstep ls;
    // Makes the second list the local one. The order of peer 2 for its dead unit is dropped too,
    // but it is not in the returned refusals.
    ls.local_peer = 1;
    const RecAct own = move(lan_unit(1), 400, 400);
    const Acts from_1 = {
        move(lan_unit(0), 10, 10),                    // the host's unit
        ra::Cheat{1, 0},                               // cheats are off
        ra::Beacon{0, 5, 5},                           // another player's beacon
        ra::Train{999, 0},                             // no such unit
        own,
        ra::Beacon{1, 6, 6},
    };
    const Acts from_2 = {move(lan_unit(2, 1), 30, 30)};  // its own, but dead
    const auto refused = ls.commit(w, {{}, from_1, from_2});
    // The recording holds what passed the sender check, not what took effect: player 1's beacon is
    // recorded here although its command then refuses it. Replaying it gives the same refusal
    // again.
    ASSERT_EQ(ls.recording.size(), 2u);
    EXPECT_EQ(ls.recording[0].act, own);
    EXPECT_EQ(ls.recording[1].act, (RecAct{ra::Beacon{1, 6, 6}}));
    EXPECT_FALSE(w.units[lan_unit(0) - 1].order.is<Order::Move>());
    EXPECT_TRUE(w.units[lan_unit(1) - 1].order.is<Order::Move>());
    // Only the local peer's refusals come back, with the reason: the four the check dropped,
    // then the beacon's own command refusing it outside capture-the-flag games.
    sim::World plain = fixtures::lan_world();
    // Runs the beacon on a fresh world to learn which error its command gives, so the expected
    // list need not name that error itself.
    const auto beacon = replay::apply_act(plain, from_1[5]);
    ASSERT_FALSE(beacon);
    const std::vector<Refusal> want = {
        {from_1[0], sim::SimError::BadOwner},
        {from_1[1], sim::SimError::Unsupported},
        {from_1[2], sim::SimError::BadOwner},
        {from_1[3], sim::SimError::BadUnit},
        {from_1[5], beacon.error()},
    };
    EXPECT_EQ(refused, want);
}

TEST(LockstepCommit, AGameSetupMapsPeersToTheirFirstHumanSlot) {
    Lockstep ls;
    using multiplayer::SetupOccupant;
    // The slot index is the player number and human(n) names the peer. Peer 0 sits in slot 2. Peer
    // 1 holds slots 0 and 3 and gets 0, the first. Peer 2 has none.
    ls.setup = multiplayer::GameSetup{multiplayer::GameType::Melee,
                                      {{SetupOccupant::human(1)}, {SetupOccupant::computer()},
                                       {SetupOccupant::human(0)}, {SetupOccupant::human(1)}}};
    EXPECT_EQ(ls.player_of_peer(0), 2);
    EXPECT_EQ(ls.player_of_peer(1), 0);
    EXPECT_EQ(ls.player_of_peer(2), std::nullopt) << "an observer";
    ls.setup.reset();
    // Without a setup the peer number is the player number.
    EXPECT_EQ(ls.player_of_peer(2), 2);

    sim::World w = fixtures::lan_world(4);
    ls.setup = multiplayer::GameSetup{multiplayer::GameType::Melee,
                                      {{SetupOccupant::human(1)}, {SetupOccupant::computer()},
                                       {SetupOccupant::human(0)}, {SetupOccupant::empty()}}};
    ls.local_peer = 2;
    // Peer 0 plays player 2 and peer 1 player 0, so the first order in each of their lists passes
    // and the second is for someone else's unit. Peer 2 owns nothing; being the local peer, it
    // alone gets its refusal back.
    const auto refused =
        ls.commit(w, {{move(lan_unit(2), 1, 1), move(lan_unit(0), 2, 2)},
                      {move(lan_unit(0), 3, 3), move(lan_unit(1), 4, 4)},
                      {move(lan_unit(3), 5, 5)}});
    ASSERT_EQ(ls.recording.size(), 2u);
    EXPECT_EQ(ls.recording[0].act, move(lan_unit(2), 1, 1));
    EXPECT_EQ(ls.recording[1].act, move(lan_unit(0), 3, 3));
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].error, sim::SimError::BadOwner);
}

TEST(LockstepCommit, ForgetPeerTurnLeavesTheHostAndUnknownPeersAlone) {
    Lockstep ls;
    ls.slots = {Acts{ra::Cancel{1}}, Acts{}, Acts{ra::Cancel{2}}};
    const auto before = ls.slots;
    // 0 is the host's own slot, 3 the first index past the end and 200 far beyond it.
    for (std::uint8_t p : {0, 3, 200}) {
        ls.forget_peer_turn(p);
        EXPECT_EQ(ls.slots, before) << int(p);
    }
    ls.forget_peer_turn(2);
    EXPECT_EQ(ls.slots[0], before[0]);
    EXPECT_EQ(ls.slots[1], before[1]);
    // The slot goes back to missing, not to an empty list. An empty list would count as a turn
    // with no actions and the client would not be asked again.
    EXPECT_FALSE(ls.slots[2]);
}

// ---- the host's turn against scripted clients ----

TEST(HostTurn, AFailedGatherKeepsWhatArrivedAndTheRetryWaitsOnlyForTheMissingClient) {
    Host h;
    MirrorClient c1(1), c2(2);
    const Acts a1 = {move(lan_unit(1), 100, 100)};
    const Acts a2 = {move(lan_unit(2), 200, 200)};
    const RecAct h1 = move(lan_unit(0), 300, 300);
    const RecAct h2 = ra::Cancel{lan_unit(0, 1)};
    c1.peer.inbox = {msg::Turn{0, a1}};
    c2.peer.inbox = {msg::Bye{}};

    const auto failed = h.turn({&c1.peer, &c2.peer}, {h1});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), (PeerError{IoError{IoError::Kind::Other, 0, "peer left"}, 2}));
    ASSERT_EQ(h.ls.slots.size(), 3u);
    // The host's own actions are stored before the gather can fail, so a retry does not lose them.
    EXPECT_EQ(h.ls.slots[0], Acts{h1});
    EXPECT_EQ(h.ls.slots[1], a1);
    EXPECT_FALSE(h.ls.slots[2]);
    EXPECT_EQ(h.ls.turn, 0u);
    EXPECT_EQ(h.world.tick, 0u) << "nothing committed";
    // No Bundle may go out until all slots are filled; a client that got one early would commit a
    // turn the host has not.
    EXPECT_TRUE(c1.peer.sent.empty());

    // Client 1 has nothing more to say: asking it again would be a time-out.
    c2.peer.inbox = {msg::Turn{0, a2}};
    // The retry's own actions are added to the stored ones, so slot 0 holds h1 and then h2.
    // Passing h1 again would put it in the Bundle twice.
    const auto ok = h.turn({&c1.peer, &c2.peer}, {h2});
    ASSERT_TRUE(ok) << ok.error().error;
    EXPECT_FALSE(*ok);
    const msg::Bundle want{0, {{h1, h2}, a1, a2}};
    ASSERT_FALSE(c1.peer.sent.empty());
    EXPECT_EQ(c1.peer.sent[0], Msg(want));
    EXPECT_EQ(c2.peer.sent[0], Msg(want));
    EXPECT_EQ(h.ls.turn, 1u);
    EXPECT_EQ(h.world.tick, 4u);
    EXPECT_EQ(replay::state_hash(h.world), replay::state_hash(c1.world));
    const std::uint64_t hash = replay::state_hash(h.world);
    // After a matching hash the host answers with a Sum of its own, which tells the client that
    // the turn agreed.
    EXPECT_EQ(c1.peer.sent.back(), Msg(msg::Sum{0, hash}));
    EXPECT_EQ(c2.peer.sent.back(), Msg(msg::Sum{0, hash}));
}

TEST(HostTurn, ALateSumIsEchoedAndTheTurnGoesOn) {
    Host h;
    MirrorClient c1(1);
    // Brings both sides to turn 6 with equal worlds and no messages, so a Sum for turn 5 is one
    // from the past.
    for (std::uint32_t t = 0; t < 6; ++t) {
        h.ls.commit(h.world, {});
        c1.ls.commit(c1.world, {});
    }
    c1.peer.inbox = {msg::Sum{5, 77}, msg::Turn{6, {}}};
    const auto r = h.turn({&c1.peer});
    ASSERT_TRUE(r) << r.error().error;
    EXPECT_FALSE(*r);
    ASSERT_GE(c1.peer.sent.size(), 3u);
    // The late Sum goes back unchanged, even with 77 as its hash, and the gather reads on to the
    // Turn. A Sum for the current turn at this point is an error, as FailureTexts shows.
    EXPECT_EQ(c1.peer.sent[0], Msg(msg::Sum{5, 77}));
    EXPECT_TRUE(c1.peer.sent[1].is<msg::Bundle>());
    EXPECT_EQ(h.ls.turn, 7u);
}

TEST(HostTurn, AClientThatLeftCommitsNothingAndGetsNothing) {
    Host h;
    MirrorClient c2(2);
    c2.peer.inbox = {msg::Turn{0, {move(lan_unit(2), 500, 500)}}};
    // The null entry keeps client 2 at its own number. Leaving client 1 out of the list would make
    // client 2 peer 1, and its order would be checked against the wrong player.
    const auto r = h.turn({nullptr, &c2.peer}, {move(lan_unit(0), 300, 300)});
    ASSERT_TRUE(r) << r.error().error;
    EXPECT_FALSE(*r);
    ASSERT_FALSE(c2.peer.sent.empty());
    const auto* bundle = c2.peer.sent[0].get<msg::Bundle>();
    ASSERT_NE(bundle, nullptr);
    ASSERT_EQ(bundle->per_peer.size(), 3u);
    // A client that left still has a place in the Bundle, with no actions, so the indexes of the
    // others do not shift.
    EXPECT_TRUE(bundle->per_peer[1].empty());
    EXPECT_EQ(bundle->per_peer[2].size(), 1u);
    EXPECT_EQ(replay::state_hash(c2.world), replay::state_hash(h.world));
    EXPECT_EQ(h.ls.turn, 1u);
}

TEST(HostTurn, ATurnSentTwiceFailsTheHashCheckAfterTheCommit) {
    Host h;
    MirrorClient c1(1), c2(2);
    // The gather stops reading client 1 at its first Turn. The second stays in the inbox ahead of
    // the Sum that the Bundle triggers, so the hash check meets it first.
    c1.peer.inbox = {msg::Turn{0, {}}, msg::Turn{0, {}}};
    c2.peer.inbox = {msg::Turn{0, {}}};
    const auto r = h.turn({&c1.peer, &c2.peer});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().peer, 1);
    EXPECT_EQ(r.error().error.kind, IoError::Kind::InvalidData);
    EXPECT_EQ(r.error().error.text, "expected Sum, got Turn { turn: 0, acts: [] }");
    // An error does not mean the turn is still open. ls.turn tells a caller whether the failure
    // came before or after the commit.
    EXPECT_EQ(h.ls.turn, 1u) << "committed on the host";
    EXPECT_EQ(h.world.tick, 4u);
    // Client 2's check still ran.
    EXPECT_EQ(c2.peer.sent.back(), Msg(msg::Sum{0, replay::state_hash(h.world)}));
}

TEST(HostTurn, FailureTexts) {
    struct Case {
        const char* name;
        std::vector<Msg> gather;       // client 1's messages before the Bundle
        std::optional<Msg> after;      // its answer to the Bundle instead of a Sum
        bool break_sends = false;
        IoError::Kind kind;
        std::string text;
        bool committed;
    };
    // A failed gather leaves turn and world at 0, while a failure from the Bundle send onwards
    // finds the turn committed. That holds even when the Bundle could not be sent: the host has
    // still moved on to turn 1, tick 4.
    const Case cases[] = {
        {"bye", {msg::Bye{}}, {}, false, IoError::Kind::Other, "peer left", false},
        {"other turn", {msg::Turn{4, {}}}, {}, false, IoError::Kind::Other, "peer 1 out of order: 4 != 0", false},
        {"sum of this turn", {msg::Sum{0, 1}}, {}, false, IoError::Kind::InvalidData,
         "expected Turn, got Sum { turn: 0, hash: 1 }", false},
        {"desync", {msg::Desync{0, 1}}, {}, false, IoError::Kind::InvalidData,
         "expected Turn, got Desync { turn: 0, peer: 1 }", false},
        {"time-out", {}, {}, false, IoError::Kind::System, IoError::system(EAGAIN).text, false},
        {"bye in the check", {msg::Turn{0, {}}}, Msg(msg::Bye{}), false, IoError::Kind::Other, "peer left", true},
        {"chat then junk in the check", {msg::Turn{0, {}}}, Msg(msg::LobbyRace{2}), false,
         IoError::Kind::InvalidData, "expected Sum, got LobbyRace { race: 2 }", true},
        {"bundle not sent", {msg::Turn{0, {}}}, {}, true, IoError::Kind::System, IoError::system(EPIPE).text, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host h;
        ScriptedPeer p;
        p.inbox.assign(c.gather.begin(), c.gather.end());
        p.broken = c.break_sends;
        const std::optional<Msg> after = c.after;
        p.on_send = [&](const Msg& m) {
            if (!m.is<msg::Bundle>()) return;
            // Chat goes in ahead of the real answer, so the hash check has to take it as chat and
            // keep reading before it meets the message that fails.
            if (after) p.inbox.push_back(msg::Chat{9, "late"});
            if (after) p.inbox.push_back(*after);
        };
        const auto r = h.turn({&p});
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().peer, 1);
        EXPECT_EQ(r.error().error.kind, c.kind);
        EXPECT_EQ(r.error().error.text, c.text);
        EXPECT_EQ(h.ls.turn, c.committed ? 1u : 0u);
        EXPECT_EQ(h.world.tick, c.committed ? 4u : 0u);
        // The line is stored under peer 1, the connection it came from, not under the 9 written in
        // the message.
        if (after) { EXPECT_EQ(h.ls.chat, (std::vector<std::pair<std::uint8_t, std::string>>{{1, "late"}})); }
    }
}

TEST(HostTurn, ChatPastSixtyFourLinesATurnIsDropped) {
    Host h;
    MirrorClient c1(1), c2(2);
    // Lines are numbered from 0, so the 64 that are kept run from "0" to "63". The other 36 are
    // read and dropped, and the turn still completes.
    for (int i = 0; i < 100; ++i) c1.peer.inbox.push_back(msg::Chat{0, std::to_string(i)});
    c1.peer.inbox.push_back(msg::Turn{0, {}});
    c2.peer.inbox = {msg::Turn{0, {}}};
    ASSERT_TRUE(h.turn({&c1.peer, &c2.peer}));
    ASSERT_EQ(h.ls.chat.size(), 64u);
    EXPECT_EQ(h.ls.chat.back(), (std::pair<std::uint8_t, std::string>{1, "63"}));
    std::size_t relayed = 0;
    for (const Msg& m : c2.peer.sent) relayed += m.is<msg::Chat>();
    EXPECT_EQ(relayed, 64u);
}

TEST(HostTurn, ADifferentHashOrTurnGetsDesync) {
    for (bool wrong_turn : {false, true}) {
        Host h;
        MirrorClient c1(1), c2(2);
        c1.peer.inbox = {msg::Turn{0, {}}};
        c2.peer.inbox = {msg::Turn{0, {}}};
        // Replaces the mirror's own answer: the world is committed properly and the report about
        // it is then falsified in one of two ways.
        c1.peer.on_send = [&](const Msg& m) {
            if (!m.is<msg::Bundle>()) return;
            c1.ls.commit(c1.world, m.get<msg::Bundle>()->per_peer);
            const auto hash = replay::state_hash(c1.world);
            // Either the right hash under turn 1, or turn 0 with the lowest bit of the hash
            // flipped. Both parts have to match for a Sum to count.
            c1.peer.inbox.push_back(wrong_turn ? msg::Sum{1, hash} : msg::Sum{0, hash ^ 1});
        };
        const auto r = h.turn({&c1.peer, &c2.peer});
        ASSERT_TRUE(r);
        // A desync is a successful turn with the value true, not a PeerError. Just the client that
        // differs is sent Desync, with the turn and its peer number; client 2 gets its Sum.
        EXPECT_TRUE(*r);
        EXPECT_EQ(c1.peer.sent.back(), Msg(msg::Desync{0, 1}));
        EXPECT_TRUE(c2.peer.sent.back().is<msg::Sum>());
    }
}

// ---- the client's turn against a scripted host ----

TEST(ClientTurn, FailureTextsAndVerdicts) {
    const msg::Bundle bundle{0, {{}, {}}};
    struct Case {
        const char* name;
        std::vector<Msg> from_host;
        std::optional<bool> desync;  // none: fails
        IoError::Kind kind = IoError::Kind::Other;
        std::string text = {};
    };
    // The kind of message is the verdict: Sum means agreed and Desync means not, whatever hash the
    // Sum carries. Bye is recognised as the host closing while the client waits for the Bundle;
    // after the Bundle it is just an unexpected message.
    const Case cases[] = {
        {"agreed", {msg::Chat{2, "a"}, bundle, msg::Chat{0, "b"}, msg::Sum{0, 0}}, false},
        {"desync", {bundle, msg::Desync{0, 1}}, true},
        {"bye", {msg::Bye{}}, {}, IoError::Kind::Other, "host closed"},
        {"bye after the bundle", {bundle, msg::Bye{}}, {}, IoError::Kind::InvalidData, "expected Sum/Desync, got Bye"},
        {"other bundle", {msg::Bundle{3, {}}}, {}, IoError::Kind::Other, "bundle turn 3 != 0"},
        {"no bundle", {msg::Sum{0, 1}}, {}, IoError::Kind::InvalidData, "expected Bundle, got Sum { turn: 0, hash: 1 }"},
        {"no verdict", {bundle, msg::Turn{0, {}}}, {}, IoError::Kind::InvalidData,
         "expected Sum/Desync, got Turn { turn: 0, acts: [] }"},
        {"silence", {}, {}, IoError::Kind::System, IoError::system(EAGAIN).text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::World w = fixtures::lan_world();
        Lockstep ls;
        ls.local_peer = 1;
        ScriptedPeer host;
        host.inbox.assign(c.from_host.begin(), c.from_host.end());
        const Acts mine = {move(lan_unit(1), 50, 50)};
        const auto r = client_turn(ls, w, host, mine);
        ASSERT_FALSE(host.sent.empty());
        // The client sends its Turn before it reads anything, so this holds in the failing cases
        // too, even when the host stays silent.
        EXPECT_EQ(host.sent[0], Msg(msg::Turn{0, mine}));
        if (c.desync) {
            ASSERT_TRUE(r) << r.error();
            EXPECT_EQ(*r, *c.desync);
            ASSERT_EQ(host.sent.size(), 2u);
            // The client's own hash follows the commit, so its second message already describes
            // the world at tick 4.
            EXPECT_EQ(host.sent[1], Msg(msg::Sum{0, replay::state_hash(w)}));
            EXPECT_EQ(w.tick, 4u);
        } else {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().kind, c.kind);
            EXPECT_EQ(r.error().text, c.text);
        }
    }
    sim::World w = fixtures::lan_world();
    Lockstep ls;
    ScriptedPeer host;
    host.inbox = {msg::Chat{2, "a"}, bundle, msg::Chat{0, "b"}, msg::Sum{0, 0}};
    ASSERT_TRUE(client_turn(ls, w, host, {}));
    // Chat is kept both before the Bundle and while waiting for the verdict, in order of arrival.
    // Unlike the host, the client keeps the sender number given in the message.
    EXPECT_EQ(ls.chat, (std::vector<std::pair<std::uint8_t, std::string>>{{2, "a"}, {0, "b"}}));
}

TEST(RelayChat, EveryLineGoesToEveryOtherClient) {
    ScriptedPeer a, b, c;
    const std::vector<Transport*> clients = {&a, &b, &c};
    // The number is an index into clients and goes out as a peer number, one higher. "hi" from b
    // reaches a and c as peer 2; "yo" from a reaches c as peer 1, while the send to b fails.
    const std::vector<std::pair<std::size_t, std::string>> lines = {{1, "hi"}, {0, "yo"}};
    b.broken = true;  // a failed send stops nothing
    relay_chat(clients, lines);
    EXPECT_EQ(a.sent, (std::vector<Msg>{msg::Chat{2, "hi"}}));
    EXPECT_TRUE(b.sent.empty());
    EXPECT_EQ(c.sent, (std::vector<Msg>{msg::Chat{2, "hi"}, msg::Chat{1, "yo"}}));
}

// ---- a host and two clients over loopback ----

// Logs the kinds of messages that cross it.
struct Tap final : Transport {
    // A reference, so the wrapped transport must outlive the Tap and must not move while it is in
    // use.
    Transport& inner;
    std::vector<std::string> log;
    explicit Tap(Transport& t) : inner(t) {}
    std::expected<void, IoError> send(const Msg& m) override {
        log.push_back("out " + std::string(m.name()));
        return inner.send(m);
    }
    std::expected<Msg, IoError> recv() override {
        auto m = inner.recv();
        log.push_back(m ? "in " + std::string(m->name()) : "in error");
        return m;
    }
};

// Three peers in one process: the host plays on the calling thread and the clients on threads of
// their own, joined by TCP streams over loopback. Tests may change worlds, script and before_turn
// before run, and read the results after it returns.
struct LoopbackMatch {
    struct Client {
        sim::World world = fixtures::lan_world();
        Lockstep ls;
        std::optional<TcpTransport> to_host;
        std::vector<std::expected<bool, IoError>> results;
    };
    Host host;
    std::vector<TcpTransport> host_ends;
    std::vector<Tap> taps;
    std::vector<Client> clients{2};
    std::vector<std::expected<bool, PeerError>> host_results;
    // Gives a peer's actions for a turn. The host and both client threads call this one function
    // at the same time, so a script must not change shared data.
    std::function<Acts(std::uint32_t, std::uint8_t)> script = fixtures::lan_script;
    // Runs on the client's thread before its turn.
    std::function<void(std::uint8_t peer, std::uint32_t turn, Transport& to_host)> before_turn;

    LoopbackMatch() {
        for (std::size_t i = 0; i < clients.size(); ++i) {
            fixtures::TcpPair p = fixtures::loopback_tcp_pair();
            auto h = TcpTransport::open(std::move(p.server), 10s);
            auto c = TcpTransport::open(std::move(p.client), 10s);
            if (!h || !c) std::abort();
            host_ends.push_back(std::move(*h));
            clients[i].to_host = std::move(*c);
            clients[i].ls.local_peer = static_cast<std::uint8_t>(i + 1);
        }
        // Built in a second loop, once host_ends has its final size. Adding to that vector can
        // move its elements, which would leave earlier Taps referring to streams that are gone.
        for (TcpTransport& t : host_ends) taps.emplace_back(t);
    }

    void run(std::uint32_t turns) {
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < clients.size(); ++i) {
            threads.emplace_back([this, i, turns] {
                Client& c = clients[i];
                const auto peer = static_cast<std::uint8_t>(i + 1);
                // Starts from the client's own turn counter, so another run continues where the
                // last one ended.
                for (std::uint32_t t = c.ls.turn, end = c.ls.turn + turns; t < end; ++t) {
                    if (before_turn) before_turn(peer, t, *c.to_host);
                    c.results.push_back(client_turn(c.ls, c.world, *c.to_host, script(t, peer)));
                    // Stops at the first failure, since a later turn would meet messages left over
                    // from the broken one. The failure stays as the last entry in results.
                    if (!c.results.back()) break;
                }
            });
        }
        std::vector<Transport*> ends;
        for (Tap& t : taps) ends.push_back(&t);
        for (std::uint32_t t = host.ls.turn, end = host.ls.turn + turns; t < end; ++t) {
            host_results.push_back(host.turn(ends, script(t, 0)));
            if (!host_results.back()) break;
        }
        // The results and worlds belong to the client threads until here; tests read them without
        // a lock because run joins first.
        for (std::thread& th : threads) th.join();
    }
};

TEST(LoopbackLockstep, ATurnWithoutActionsStillExchangesEverythingAndSteps) {
    LoopbackMatch m;
    m.script = [](std::uint32_t, std::uint8_t) { return Acts{}; };
    m.run(1);
    ASSERT_EQ(m.host_results.size(), 1u);
    ASSERT_TRUE(m.host_results[0]);
    EXPECT_FALSE(*m.host_results[0]);
    // The log is taken at the host's end: Turn arrives, Bundle goes out, then the client's Sum is
    // answered by the host's. Having no actions removes none of the four messages.
    for (const Tap& t : m.taps)
        EXPECT_EQ(t.log, (std::vector<std::string>{"in Turn", "out Bundle", "in Sum", "out Sum"}));
    EXPECT_EQ(m.host.world.tick, 4u);
    for (auto& c : m.clients) {
        ASSERT_EQ(c.results.size(), 1u);
        ASSERT_TRUE(c.results[0]);
        EXPECT_FALSE(*c.results[0]);
        EXPECT_EQ(c.world.tick, 4u);
        EXPECT_EQ(c.ls.turn, 1u);
    }
}

TEST(LoopbackLockstep, Turn3IsRecordedAtTick12OnEveryPeer) {
    LoopbackMatch m;
    const RecAct order = move(lan_unit(2), 800, 800);
    // The order comes from a client, so it has to travel to the host and back in the Bundle before
    // even its sender applies it. That is why the sender records it at tick 12 as well.
    m.script = [&](std::uint32_t t, std::uint8_t peer) { return t == 3 && peer == 2 ? Acts{order} : Acts{}; };
    m.run(4);
    const std::vector<sim::ActEntry> want = {{12, order}};
    EXPECT_EQ(m.host.ls.recording, want);
    sim::World reference = fixtures::lan_world();
    while (reference.tick < 16) {
        if (reference.tick == 12) {
            ASSERT_TRUE(replay::apply_act(reference, order));
        }
        reference.step();
    }
    EXPECT_EQ(replay::state_hash(m.host.world), replay::state_hash(reference));
    for (const auto& c : m.clients) {
        EXPECT_EQ(c.ls.recording, want);
        EXPECT_EQ(replay::state_hash(c.world), replay::state_hash(reference));
    }
}

TEST(LoopbackLockstep, ActionsCommitInPeerOrderWhateverTheArrivalOrder) {
    LoopbackMatch m;
    m.script = [](std::uint32_t t, std::uint8_t peer) {
        return t == 0 ? Acts{move(lan_unit(peer), 100 + peer, 200), ra::Cancel{lan_unit(peer, 1)}} : Acts{};
    };
    // Client 2's Turn arrives first.
    m.before_turn = [](std::uint8_t peer, std::uint32_t t, Transport&) {
        // Holds back client 1's Turn, while the recording must still run host, client 1, client 2.
        // Were arrival order used instead, peers could apply the same actions in different orders.
        if (peer == 1 && t == 0) std::this_thread::sleep_for(50ms);
    };
    m.run(1);
    std::vector<sim::ActEntry> want;
    for (std::uint8_t p = 0; p < 3; ++p)
        for (const RecAct& a : m.script(0, p)) want.push_back({0, a});
    EXPECT_EQ(m.host.ls.recording, want);
    for (const auto& c : m.clients) EXPECT_EQ(c.ls.recording, want);
}

TEST(LoopbackLockstep, AHundredTurnsKeepEveryWorldEqual) {
    LoopbackMatch m;
    m.run(100);
    ASSERT_EQ(m.host_results.size(), 100u);
    for (const auto& r : m.host_results) ASSERT_TRUE(r && !*r);
    EXPECT_EQ(m.host.world.tick, 400u);
    // Equal worlds would prove little if hardly anything had been ordered, so the script must have
    // got more than 50 actions through.
    EXPECT_GT(m.host.ls.recording.size(), 50u);
    const std::uint64_t hash = replay::state_hash(m.host.world);
    for (const auto& c : m.clients) {
        EXPECT_EQ(c.results.size(), 100u);
        EXPECT_EQ(replay::state_hash(c.world), hash);
        EXPECT_EQ(c.ls.recording, m.host.ls.recording);
    }
    EXPECT_NE(hash, replay::state_hash(fixtures::lan_world())) << "the match moved something";
}

TEST(LoopbackLockstep, ACorruptedClientWorldGetsDesync) {
    LoopbackMatch m;
    // Changes the world of peer 1 before the first turn. Its commit goes through as usual, and the
    // difference shows only in the hash it reports.
    m.clients[0].world.units[0].hp += 256;
    m.run(1);
    ASSERT_TRUE(m.host_results[0]);
    EXPECT_TRUE(*m.host_results[0]);
    ASSERT_TRUE(m.clients[0].results[0]);
    EXPECT_TRUE(*m.clients[0].results[0]);
    ASSERT_TRUE(m.clients[1].results[0]);
    // Peer 2 is told it agrees in the same turn: the host judges the clients one by one.
    EXPECT_FALSE(*m.clients[1].results[0]);
}

TEST(LoopbackLockstep, ChatOfClient2ReachesClient1AndTheHostOnly) {
    LoopbackMatch m;
    m.before_turn = [](std::uint8_t peer, std::uint32_t t, Transport& host) {
        // Sent before the client's Turn on the same stream, so the host meets it while gathering
        // turn 7. The 0 in the message is not used; the line arrives as coming from 2.
        if (peer == 2 && t == 7) { ASSERT_TRUE(host.send(msg::Chat{0, "gg"})); }
    };
    // Turns 0 to 8: the chat is sent in turn 7, and one more turn follows it.
    m.run(9);
    const std::vector<std::pair<std::uint8_t, std::string>> line = {{2, "gg"}};
    EXPECT_EQ(m.host.ls.chat, line);
    EXPECT_EQ(m.clients[0].ls.chat, line);
    EXPECT_TRUE(m.clients[1].ls.chat.empty());
    ASSERT_EQ(m.clients[0].results.size(), 9u);
    for (const auto& r : m.clients[0].results) EXPECT_TRUE(r);
}

TEST(LoopbackLockstep, OrdersForOthersCheatsAndForeignBeaconsAreDroppedOnEveryPeer) {
    LoopbackMatch m;
    const RecAct own = move(lan_unit(1), 640, 480);
    m.script = [&](std::uint32_t t, std::uint8_t peer) {
        // Turn 2 begins at tick 8, where the one valid order of the four is expected in the
        // recordings.
        if (t != 2 || peer != 1) return Acts{};
        return Acts{move(lan_unit(0), 10, 10), ra::Cheat{1, 0}, ra::Beacon{0, 32, 32}, own};
    };
    m.run(4);
    const std::vector<sim::ActEntry> want = {{8, own}};
    const std::uint64_t hash = replay::state_hash(m.host.world);
    EXPECT_EQ(m.host.ls.recording, want);
    for (const auto& c : m.clients) {
        EXPECT_EQ(c.ls.recording, want);
        EXPECT_EQ(replay::state_hash(c.world), hash);
    }
    // The own order was applied; the host's unit went nowhere it was told.
    sim::World reference = fixtures::lan_world();
    while (reference.tick < 16) {
        if (reference.tick == 8) { ASSERT_TRUE(replay::apply_act(reference, own)); }
        reference.step();
    }
    EXPECT_EQ(replay::state_hash(reference), hash);
    // The three dropped actions are reported to client 1, which issued them. The host drops the
    // same three but lists no refusal of its own.
    EXPECT_EQ(m.clients[0].ls.refused.size(), 3u);
    EXPECT_TRUE(m.host.ls.refused.empty());
    // The cheat was dropped before it could act: player 1 has as many minerals as at the start.
    EXPECT_EQ(m.host.world.players[1].minerals, fixtures::lan_world().players[1].minerals);
}

// Whatever a peer sends, the turn ends with an error or the commit refuses it.
TEST(LoopbackLockstep, BadPeerInputEndsTheTurnOrIsRefused) {
    struct Case {
        const char* name;
        bool to_host;  // the bytes go to the host from client 1, else to a client from the host
        Bytes bytes;
        std::string error;  // empty: the turn completes
    };
    auto frame = [](const Msg& m) { return fixtures::net_frame(m.encode()); };
    const Bytes junk = {0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x11};
    Bytes cut = frame(msg::Turn{0, {move(1, 2, 3)}});
    // Three bytes are missing from the end while the length in front still counts them, so the
    // reader waits for more and meets the end of the stream.
    cut.resize(cut.size() - 3);
    // Eight action lists, more than there are peers in the match, with unit ids that do not exist,
    // among them 0 and the largest 32-bit value. The frame itself is well formed, so refusing
    // these falls to the commit.
    Bytes unknown_units = frame(msg::Bundle{0, {{ra::Train{999, 0}, move(77, 1, 1)},
                                                {ra::Issue{0, Order::Stop{}}, ra::SpawnLarva{0xFFFFFFFF}},
                                                {}, {}, {}, {}, {}, {ra::Cheat{7, 200}}}});
    const Bytes verdict = frame(msg::Sum{0, 0});
    // The verdict follows the Bundle in the same write, since nobody plays the host here and the
    // client would otherwise wait for an answer until its read fails.
    unknown_units.insert(unknown_units.end(), verdict.begin(), verdict.end());
    const Case cases[] = {
        {"garbage body", true, fixtures::net_frame(junk), "bad message"},
        {"zero length", true, fixtures::net_frame({}, 0), "bad frame length 0"},
        {"huge length", true, fixtures::net_frame(junk, 0xFFFFFFF0), "bad frame length 4294967280"},
        {"cut frame", true, cut, "peer closed inside a frame"},
        {"turn for another turn", true, frame(msg::Turn{9, {}}), "peer 1 out of order: 9 != 0"},
        {"garbage to the client", false, fixtures::net_frame(junk), "bad message"},
        {"bundle naming unknown units", false, unknown_units, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::TcpPair p = fixtures::loopback_tcp_pair();
        auto t = TcpTransport::open(std::move(c.to_host ? p.server : p.client), 5s);
        ASSERT_TRUE(t);
        UniqueFd raw = std::move(c.to_host ? p.client : p.server);
        ASSERT_EQ(::send(raw.get(), c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.bytes.size()));
        // Ends the stream after the shortened frame. With the socket left open the host would wait
        // for the missing bytes and report a time-out instead.
        if (c.name == std::string_view("cut frame")) ::shutdown(raw.get(), SHUT_WR);
        sim::World w = fixtures::lan_world();
        Lockstep ls;
        std::string error;
        if (c.to_host) {
            Transport* clients[] = {&*t};
            const auto r = host_turn_peers(ls, w, clients, {});
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().peer, 1);
            error = r.error().error.text;
            EXPECT_EQ(w.tick, 0u);
        } else {
            ls.local_peer = 1;
            const auto r = client_turn(ls, w, *t, {});
            if (!r) error = r.error().text;
            if (r) { EXPECT_EQ(w.tick, 4u); }
            // Holds for both client cases: garbage never reaches a commit, and in the Bundle with
            // unknown units no action passes the check, though the world still steps to tick 4.
            EXPECT_TRUE(ls.recording.empty());
        }
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
}  // namespace vornakel::net
