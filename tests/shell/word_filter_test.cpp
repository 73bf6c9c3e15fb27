// The chat word filter: whole runs of ASCII letters, any case, masked letter for letter.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell_text.hpp"

namespace vk = vornakel;

namespace {

// The lengths add up to the full list: 2 + 11 + 4 + 3 + 3 + 2 = 25. A change to the list has to
// change both the total and this histogram.
TEST(WordFilter, ListHasTwentyFiveLowerCaseWordsOfThreeToEightLetters) {
    const auto words = vk::mature_word_list();
    ASSERT_EQ(words.size(), 25u);
    std::map<std::size_t, int> by_length;
    for (auto w : words) {
        ++by_length[w.size()];
        for (char c : w) EXPECT_TRUE(c >= 'a' && c <= 'z') << w;
        // The count is 1 only if the word matches nothing but itself, so this rules out
        // duplicates.
        EXPECT_EQ(std::count(words.begin(), words.end(), w), 1) << w;
    }
    EXPECT_EQ(by_length, (std::map<std::size_t, int>{{3, 2}, {4, 11}, {5, 4}, {6, 3}, {7, 3}, {8, 2}}));
}

TEST(WordFilter, MasksWholeListedWordsOnly) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"hello there", "hello there"},
        {"oh shit", "oh ****"},
        {"SHIT Shit sHiT", "**** **** ****"},
        {"shitty", "shitty"},           // a longer run is another word
        {"bullshit!", "********!"},
        {"shit's", "****'s"},           // apostrophe ends the run
        {"ass-hat", "***-hat"},
        {"ass2ass", "***2***"},
        {"class", "class"},
        {"caf\xc3\xa9 crap", "caf\xc3\xa9 ****"},  // non-ASCII letters end a run, pass unchanged
        {"\xc3\xa9" "crap\xc3\xa9", "\xc3\xa9****\xc3\xa9"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(vk::mature_language_filter(in), out) << in;
    // Runs each listed word through the filter, so an entry that the lookup can't find is noticed
    // even if the table above doesn't name it.
    for (auto w : vk::mature_word_list())
        EXPECT_EQ(vk::mature_language_filter(w), std::string(w.size(), '*')) << w;
}

// The word buffer collects one run of letters and is then flushed to the output, masked if listed
// and unchanged if not. Emptying it is part of the contract: otherwise the next flush would append
// the same word again.
TEST(WordFilter, CensorWordAppendsAndEmptiesTheBuffer) {
    std::string out = "> ";
    std::string word = "Crap";
    vk::censor_word(out, word);
    EXPECT_EQ(out, "> ****");
    EXPECT_TRUE(word.empty());
    vk::censor_word(out, word);  // empty buffer: nothing
    EXPECT_EQ(out, "> ****");
    word = "fine";
    vk::censor_word(out, word);
    EXPECT_EQ(out, "> ****fine");
    EXPECT_TRUE(word.empty());
}

}  // namespace
