// Save and replay files and the recording block. Both keep their magic as a u32 written
// little-endian, so the characters lie reversed on disk, and both end with the SHA-256 of the
// body: every byte after the magic and the version, up to the digest.
#include <algorithm>

#include <fmt/format.h>

#include "core/utf8.hpp"
#include "replay.hpp"

namespace vornakel::replay {

namespace {

// Puts the first character in the highest byte: "VKSV" becomes 0x564B5356, which u32le stores as
// the bytes 56 53 4B 56. The parameter takes exactly four characters and the terminating zero, so
// a literal of another length does not compile.
constexpr std::uint32_t magic_value(const char (&m)[5]) {
    return std::uint32_t{static_cast<std::uint8_t>(m[0])} << 24 |
           std::uint32_t{static_cast<std::uint8_t>(m[1])} << 16 |
           std::uint32_t{static_cast<std::uint8_t>(m[2])} << 8 | std::uint32_t{static_cast<std::uint8_t>(m[3])};
}

constexpr std::uint32_t SAVE_MAGIC = magic_value("VKSV");
constexpr std::uint32_t RECORDING_MAGIC = magic_value("VKS1");
// Stamped on both formats, and the highest version open_body accepts for either. Raising it for a
// change in one format raises it for the other too.
constexpr std::uint16_t VERSION_WRITTEN = 5;
constexpr std::uint16_t SAVE_VERSION_MIN = 1;
constexpr std::uint16_t RECORDING_VERSION_MIN = 2;
constexpr std::size_t HEADER_BYTES = 6;
constexpr std::size_t DIGEST_BYTES = 32;
// 6 + 32 = 38 bytes, a file with an empty body. Below that size the body length computed in
// open_body would wrap around.
constexpr std::size_t MIN_SAVE_BYTES = HEADER_BYTES + DIGEST_BYTES;
constexpr std::size_t MAX_SETUP_BYTES = 64;
// Stands for "no map index" on disk, so an index of this very value would load as absent.
constexpr std::uint32_t NO_MAP_INDEX = 0xFFFFFFFF;
// A tick and the shortest action (a cheat: tag, player, code).
constexpr std::size_t MIN_ENTRY_BYTES = 8 + 3;
// Limits the memory reserved up front to 1,048,576 entries. A longer recording still decodes,
// since the vector grows as entries are pushed.
constexpr std::size_t RESERVE_CAP = std::size_t{1} << 20;

// The largest file any check accepts; a larger one is not read into memory.
constexpr std::uint64_t MAX_RECORDING_BYTES =
    MIN_RECORDING_BYTES + std::uint64_t{MAX_RECORDED_ACTS} * (8 + MAX_ACT_BYTES);
// The terms follow the field order of SaveFile::encode, each 4 before a variable field being its
// length. A field added there needs its size here too, or load() could turn away a save that is at
// its limits.
constexpr std::uint64_t MAX_SAVE_BYTES = MIN_SAVE_BYTES + 4 + MAX_MAP_NAME_BYTES + 4 + MAX_MAP_BYTES + 4 +
                                         MAX_SAVE_RACES + 4 + 8 + 4 + MAX_RECORDING_BYTES + 4 +
                                         MAX_SETUP_BYTES + 4;

// Race bytes of a save: the setup's for the playable races, and 3 for Neutral, which a setup
// cannot hold.
std::uint8_t save_race_byte(sim::Race r) {
    return r == sim::Race::Neutral ? 3 : multiplayer::setup_race_byte(r);
}

// Bytes the setup does not know, 3 among them, become Neutral, so an unknown race never fails a
// load.
sim::Race race_of_save_byte(std::uint8_t b) {
    return multiplayer::setup_race_from_byte(b).value_or(sim::Race::Neutral);
}

struct Opened {
    std::uint16_t version = 0;
    ByteSpan body;  // between the header and the digest
};

// The header and digest checks both formats share.
std::optional<Opened> open_body(ByteSpan bytes, std::uint32_t magic, std::uint16_t min_version,
                                std::size_t min_size) {
    // The reads below are dereferenced unchecked and the body length is a subtraction, so min_size
    // must be at least HEADER_BYTES + DIGEST_BYTES.
    if (bytes.size() < min_size) return std::nullopt;
    ByteReader head(bytes);
    if (*head.u32le() != magic) return std::nullopt;
    const std::uint16_t version = *head.u16le();
    if (version < min_version || version > VERSION_WRITTEN) return std::nullopt;
    const ByteSpan body = bytes.subspan(HEADER_BYTES, bytes.size() - HEADER_BYTES - DIGEST_BYTES);
    const Sha256Digest d = sha256(body);
    // The digest covers the body alone. A changed magic or version is caught only by the two tests
    // above.
    if (!std::equal(d.begin(), d.end(), bytes.last(DIGEST_BYTES).begin())) return std::nullopt;
    return Opened{version, body};
}

// The bytes of a length-prefixed field after its u32 length, when the length is within `cap` and
// the bytes remain.
std::optional<ByteSpan> take_field(ByteReader& in, std::size_t cap) {
    // The result is a view into the reader's input, so callers copy out what must outlive the file
    // bytes.
    const auto len = in.u32le();
    if (!len || *len > cap) return std::nullopt;
    const auto bytes = in.bytes(*len);
    if (!bytes) return std::nullopt;
    return *bytes;
}

}  // namespace

Bytes encode_recording(const Recording& recording) {
    ByteWriter w;
    // 16 bytes an action is an estimate: 8 for the tick and 8 for the encoded act.
    w.reserve(MIN_RECORDING_BYTES + recording.acts.size() * 16);
    w.u32le(RECORDING_MAGIC);
    w.u16le(VERSION_WRITTEN);
    w.u64le(recording.seed);
    w.bytes(recording.map_hash);
    w.u32le(static_cast<std::uint32_t>(recording.acts.size()));
    for (const sim::ActEntry& e : recording.acts) {
        w.u64le(e.tick);
        encode_act(w, e.act);
    }
    // Has to run before the digest is appended, because it hashes everything written after the 6
    // header bytes.
    const Sha256Digest digest = sha256(ByteSpan(w.data()).subspan(HEADER_BYTES));
    w.bytes(digest);
    return w.take();
}

// Accepts a block only if it is whole: one bad action, a tick that goes backwards or a leftover
// byte refuses all of it, and no partial recording is returned.
std::optional<Recording> decode_recording(ByteSpan block) {
    const auto opened = open_body(block, RECORDING_MAGIC, RECORDING_VERSION_MIN, MIN_RECORDING_BYTES);
    if (!opened) return std::nullopt;
    ByteReader in(opened->body);
    Recording out;
    // The seed, map hash and count are read without tests, relying on open_body having required
    // MIN_RECORDING_BYTES.
    out.seed = *in.u64le();
    const ByteSpan hash = *in.bytes(out.map_hash.size());
    std::copy(hash.begin(), hash.end(), out.map_hash.begin());
    const std::uint32_t count = *in.u32le();
    if (count > MAX_RECORDED_ACTS) return std::nullopt;
    // A count is only a claim: reserve no more than the bytes left can hold.
    out.acts.reserve(std::min({std::size_t{count}, RESERVE_CAP, in.remaining() / MIN_ENTRY_BYTES}));
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto tick = in.u64le();
        if (!tick) return std::nullopt;
        // A replay applies each action at its tick as the World passes it: one that goes back
        // in time would never run.
        if (!out.acts.empty() && *tick < out.acts.back().tick) return std::nullopt;
        auto act = decode_act(in);
        if (!act) return std::nullopt;
        out.acts.push_back(sim::ActEntry{*tick, std::move(*act)});
    }
    // Bytes left over mean the count and the content disagree, even though the digest matched.
    if (!in.at_end()) return std::nullopt;
    return out;
}

