/*
 * Finds a calibration file by its id and turns its bytes into 16-bit samples, giving nothing when
 * a check fails. The load functions accept only ids of a fixed list and pass the bytes, read under
 * a size cap, to parse. There the order of the checks matters: size, magic, header fields, digest
 * and claimed output size come first, and only then is the sample memory taken and the stream
 * inflated into it.
 */
#include "calibration.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>

#include "core/files.hpp"
#include "core/sha256.hpp"
#include "core/zlib.hpp"
#include "retail.hpp"

#ifndef VK_SOURCE_DIR
#define VK_SOURCE_DIR "."
#endif

namespace vornakel::calibration {

namespace {

constexpr std::array<std::string_view, 23> IDS = {
    "130637", "130704", "130712", "130727", "130926", "130933", "130938", "130942",
    "130949", "130954", "131005", "131015", "131026", "131037", "131049", "131101",
    "131116", "130734", "130848", "130858", "130907", "134831", "134843",
};

// Reads low byte first and byte by byte, so the odd offsets 5, 9 and 13 need no alignment. The
// caller ensures that at + 3 is in range.
std::uint32_t u32_at(ByteSpan b, std::size_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}

}  // namespace

bool known_id(std::string_view id) { return std::find(IDS.begin(), IDS.end(), id) != IDS.end(); }

std::filesystem::path fixture_folder() {
    if (const char* dir = std::getenv("VK_CALIBRATION_DIR"))
        return std::filesystem::path(dir);
    return std::filesystem::path(VK_SOURCE_DIR) / "fixtures" / "calibration";
}

std::optional<CalibrationFixture> parse(ByteSpan bytes) {
    // At least 49 bytes (17 of header, 32 of digest) must be present, which keeps the header reads
    // below, up to byte 16, in range.
    if (bytes.size() <= HEADER_SIZE + DIGEST_SIZE - 1 || bytes.size() > MAX_FILE_SIZE)
        return std::nullopt;
    if (bytes[0] != 'V' || bytes[1] != 'K' || bytes[2] != 'C' || bytes[3] != 'L')
        return std::nullopt;
    const std::uint8_t kind = bytes[4];
    const std::uint32_t width = u32_at(bytes, 5);
    const std::uint32_t height = u32_at(bytes, 9);
    const std::uint32_t n = u32_at(bytes, 13);
    if (n > MAX_FILE_SIZE || width < 1 || width > MAX_SIDE || height < 1 || height > MAX_SIDE)
        return std::nullopt;
    const std::uint64_t body_end = HEADER_SIZE + std::uint64_t{n};
    if (bytes.size() < body_end + DIGEST_SIZE)
        return std::nullopt;
    const Sha256Digest digest = sha256(bytes.first(body_end));
    if (!std::equal(digest.begin(), digest.end(), bytes.begin() + static_cast<std::ptrdiff_t>(body_end)))
        return std::nullopt;
    if (kind != 1 && kind != 2)
        return std::nullopt;
    const std::uint64_t count = std::uint64_t{width} * height * 3;
    // The kind doubles as the number of bytes per stored sample: a 2 by 2 capture has 12 samples,
    // so 12 bytes for kind 1 and 24 for kind 2.
    const std::uint64_t inflated = count * kind;
    // A deflate stream cannot expand more than this: a claim beyond it is refused before the
    // samples are sized, so a small file never takes a large buffer.
    if (inflated > std::uint64_t{n} * retail::MAX_INFLATE_RATIO + 1024)
        return std::nullopt;
    libdeflate_decompressor* d = zlib_decompressor();
    if (d == nullptr)
        return std::nullopt;

    // The stream is inflated straight into the samples' storage: kind 2 fills it whole, kind 1
    // fills its back half and is widened front to back, each byte read before its place is
    // written. The buffer is exactly the expected size, so a longer stream fails.
    CalibrationFixture out{width, height, std::vector<std::int16_t>(count)};
    auto* storage = reinterpret_cast<unsigned char*>(out.samples.data());
    unsigned char* target = kind == 2 ? storage : storage + count;
    std::size_t got = 0;
    const ByteSpan stream = bytes.subspan(HEADER_SIZE, n);
    const libdeflate_result r =
        libdeflate_zlib_decompress(d, stream.data(), stream.size(), target, static_cast<std::size_t>(inflated), &got);
    // Given a place for the output length, libdeflate reports a short stream as success, so the
    // length is compared too.
    if (r != LIBDEFLATE_SUCCESS || got != inflated)
        return std::nullopt;
    if (kind == 1) {
        // With 12 samples the inflated bytes lie at 12 to 23. Sample 11 reads byte 23 and writes
        // 22 and 23, so going backwards would destroy byte 22 before sample 10 reads it. The
        // signed cast turns 0xFF into -1.
        for (std::size_t i = 0; i < count; ++i)
            out.samples[i] = static_cast<std::int8_t>(target[i]);
    } else if constexpr (std::endian::native == std::endian::big) {
        // Kind 2 samples are stored low byte first.
        for (auto& s : out.samples)
            s = static_cast<std::int16_t>(std::byteswap(static_cast<std::uint16_t>(s)));
    }
    return out;
}

std::optional<CalibrationFixture> load_from(const std::filesystem::path& folder, std::string_view id) {
    if (!known_id(id))
        return std::nullopt;
    const auto bytes = read_file(folder / (std::string(id) + ".vkal"), MAX_FILE_SIZE);
    if (!bytes)
        return std::nullopt;
    return parse(ByteSpan(*bytes));
}

std::optional<CalibrationFixture> load(std::string_view id) {
    if (!known_id(id))
        return std::nullopt;
    return load_from(fixture_folder(), id);
}

}  // namespace vornakel::calibration
