// How much the recording reader takes from the heap for a block that claims more than it holds.
// It has a program of its own: the counting operator new below replaces the global one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "fixtures/save_file.hpp"
#include "replay.hpp"

namespace {

thread_local bool counting = false;
thread_local std::size_t counted = 0;

}  // namespace

void* operator new(std::size_t n) {
    if (counting) counted += n;
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace vornakel::replay {
namespace {

std::size_t bytes_taken_by_decode(const Bytes& block, bool& accepted) {
    counted = 0;
    counting = true;
    accepted = decode_recording(block).has_value();
    counting = false;
    return counted;
}

TEST(RecordingReserve, AClaimOfFourMillionEntriesInAnEmptyBlockTakesUnderOneKiB) {
    fixtures::RawRecording claim;
    claim.count = 4'000'000;
    const Bytes block = fixtures::recording_block(claim);
    ASSERT_EQ(block.size(), 82u);
    bool accepted = true;
    EXPECT_LT(bytes_taken_by_decode(block, accepted), 1024u);
    EXPECT_FALSE(accepted);
}

TEST(RecordingReserve, TheReserveFollowsTheBytesLeft) {
    // 1,000 three-byte entries claimed as 4,000,000: room for at most 1,000 entries is reserved.
    fixtures::RawRecording claim;
    for (std::uint64_t t = 0; t < 1000; ++t) claim.entries.push_back({t, fixtures::cheat_act(0, 1)});
    claim.count = 4'000'000;
    bool accepted = true;
    const std::size_t taken = bytes_taken_by_decode(fixtures::recording_block(claim), accepted);
    EXPECT_FALSE(accepted);
    EXPECT_LE(taken, 1000 * sizeof(sim::ActEntry) + 1024);

    // The counter does see the entries of a block that holds what it claims.
    claim.count.reset();
    const std::size_t whole = bytes_taken_by_decode(fixtures::recording_block(claim), accepted);
    EXPECT_TRUE(accepted);
    EXPECT_GE(whole, 1000 * sizeof(sim::ActEntry));
}

}  // namespace
}  // namespace vornakel::replay
