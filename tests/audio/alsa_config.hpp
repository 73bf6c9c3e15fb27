// An ALSA configuration of the test's own in place of the system's, for this process, so the
// "default" device opens on a machine without a sound card.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "fixtures/temp_dir.hpp"

namespace vornakel::fixtures {

class AlsaConfig {
public:
    // "{dir}" in the text stands for a folder that lives as long as this value.
    explicit AlsaConfig(std::string text) {
        for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;)
            text.replace(at, 5, dir_.path().string());
        const char* old = std::getenv("ALSA_CONFIG_PATH");
        if (old)
            old_ = old;
        setenv("ALSA_CONFIG_PATH", dir_.write("test.conf", text).c_str(), 1);
    }
    ~AlsaConfig() {
        if (old_)
            setenv("ALSA_CONFIG_PATH", old_->c_str(), 1);
        else
            unsetenv("ALSA_CONFIG_PATH");
    }
    AlsaConfig(const AlsaConfig&) = delete;
    AlsaConfig& operator=(const AlsaConfig&) = delete;

    const std::filesystem::path& dir() const { return dir_.path(); }

private:
    TempDir dir_;
    std::optional<std::string> old_;
};

}  // namespace vornakel::fixtures
