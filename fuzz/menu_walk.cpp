// Fuzzes how a menu walk reads its script: the text is cut into steps, each step is matched to
// its form, and its argument goes through the number readers, the point reader and the typed-key
// reader. A matched form must be the step itself or its prefix, numbers must come from text that
// spells them, and typed keys can never outnumber the characters.
#include <charconv>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game_script_text.hpp"
#include "menu_walk_text.hpp"

namespace {

void require(bool ok) {
    if (!ok)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace mw = qm_view::menu_walk;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const std::string_view step : qm_view::game_script::steps_of(text)) {
        const mw::Step s = mw::match_step(step);
        if (s.kind == mw::StepKind::None) {
            require(s.arg.empty());
        } else if (!s.arg.empty()) {
            // A prefix form's argument is the end of the step.
            require(s.arg.data() + s.arg.size() == step.data() + step.size());
        }
        if (const auto u = mw::unsigned_number(s.arg)) {
            std::string_view digits = s.arg;
            if (!digits.empty() && digits.front() == '+')
                digits.remove_prefix(1);
            require(!digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos);
        }
        if (const auto u8 = mw::unsigned_number(s.arg, UINT8_MAX))
            require(*u8 <= UINT8_MAX);
        if (const auto i = mw::signed_number(s.arg)) {
            require(s.arg.find_first_not_of("+-0123456789") == std::string_view::npos);
            require(std::to_string(*i).size() <= s.arg.size() + 1);
        }
        (void)mw::move_point(s.arg);
        require(mw::typed_keys(s.arg).size() <= s.arg.size());
        const auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
        const auto end = mw::deadline(now, mw::unsigned_number(s.arg).value_or(0));
        require(end >= now);
        require(mw::frame_image_name(size, "Main").size() >= 15);
    }
    return 0;
}