std::optional<std::vector<sim::Race>> decode_races(ByteReader& in) {
    const auto races = take_field(in, MAX_SAVE_RACES);
    if (!races) return std::nullopt;
    std::vector<sim::Race> out;
    out.reserve(races->size());
    for (const std::uint8_t b : *races) out.push_back(race_of_save_byte(b));
    return out;
}

// Checks the limits decode() enforces before writing anything, so that a save is refused here and
// not when it is loaded. Races and the map name are shortened instead of refused.
std::expected<Bytes, std::string> SaveFile::encode() const {
    // Races past the limit are dropped, and local_player is checked against the shortened count.
    const std::size_t race_count = std::min(races.size(), MAX_SAVE_RACES);
    if (map_bytes.size() > MAX_MAP_BYTES)
        return std::unexpected(fmt::format("map larger than {} bytes", MAX_MAP_BYTES));
    if (recording.acts.size() > MAX_RECORDED_ACTS)
        return std::unexpected(fmt::format("more than {} recorded actions", MAX_RECORDED_ACTS));
    // Equal ticks pass, as in decode_recording: 5, 5, 7 is accepted and 5, 4 is not.
    if (!std::is_sorted(recording.acts.begin(), recording.acts.end(),
                        [](const sim::ActEntry& a, const sim::ActEntry& b) { return a.tick < b.tick; }))
        return std::unexpected(std::string("recorded actions out of tick order"));
    if (save_tick > MAX_SAVE_TICK)
        return std::unexpected(fmt::format("save point past tick {}", MAX_SAVE_TICK));
    if (local_player > race_count)
        return std::unexpected(fmt::format("local player {} past the {} players", local_player, race_count));

    const std::string_view name = utf8_prefix(map_name, MAX_MAP_NAME_BYTES);
    const Bytes block = encode_recording(recording);
    // No setup is written as a field of length 0, which decode() reads back as no setup.
    const Bytes setup_bytes = setup ? setup->encode() : Bytes{};
    ByteWriter w;
    w.reserve(MIN_SAVE_BYTES + 4 + name.size() + 4 + map_bytes.size() + 4 + race_count + 16 + block.size() +
              4 + setup_bytes.size() + 4);
    w.u32le(SAVE_MAGIC);
    w.u16le(VERSION_WRITTEN);
    w.u32le(static_cast<std::uint32_t>(name.size()));
    w.bytes(name);
    w.u32le(static_cast<std::uint32_t>(map_bytes.size()));
    w.bytes(map_bytes);
    w.u32le(static_cast<std::uint32_t>(race_count));
    for (std::size_t i = 0; i < race_count; ++i) w.u8(save_race_byte(races[i]));
    w.u32le(local_player);
    w.u64le(save_tick);
    w.u32le(static_cast<std::uint32_t>(block.size()));
    // The block carries its own header and digest, so decode_recording can check it without the
    // save around it.
    w.bytes(block);
    w.u32le(static_cast<std::uint32_t>(setup_bytes.size()));
    w.bytes(setup_bytes);
    w.u32le(map_index.value_or(NO_MAP_INDEX));
    const Sha256Digest digest = sha256(ByteSpan(w.data()).subspan(HEADER_BYTES));
    w.bytes(digest);
    return w.take();
}

