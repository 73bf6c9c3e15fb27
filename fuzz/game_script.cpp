// Fuzzes how a game script is read: the text is cut into steps and each step into words, every
// word goes through the argument reader and the key names, and the step word through the debug
// form of the unknown-step line. The pieces must cover the text exactly, numbers must come from
// words that spell them, and the debug form must be valid UTF-8 without raw control characters.
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/utf8.hpp"
#include "debug_form.hpp"
#include "game_script_text.hpp"

namespace {

void require(bool ok) {
    if (!ok)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace gs = qm_view::game_script;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto steps = gs::steps_of(text);
    require(steps.size() == static_cast<std::size_t>(std::count(text.begin(), text.end(), ',')) + 1);
    for (const std::string_view step : steps) {
        // Each step is a trimmed piece of the text itself.
        require(step.empty() || (step.data() >= text.data() && step.data() + step.size() <= text.data() + text.size()));
        require(step.find(',') == std::string_view::npos);
        const auto words = gs::words_of(step);
        require(words.size() == static_cast<std::size_t>(std::count(step.begin(), step.end(), ':')) + 1);
        for (std::size_t n = 0; n <= words.size(); ++n) {
            const std::int32_t v = gs::int_word(words, n);
            if (v != 0) {
                std::string_view w = words[n];
                if (w.starts_with('+'))
                    w.remove_prefix(1);
                std::int32_t again = 0;
                const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), again);
                require(ec == std::errc{} && end == w.data() + w.size() && again == v);
            }
            if (n < words.size()) {
                const auto key = qm_view::script_key(words[n]);
                require(key == panewick::Key::Unknown || (!words[n].empty() && words[n].size() <= 6));
            }
        }
        const std::string quoted = qm_view::debug_form::quoted(words[0]);
        require(quoted.size() >= 2 && quoted.front() == '"' && quoted.back() == '"');
        require(vornakel::is_valid_utf8(quoted));
        for (const char c : quoted)
            require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
        require(gs::name_word(words) == (words.size() > 1 ? words[1] : std::string_view{}));
    }
    return 0;
}
