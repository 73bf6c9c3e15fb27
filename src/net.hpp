// The LAN wire: the messages peers exchange over TCP with their byte form and length framing, the
// message transport over a TCP stream, and the UDP datagram that announces a hosted game with the
// sockets that send and hear it. Every byte a peer sends is checked here before it is used.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/bytes.hpp"
#include "core/sha256.hpp"
#include "ai.hpp"
#include "core/unique_fd.hpp"
#include "multiplayer.hpp"
#include "replay.hpp"
#include "sim/race.hpp"
#include "sim/rec_act.hpp"
#include "sim/sim_error.hpp"
#include "sim/world.hpp"

namespace vornakel::net {

// The version in every message body, in Join and in announcements. Peers of this build send it
// and accept nothing else, so an older build is refused at once instead of drifting apart.
inline constexpr std::uint16_t PROTOCOL_VERSION = 4;

// ---- I/O errors ------------------------------------------------------------------------------

struct IoError {
    enum class Kind : std::uint8_t {
        InvalidData,    // "bad message", "bad frame length {}"
        InvalidInput,   // a bad argument of the caller
        UnexpectedEnd,  // the peer closed the stream
        Other,
        System,         // the operating system's error, `code` holds its errno
    };
    Kind kind = Kind::Other;
    int code = 0;
    std::string text;

    static IoError system(int errno_value);
    // A receive that ran into the socket's receive time-out.
    bool timed_out() const;
    bool operator==(const IoError&) const = default;
};
std::string_view to_string(IoError::Kind k);
std::ostream& operator<<(std::ostream& os, const IoError& e);

// ---- Messages --------------------------------------------------------------------------------

namespace msg {
struct Join {
    std::uint16_t protocol = PROTOCOL_VERSION;
    Sha256Digest map_hash{};
    std::uint64_t seed = sim::RANDOM_START;
    sim::Race race = sim::Race::Vare;
    std::string name;  // sent as at most 32 bytes of whole characters
    bool operator==(const Join&) const = default;
};
struct Setup {
    std::uint8_t peers = 0;  // players in the match, the host included
    std::uint8_t you = 0;    // the receiver's peer number
    Sha256Digest map_hash{};
    std::uint64_t seed = sim::RANDOM_START;
    std::vector<sim::Race> races;  // at most 12 are accepted
    std::uint32_t ticks_per_turn = 0;
    std::optional<multiplayer::GameSetup> setup;
    bool operator==(const Setup&) const = default;
};
struct Turn {
    std::uint32_t turn = 0;
    std::vector<sim::RecAct> acts;  // at most 4,096 are accepted
    bool operator==(const Turn&) const = default;
};
struct Bundle {
    std::uint32_t turn = 0;
    std::vector<std::vector<sim::RecAct>> per_peer;  // by peer number; at most 8 are accepted
    bool operator==(const Bundle&) const = default;
};
struct Sum {
    std::uint32_t turn = 0;
    std::uint64_t hash = 0;
    bool operator==(const Sum&) const = default;
};
struct LobbyState {
    std::uint8_t you = 0;
    multiplayer::Lobby lobby;
    bool operator==(const LobbyState&) const = default;
};
struct LobbyRace {
    std::uint8_t race = 0;  // any value
    bool operator==(const LobbyRace&) const = default;
};
struct LobbyColor {
    std::uint8_t color = 0;  // 0 to 22
    bool operator==(const LobbyColor&) const = default;
};
struct LobbyCountdown {
    bool on = false;
    bool operator==(const LobbyCountdown&) const = default;
};
struct Desync {
    std::uint32_t turn = 0;
    std::uint8_t peer = 0;  // whose hash differed
    bool operator==(const Desync&) const = default;
};
struct Chat {
    std::uint8_t from = 0;
    std::string text;  // sent as at most 512 bytes of whole characters
    bool operator==(const Chat&) const = default;
};
struct Resync {
    std::uint32_t turn = 0;
    Bytes log;  // a recording block of the match so far
    bool operator==(const Resync&) const = default;
};
struct Rejoin {
    std::uint8_t peer = 0;
    Sha256Digest map_hash{};
    std::uint64_t seed = sim::RANDOM_START;
    bool operator==(const Rejoin&) const = default;
};
struct Bye {
    bool operator==(const Bye&) const = default;
};
}  // namespace msg

// One LAN message. The alternatives stand in declaration order, which the debug text follows; the
// wire tag is a separate number.
struct Msg {
    using Join = msg::Join;
    using Setup = msg::Setup;
    using Turn = msg::Turn;
    using Bundle = msg::Bundle;
    using Sum = msg::Sum;
    using LobbyState = msg::LobbyState;
    using LobbyRace = msg::LobbyRace;
    using LobbyColor = msg::LobbyColor;
    using LobbyCountdown = msg::LobbyCountdown;
    using Desync = msg::Desync;
    using Chat = msg::Chat;
    using Resync = msg::Resync;
    using Rejoin = msg::Rejoin;
    using Bye = msg::Bye;

