// Retail storage files held in memory for an App, counting the reads of each path.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app.hpp"

namespace qm_view::testing_app {

class MemoryRetail {
public:
    std::map<std::string, vornakel::Bytes, std::less<>> files;
    // Every path asked for, in order; tests may clear it.
    std::vector<std::string> read_log;

    // Routes the App's retail reads here; this must outlive the App's use of them.
    void attach(App& app) {
        app.retail_files = [this](std::string_view path) -> std::optional<vornakel::Bytes> {
            ++reads_[std::string(path)];
            read_log.emplace_back(path);
            const auto it = files.find(path);
            if (it == files.end())
                return std::nullopt;
            return it->second;
        };
    }
    std::size_t reads(std::string_view path) const {
        const auto it = reads_.find(path);
        return it == reads_.end() ? 0 : it->second;
    }
    std::size_t total_reads() const {
        std::size_t n = 0;
        for (const auto& [path, count] : reads_)
            n += count;
        return n;
    }

private:
    std::map<std::string, std::size_t, std::less<>> reads_;
};

}  // namespace qm_view::testing_app
