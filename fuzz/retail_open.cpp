// Fuzzes the whole storage open over a small storage built from the input, then the reads by path
// of what its ROOT lists: build info, configuration, index files, archives, ENCODING and ROOT,
// the fallbacks between them, and BLTE records.
//
// Input: bundle records (bundle.hpp), kind modulo 26: 0 ".build.info", 1 the build configuration
// (at the path the build key names when ".build.info" gives one, else where only the folder walk
// finds it), 2-17 the index file of buckets 0-15, 18-25 the archives "data.000" to "data.007".
// Records past the 40th are ignored.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <string>

#include "bundle.hpp"
#include "retail.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vornakel;
    auto root = fuzz::fresh_scratch("retail_open");
    auto dir = root / "Data" / "data";
    std::filesystem::create_directories(dir);
    auto records = fuzz::split_bundle(ByteSpan(data, size));
    // Later records of a kind replace earlier ones: a few dozen cover every file.
    records.resize(std::min<std::size_t>(records.size(), 40));
    std::string key;
    for (const auto& r : records)
        if (r.kind % 26 == 0)
            if (auto k = retail::parse_build_info(
                    std::string_view(reinterpret_cast<const char*>(r.data.data()), r.data.size())))
                key = *k;
    for (const auto& r : records) {
        unsigned kind = r.kind % 26;
        std::filesystem::path path;
        char name[32];
        if (kind == 0) {
            path = root / ".build.info";
        } else if (kind == 1) {
            path = key.empty() ? root / "Data/config/other/cfg"
                               : root / "Data/config" / key.substr(0, 2) / key.substr(2, 2) / key;
        } else if (kind < 18) {
            std::snprintf(name, sizeof name, "%02x%08x.idx", kind - 2, 2u);
            path = dir / name;
        } else {
            path = dir / retail::archive_name(static_cast<std::uint16_t>(kind - 18));
        }
        (void)fuzz::put_file(path, r.data);
    }

    auto install = RetailInstall::open(root);
    if (install) {
        auto paths = install->list("", "");
        if (paths.empty())
            __builtin_trap();  // an opened storage lists at least one path
        std::size_t n = 0;
        for (const std::string& p : paths) {
            if (++n > 64)
                break;
            auto plain = install->read_by_path(p);
            auto checked = install->read_verified(p);
            // A verified read never succeeds where the plain one fails, and gives the same bytes
            // when the content key has one encoded key.
            if (checked && !plain)
                __builtin_trap();
            auto entry = install->encoding.find(install->paths.at(p));
            if (checked && entry != install->encoding.end() && entry->second.ekeys.size() == 1 &&
                *checked != *plain)
                __builtin_trap();
            (void)install->localized_path(p);
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return 0;
}