    using Value = std::variant<Join, Setup, Turn, Bundle, Sum, LobbyState, LobbyRace, LobbyColor,
                               LobbyCountdown, Desync, Chat, Resync, Rejoin, Bye>;
    static constexpr std::size_t KIND_COUNT = std::variant_size_v<Value>;
    Value value;

    Msg() = default;
    template <typename T>
        requires(!std::is_same_v<std::remove_cvref_t<T>, Msg> && std::is_constructible_v<Value, T>)
    Msg(T v) : value(std::move(v)) {}

    template <typename T>
    bool is() const { return std::holds_alternative<T>(value); }
    template <typename T>
    const T* get() const { return std::get_if<T>(&value); }

    std::uint8_t wire_tag() const;
    std::string_view name() const;
    // The variant name and its fields in declaration order, e.g. `Chat { from: 1, text: "hi" }`;
    // a byte block shows its size only.
    std::string debug() const;

    // The body: version, wire tag, fields; without the frame length.
    Bytes encode() const;
    // Every fault is the one "bad message" (invalid data); no part of a message is returned.
    static std::expected<Msg, IoError> decode(ByteSpan body);

    bool operator==(const Msg&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Msg& m);

// Receiver limits.
inline constexpr std::uint32_t MAX_FRAME_BYTES = 1'048'576;
inline constexpr std::size_t MAX_SETUP_RACES = multiplayer::MAX_SLOTS;
inline constexpr std::uint32_t MAX_TURN_ACTS = 4'096;
inline constexpr std::uint32_t MAX_BUNDLE_PEERS = 8;
inline constexpr std::uint32_t MAX_CHAT_BYTES = 512;
inline constexpr std::uint32_t MAX_LOBBY_BLOB_BYTES = 4'096;
// The largest log one frame carries: the frame less version, tag, turn and length.
inline constexpr std::uint32_t MAX_RESYNC_LOG_BYTES = MAX_FRAME_BYTES - 11;
inline constexpr std::uint8_t MAX_LOBBY_COLOR = 22;

IoError bad_message();
IoError bad_frame_length(std::uint32_t length);

// ---- Transport -------------------------------------------------------------------------------

// How the lockstep code talks to a peer.
class Transport {
public:
    virtual ~Transport() = default;
    [[nodiscard]] virtual std::expected<void, IoError> send(const Msg& msg) = 0;
    [[nodiscard]] virtual std::expected<Msg, IoError> recv() = 0;
};

inline constexpr std::chrono::nanoseconds JOIN_READ_TIMEOUT = std::chrono::seconds(10);
inline constexpr std::chrono::nanoseconds MATCH_READ_TIMEOUT = std::chrono::seconds(40);

struct PeerAddr;

// Length-framed messages over a connected TCP stream, which it owns.
class TcpTransport final : public Transport {
public:
    // Takes the stream, sets TCP_NODELAY and the receive time-out; on a failure the stream is
    // closed and the error returned.
    static std::expected<TcpTransport, IoError> open(UniqueFd stream,
                                                     std::chrono::nanoseconds read_timeout = JOIN_READ_TIMEOUT);

