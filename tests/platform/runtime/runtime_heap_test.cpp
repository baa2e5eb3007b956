// The far heap and its limit on the bytes in use.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/sim/sim_machine.h"

namespace corvina::platform {
namespace {

sim::SimOptions with_limit(std::size_t bytes) {
  sim::SimOptions options;
  options.far_heap_limit = bytes;
  return options;
}

TEST(FarHeap, TheLimitIsExactlyTheBytesInUse) {
  struct Case {
    std::size_t limit;
    bool fits;
  };
  const Case cases[] = {{25784, true}, {25783, false}, {0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    sim::SimMachine sim(with_limit(c.limit));
    Runtime& rt = sim.machine.runtime;
    rt.set_last_error(0);
    void* block = rt.far_alloc(25784);
    EXPECT_EQ(block != nullptr, c.fits);
    EXPECT_EQ(rt.last_error(), c.fits ? 0 : dos_insufficient_memory);
    EXPECT_EQ(rt.far_heap_in_use(), c.fits ? 25784u : 0u);
    if (block != nullptr) std::memset(block, 0xAA, 25784);  // the whole block is usable
    rt.far_free(block);
  }
}

TEST(FarHeap, FreeingGivesTheRoomBack) {
  sim::SimMachine sim(with_limit(25784));
  Runtime& rt = sim.machine.runtime;
  void* first = rt.far_alloc(20000);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(rt.far_alloc(5785), nullptr);
  void* rest = rt.far_alloc(5784);
  ASSERT_NE(rest, nullptr);
  EXPECT_EQ(rt.far_alloc(1), nullptr);
  rt.far_free(first);
  rt.far_free(first);  // given back twice: the second time changes nothing
  EXPECT_EQ(rt.far_heap_in_use(), 5784u);
  int not_from_the_heap = 0;
  rt.far_free(&not_from_the_heap);
  rt.far_free(rest);
  EXPECT_EQ(rt.far_heap_in_use(), 0u);
  void* whole = rt.far_alloc(25784);
  EXPECT_NE(whole, nullptr);
  rt.far_free(whole);
  rt.far_free(nullptr);  // as free(): nothing happens
  EXPECT_EQ(rt.far_heap_in_use(), 0u);
}

TEST(FarHeap, ALimitSetBelowWhatIsInUseRefusesEveryNewBlock) {
  sim::SimMachine sim;
  Runtime& rt = sim.machine.runtime;
  void* held = rt.far_alloc(1000);
  ASSERT_NE(held, nullptr);
  rt.set_far_heap_limit(500);
  EXPECT_EQ(rt.far_alloc(1), nullptr);
  EXPECT_EQ(rt.far_alloc(static_cast<std::size_t>(-1)), nullptr);  // no wrap-around past the limit
  rt.far_free(held);
  void* fits = rt.far_alloc(500);
  EXPECT_NE(fits, nullptr);
  rt.far_free(fits);
}

TEST(FarHeap, TheUnusedTailOfABlockIsGivenBackAndTheRestKept) {
  sim::SimMachine sim;
  Runtime& rt = sim.machine.runtime;
  constexpr std::size_t size = 1 << 20;
  auto* block = static_cast<unsigned char*>(rt.far_alloc(size));
  ASSERT_NE(block, nullptr);
  std::memset(block, 0x5A, size);
  rt.far_release_tail(block, 100'000);
  for (std::size_t i : {std::size_t{0}, std::size_t{50'000}, std::size_t{99'999}}) EXPECT_EQ(block[i], 0x5A) << i;
  // Pages past the kept part read as zeros; the page that holds its end stays whole.
  EXPECT_EQ(block[size - 3 * 4096], 0);
  EXPECT_EQ(block[200'000], 0);
  EXPECT_EQ(block[100'000], 0x5A);
  rt.far_release_tail(block + 1, 0);  // not a block of the far heap: nothing happens
  rt.far_free(block);
}

}  // namespace
}  // namespace corvina::platform
