// Fuzzes the saved locale file as start-up reads it, and the locale normalisation.
#include <cstddef>
#include <cstdint>
#include <string>

#include "bundle.hpp"
#include "retail_discovery.hpp"

namespace {

bool is_code(const std::string& code) {
    for (const char* c : {"enus", "dede", "eses", "esmx", "frfr", "itit", "jajp", "kokr", "plpl", "ptbr",
                          "ruru", "zhcn", "zhtw", "nola"})
        if (code == c)
            return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vornakel;
    static const std::filesystem::path saves = fuzz::fresh_scratch("locale_file");
    if (!fuzz::put_file(saves / "locale.txt", ByteSpan(data, size)))
        return 0;
    const Env env = Env::from({{"VORNAKEL_SAVES", saves.string()}});
    const std::string from_file = retail::startup_locale(std::nullopt, env);
    const std::string direct =
        retail::normalize_locale(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!is_code(from_file) || !is_code(direct))
        __builtin_trap();
    // Text that is valid UTF-8 reads the same from the file as given directly.
    if (is_valid_utf8(std::string_view(reinterpret_cast<const char*>(data), size)) && from_file != direct)
        __builtin_trap();
    return 0;
}
