// Fuzzes the recording-block reader. Each input is tried as it is and with its digest made to
// match, so the checks behind the digest see fuzzed bytes too. An accepted block holds its entries
// in tick order and re-encodes to a block that decodes to the same recording.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/sha256.hpp"
#include "replay.hpp"

namespace {

using namespace vornakel;

void check(ByteSpan block) {
    const auto rec = replay::decode_recording(block);
    if (!rec) return;
    for (std::size_t i = 1; i < rec->acts.size(); ++i)
        if (rec->acts[i].tick < rec->acts[i - 1].tick) std::abort();
    const Bytes again = replay::encode_recording(*rec);
    const auto twice = replay::decode_recording(again);
    if (!twice || !(*twice == *rec)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    check(ByteSpan(data, size));
    if (size < replay::MIN_RECORDING_BYTES) return 0;
    Bytes fixed(data, data + size);
    const Sha256Digest d = sha256(ByteSpan(fixed).subspan(6, size - 6 - 32));
    std::copy(d.begin(), d.end(), fixed.end() - 32);
    check(fixed);
    return 0;
}
