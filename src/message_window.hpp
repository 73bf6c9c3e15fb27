// A small window of its own that shows a few lines before any other window exists (start-up uses
// it when no retail installation is found).
#pragma once

#include <array>
#include <string>

namespace vornakel {

// Shows the lines in a 900 x 200 window until the user closes it or holds Escape. Returns at once,
// showing nothing, when no window can be opened. Blocks the calling thread meanwhile.
void show_message_window(const std::array<std::string, 4>& lines);

}  // namespace vornakel
