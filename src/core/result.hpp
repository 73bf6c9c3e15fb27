// Result propagation for std::expected.
#pragma once

#include <expected>
#include <utility>

// Evaluates a std::expected expression; on error returns the error from the enclosing function,
// otherwise yields the value. The error converts to the caller's error type where it converts
// implicitly.
#define VK_TRY(expr)                                                       \
    ({                                                                     \
        auto&& vk_try_result_ = (expr);                                    \
        if (!vk_try_result_)                                               \
            return std::unexpected(std::move(vk_try_result_).error());     \
        std::move(vk_try_result_).value();                                 \
    })

// Like VK_TRY, but maps the error through `fn` before returning it.
#define VK_TRY_MAP(expr, fn)                                               \
    ({                                                                     \
        auto&& vk_try_result_ = (expr);                                    \
        if (!vk_try_result_)                                               \
            return std::unexpected(fn(std::move(vk_try_result_).error())); \
        std::move(vk_try_result_).value();                                 \
    })
