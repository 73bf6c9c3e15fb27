// A lost client's way back: its retry schedule, its Rejoin and the Resync it gets, the replay of
// that record, and the host's side that checks the Rejoin and answers it.
#include <cerrno>
#include <limits>

#include <fmt/format.h>

#include "net.hpp"
#include "replay.hpp"

namespace vornakel::net {

namespace {

using Clock = std::chrono::steady_clock;

// InvalidData is for an answer of the wrong kind or one that cannot be decoded. `other` is for a
// well-formed request that the host turns down.
IoError invalid_data(std::string text) { return IoError{IoError::Kind::InvalidData, 0, std::move(text)}; }
IoError other(std::string text) { return IoError{IoError::Kind::Other, 0, std::move(text)}; }

// The checks of a Rejoin in order, then the answer; the first failure is the refusal.
std::expected<std::uint8_t, IoError> check_rejoin(const Lobby& lobby, const Lockstep& ls,
                                                  std::span<const std::string> peer_ips, const PeerAddr& from,
                                                  const Msg& m) {
    const auto* r = m.get<msg::Rejoin>();
    if (!r) return std::unexpected(invalid_data("expected Rejoin, got " + m.debug()));
    if (r->map_hash != lobby.map_hash) return std::unexpected(other("rejoin map mismatch"));
    if (r->seed != lobby.seed) return std::unexpected(other("rejoin seed mismatch"));
    // With four humans, peers 1 to 3 pass. Refusing 0 also keeps the subtraction below from
    // wrapping, because peer_ips starts with peer 1: peer 2 is found at index 1.
    if (r->peer == 0 || r->peer >= ls.humans)
        return std::unexpected(other(fmt::format("rejoin from unknown peer {}", r->peer)));
    // Only the machine the player played from may take its place again.
    if (r->peer - 1u >= peer_ips.size() || peer_ips[r->peer - 1u] != from.ip)
        return std::unexpected(other("rejoin from another address"));
    return r->peer;
}

}  // namespace

// ---- the client ----

Backoff Backoff::from(Clock::time_point lost) {
    Backoff b;
    // The first try is due at the moment of the loss; delays begin with the first failure.
    b.next_try = lost;
    return b;
}

// The delay doubles from base up to cap: with a base of 500 ms and a cap of 4 s it is 0.5, 1, 2, 4
// and again 4 s. The result is false once max_tries failures are counted, so with a limit of 3 the
// third failure ends the retries.
bool Backoff::fail(Clock::time_point now) {
    ++tries;
    // The cap is the starting value, so a factor too large to compute simply leaves it in place.
    std::chrono::nanoseconds delay = cap;
    const std::uint32_t exponent = tries - 1;
    if (exponent < 32) {
        const auto factor = std::int64_t{1} << exponent;
        // Dividing the limit tests the product without overflowing. At exponent 31 a base count of
        // 5,000,000,000 exceeds 4,294,967,295, the largest that fits, and the cap stays.
        if (base.count() <= std::numeric_limits<std::int64_t>::max() / factor)
            delay = std::min(cap, base * factor);
    }
    next_try = now + delay;
    return tries < max_tries;
}

// Makes a single attempt and returns the first error; spacing the attempts is the job of Backoff.
// The seed sent is always sim::RANDOM_START, which check_rejoin compares with the lobby's seed.
std::expected<Resynced, IoError> request_resync(std::string_view host_addr, const Sha256Digest& map_hash,
                                                std::uint8_t local_peer, std::chrono::nanoseconds read_timeout) {
    auto fd = connect_stream(host_addr, RECONNECT_TIMEOUT);
    if (!fd) return std::unexpected(fd.error());
    auto t = TcpTransport::open(std::move(*fd), read_timeout);
    if (!t) return std::unexpected(t.error());
    if (auto r = t->send(msg::Rejoin{local_peer, map_hash, sim::RANDOM_START}); !r) return std::unexpected(r.error());
    auto m = t->recv();
    if (!m) return std::unexpected(m.error());
    const auto* resync = m->get<msg::Resync>();
    if (!resync) return std::unexpected(invalid_data("expected Resync, got " + m->debug()));
    auto recording = replay::decode_recording(resync->log);
    if (!recording) return std::unexpected(invalid_data("bad resync log"));
    // The connection that brought the Resync is handed on with the recording, so the client does
    // not connect a second time.
    return Resynced{std::move(*t), resync->turn, std::move(*recording)};
}

void apply_resync(sim::World& world, Lockstep& ls, std::uint32_t turn, std::span<const sim::ActEntry> acts) {
    // Multiplied in 64 bits, since turn times ticks can exceed 32. Turn 120 at 4 ticks gives tick
    // 480, and zero ticks per turn count as one.
    const std::uint64_t target = std::uint64_t{turn} * std::max<std::uint32_t>(ls.ticks_per_turn, 1);
    std::size_t cursor = 0;
    auto apply_due = [&] {
        // Needs acts sorted by tick and a world no further on than the first of them. An act older
        // than world.tick would stop the cursor, and nothing after it would be applied.
        for (; cursor < acts.size() && acts[cursor].tick == world.tick; ++cursor)
            (void)replay::apply_act(world, acts[cursor].act);
    };
    while (world.tick < target) {
        apply_due();
        ai::step_match(world, ls.ais, 0);
    }
    // Acts stamped with the target tick itself are due before the next step, which the loop does
    // not take.
    apply_due();
    ls.turn = turn;
    ls.recording.assign(acts.begin(), acts.end());
}

// ---- the host ----

std::expected<std::optional<Rejoined>, IoError> poll_rejoin(Lobby& lobby, const Lockstep& ls,
                                                            std::span<const std::string> peer_ips,
                                                            Clock::time_point now) {
    // Takes in at most one connection per call. When the pending list is full, new ones wait at
    // the listener, and those already pending are still served.
    if (lobby.listener.get() >= 0 && lobby.pending.size() < MAX_PENDING_JOINS) {
        auto got = Lobby::accept(lobby.listener.get());
        if (!got) return std::unexpected(got.error());
        if (*got) {
            auto& [stream, addr] = **got;
            auto t = TcpTransport::open(std::move(stream), JOIN_READ_TIMEOUT);
            if (!t) return std::unexpected(t.error());
            lobby.pending.push_back(PendingJoin{std::move(*t), addr, now + lobby.join_wait});
        }
    }

    for (std::size_t i = 0; i < lobby.pending.size(); ++i) {
        PendingJoin& p = lobby.pending[i];
        auto got = p.transport.try_recv();
        if (got && !*got) {
            // No whole message has arrived yet. Before the deadline the connection stays pending;
            // after it, the wait becomes a time-out error and takes the same way out as a failed
            // read.
            if (now < p.deadline) continue;
            got = std::unexpected(IoError::system(ETIMEDOUT));
        }
        // Moved out and erased before the checks, so a refused connection does not stay pending.
        // Every path from here returns, which is why neither `p` nor the index is used after the
        // erase.
        PendingJoin done = std::move(p);
        lobby.pending.erase(lobby.pending.begin() + static_cast<std::ptrdiff_t>(i));
        if (!got) return std::unexpected(got.error());
        const auto peer = check_rejoin(lobby, ls, peer_ips, done.addr, **got);
        if (!peer) return std::unexpected(peer.error());
        Bytes log = replay::encode_recording(ls.to_recording());
        // The client refuses a frame above its limit: say so here instead of cutting it off.
        if (log.size() > MAX_RESYNC_LOG_BYTES) return std::unexpected(other("match recording too large"));
        if (auto r = done.transport.send(msg::Resync{ls.turn, std::move(log)}); !r) return std::unexpected(r.error());
        // The connection was opened with the shorter-lived join setting; from here on the match's
        // time limit applies.
        if (auto r = done.transport.stream_timeout(MATCH_READ_TIMEOUT); !r) return std::unexpected(r.error());
        return std::optional<Rejoined>(Rejoined{*peer, std::move(done.transport)});
    }
    return std::nullopt;
}

}  // namespace vornakel::net
