// Fuzzes the briefing-script parser and the title scan over arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "campaign.hpp"
#include "core/unicode_text.hpp"
#include "core/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace campaign = vornakel::campaign;
    std::string_view raw(reinterpret_cast<const char*>(data), size);
    // Raw bytes and the decoded text both: the loader decodes, other callers may not.
    for (const std::string& text : {std::string(raw), vornakel::decode_utf8_lossy(vornakel::ByteSpan(data, size))}) {
        auto script = campaign::parse_script(text);
        for (const auto& page : script.pages) {
            // Every kept page has text or a video, and its text is trimmed.
            if (page.text.empty() && !page.video)
                __builtin_trap();
            if (vornakel::trim_white(page.text).size() != page.text.size())
                __builtin_trap();
        }
        (void)campaign::title_case(text);
        (void)campaign::scenario_title({text});
    }
    return 0;
}
