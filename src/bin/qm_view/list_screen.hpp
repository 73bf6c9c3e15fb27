// What the saved-games screen and the replay browser share: their file list and what Ok, Delete,
// Back and the keys do with it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "app.hpp"

namespace qm_view {

class ListScreen {
public:
    // `kind` is the save list's: 0 saved games, 1 replays.
    ListScreen(App& app, std::uint8_t kind);

    // Back to the episode screen, selection 0, with "ui_click".
    void leave();
    // Loads the selected file; gives whether the screen is done with this frame.
    bool load();
    // Deletes the selected file and reads the list again.
    void remove();
    // Down and Up move the selection over the list (read at each key: a removal changes it),
    // Delete or Backspace removes, Enter or Space loads and Escape leaves; nothing after a
    // finished frame's key is read.
    void keys(std::span<const panewick::Key> keys);

    const std::vector<std::filesystem::path>& files() const { return files_; }

private:
    App& app_;
    std::uint8_t kind_;
    std::vector<std::filesystem::path> files_;
};

}  // namespace qm_view
