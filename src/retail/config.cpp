// ".build.info", the build configuration below "Data/config", and the folder walk that finds a
// build configuration stored under another name.
#include <sys/stat.h>

#include <set>
#include <utility>

#include "core/result.hpp"
#include "retail.hpp"
#include "retail/internal.hpp"

namespace vornakel::retail {

namespace {

using detail::trim;

// Lines ended by "\n" or "\r\n"; a last line without an end counts, an empty tail does not.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos)
            break;
        text.remove_prefix(nl + 1);
    }
    return lines;
}

std::vector<std::string_view> split_fields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        std::size_t bar = line.find('|');
        fields.push_back(line.substr(0, bar));
        if (bar == std::string_view::npos)
            return fields;
        line.remove_prefix(bar + 1);
    }
}

bool all_hex(std::string_view s) {
    for (char c : s)
        if (!detail::is_hex_digit(c))
            return false;
    return true;
}

// Build configurations are a few KiB; anything far larger is not one.
constexpr std::uint64_t CONFIG_CAP = 64ull << 20;
constexpr std::uint64_t BUILD_INFO_CAP = 64ull << 20;

}  // namespace

RetailResult<std::string> parse_build_info(std::string_view text) {
    auto lines = split_lines(text);
    std::string_view header = lines.empty() ? std::string_view{} : lines.front();
    auto columns = split_fields(header);
    std::optional<std::size_t> column;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].starts_with("Build Key")) {
            column = i;
            break;
        }
    }
    if (!column)
        return std::unexpected(RetailError::bad(".build.info has no Build Key column"));
    std::optional<std::string_view> row;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (!trim(lines[i]).empty()) {
            row = lines[i];
            break;
        }
    }
    if (!row)
        return std::unexpected(RetailError::bad(".build.info has no build row"));
    auto fields = split_fields(*row);
    std::string_view key = *column < fields.size() ? trim(fields[*column]) : std::string_view{};
    if (key.size() != 32 || !all_hex(key))
        return std::unexpected(RetailError::bad(".build.info build key"));
    return std::string(key);
}

RetailResult<std::string> read_build_key(const std::filesystem::path& install_dir) {
    std::string text = VK_TRY(detail::read_text(install_dir / ".build.info", BUILD_INFO_CAP));
    return parse_build_info(text);
}

BuildConfig parse_build_config(std::string_view text) {
    BuildConfig cfg;
    for (std::string_view raw : split_lines(text)) {
        std::string_view line = trim(raw);
        if (line.empty() || line.front() == '#')
            continue;
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        std::string_view name = trim(line.substr(0, eq));
        auto tokens = hex_tokens(line.substr(eq + 1));
        if (name.starts_with("encoding") && !name.ends_with("-size")) {
            if (tokens.size() >= 2)
                cfg.encoding = tokens[1];
            else if (tokens.size() == 1)
                cfg.encoding = tokens[0];
            else
                cfg.encoding.reset();
        } else if (name == "root" || (name.starts_with("root") && !name.ends_with("-size"))) {
            if (tokens.empty())
                cfg.root.reset();
            else
                cfg.root = tokens[0];
        }
    }
    return cfg;
}

RetailResult<BuildConfig> read_build_config(const std::filesystem::path& install_dir,
                                            std::string_view build_key) {
    std::filesystem::path config_dir = install_dir / "Data" / "config";
    std::optional<std::string> text;
    // The key names folders and a file: only a plain hex key may, so no other text can steer
    // the path outside the configuration folder.
    if (build_key.size() >= 4 && all_hex(build_key)) {
        std::filesystem::path dir =
            config_dir / std::string(build_key.substr(0, 2)) / std::string(build_key.substr(2, 2));
        for (std::filesystem::path candidate : {dir / std::string(build_key), dir / normalise(build_key)}) {
            if (auto t = detail::read_text(candidate, CONFIG_CAP)) {
                text = std::move(*t);
                break;
            }
        }
    }
    if (!text)
        text = find_build_config_text(config_dir);
    if (!text)
        return std::unexpected(RetailError::missing("build configuration"));
    return parse_build_config(*text);
}

namespace {

using Visited = std::set<std::pair<dev_t, ino_t>>;

void walk_in(const std::filesystem::path& folder, const std::function<void(const std::filesystem::path&)>& visit,
             Visited& visited) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec)
        return;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec)
            return;
        const std::filesystem::path& p = it->path();
        struct stat st {};
        if (::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            // Links are followed, so a folder reached twice (a link cycle) is not entered again.
            if (visited.insert({st.st_dev, st.st_ino}).second)
                walk_in(p, visit, visited);
            continue;
        }
        visit(p);
    }
}

}  // namespace

void walk(const std::filesystem::path& folder, const std::function<void(const std::filesystem::path&)>& visit) {
    Visited visited;
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0)
        visited.insert({st.st_dev, st.st_ino});
    walk_in(folder, visit, visited);
}

std::optional<std::string> find_build_config_text(const std::filesystem::path& config_dir) {
    std::optional<std::string> found;
    walk(config_dir, [&](const std::filesystem::path& p) {
        if (found)
            return;
        auto text = detail::read_text(p, CONFIG_CAP);
        if (!text)
            return;
        if (text->find("encoding") != std::string::npos && text->find("root") != std::string::npos)
            found = std::move(*text);
    });
    return found;
}

}  // namespace vornakel::retail
