// The message body: its byte form, the receiver's limits and the debug text.
#include <array>
#include <sstream>

#include <fmt/format.h>

#include "core/debug_fields.hpp"
#include "core/result.hpp"
#include "core/utf8.hpp"
#include "net.hpp"
#include "replay.hpp"

namespace vornakel::net {

namespace {

// Wire tag by declaration position: the lobby messages came after the match messages.
constexpr std::array<std::uint8_t, Msg::KIND_COUNT> WIRE_TAG_OF_POSITION = {
    1, 2, 3, 4, 5,   // Join .. Sum
    11, 12, 13, 14,  // LobbyState .. LobbyCountdown
    6, 7, 9, 10, 8,  // Desync, Chat, Resync, Rejoin, Bye
};

// Indexed by the same position as WIRE_TAG_OF_POSITION, so both tables must follow the order of
// the alternatives in Msg::value. A new message needs an entry at the same place in each.
constexpr std::array<std::string_view, Msg::KIND_COUNT> MSG_NAMES = {
    "Join",      "Setup",          "Turn",   "Bundle", "Sum",    "LobbyState", "LobbyRace",
    "LobbyColor", "LobbyCountdown", "Desync", "Chat",   "Resync", "Rejoin",     "Bye"};

// take_race accepts the bytes 0 to 3 and refuses the rest before the cast to sim::Race.
constexpr std::uint8_t MAX_RACE_BYTE = 3;

// ---- encoding ----

void put_digest(ByteWriter& w, const Sha256Digest& d) { w.bytes(ByteSpan(d)); }
void put_race(ByteWriter& w, sim::Race r) { w.u8(static_cast<std::uint8_t>(r)); }

// The acts follow the count back to back with no length of their own, so take_acts can find the
// next act only by decoding the one before it.
void put_acts(ByteWriter& w, const std::vector<sim::RecAct>& acts) {
    w.u32le(static_cast<std::uint32_t>(acts.size()));
    for (const sim::RecAct& a : acts) replay::encode_act(w, a);
}

// A u32 length and the bytes.
void put_block(ByteWriter& w, ByteSpan b) {
    w.u32le(static_cast<std::uint32_t>(b.size()));
    w.bytes(b);
}

// One overload per message, visited by Msg::encode after it has written the version and tag. The
// field order and widths here must match the take_ function of the same message, since the bytes
// carry no field names.
struct Encoder {
    ByteWriter& w;
    void operator()(const msg::Join& m) {
        w.u16le(m.protocol);
        put_digest(w, m.map_hash);
        w.u64le(m.seed);
        put_race(w, m.race);
        multiplayer::put_str(w, m.name);
    }
    void operator()(const msg::Setup& m) {
        w.u8(m.peers);
        w.u8(m.you);
        put_digest(w, m.map_hash);
        w.u64le(m.seed);
        w.u32le(static_cast<std::uint32_t>(m.races.size()));
        for (sim::Race r : m.races) put_race(w, r);
        w.u32le(m.ticks_per_turn);
        // The setup has a one-byte length, and 0 stands for no setup. An encoded setup must
        // therefore be 1 to 255 bytes long.
        if (m.setup) {
            const Bytes s = m.setup->encode();  // at most 62 bytes
            w.u8(static_cast<std::uint8_t>(s.size()));
            w.bytes(s);
        } else {
            w.u8(0);
        }
    }
    void operator()(const msg::Turn& m) {
        // The 11 bytes are the version (2), the tag (1), the turn (4) and the act count (4). With
        // the largest size per act added, the buffer is sized up front for the whole list.
        w.reserve(11 + m.acts.size() * replay::MAX_ACT_BYTES);
        w.u32le(m.turn);
        put_acts(w, m.acts);
    }
    void operator()(const msg::Bundle& m) {
        w.u32le(m.turn);
        w.u32le(static_cast<std::uint32_t>(m.per_peer.size()));
        // A peer without acts still gets its four-byte zero count, which keeps the later lists at
        // the right peer position.
        for (const auto& acts : m.per_peer) put_acts(w, acts);
    }
    void operator()(const msg::Sum& m) {
        w.u32le(m.turn);
        w.u64le(m.hash);
    }
    void operator()(const msg::LobbyState& m) {
        w.u8(m.you);
        put_block(w, m.lobby.encode());
    }
    void operator()(const msg::LobbyRace& m) { w.u8(m.race); }
    void operator()(const msg::LobbyColor& m) { w.u8(m.color); }
    // Written as exactly 0 or 1, because take_countdown refuses other values.
    void operator()(const msg::LobbyCountdown& m) { w.u8(m.on ? 1 : 0); }
    void operator()(const msg::Desync& m) {
        w.u32le(m.turn);
        w.u8(m.peer);
    }
    void operator()(const msg::Chat& m) {
        w.u8(m.from);
        // Cut at a character boundary: a cut inside one would arrive as U+FFFD.
        const std::string_view text = utf8_prefix(m.text, MAX_CHAT_BYTES);
        // The length is that of the cut text, not of m.text, so it agrees with the bytes that
        // follow and with the limit in take_chat.
        w.u32le(static_cast<std::uint32_t>(text.size()));
        w.bytes(text);
    }
    void operator()(const msg::Resync& m) {
        // The same 11 bytes as in Turn, with the log's length in place of the act count.
        w.reserve(11 + m.log.size());
        w.u32le(m.turn);
        put_block(w, m.log);
    }
    void operator()(const msg::Rejoin& m) {
        w.u8(m.peer);
        put_digest(w, m.map_hash);
        w.u64le(m.seed);
    }
    void operator()(const msg::Bye&) {}
};

// ---- decoding ----

template <typename T>
std::expected<T, IoError> need(std::expected<T, EndOfData> r) {
    // A body that ends too early gives the same error as a field out of range, so every take_
    // function has one failure type to pass up.
    if (!r) return std::unexpected(bad_message());
    return *r;
}

// Wraps a condition as a result, so that VK_TRY can leave the calling function when it does not
// hold.
std::expected<void, IoError> check(bool ok) {
    if (!ok) return std::unexpected(bad_message());
    return {};
}

std::expected<Sha256Digest, IoError> take_digest(ByteReader& in) {
    // A SHA-256 digest has a fixed size, so it travels without a length.
    const ByteSpan b = VK_TRY(need(in.bytes(32)));
    Sha256Digest d;
    std::copy(b.begin(), b.end(), d.begin());
    return d;
}

std::expected<sim::Race, IoError> take_race(ByteReader& in) {
    const std::uint8_t b = VK_TRY(need(in.u8()));
    // Must come before the cast, which would otherwise produce a sim::Race with no named value.
    VK_TRY(check(b <= MAX_RACE_BYTE));
    return static_cast<sim::Race>(b);
}

// A u32 length within `max` and within the bytes left.
std::expected<ByteSpan, IoError> take_block(ByteReader& in, std::uint32_t max) {
    const std::uint32_t n = VK_TRY(need(in.u32le()));
    // The caller's limit is tested first, so a huge length is refused whatever the body holds. The
    // result is a view, so a caller that keeps the bytes has to copy them, as take_resync does.
    VK_TRY(check(n <= max));
    return need(in.bytes(n));
}

// The limit holds for one list. A Bundle calls this once per peer, and each of its lists may have
// up to MAX_TURN_ACTS acts as long as the body has the bytes for them.
std::expected<std::vector<sim::RecAct>, IoError> take_acts(ByteReader& in) {
    const std::uint32_t n = VK_TRY(need(in.u32le()));
    // Each act takes at least MIN_ACT_BYTES: a count the bytes cannot hold is refused before
    // anything is sized from it.
    VK_TRY(check(n <= MAX_TURN_ACTS && std::size_t{n} * replay::MIN_ACT_BYTES <= in.remaining()));
    std::vector<sim::RecAct> acts;
    acts.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        // One act that does not decode refuses the whole message; a shortened list is not
        // returned.
        auto act = replay::decode_act(in);
        VK_TRY(check(act.has_value()));
        acts.push_back(std::move(*act));
    }
    return acts;
}

std::expected<Msg, IoError> take_join(ByteReader& in) {
    msg::Join m;
    // This number is only carried along. The version that decides whether the body is read at all
    // is the one Msg::decode compares.
    m.protocol = VK_TRY(need(in.u16le()));
    m.map_hash = VK_TRY(take_digest(in));
    m.seed = VK_TRY(need(in.u64le()));
    m.race = VK_TRY(take_race(in));
    auto name = multiplayer::take_str(in);
    VK_TRY(check(name.has_value()));
    m.name = std::move(*name);
    return m;
}

std::expected<Msg, IoError> take_setup(ByteReader& in) {
    msg::Setup m;
    m.peers = VK_TRY(need(in.u8()));
    m.you = VK_TRY(need(in.u8()));
    m.map_hash = VK_TRY(take_digest(in));
    m.seed = VK_TRY(need(in.u64le()));
    const std::uint32_t n = VK_TRY(need(in.u32le()));
    // Tested before the reserve, so the count from the wire cannot ask for more than
    // MAX_SETUP_RACES entries.
    VK_TRY(check(n <= MAX_SETUP_RACES));
    m.races.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) m.races.push_back(VK_TRY(take_race(in)));
    m.ticks_per_turn = VK_TRY(need(in.u32le()));
    const std::uint8_t setup_len = VK_TRY(need(in.u8()));
    // A zero length leaves m.setup empty. Any other length must decode to a setup, so a damaged
    // one is refused and not mistaken for an absent one.
    if (setup_len > 0) {
        const ByteSpan s = VK_TRY(need(in.bytes(setup_len)));
        m.setup = multiplayer::GameSetup::decode(s);
        VK_TRY(check(m.setup.has_value()));
    }
    return m;
}

