// Player actions on the wire (LAN turns, saves, replays), their application to a World, the
// 64-bit world state hash the peers compare, and the save and replay files with their recording
// block.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.hpp"
#include "core/files.hpp"
#include "core/sha256.hpp"
#include "multiplayer.hpp"
#include "sim/race.hpp"
#include "sim/rec_act.hpp"
#include "sim/world.hpp"

namespace vornakel::replay {

// Why a byte sequence is not an action. After any of these the reader's position is of no use:
// the caller refuses the whole message or file.
enum class DecodeError : std::uint8_t {
    Truncated = 0,    // a field runs past the end
    UnknownActTag,    // above 24
    UnknownOrderTag,  // above 26
    BadSpell,         // a Cast spell byte above 32
    BadTargetTag,     // a spell target tag other than 0, 1 and 2
    NotACast,         // a Cast action whose embedded order is another kind
};
std::string_view to_string(DecodeError e);
std::ostream& operator<<(std::ostream& os, DecodeError e);

// The wire tag of an order kind (not its declaration position).
std::uint8_t order_wire_tag(const sim::Order& order);

void encode_order(ByteWriter& out, const sim::Order& order);
void encode_target(ByteWriter& out, const sim::SpellTarget& target);
void encode_act(ByteWriter& out, const sim::RecAct& act);

[[nodiscard]] std::expected<sim::SpellTarget, DecodeError> decode_target(ByteReader& in);
[[nodiscard]] std::expected<sim::Order, DecodeError> decode_order(ByteReader& in);
[[nodiscard]] std::expected<sim::RecAct, DecodeError> decode_act(ByteReader& in);

// SipHash with c compression rounds per block and d finalisation rounds, fed in pieces.
class SipHasher {
public:
    SipHasher(int c_rounds, int d_rounds, std::uint64_t k0 = 0, std::uint64_t k1 = 0);
    void update(ByteSpan bytes);
    std::uint64_t finish() const;

private:
    void compress(std::uint64_t m);
    std::uint64_t v0_, v1_, v2_, v3_;
    std::uint64_t tail_ = 0;  // pending bytes, little-endian
    std::uint64_t length_ = 0;
    int c_;
    int d_;
};

// SipHash-1-3 of the bytes with the given keys.
std::uint64_t siphash13(ByteSpan bytes, std::uint64_t k0 = 0, std::uint64_t k1 = 0);

// The byte stream the state hash is computed over: counters, capture-the-flag state, players,
// units with their orders, projectiles; integers little-endian at their own width.
Bytes state_hash_stream(const sim::World& world);
// SipHash-1-3 with both keys 0 over that stream. Changes nothing in the World.
std::uint64_t state_hash(const sim::World& world);

// Applies one action through its World command and gives the command's refusal, if any; a
// refused action changes nothing. A cheat with a bad player is BadOwner, with a bad code
// Unsupported. Actions whose command does not record are appended to the act log here, once, on
// success.
std::expected<void, sim::SimError> apply_act(sim::World& world, const sim::RecAct& act);

}  // namespace vornakel::replay

namespace vornakel::replay {

// The longest action: an Issue or QueueOrder carrying a Patrol order.
inline constexpr std::size_t MAX_ACT_BYTES = 23;
// The shortest: a Cheat.
inline constexpr std::size_t MIN_ACT_BYTES = 3;

// A recorded match: the act log in the order it was applied, the World's start seed and the
// SHA-256 of the map file (all zero when the recorder does not know it).
struct Recording {
    std::vector<sim::ActEntry> acts;
    std::uint64_t seed = sim::RANDOM_START;
    Sha256Digest map_hash{};
    bool operator==(const Recording&) const = default;
};

inline constexpr std::uint32_t MAX_RECORDED_ACTS = 10'000'000;
inline constexpr std::size_t RECORDING_HEADER_BYTES = 50;  // magic, version, seed, map hash, count
inline constexpr std::size_t MIN_RECORDING_BYTES = RECORDING_HEADER_BYTES + 32;

// The recording block, version 5: header, body (seed, map hash, entry count, entries), and the
// SHA-256 of the body.
Bytes encode_recording(const Recording& recording);
// None for any fault: size, magic, version 2 to 5, digest, count, an entry that is cut short or
// does not decode, entries whose ticks go back, bytes left over.
std::optional<Recording> decode_recording(ByteSpan block);

// The races list of a save body: a u32 count of at most 12 and one byte per race, 0 Vare,
// 1 Veveda, 2 Vedadod, any other value Neutral.
std::optional<std::vector<sim::Race>> decode_races(ByteReader& in);

inline constexpr std::size_t MAX_MAP_NAME_BYTES = 1024;
inline constexpr std::size_t MAX_MAP_BYTES = 8 * 1024 * 1024;
inline constexpr std::size_t MAX_SAVE_RACES = 12;
// About 24 hours of play: a save point is re-simulated on load.
inline constexpr std::uint64_t MAX_SAVE_TICK = 2'100'000;

// Why a save or replay did not load, as the "Cannot load " line shows it: "{path}: {system
// error}" when the file cannot be read, "{path}: not a Vornakel save/replay" for any other fault.
// Which check failed is never told.
struct SaveLoadError {
    enum class Kind : std::uint8_t { Unreadable, NotASave };
    Kind kind = Kind::NotASave;
    std::string text;
};

// A saved game or a replay: the map, the races, the local player, the save point, the recording
// and the game setup.
struct SaveFile {
    std::optional<std::uint32_t> map_index;  // place in the application's map list
    std::string map_name;                    // cut to 1024 bytes of whole characters when written
    Bytes map_bytes;                         // at most 8 MiB
    std::vector<sim::Race> races;            // one per World player; at most 12 are written
    std::uint32_t local_player = 0;
    std::uint64_t save_tick = 0;
    Recording recording;
    std::optional<multiplayer::GameSetup> setup;

    // The whole file, version 5. Refused with the reason when no reader would take it back: a map
    // above 8 MiB, more than 10,000,000 actions or ticks that go back, a save tick above
    // 2,100,000, a local player past the races written.
    std::expected<Bytes, std::string> encode() const;
    // Versions 1 to 5; none for any fault.
    static std::optional<SaveFile> decode(ByteSpan file);

    // Writes the file owner-only through a temporary beside it, so a failed write leaves the
    // previous file as it was.
    std::expected<void, FileError> save(const std::filesystem::path& path) const;
    static std::expected<SaveFile, SaveLoadError> load(const std::filesystem::path& path);

    bool operator==(const SaveFile&) const = default;
};

}  // namespace vornakel::replay
