// Fuzzes the command line: arguments are the input split at NUL bytes. A refused command line
// gives a UTF-8 message and status 2; accepted numbers read back as the digits they came from.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/utf8.hpp"
#include "launch_options.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vornakel;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> args;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == '\0') {
            args.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    auto r = LaunchOptions::parse(args, Env::from({}));
    if (!r) {
        if (r.error().status != 2 || r.error().line.empty() || !is_valid_utf8(r.error().line))
            __builtin_trap();
        return 0;
    }
    for (const std::string& a : args) {
        if (auto n = launch::parse_unsigned(a)) {
            std::string digits = a.substr(a[0] == '+' ? 1 : 0);
            digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
            if (std::to_string(*n) != digits)
                __builtin_trap();
        }
        (void)launch::parse_decimal(a);
    }
    return 0;
}
