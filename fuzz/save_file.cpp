// Fuzzes the save and replay reader on file bytes. Each input is tried as it is and with its
// digests made to match (the file's, and the embedded recording block's where the fields before
// it can be walked), so the checks behind them see fuzzed bytes too. An accepted file keeps every
// bound and re-encodes to a file that decodes to the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "core/sha256.hpp"
#include "replay.hpp"

namespace {

using namespace vornakel;

void check(ByteSpan file) {
    const auto save = replay::SaveFile::decode(file);
    if (!save) return;
    if (save->map_name.size() > replay::MAX_MAP_NAME_BYTES || save->map_bytes.size() > replay::MAX_MAP_BYTES ||
        save->races.size() > replay::MAX_SAVE_RACES || save->local_player > save->races.size() ||
        save->save_tick > replay::MAX_SAVE_TICK)
        std::abort();
    const auto again = save->encode();
    if (!again) std::abort();
    const auto twice = replay::SaveFile::decode(*again);
    if (!twice || !(*twice == *save)) std::abort();
}

void fix_digest(Bytes& b, std::size_t start, std::size_t end) {
    const Sha256Digest d = sha256(ByteSpan(b).subspan(start + 6, end - start - 6 - 32));
    std::copy(d.begin(), d.end(), b.begin() + static_cast<std::ptrdiff_t>(end - 32));
}

// Where the recording block lies, walking the length-prefixed fields before it.
std::optional<std::pair<std::size_t, std::size_t>> block_range(ByteSpan file) {
    ByteReader in(file.first(file.size() - 32));
    if (!in.skip(6)) return std::nullopt;
    for (int field = 0; field < 3; ++field) {  // map name, map bytes, races
        const auto len = in.u32le();
        if (!len || !in.skip(*len)) return std::nullopt;
    }
    if (!in.skip(12)) return std::nullopt;  // local player, save tick
    const auto len = in.u32le();
    if (!len || *len < replay::MIN_RECORDING_BYTES || *len > in.remaining()) return std::nullopt;
    return std::pair{in.pos(), in.pos() + *len};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    check(ByteSpan(data, size));
    if (size < 38) return 0;
    Bytes fixed(data, data + size);
    if (const auto block = block_range(fixed)) fix_digest(fixed, block->first, block->second);
    fix_digest(fixed, 0, size);
    check(fixed);
    return 0;
}