std::expected<Msg, IoError> take_turn(ByteReader& in) {
    msg::Turn m;
    m.turn = VK_TRY(need(in.u32le()));
    m.acts = VK_TRY(take_acts(in));
    return m;
}

std::expected<Msg, IoError> take_bundle(ByteReader& in) {
    msg::Bundle m;
    m.turn = VK_TRY(need(in.u32le()));
    const std::uint32_t peers = VK_TRY(need(in.u32le()));
    // Limits the outer list before it is reserved; take_acts then limits each inner one.
    VK_TRY(check(peers <= MAX_BUNDLE_PEERS));
    m.per_peer.reserve(peers);
    for (std::uint32_t i = 0; i < peers; ++i) m.per_peer.push_back(VK_TRY(take_acts(in)));
    return m;
}

std::expected<Msg, IoError> take_sum(ByteReader& in) {
    msg::Sum m;
    m.turn = VK_TRY(need(in.u32le()));
    m.hash = VK_TRY(need(in.u64le()));
    return m;
}

std::expected<Msg, IoError> take_lobby_state(ByteReader& in) {
    msg::LobbyState m;
    m.you = VK_TRY(need(in.u8()));
    const ByteSpan blob = VK_TRY(take_block(in, MAX_LOBBY_BLOB_BYTES));
    auto lobby = multiplayer::Lobby::decode(blob);
    VK_TRY(check(lobby.has_value()));
    m.lobby = std::move(*lobby);
    return m;
}

