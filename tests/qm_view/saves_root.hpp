// VORNAKEL_SAVES pointed at a temporary folder for one test, and put back afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "fixtures/temp_dir.hpp"

namespace qm_view::testing_app {

// Copies the old value before setenv replaces it, as the pointer from getenv need not stay valid.
// An empty optional means the variable was unset, so the destructor unsets it again. The
// environment belongs to the whole process, so objects of this class must nest.
class SavesRoot {
public:
    SavesRoot() {
        if (const char* old = std::getenv("VORNAKEL_SAVES"))
            old_ = old;
        ::setenv("VORNAKEL_SAVES", dir_.path().c_str(), 1);
    }
    ~SavesRoot() {
        if (old_)
            ::setenv("VORNAKEL_SAVES", old_->c_str(), 1);
        else
            ::unsetenv("VORNAKEL_SAVES");
    }
    SavesRoot(const SavesRoot&) = delete;
    SavesRoot& operator=(const SavesRoot&) = delete;
    std::filesystem::path profile_file() const { return dir_.path() / "profiles.bin"; }

private:
    vornakel::fixtures::TempDir dir_;
    std::optional<std::string> old_;
};

}  // namespace qm_view::testing_app
