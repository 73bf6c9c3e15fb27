// Fuzzes one lockstep turn of the host and of a client against a peer that sends anything: the
// input is records (fuzz/bundle.hpp) whose kind's low bit says which side hears the message
// body; a body that does not decode arrives as the receive error it would be. The turn ends with
// an error or commits, and a commit records only actions its senders may give.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>

#include "bundle.hpp"
#include "fixtures/lan_match.hpp"
#include "net.hpp"

namespace {

using namespace vornakel;

struct ScriptedPeer final : net::Transport {
    std::deque<std::expected<net::Msg, net::IoError>> inbox;
    std::expected<void, net::IoError> send(const net::Msg&) override { return {}; }
    std::expected<net::Msg, net::IoError> recv() override {
        if (inbox.empty()) return std::unexpected(net::IoError::system(EAGAIN));
        auto m = std::move(inbox.front());
        inbox.pop_front();
        return m;
    }
};

const sim::World& start_world() {
    static const sim::World w = fixtures::lan_world(3);
    return w;
}

// Everything of turn 0 is recorded at tick 0, and no cheat ever passes.
void check_recording(const net::Lockstep& ls) {
    for (const sim::ActEntry& e : ls.recording) {
        if (e.tick != 0 || e.act.is<sim::rec_act::Cheat>()) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ScriptedPeer to_host, to_client;
    std::size_t records = 0;
    for (const auto& r : fuzz::split_bundle(ByteSpan(data, size))) {
        if (++records > 64) break;
        (r.kind & 1 ? to_client : to_host).inbox.push_back(net::Msg::decode(r.data));
    }

    {
        sim::World w = start_world();
        net::Lockstep ls;
        net::Transport* clients[] = {&to_host};
        const auto r = net::host_turn_peers(ls, w, clients, fixtures::lan_script(0, 0));
        if (!r && r.error().peer != 1) std::abort();
        // Committed exactly when the gather finished.
        if (ls.turn == 1) {
            if (w.tick != 4) std::abort();
            check_recording(ls);
        } else if (ls.turn != 0 || w.tick != 0 || !ls.recording.empty() || r) {
            std::abort();
        }
        if (ls.chat.size() > 64) std::abort();
    }
    {
        sim::World w = start_world();
        net::Lockstep ls;
        ls.local_peer = 1;
        const auto r = net::client_turn(ls, w, to_client, fixtures::lan_script(0, 1));
        if (r && (ls.turn != 1 || w.tick != 4)) std::abort();
        check_recording(ls);
        if (ls.chat.size() > 64 * net::MAX_BUNDLE_PEERS) std::abort();
    }
    return 0;
}
