#include <gtest/gtest.h>

#include <cstdint>
#include <expected>
#include <utility>

#include "aiscript/memo.hpp"

namespace vornakel::aiscript {
namespace {

const std::uint64_t KEY = memo_key(MemoKind::Build, 0, 111);
const std::uint64_t OTHER = memo_key(MemoKind::Build, 1, 111);

// A command's result as the World gives it: a value on success.
std::expected<void, int> command(bool ok) {
    if (ok) return {};
    return std::unexpected(1);
}

TEST(AiActionMemo, AnAttemptThatChangedNothingIsAnsweredUntilTheNextChange) {
    const ActionMemoScope scope;
    int runs = 0;
    const auto fruitless = [&] {
        ++runs;
        return (void)noted(command(false)), true;
    };
    EXPECT_TRUE(remembered(KEY, fruitless));
    EXPECT_TRUE(remembered(KEY, fruitless));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(remembered(OTHER, fruitless));  // another player's is its own
    EXPECT_EQ(runs, 2);
    (void)noted(command(true));  // the World changed
    EXPECT_TRUE(remembered(KEY, fruitless));
    EXPECT_EQ(runs, 3);

    // An attempt that changes the World is made every time.
    int acting = 0;
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(remembered(KEY + 7, [&] { return ++acting, noted(command(true)).has_value(); }));
    EXPECT_EQ(acting, 3);

    int counts = 0;
    const auto count = [&] { return ++counts; };
    EXPECT_EQ(counted(KEY, count), 1);
    EXPECT_EQ(counted(KEY, count), 1);
    (void)noted(command(true));
    EXPECT_EQ(counted(KEY, count), 2);
}

// Three fruitless attempts and three counts: how many ran.
std::pair<int, int> runs_of_three() {
    int runs = 0, counts = 0;
    for (int k = 0; k < 3; ++k) {
        (void)remembered(KEY, [&] { return ++runs, false; });
        (void)counted(KEY, [&] { return ++counts; });
    }
    return {runs, counts};
}

TEST(AiActionMemo, WithoutAScopeOrWithTheMemoOffEverythingRunsAfresh) {
    EXPECT_EQ(runs_of_three(), std::pair(3, 3));
    {
        const ActionMemoOff off;
        const ActionMemoScope scope;  // keeps nothing while the memo is off
        EXPECT_EQ(active_memo(), nullptr);
        EXPECT_EQ(runs_of_three(), std::pair(3, 3));
    }
    const ActionMemoScope scope;  // back once the ActionMemoOff is gone
    EXPECT_EQ(runs_of_three(), std::pair(1, 1));
}

TEST(AiActionMemo, OneUpdateMakesABoundedNumberOfAttempts) {
    const ActionMemoScope scope;
    const ActionMemoScope inner;  // a nested scope shares the outer memo and its bound
    EXPECT_TRUE(remembered(KEY, [] { return true; }));  // changes nothing: answered from now on
    std::size_t made = 0;
    for (std::size_t k = 0; k < TREE_ATTEMPT_CAP + 10; ++k)
        (void)remembered(OTHER + k, [&] { return ++made, noted(command(true)).has_value(); });
    EXPECT_EQ(made, TREE_ATTEMPT_CAP - 1);
    EXPECT_TRUE(attempts_spent());
    // Past the bound an attempt fails quietly and is not run.
    bool ran = false;
    EXPECT_FALSE(remembered(KEY + 99, [&] { return ran = true; }));
    EXPECT_FALSE(ran);
}

TEST(AiActionMemo, AFreshScopeHasItsOwnBound) {
    for (int update = 0; update < 2; ++update) {
        const ActionMemoScope scope;
        EXPECT_FALSE(attempts_spent());
        std::size_t made = 0;
        for (std::size_t k = 0; k < TREE_ATTEMPT_CAP; ++k)
            (void)remembered(KEY, [&] { return ++made, noted(command(true)).has_value(); });
        EXPECT_EQ(made, TREE_ATTEMPT_CAP);
        EXPECT_TRUE(attempts_spent());
    }
}

}  // namespace
}  // namespace vornakel::aiscript
