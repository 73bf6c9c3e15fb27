// Shared set-up of the asset cache tests: a fake installation opened as a RetailInstall.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "asset_cache.hpp"
#include "core/files.hpp"
#include "fixtures/asset_fixtures.hpp"
#include "fixtures/storage.hpp"
#include "fixtures/temp_dir.hpp"

namespace asset_test {

namespace fs = std::filesystem;
namespace fx = vornakel::fixtures;
using vornakel::Bytes;

inline std::string as_text(const Bytes& b) { return std::string(b.begin(), b.end()); }

inline std::optional<Bytes> file_bytes(const fs::path& p) {
    auto r = vornakel::read_file(p);
    if (!r)
        return std::nullopt;
    return std::move(*r);
}

// Every regular file below `root`, by relative path.
inline std::map<std::string, Bytes> tree(const fs::path& root) {
    std::map<std::string, Bytes> out;
    std::error_code ec;
    if (!fs::exists(root, ec))
        return out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file())
            out[fs::relative(e.path(), root).generic_string()] = *file_bytes(e.path());
    return out;
}

struct Installed {
    fx::TempDir dir;
    fs::path root = dir.path() / "install";
    fs::path cache = dir.path() / "cache";
    fx::AssetFixture assets;
    fx::StorageReport storage_report;
    std::optional<vornakel::RetailInstall> install;

    // Writes the storage (with the asset files unless `with_assets` is false) and opens it.
    explicit Installed(const fx::AssetFixtureOptions& options = {}, fx::FakeInstall storage = {},
                       bool with_assets = true) {
        if (with_assets)
            assets = fx::add_asset_files(storage, options);
        else
            storage.add("rez/placeholder.txt", "x");
        storage_report = storage.write(root);
        auto opened = vornakel::RetailInstall::open(root);
        if (!opened)
            ADD_FAILURE() << opened.error().message();
        else
            install.emplace(std::move(*opened));
        if (install)
            install->locale = options.locale;
    }
};

}  // namespace asset_test