    // Two writes, the 4-byte length and the body; a broken connection never raises a signal. A
    // body above one frame is refused before anything is written.
    [[nodiscard]] std::expected<void, IoError> send(const Msg& msg) override;
    // Blocks for one whole frame, each read bounded by the receive time-out.
    [[nodiscard]] std::expected<Msg, IoError> recv() override;
    // Never waits and consumes nothing until a whole frame is buffered; then reads it.
    [[nodiscard]] std::expected<std::optional<Msg>, IoError> try_recv();
    // Sets the receive time-out of a running match.
    std::expected<void, IoError> stream_timeout(std::chrono::nanoseconds timeout = MATCH_READ_TIMEOUT);

    std::chrono::nanoseconds read_timeout() const { return read_timeout_; }
    int fd() const { return stream_.get(); }
    // The address of the other end, as connected.
    std::expected<PeerAddr, IoError> peer_addr() const;

private:
    TcpTransport(UniqueFd stream, std::chrono::nanoseconds t) : read_timeout_(t), stream_(std::move(stream)) {}

    std::chrono::nanoseconds read_timeout_;
    UniqueFd stream_;
};

// ---- Announcements ---------------------------------------------------------------------------

inline constexpr std::uint16_t ANNOUNCE_PORT = 7778;
inline constexpr std::uint32_t MAX_ANNOUNCE_TEXT_BYTES = 120;
inline constexpr std::size_t MAX_ANNOUNCE_BYTES = 52 + 2 * MAX_ANNOUNCE_TEXT_BYTES;
inline constexpr std::chrono::milliseconds SCAN_READ_TIMEOUT{250};

// A hosted game as its datagram tells it. No value is limited: readers clamp what they show.
struct Announce {
    std::string title;     // sent as at most 120 bytes of whole characters
    std::string map_name;  // the same
    Sha256Digest map_hash{};
    std::uint16_t map_width = 0;  // tiles
    std::uint16_t map_height = 0;
    std::uint16_t port = 0;  // the host's TCP lobby port
    bool starting = false;
    std::uint8_t players = 0;
    std::uint8_t game_type = 0;
    std::uint8_t speed = 0;

