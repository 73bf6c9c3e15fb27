#include <gtest/gtest.h>

#include <string>

#include "tooltip_text.hpp"

namespace qm_view {
namespace {

TEST(ButtonTooltipText, HotkeyAndNameOfARetailButtonString) {
    struct Case {
        std::string in, out;
    } const cases[] = {
        {"mMove", "Move [\x03M\x01]"},
        {"hHold Position", "Hold Position [\x03H\x01]"},
        {"7Seven", "Seven [\x03" "7\x01]"},
        {"?Help", "Help"},           // not a letter or digit: the name alone
        {"", ""},                    // no hotkey, no name
        {"x", " [\x03X\x01]"},       // a hotkey with an empty name
        {"a\x01Sto\x1fp\x7f", "Stop\x7f [\x03" "A\x01]"},  // only codes below 32 are dropped
        {"\x03Gather", "Gather"},   // a control character as the hotkey
        {"\xc3\xa9" "Etude", "Etude"}, // a two-byte first character is the hotkey, whole
    };
    for (const Case& c : cases)
        EXPECT_EQ(button_tooltip_text(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace qm_view