std::expected<Msg, IoError> take_lobby_color(ByteReader& in) {
    const std::uint8_t c = VK_TRY(need(in.u8()));
    VK_TRY(check(c <= MAX_LOBBY_COLOR));
    return msg::LobbyColor{c};
}

std::expected<Msg, IoError> take_countdown(ByteReader& in) {
    const std::uint8_t on = VK_TRY(need(in.u8()));
    // Only 0 and 1 pass, so each state has a single byte form.
    VK_TRY(check(on <= 1));
    return msg::LobbyCountdown{on == 1};
}

std::expected<Msg, IoError> take_desync(ByteReader& in) {
    msg::Desync m;
    m.turn = VK_TRY(need(in.u32le()));
    m.peer = VK_TRY(need(in.u8()));
    return m;
}

std::expected<Msg, IoError> take_chat(ByteReader& in) {
    msg::Chat m;
    m.from = VK_TRY(need(in.u8()));
    // Invalid UTF-8 is replaced and does not refuse the message. U+FFFD takes three bytes, so the
    // text can end up longer than MAX_CHAT_BYTES; encoding it again cuts it.
    m.text = decode_utf8_lossy(VK_TRY(take_block(in, MAX_CHAT_BYTES)));
    return m;
}

std::expected<Msg, IoError> take_resync(ByteReader& in) {
    msg::Resync m;
    m.turn = VK_TRY(need(in.u32le()));
    const ByteSpan log = VK_TRY(take_block(in, MAX_RESYNC_LOG_BYTES));
    m.log.assign(log.begin(), log.end());
    return m;
}

