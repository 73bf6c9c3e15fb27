// Cross-thread hand-over: a bounded multi-producer, multi-consumer channel and a shared stop flag.
// The main thread uses the non-blocking calls only; workers may block.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace vornakel {

template <typename T>
class Channel {
public:
    explicit Channel(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

    // Blocks while the channel is full; false once it is closed (the value is dropped).
    bool send(T value) {
        std::unique_lock lock(mutex_);
        not_full_.wait(lock, [&] { return closed_ || queue_.size() < capacity_; });
        if (closed_)
            return false;
        queue_.push_back(std::move(value));
        not_empty_.notify_one();
        return true;
    }

    // False when full or closed.
    bool try_send(T value) {
        std::lock_guard lock(mutex_);
        if (closed_ || queue_.size() >= capacity_)
            return false;
        queue_.push_back(std::move(value));
        not_empty_.notify_one();
        return true;
    }

    // Blocks until a value arrives; empty once the channel is closed and drained.
    std::optional<T> recv() {
        std::unique_lock lock(mutex_);
        not_empty_.wait(lock, [&] { return closed_ || !queue_.empty(); });
        return pop_locked();
    }

    template <typename Rep, typename Period>
    std::optional<T> recv_for(std::chrono::duration<Rep, Period> timeout) {
        std::unique_lock lock(mutex_);
        not_empty_.wait_for(lock, timeout, [&] { return closed_ || !queue_.empty(); });
        return pop_locked();
    }

    std::optional<T> try_recv() {
        std::lock_guard lock(mutex_);
        return pop_locked();
    }

    // Wakes every waiter; values already queued can still be received.
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        not_empty_.notify_all();
        not_full_.notify_all();
    }

    bool closed() const {
        std::lock_guard lock(mutex_);
        return closed_;
    }

    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return queue_.size();
    }

private:
    std::optional<T> pop_locked() {
        if (queue_.empty())
            return std::nullopt;
        T v = std::move(queue_.front());
        queue_.pop_front();
        not_full_.notify_one();
        return v;
    }

    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable not_empty_;
    std::condition_variable not_full_;
    std::deque<T> queue_;
    bool closed_ = false;
};

// A flag shared by the thread that asks a worker to stop and the worker that polls it.
class StopFlag {
public:
    StopFlag() : flag_(std::make_shared<std::atomic<bool>>(false)) {}
    void request_stop() const { flag_->store(true, std::memory_order_release); }
    bool stop_requested() const { return flag_->load(std::memory_order_acquire); }

private:
    std::shared_ptr<std::atomic<bool>> flag_;
};

}  // namespace vornakel
