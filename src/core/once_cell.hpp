// A process-wide value that goes from unset to set once at start-up and is only read afterwards.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

namespace vornakel {

template <class T>
class OnceCell {
public:
    // Null until set. Safe from any thread: the flag is published after the value.
    const T* get() const { return ready_.load(std::memory_order_acquire) ? &*value_ : nullptr; }
    // False, dropping `value` and keeping the held one, when the cell is set already.
    bool set(T value) {
        std::lock_guard guard(lock_);
        if (ready_.load(std::memory_order_relaxed))
            return false;
        value_.emplace(std::move(value));
        ready_.store(true, std::memory_order_release);
        return true;
    }

private:
    std::mutex lock_;
    std::optional<T> value_;
    std::atomic<bool> ready_{false};
};

}  // namespace vornakel