    Bytes encode() const;
    // None for a malformed datagram; texts with invalid UTF-8 get U+FFFD, bytes after the last
    // field are ignored.
    static std::optional<Announce> decode(ByteSpan datagram);
    bool operator==(const Announce&) const = default;
};

struct Ipv4 {
    std::array<std::uint8_t, 4> octets{};
    static constexpr Ipv4 of(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
        return Ipv4{{a, b, c, d}};
    }
    std::string to_string() const;
    bool operator==(const Ipv4&) const = default;
};
inline constexpr Ipv4 LIMITED_BROADCAST = Ipv4::of(255, 255, 255, 255);
inline constexpr Ipv4 LOCALHOST = Ipv4::of(127, 0, 0, 1);
inline constexpr Ipv4 ANY_ADDRESS = Ipv4::of(0, 0, 0, 0);
std::ostream& operator<<(std::ostream& os, const Ipv4& a);

struct SocketAddrV4 {
    Ipv4 ip;
    std::uint16_t port = 0;
    std::string to_string() const;  // "a.b.c.d:port"
    bool operator==(const SocketAddrV4&) const = default;
};

struct Datagram {
    std::size_t size = 0;  // bytes placed in the buffer
    SocketAddrV4 from;
};

// An IPv4 UDP socket.
class UdpSocket {
public:
    explicit UdpSocket(UniqueFd fd) : fd_(std::move(fd)) {}
    int fd() const { return fd_.get(); }
    std::expected<SocketAddrV4, IoError> local_addr() const;
    [[nodiscard]] std::expected<void, IoError> send_to(ByteSpan bytes, const SocketAddrV4& to) const;
    // One datagram into the buffer (a longer one is cut), bounded by the receive time-out.
    [[nodiscard]] std::expected<Datagram, IoError> recv_from(std::span<std::uint8_t> buffer) const;

private:
    UniqueFd fd_;
};

// The socket a host announces from: bound to any address and port, broadcasting allowed.
std::expected<UdpSocket, IoError> announcer();

struct DiscoveryOptions {
    Ipv4 bind = ANY_ADDRESS;
    std::chrono::nanoseconds read_timeout = SCAN_READ_TIMEOUT;
};
// The socket that hears announcements on a port (0: any free port): address and port reuse and
// broadcasting asked for, a 250 ms receive time-out.
std::expected<UdpSocket, IoError> discovery_socket(std::uint16_t port, const DiscoveryOptions& options = {});

// One IPv4 address of a network interface, as the system lists it.
struct Interface {
    std::string name;
    bool up = false;
    bool can_broadcast = false;
    std::optional<Ipv4> address;
    std::optional<Ipv4> broadcast;
    bool operator==(const Interface&) const = default;
};
// Every IPv4 address of every interface, in the system's order.
std::expected<std::vector<Interface>, IoError> list_interfaces();

// 255.255.255.255, then each broadcast address of an interface that is up and broadcast-capable,
// once, in interface order, then 127.0.0.1.
std::vector<Ipv4> broadcast_targets(std::span<const Interface> interfaces);

struct BroadcastOptions {
    std::uint16_t port = ANNOUNCE_PORT;
    std::function<std::expected<std::vector<Interface>, IoError>()> interfaces = list_interfaces;
    std::optional<std::vector<Ipv4>> targets;  // when set, replaces the whole target list
};
// Sends the announcement to every target; succeeds when one send did, else gives the last error.
// An unreadable interface list leaves only the fixed targets.
std::expected<void, IoError> broadcast(const UdpSocket& socket, const Announce& announce,
                                       const BroadcastOptions& options = {});

// ---- Hosting and joining -----------------------------------------------------------------------

inline constexpr std::uint16_t LOBBY_PORT = 7777;
inline constexpr std::uint16_t LOBBY_ALT_PORT = 6112;
inline constexpr int LISTEN_BACKLOG = 128;
inline constexpr std::chrono::nanoseconds CONNECT_TIMEOUT = std::chrono::seconds(3);
// Accepted connections whose Join is not whole yet; one more is closed at once.
inline constexpr std::size_t MAX_PENDING_JOINS = 8;

// A peer's IPv4 or IPv6 socket address.
struct PeerAddr {
    bool ipv6 = false;
    std::string ip;  // numeric form
    std::uint16_t port = 0;
    std::string to_string() const;  // "a.b.c.d:port" or "[v6]:port"
    bool operator==(const PeerAddr&) const = default;
};
std::ostream& operator<<(std::ostream& os, const PeerAddr& a);

// A player admitted to a hosted lobby.
struct JoinedPeer {
    TcpTransport transport;  // 10 s receive time-out, TCP_NODELAY
    PeerAddr addr;
    sim::Race race = sim::Race::Vare;
    std::string name;
};

// The players that joined a hosted lobby; the first is peer 1 (the host is 0).
struct JoinQueue {
    std::vector<JoinedPeer> joined;
    std::uint8_t capacity = 0;  // the host included

    // `LobbyState` to every peer in order, with `you` its peer number; gives the peer numbers
    // whose send failed, in order. A failure does not stop the loop.
    std::vector<std::uint8_t> send_lobby(const multiplayer::Lobby& lobby);
    // The same message to every peer in order; failures are dropped.
    void send_all(const Msg& msg);
};

// An accepted connection whose Join has not arrived whole.
struct PendingJoin {
    TcpTransport transport;
    PeerAddr addr;
    std::chrono::steady_clock::time_point deadline;
};

// One hosted lobby: what a joining player must match, and the listening socket.
struct Lobby {
    Sha256Digest map_hash{};
    std::uint64_t seed = sim::RANDOM_START;
    std::uint32_t ticks_per_turn = 4;
    UniqueFd listener;  // none (-1) once closed
    std::vector<PendingJoin> pending;
    // How long an accepted connection may take to send its whole Join.
    std::chrono::nanoseconds join_wait = JOIN_READ_TIMEOUT;

