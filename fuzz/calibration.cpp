// Fuzzes the render calibration fixture reader on file bytes. Each input is tried as it is and
// with its digest made to match, so the checks behind it see fuzzed bytes too. An accepted
// fixture holds exactly three samples per pixel within the size limits.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "calibration.hpp"
#include "core/sha256.hpp"

namespace {

using namespace vornakel;

void check(ByteSpan file) {
    const auto f = calibration::parse(file);
    if (!f)
        return;
    if (f->width < 1 || f->width > calibration::MAX_SIDE || f->height < 1 || f->height > calibration::MAX_SIDE ||
        f->samples.size() != std::size_t{f->width} * f->height * 3)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteSpan in(data, size);
    check(in);
    if (size < calibration::HEADER_SIZE)
        return 0;
    const std::uint64_t n = std::uint64_t{data[13]} | std::uint64_t{data[14]} << 8 | std::uint64_t{data[15]} << 16 |
                            std::uint64_t{data[16]} << 24;
    const std::uint64_t end = calibration::HEADER_SIZE + n;
    if (end + calibration::DIGEST_SIZE > size)
        return 0;
    Bytes fixed(in.begin(), in.end());
    const Sha256Digest d = sha256(ByteSpan(fixed).first(end));
    std::copy(d.begin(), d.end(), fixed.begin() + static_cast<std::ptrdiff_t>(end));
    check(fixed);
    return 0;
}
