#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "records/runtime/TabRingBuffer.h"

namespace {

int A = 0, B = 0, C = 0, D = 0;

TEST(TabRingBuffer, EmptyPushPopAndWrap) {
  TabRingBuffer ring(3);
  EXPECT_EQ(ring.GetCount(), 0);
  EXPECT_EQ(ring.Get(0), nullptr);

  ASSERT_TRUE(ring.Push(&A));
  ASSERT_TRUE(ring.Push(&B));
  EXPECT_EQ(ring.Get(0), &A);
  EXPECT_EQ(ring.Get(1), &B);
  EXPECT_EQ(ring.GetCount(), 2);
  ring.PopFront();
  EXPECT_EQ(ring.Get(0), &B);
  EXPECT_EQ(ring.GetCount(), 1);
  ring.PopFront();
  EXPECT_EQ(ring.GetCount(), 0);
  EXPECT_EQ(ring.Get(0), nullptr);

  // Pop on an empty ring changes nothing: the next push becomes the head.
  ring.PopFront();
  EXPECT_EQ(ring.GetCount(), 0);

  TabRingBuffer wrap(3);
  ASSERT_TRUE(wrap.Push(&A));
  ASSERT_TRUE(wrap.Push(&B));
  ASSERT_TRUE(wrap.Push(&C));  // full; the write index is back at slot 0
  wrap.PopFront();
  ASSERT_TRUE(wrap.Push(&D));  // into slot 0
  EXPECT_EQ(wrap.Get(0), &B);
  EXPECT_EQ(wrap.Get(1), &C);
  EXPECT_EQ(wrap.Get(2), &D);
  EXPECT_EQ(wrap.GetCount(), 3);
  EXPECT_EQ(wrap.Get(3), nullptr);
  EXPECT_EQ(wrap.Get(-1), nullptr);
}

TEST(TabRingBuffer, FullRingRefusesAndKeepsContents) {
  TabRingBuffer ring(3);
  ASSERT_TRUE(ring.Push(&A));
  ASSERT_TRUE(ring.Push(&B));
  ring.PopFront();
  ASSERT_TRUE(ring.Push(&C));
  ASSERT_TRUE(ring.Push(&D));  // wrapped, full: B C D
  EXPECT_FALSE(ring.Push(&A));
  EXPECT_EQ(ring.GetCount(), 3);
  EXPECT_EQ(ring.Get(0), &B);
  EXPECT_EQ(ring.Get(1), &C);
  EXPECT_EQ(ring.Get(2), &D);
  // The head in flight stays; after it goes the ring takes a push again.
  ring.PopFront();
  EXPECT_TRUE(ring.Push(&A));
  EXPECT_EQ(ring.Get(0), &C);
  EXPECT_EQ(ring.Get(2), &A);

  // A null item is refused (free slots are null) and so is any push into a ring without slots.
  EXPECT_FALSE(ring.Push(nullptr));
  TabRingBuffer none(0);
  EXPECT_FALSE(none.Push(&A));
  EXPECT_EQ(none.GetCount(), 0);
  EXPECT_EQ(none.Get(0), nullptr);
}

TEST(TabRingBuffer, CountFollowsEveryOperationOverManyTurns) {
  TabRingBuffer ring(5);
  std::vector<int> items(100);
  std::size_t pushed = 0, popped = 0;
  for (int step = 0; step < 1000; ++step) {
    bool push = (step * 7919) % 3 != 0;
    if (push) {
      bool accepted = ring.Push(&items[pushed % items.size()]);
      EXPECT_EQ(accepted, pushed - popped < 5);
      if (accepted) ++pushed;
    } else {
      ring.PopFront();
      if (popped < pushed) ++popped;
    }
    ASSERT_EQ(ring.GetCount(), static_cast<std::int32_t>(pushed - popped));
    if (pushed > popped) {
      ASSERT_EQ(ring.Get(0), &items[popped % items.size()]);
      ASSERT_EQ(ring.Get(static_cast<std::int32_t>(pushed - popped - 1)), &items[(pushed - 1) % items.size()]);
    }
  }
}

// Producers on several threads push their items in order (waiting while the
// ring is full); one consumer takes the head and pops it. Every item arrives
// once, each producer's items in their order.
TEST(TabRingBuffer, SeveralThreads) {
  constexpr int kProducers = 4;
  constexpr int kPerProducer = 5000;
  struct Item {
    int producer;
    int sequence;
  };
  std::vector<std::vector<Item>> items(kProducers);
  for (int p = 0; p < kProducers; ++p) {
    for (int s = 0; s < kPerProducer; ++s) items[p].push_back({p, s});
  }
  TabRingBuffer ring(16);
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&, p] {
      for (Item& item : items[p]) {
        while (!ring.Push(&item)) std::this_thread::yield();
      }
    });
  }
  std::vector<int> next(kProducers, 0);
  int received = 0;
  bool inOrder = true;
  std::thread consumer([&] {
    while (received < kProducers * kPerProducer) {
      if (ring.GetCount() == 0) {
        std::this_thread::yield();
        continue;
      }
      auto* item = static_cast<Item*>(ring.Get(0));
      if (item == nullptr || ring.GetCount() > 16) {
        inOrder = false;
        break;
      }
      if (item->sequence != next[item->producer]) inOrder = false;
      next[item->producer] = item->sequence + 1;
      ring.PopFront();
      ++received;
    }
  });
  for (auto& t : producers) t.join();
  consumer.join();
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(received, kProducers * kPerProducer);
  for (int p = 0; p < kProducers; ++p) EXPECT_EQ(next[p], kPerProducer);
  EXPECT_EQ(ring.GetCount(), 0);
}

}  // namespace
