// A fake storage written to a temporary folder and opened as a RetailInstall.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fixtures/storage.hpp"
#include "fixtures/temp_dir.hpp"
#include "retail.hpp"

namespace campaign_test {

namespace fx = vornakel::fixtures;

struct Opened {
    // Declared before install, so it is destroyed after it and the folder object outlives the
    // opened install.
    fx::TempDir dir;
    std::optional<vornakel::RetailInstall> install;

    // A failed open records a non-fatal failure and leaves install empty, so a test must assert
    // install before using it. The locale is applied after opening.
    explicit Opened(fx::FakeInstall storage, std::string locale = "enus") {
        storage.add("rez/placeholder.txt", "x");
        storage.write(dir.path());
        auto opened = vornakel::RetailInstall::open(dir.path());
        if (!opened) {
            ADD_FAILURE() << opened.error().message();
            return;
        }
        install.emplace(std::move(*opened));
        install->locale = std::move(locale);
    }
};

inline vornakel::Bytes bytes_of(std::string_view s) { return vornakel::Bytes(s.begin(), s.end()); }

}  // namespace campaign_test
