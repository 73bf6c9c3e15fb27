// Fuzzes the folder-level local index reading: which ".idx" files of "Data/data" are chosen,
// their headers, and the table filled from them, with file lengths taken from the input (files
// are extended sparsely, so a length says nothing about the content).
//
// Input: bundle records (bundle.hpp). Kind bits 0-4 pick the bucket (16 and above make names the
// reader must pass over), bits 5-7 the version; the data starts with a u32 little-endian length
// to extend the file to (at most 64 MiB), then the file's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "bundle.hpp"
#include "retail.hpp"

namespace {

constexpr std::uint64_t MAX_EXTENT = 64u << 20;

std::string name_of(std::uint8_t kind) {
    char name[32];
    std::snprintf(name, sizeof name, "%02x%08x.idx", kind & 0x1F, kind >> 5);
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vornakel;
    auto root = fuzz::fresh_scratch("retail_indexes");
    auto dir = root / "Data" / "data";
    std::filesystem::create_directories(dir);
    for (const auto& r : fuzz::split_bundle(ByteSpan(data, size))) {
        if (r.data.size() < 4)
            continue;
        std::uint64_t extent = r.data[0] | std::uint64_t{r.data[1]} << 8 | std::uint64_t{r.data[2]} << 16 |
                               std::uint64_t{r.data[3]} << 24;
        auto path = dir / name_of(r.kind);
        if (!fuzz::put_file(path, r.data.subspan(4)))
            continue;
        std::error_code ec;
        if (extent > r.data.size() - 4)
            std::filesystem::resize_file(path, std::min(extent, MAX_EXTENT), ec);
    }
    auto index = retail::read_local_indexes(root);
    if (index) {
        // A lookup in the filled table, for the key that sparse blocks are full of.
        retail::Key9 zero{};
        (void)index->find(zero);
    }
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return 0;
}