std::expected<Msg, IoError> take_rejoin(ByteReader& in) {
    msg::Rejoin m;
    m.peer = VK_TRY(need(in.u8()));
    m.map_hash = VK_TRY(take_digest(in));
    m.seed = VK_TRY(need(in.u64le()));
    return m;
}

// The inverse of WIRE_TAG_OF_POSITION: the cases are wire tags, not positions in the variant.
// Desync, for example, is at position 9, is sent as 6 and is read by case 6. A tag changed in one
// place must change in the other.
std::expected<Msg, IoError> take_fields(std::uint8_t tag, ByteReader& in) {
    switch (tag) {
        case 1: return take_join(in);
        case 2: return take_setup(in);
        case 3: return take_turn(in);
        case 4: return take_bundle(in);
        case 5: return take_sum(in);
        case 6: return take_desync(in);
        case 7: return take_chat(in);
        // Bye reads nothing, and the end check in Msg::decode then requires the body to stop right
        // after the tag.
        case 8: return Msg{msg::Bye{}};
        case 9: return take_resync(in);
        case 10: return take_rejoin(in);
        case 11: return take_lobby_state(in);
        // The byte is stored as it came, without the range check that take_race makes.
        case 12: return Msg{msg::LobbyRace{VK_TRY(need(in.u8()))}};
        case 13: return take_lobby_color(in);
        case 14: return take_countdown(in);
        default: return std::unexpected(bad_message());
    }
}

// ---- debug text ----

void put_quoted(std::ostream& os, std::string_view text) {
    os << '"';
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"': os << "\\\""; break;
            case '\\': os << "\\\\"; break;
            case '\n': os << "\\n"; break;
            case '\r': os << "\\r"; break;
            case '\t': os << "\\t"; break;
            default:
                if (u < 0x20 || u == 0x7F)
                    os << fmt::format("\\u{{{:x}}}", u);
                else
                    os << c;
        }
    }
    os << '"';
}

template <typename T, typename F>
void put_list(std::ostream& os, const T& items, F each) {
    // `each` writes one item to the same stream and this function adds only the brackets and
    // separators: an empty list gives [], three bytes give [1, 2, 3].
    os << '[';
    bool first = true;
    for (const auto& item : items) {
        if (!first) os << ", ";
        first = false;
        each(item);
    }
    os << ']';
}

void put_digest_list(std::ostream& os, const Sha256Digest& d) {
    // Without the int the stream would print each byte as a character.
    put_list(os, d, [&](std::uint8_t b) { os << int{b}; });
}

void put_acts_list(std::ostream& os, const std::vector<sim::RecAct>& acts) {
    put_list(os, acts, [&](const sim::RecAct& a) { os << a; });
}

