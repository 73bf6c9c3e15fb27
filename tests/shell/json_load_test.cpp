// String tables read from a retail installation: the locale's copy, then the English one.
#include <gtest/gtest.h>

#include "fixtures/storage.hpp"
#include "fixtures/temp_dir.hpp"
#include "retail.hpp"
#include "shell_text.hpp"

namespace vk = vornakel;

namespace {

TEST(LoadJsonStrings, LocaleCopyThenEnglishThenNothing) {
    vk::fixtures::TempDir dir;
    vk::fixtures::FakeInstall fake;
    fake.add("locales/dede/assets/rez/rc3.json", R"([{"Key": "k", "Value": "Deutsch"}])");
    fake.add("locales/enus/assets/rez/rc3.json", R"([{"Key": "k", "Value": "English"}])");
    // The C++ literal puts two backslashes and an n in the file. JSON decoding leaves one
    // backslash and the n, and the table's own escapes then turn that pair into a newline. The
    // leading bytes are a UTF-8 byte order mark, which must not stop the parse.
    fake.add("locales/enus/assets/rez/gluall.json", "\xef\xbb\xbf[{\"Key\": \"g\", \"Value\": \"Glue\\\\n\"}]");
    fake.add("locales/dede/assets/rez/odd.json", "not JSON");
    // This readable English copy makes the odd.json case meaningful: falling back after a parse
    // failure would return it instead of an empty table.
    fake.add("locales/enus/assets/rez/odd.json", R"([{"Key": "o", "Value": "English"}])");
    fake.write(dir.path());
    auto install = vk::RetailInstall::open(dir.path());
    ASSERT_TRUE(install.has_value()) << install.error().message();

    struct Case {
        const char* locale;
        const char* file;
        vk::JsonStrings want;
    };
    const std::vector<Case> cases = {
        {"dede", "rc3.json", {{"k", "Deutsch"}}},
        {"enus", "rc3.json", {{"k", "English"}}},
        {"frfr", "rc3.json", {{"k", "English"}}},
        {"dede", "gluall.json", {{"g", "Glue\n"}}},
        {"dede", "missing.json", {}},
        // The locale's copy was read: that it does not parse is no reason to take another.
        {"dede", "odd.json", {}},
    };
    for (const auto& c : cases) {
        // The same open installation serves each case, so the locale has to be read at load time
        // and not fixed when the installation was opened.
        install->locale = c.locale;
        EXPECT_EQ(vk::load_json_strings(&*install, c.file), c.want) << c.locale << " " << c.file;
    }
    // Without an installation the caller gets an empty table, just as for a file that is in
    // neither locale.
    EXPECT_TRUE(vk::load_json_strings(nullptr, "rc3.json").empty());
}

}  // namespace
