// The component pool: blocks of one size side by side, freed blocks reused.

#include "engine/core/component_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "tests/support/test_runtime.h"

namespace {

using engine::ComponentPool;

uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

TEST(ComponentPool, BlocksOfOneSizeComeInAddressOrderAndSizesDoNotMix) {
  ComponentPool pool;
  void* a = pool.Allocate(56);
  void* other = pool.Allocate(200);
  void* b = pool.Allocate(50);  // rounds to the same 64-byte block as 56
  void* c = pool.Allocate(64);
  EXPECT_EQ(Address(b) - Address(a), 64u);
  EXPECT_EQ(Address(c) - Address(b), 64u);
  EXPECT_TRUE(Address(other) < Address(a) || Address(other) >= Address(c) + 64);
  for (void* p : {a, b, c}) EXPECT_EQ(Address(p) % ComponentPool::kGranule, 0u);
  pool.Free(a, 56);
  pool.Free(b, 50);
  pool.Free(c, 64);
  pool.Free(other, 200);
}

TEST(ComponentPool, TheLastFreedBlockIsReusedFirstAndLargeBlocksUseTheHeap) {
  ComponentPool pool;
  void* a = pool.Allocate(40);
  void* b = pool.Allocate(40);
  pool.Free(a, 40);
  pool.Free(b, 40);
  EXPECT_EQ(pool.Allocate(48), b);  // same 48-byte class
  EXPECT_EQ(pool.Allocate(33), a);
  // Past a slab's worth of one class the pool opens another slab.
  std::vector<void*> many;
  for (size_t i = 0; i < 2 * ComponentPool::kSlabBytes / 48; ++i) many.push_back(pool.Allocate(48));
  for (void* p : many) pool.Free(p, 48);
  void* big = pool.Allocate(ComponentPool::kMaxPooledSize + 1);
  ASSERT_NE(big, nullptr);
  pool.Free(big, ComponentPool::kMaxPooledSize + 1);
  pool.Free(a, 33);
  pool.Free(b, 48);
}

// Of a size no engine component has, so no block freed earlier in the process is reused.
class Packed : public engine::Behaviour {
 public:
  char payload[712] = {};
  float value = 0;
  void Update() override { value += 1; }
};

TEST(ComponentPool, ComponentsOfOneTypeMadeInARowAreNeighbours) {
  engine::Runtime rt(testing_support::QuietOptions(testing_support::FixtureDir("engine")));
  std::vector<Packed*> made;
  for (int i = 0; i < 8; ++i) {
    engine::GameObject* go = engine::GameObject::Create("Holder");  // objects and transforms
    made.push_back(go->AddComponent<Packed>());                     // in between
  }
  const size_t block = (sizeof(Packed) + 15) / 16 * 16;
  size_t neighbours = 0;
  for (size_t i = 1; i < made.size(); ++i)
    if (Address(made[i]) - Address(made[i - 1]) == block) ++neighbours;
  // A fresh slab may start anywhere once; every other step is one block.
  EXPECT_GE(neighbours, made.size() - 2);
  rt.Frame();
  for (Packed* p : made) EXPECT_EQ(p->value, 1.0f);
}

}  // namespace