// Values that stream directly go through f(name, value). Those that need quoting, brackets or a
// summary are written to the stream that f.field(name) returns.
struct DebugPrinter {
    std::ostream& os;
    void operator()(const msg::Join& m) {
        DebugFields f(os);
        f("protocol", m.protocol);
        put_digest_list(f.field("map_hash"), m.map_hash);
        f("seed", m.seed)("race", m.race);
        put_quoted(f.field("name"), m.name);
    }
    void operator()(const msg::Setup& m) {
        DebugFields f(os);
        f("peers", m.peers)("you", m.you);
        put_digest_list(f.field("map_hash"), m.map_hash);
        f("seed", m.seed);
        put_list(f.field("races"), m.races, [&](sim::Race r) { os << r; });
        f("ticks_per_turn", m.ticks_per_turn);
        // Only the game type and the number of slots are shown, to keep the line short.
        if (m.setup)
            f.field("setup") << "GameSetup { game_type: " << int{multiplayer::game_type_byte(m.setup->game_type)}
                             << ", slot_count: " << m.setup->slots.size() << " }";
        else
            f.field("setup") << "none";
    }
    void operator()(const msg::Turn& m) {
        DebugFields f(os);
        f("turn", m.turn);
        put_acts_list(f.field("acts"), m.acts);
    }
    void operator()(const msg::Bundle& m) {
        DebugFields f(os);
        f("turn", m.turn);
        put_list(f.field("per_peer"), m.per_peer, [&](const std::vector<sim::RecAct>& acts) { put_acts_list(os, acts); });
    }
    void operator()(const msg::Sum& m) { DebugFields{os}("turn", m.turn)("hash", m.hash); }
    void operator()(const msg::LobbyState& m) {
        DebugFields f(os);
        f("you", m.you);
        std::ostream& o = f.field("lobby");
        o << "Lobby { game_name: ";
        put_quoted(o, m.lobby.game_name);
        o << ", map_name: ";
        put_quoted(o, m.lobby.map_name);
        o << ", game_type: " << int{multiplayer::game_type_byte(m.lobby.game_type)}
          << ", slot_count: " << m.lobby.slots.size() << " }";
    }
    void operator()(const msg::LobbyRace& m) { DebugFields{os}("race", m.race); }
    void operator()(const msg::LobbyColor& m) { DebugFields{os}("color", m.color); }
    void operator()(const msg::LobbyCountdown& m) { DebugFields{os}("on", m.on); }
    void operator()(const msg::Desync& m) { DebugFields{os}("turn", m.turn)("peer", m.peer); }
    void operator()(const msg::Chat& m) {
        DebugFields f(os);
        f("from", m.from);
        put_quoted(f.field("text"), m.text);
    }
    void operator()(const msg::Resync& m) {
        DebugFields f(os);
        f("turn", m.turn);
        // A log runs to a megabyte: its size says enough in an error line.
        f.field("log") << '[' << m.log.size() << " bytes]";
    }
    void operator()(const msg::Rejoin& m) {
        DebugFields f(os);
        f("peer", m.peer);
        put_digest_list(f.field("map_hash"), m.map_hash);
        f("seed", m.seed);
    }
    void operator()(const msg::Bye&) {}
};

}  // namespace

IoError bad_message() { return IoError{IoError::Kind::InvalidData, 0, "bad message"}; }

IoError bad_frame_length(std::uint32_t length) {
    return IoError{IoError::Kind::InvalidData, 0, fmt::format("bad frame length {}", length)};
}

// index() is the position of the alternative held: LobbyState is at position 5 and gets tag 11.
std::uint8_t Msg::wire_tag() const { return WIRE_TAG_OF_POSITION[value.index()]; }

std::string_view Msg::name() const { return MSG_NAMES[value.index()]; }

std::string Msg::debug() const {
    std::ostringstream os;
    os << name();
    std::visit(DebugPrinter{os}, value);
    return os.str();
}

std::ostream& operator<<(std::ostream& os, const Msg& m) { return os << m.debug(); }

// The body is the version as a little-endian u16, the tag byte and the fields, so a Bye is three
// bytes long. No size limit is applied here; TcpTransport::send adds the frame length and refuses
// a body that is too long.
Bytes Msg::encode() const {
    ByteWriter w;
    w.u16le(PROTOCOL_VERSION);
    w.u8(wire_tag());
    std::visit(Encoder{w}, value);
    return w.take();
}

std::expected<Msg, IoError> Msg::decode(ByteSpan body) {
    ByteReader in(body);
    // The version comes first because the meaning of the tag and the fields depends on it.
    const std::uint16_t version = VK_TRY(need(in.u16le()));
    VK_TRY(check(version == PROTOCOL_VERSION));
    // An unknown tag (0, above 14) is refused by take_fields.
    const std::uint8_t tag = VK_TRY(need(in.u8()));
    Msg m = VK_TRY(take_fields(tag, in));
    // Bytes left over after the last field refuse the message, so a body longer than its fields is
    // never partly accepted.
    VK_TRY(check(in.at_end()));
    return m;
}

}  // namespace vornakel::net