// Reads the fields in the order encode() writes them. The version decides which trailing fields
// are expected, so older saves still load.
std::optional<SaveFile> SaveFile::decode(ByteSpan file) {
    const auto opened = open_body(file, SAVE_MAGIC, SAVE_VERSION_MIN, MIN_SAVE_BYTES);
    if (!opened) return std::nullopt;
    const std::uint16_t version = opened->version;
    ByteReader in(opened->body);
    SaveFile out;
    const auto name = take_field(in, MAX_MAP_NAME_BYTES);
    if (!name || !is_valid_utf8(*name)) return std::nullopt;
    out.map_name.assign(name->begin(), name->end());
    const auto map = take_field(in, MAX_MAP_BYTES);
    if (!map) return std::nullopt;
    out.map_bytes.assign(map->begin(), map->end());
    auto races = decode_races(in);
    if (!races) return std::nullopt;
    out.races = std::move(*races);
    const auto local = in.u32le();
    const auto tick = in.u64le();
    if (!local || !tick) return std::nullopt;
    out.local_player = *local;
    out.save_tick = *tick;
    // The block has no limit of its own beyond the bytes left; decode_recording applies the action
    // limit.
    const auto block = take_field(in, in.remaining());
    if (!block) return std::nullopt;
    auto recording = decode_recording(*block);
    if (!recording) return std::nullopt;
    out.recording = std::move(*recording);
    // A version 1 body ends after the recording. Reading on would fail at the missing length and
    // refuse the save.
    if (version >= 2) {
        const auto setup = take_field(in, MAX_SETUP_BYTES);
        if (!setup) return std::nullopt;
        if (!setup->empty()) {
            // A setup that is present but does not decode refuses the whole save, so an empty
            // out.setup always means none was stored.
            out.setup = multiplayer::GameSetup::decode(*setup);
            if (!out.setup) return std::nullopt;
        }
    }
    // Versions 2 to 4 end after the setup and leave map_index empty, just as NO_MAP_INDEX does.
    if (version >= 5) {
        const auto index = in.u32le();
        if (!index) return std::nullopt;
        if (*index != NO_MAP_INDEX) out.map_index = *index;
    }
    if (!in.at_end()) return std::nullopt;
    if (out.local_player > out.races.size()) return std::nullopt;
    // Loading re-simulates up to the save point: a crafted tick would hang the program.
    if (out.save_tick > MAX_SAVE_TICK) return std::nullopt;
    return out;
}

// A refusal from encode() is reported as an Io error with its message as the detail, and the path
// is never written.
std::expected<void, FileError> SaveFile::save(const std::filesystem::path& path) const {
    auto bytes = encode();
    if (!bytes) return std::unexpected(FileError{FileError::Kind::Io, path.string(), std::move(bytes.error())});
    // Mode 0600 lets only the owner read and write the file.
    return write_file_atomic(path, *bytes, 0600);
}

std::expected<SaveFile, SaveLoadError> SaveFile::load(const std::filesystem::path& path) {
    const auto not_a_save = [&] {
        return std::unexpected(SaveLoadError{SaveLoadError::Kind::NotASave,
                                             fmt::format("{}: not a Vornakel save/replay", path.string())});
    };
    auto bytes = read_file(path, MAX_SAVE_BYTES);
    if (!bytes) {
        // A file over the limit cannot be a save, so it gets the same answer as one that fails to
        // decode. Other read errors keep their detail as Unreadable.
        if (bytes.error().kind == FileError::Kind::TooLarge) return not_a_save();
        return std::unexpected(SaveLoadError{SaveLoadError::Kind::Unreadable,
                                             fmt::format("{}: {}", path.string(), bytes.error().detail)});
    }
    auto save = decode(*bytes);
    if (!save) return not_a_save();
    return std::move(*save);
}

}  // namespace vornakel::replay
