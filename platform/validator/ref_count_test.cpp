/*
 * Tests ref_count with a base type whose destructor counts its calls into an int the test owns:
 * copies share the object and count, the last release destroys it once, assignment releases the
 * old object and deletion goes through the virtual destructor. Copying from four threads at once
 * must bring the count back to one.
 */
#include "platform/validator/ref_count.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct Counted {
  explicit Counted(int* destroyed) : destroyed_(destroyed) {}
  virtual ~Counted() { ++*destroyed_; }
  int* destroyed_;
};
// Derived bumps its own counter too, so both counters at 1 show that deleting through the base
// pointer ran the derived destructor.
struct Derived : Counted {
  Derived(int* destroyed, int* derived_destroyed) : Counted(destroyed), d_(derived_destroyed) {}
  ~Derived() override { ++*d_; }
  int* d_;
};

TEST(RefCount, CopiesShareOneObjectAndTheLastReleaseDestroysIt) {
  int destroyed = 0;
  {
    ref_count<Counted> a(new Counted(&destroyed));
    EXPECT_EQ(a.use_count(), 1);
    {
      ref_count<Counted> b(a);
      ref_count<Counted> c = b;
      EXPECT_EQ(a.use_count(), 3);
      EXPECT_EQ(c.get(), a.get());
    }
    EXPECT_EQ(a.use_count(), 1);
    EXPECT_EQ(destroyed, 0);
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(RefCount, AssignmentReleasesTheOldObjectAndSelfAssignmentDoesNothing) {
  int first = 0, second = 0;
  ref_count<Counted> a(new Counted(&first));
  ref_count<Counted> b(new Counted(&second));
  ref_count<Counted> a2 = a;
  // Self-assignment and assignment from another holder of the same block both return early,
  // leaving the count at 2.
  a = a;
  a = a2;  // the same block through another holder
  EXPECT_EQ(a.use_count(), 2);
  // The first object survives while a2 still holds it, and is destroyed only when a2 too is
  // assigned b, leaving three holders of the second object.
  a = b;
  EXPECT_EQ(first, 0);  // a2 still holds it
  EXPECT_EQ(b.use_count(), 2);
  a2 = b;
  EXPECT_EQ(first, 1);
  EXPECT_EQ(b.use_count(), 3);
  EXPECT_EQ(second, 0);
}

TEST(RefCount, DestroysThroughTheVirtualDestructorAndHoldsNothingWhenEmpty) {
  int base = 0, derived = 0;
  { ref_count<Counted> a(new Derived(&base, &derived)); }
  EXPECT_EQ(base, 1);
  EXPECT_EQ(derived, 1);

  // An empty holder still owns a block, so its copy makes 2 holders of a null object.
  ref_count<Counted> empty;
  EXPECT_FALSE(empty);
  ref_count<Counted> copy = empty;
  EXPECT_EQ(empty.use_count(), 2);
  EXPECT_EQ(copy.get(), nullptr);
}

TEST(RefCount, CopiesFromSeveralThreadsKeepTheCount) {
  int destroyed = 0;
  ref_count<Counted> shared(new Counted(&destroyed));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Each iteration adds and releases holders by copy and by assignment; a lost update would
    // leave the final count away from 1 or destroy the object early.
    threads.emplace_back([&shared] {
      for (int i = 0; i < 20000; ++i) {
        ref_count<Counted> copy(shared);
        ref_count<Counted> other;
        other = copy;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(shared.use_count(), 1);
  EXPECT_EQ(destroyed, 0);
}

}  // namespace
