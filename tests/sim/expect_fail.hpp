// Checks that a call returning std::expected failed, and with which error, in one assertion.
// Comparing `r.error()` alone reads an error that a successful result does not hold (a zero,
// which equals the first error value), so a refusal that never happened could pass.
//
//   EXPECT_FAILS_WITH(w.issue(id, order), SimError::BadUnit) << "context";
//   ASSERT_FAILS_WITH(r, SimError::QueueFull);
#pragma once

#include <gtest/gtest.h>

#include <expected>
#include <sstream>

namespace vornakel::testing_support {

template <class T, class E, class W>
::testing::AssertionResult fails_with(const char* expr_text, const char* want_text,
                                      const std::expected<T, E>& result, const W& want) {
    std::ostringstream wanted;
    wanted << want_text << " (" << want << ")";
    if (result.has_value()) {
        return ::testing::AssertionFailure()
               << expr_text << " succeeded; it should have failed with " << wanted.str();
    }
    if (result.error() == want) return ::testing::AssertionSuccess();
    std::ostringstream got;
    got << result.error();
    return ::testing::AssertionFailure() << expr_text << " failed with " << got.str()
                                         << "; it should have failed with " << wanted.str();
}

}  // namespace vornakel::testing_support

#define EXPECT_FAILS_WITH(expr, error) \
    EXPECT_PRED_FORMAT2(::vornakel::testing_support::fails_with, expr, error)
#define ASSERT_FAILS_WITH(expr, error) \
    ASSERT_PRED_FORMAT2(::vornakel::testing_support::fails_with, expr, error)