    // Resolves "host:port" (names allowed, "[v6]:port" for IPv6) and listens on the first address
    // that binds: close-on-exec, address reuse, backlog 128. Every address failed: the last
    // error; no address: invalid input.
    static std::expected<Lobby, IoError> bind(std::string_view address, const Sha256Digest& map_hash);
    // At most one pending connection, never waiting; the stream comes back in blocking mode.
    static std::expected<std::optional<std::pair<UniqueFd, PeerAddr>>, IoError> accept(int listener);

    // One admission step, never waiting: accepts at most one connection into `pending` (none
    // while the queue holds capacity - 1 players), then reads what the pending connections sent.
    // Gives the first outcome: the address of an admitted player, or the error of a refused or
    // timed-out connection, which is closed with nothing sent back. A Join must carry this
    // build's protocol, the lobby's map hash and seed, in that order of checks.
    std::expected<std::optional<PeerAddr>, IoError> poll_join(JoinQueue& queue);

    // The address the listener is bound to (port 0 binds read back here).
    std::expected<PeerAddr, IoError> local_addr() const;
};

// The client's side of the handshake: "IP:PORT" literally (else "need IP:PORT"), a 3 s connect,
// a 10 s receive time-out, then `Join` with this build's protocol and the fixed world seed.
std::expected<TcpTransport, IoError> connect_lobby(std::string_view address, const Sha256Digest& map_hash,
                                                   sim::Race race, std::string_view name);

// Connects to "host:port" (names allowed, "[v6]:port" for IPv6): each resolved address in turn,
// each bounded by the time-out; the last failure is the error, no address the invalid input
// "no address".
std::expected<UniqueFd, IoError> connect_stream(std::string_view address, std::chrono::nanoseconds timeout);

// ---- Lockstep turns ----------------------------------------------------------------------------

// A local action that the commit did not apply, with the reason.
struct Refusal {
    sim::RecAct act;
    sim::SimError error = sim::SimError::BadOwner;
    bool operator==(const Refusal&) const = default;
};

// The turn state of one match on one peer.
struct Lockstep {
    std::vector<sim::RecAct> pending;        // local actions since the last turn
    std::vector<sim::ActEntry> recording;    // every committed action with its tick
    std::vector<std::optional<std::vector<sim::RecAct>>> slots;  // host: by peer, absent = awaited
    std::vector<ai::SimpleAi> ais;           // built-in computer players, run on every peer
    std::vector<std::pair<std::uint8_t, std::string>> chat;  // (peer, text) not yet shown
    std::vector<Refusal> refused;            // local actions the commits refused, not yet shown
    std::uint32_t ticks_per_turn = 4;
    std::uint32_t turn = 0;                  // the next turn to commit
    std::uint8_t local_peer = 0;
    std::uint8_t humans = 0;
    // Which World player each peer commands: the first Human slot of that peer; without a setup
    // the player whose number is the peer's.
    std::optional<multiplayer::GameSetup> setup;

    // The World player of a peer; none for an observer.
    std::optional<std::uint8_t> player_of_peer(std::uint8_t peer) const;
    // Whether a peer may send this action: its acting unit is an alive unit of the peer's player,
    // a beacon is its own; cheats never pass. The reason when not.
    std::expected<void, sim::SimError> check_sender(const sim::World& world, std::uint8_t peer,
                                                    const sim::RecAct& act) const;

    // Commits one turn: in peer order every action that passes its sender's check is recorded
    // at the current tick and applied, then `ticks_per_turn` steps, each after the computer
    // players. Gives the local peer's actions that were dropped or refused.
    std::vector<Refusal> commit(sim::World& world, const std::vector<std::vector<sim::RecAct>>& per_peer);
    // Makes a client's slot absent again; peer 0 and numbers past the slots change nothing.
    void forget_peer_turn(std::uint8_t peer);
    // The committed actions with the fixed world seed and a zero map hash.
    replay::Recording to_recording() const;
};

// The error texts of a turn that met the other side's Bye.
inline constexpr std::string_view HOST_CLOSED = "host closed";
inline constexpr std::string_view PEER_LEFT = "peer left";

// One turn of a client: Turn out, Bundle in, commit, Sum out, verdict in. Gives whether the host
// found the hashes different.
std::expected<bool, IoError> client_turn(Lockstep& lockstep, sim::World& world, Transport& host,
                                         const std::vector<sim::RecAct>& acts);

struct PeerError {
    IoError error;
    std::uint8_t peer = 0;
    bool operator==(const PeerError&) const = default;
};
// One turn of the host with its clients in peer-number order (client i is peer i + 1; a null
// client has left and commits nothing). Gives
// whether a client's hash differed, or the first error with its peer. A failure while gathering
// commits nothing and keeps the slots that arrived; a failure after the Bundle went out comes
// after the commit.
std::expected<bool, PeerError> host_turn_peers(Lockstep& lockstep, sim::World& world,
                                               std::span<Transport* const> clients,
                                               const std::vector<sim::RecAct>& own);
// Sends each (client index, text) line to every other client as Chat from index + 1; send
// failures are ignored.
void relay_chat(std::span<Transport* const> clients,
                std::span<const std::pair<std::size_t, std::string>> lines);

// ---- Rejoin and resync ---------------------------------------------------------------------------

inline constexpr std::chrono::nanoseconds RECONNECT_TIMEOUT = std::chrono::milliseconds(1500);
// How long the host waits for a dropped client.
inline constexpr std::chrono::nanoseconds REJOIN_WAIT = std::chrono::seconds(30);

// A client's retry schedule after it lost the host.
struct Backoff {
    std::chrono::nanoseconds base = std::chrono::milliseconds(250);
    std::chrono::nanoseconds cap = std::chrono::seconds(4);
    std::chrono::steady_clock::time_point next_try{};  // no try before it
    std::uint32_t max_tries = 8;
    std::uint32_t tries = 0;  // failed so far

    // A schedule whose first try is due at the moment the connection was lost.
    static Backoff from(std::chrono::steady_clock::time_point lost);
    // Whether a try is allowed now.
    bool due(std::chrono::steady_clock::time_point now) const { return tries < max_tries && now >= next_try; }
    // Counts a failed try and puts the next one base x 2^(tries - 1) later, at most `cap`;
    // false when no try is left.
    bool fail(std::chrono::steady_clock::time_point now);
};

// What a host answers a rejoining client: its turn and the match so far.
struct Resynced {
    TcpTransport transport;  // 10 s receive time-out
    std::uint32_t turn = 0;
    replay::Recording recording;
};
// The client's side: connect (1.5 s), `Rejoin`, one `Resync`. Any error closes the connection.
std::expected<Resynced, IoError> request_resync(std::string_view host_addr, const Sha256Digest& map_hash,
                                                std::uint8_t local_peer,
                                                std::chrono::nanoseconds read_timeout = JOIN_READ_TIMEOUT);

// Replays a recording onto a World freshly built from the match's start, up to `turn` x
// `ticks_per_turn` ticks, with the Lockstep's computer players running before every step as in a
// commit; the Lockstep then stands at `turn` with the list as its recording.
void apply_resync(sim::World& world, Lockstep& lockstep, std::uint32_t turn, std::span<const sim::ActEntry> acts);

// A client taken back by the host.
struct Rejoined {
    std::uint8_t peer = 0;
    TcpTransport transport;  // the match time-out
};
// The host's rejoin step, never waiting: accepts at most one connection from the lobby's
// listener into its pending list, then reads what the pending connections sent. A `Rejoin` must
// carry the lobby's map hash and seed, a client peer number below `humans`, and come from the
// address that peer played from (`peer_ips`, by peer - 1); it is answered with `Resync` of the
// Lockstep's turn and recording, which must fit one frame. Gives the first outcome: the client
// taken back, or the error of a refused connection, which is closed.
std::expected<std::optional<Rejoined>, IoError> poll_rejoin(
    Lobby& lobby, const Lockstep& lockstep, std::span<const std::string> peer_ips,
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

}  // namespace vornakel::net
