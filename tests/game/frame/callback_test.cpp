/*
 * Checks how a callback is compared, called and cut off from its target. Member callbacks are
 * equal when object and function match, free ones when the function matches, and one made from a
 * lambda equals its own copies but not another lambda's callback. A call returns whether it was
 * carried out, so a callback whose object is destroyed answers false instead of running. Two
 * handlers on separate game objects serve as targets, and their records show which of them was
 * reached.
 */
#include "game/frame/callback.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "tests/support/test_runtime.h"

namespace callback_test {
namespace {

// Records a call as the function's letter and the value, so OnB(7) leaves "B7"; the const function
// adds to a sum instead.
class Handler : public engine::Behaviour {
 public:
  void OnA(int value) { calls.push_back("A" + std::to_string(value)); }
  void OnB(int value) { calls.push_back("B" + std::to_string(value)); }
  void OnConst(int value) const { constCalls += value; }
  std::vector<std::string> calls;
  // Mutable so that a const member function can still leave a trace of having run.
  mutable int constCalls = 0;
};

std::vector<int>* gFreeCalls = nullptr;  // set by the test that uses the free functions
// A plain function has no object to keep its record in, so it writes through a global pointer and
// records nothing while that is null.
void FreeA(int value) {
  if (gFreeCalls) gFreeCalls->push_back(value);
}
// Gives the equality cases a second function with the same signature; it is compared but not
// called.
void FreeB(int /*value*/) {}

class CallbackTest : public ::testing::Test {
 protected:
  // Initialised before the two handlers, because their game objects are created in this runtime.
  engine::Runtime rt{testing_support::QuietOptions()};
  Handler* first = engine::GameObject::Create("First")->AddComponent<Handler>();
  Handler* second = engine::GameObject::Create("Second")->AddComponent<Handler>();
};

// Each side has its own builder, so equality must come from what the two callbacks hold and not
// from one being a copy of the other.
struct EqualityCase {
  const char* name;
  std::function<Callback<int>(Handler*, Handler*)> makeLeft;
  std::function<Callback<int>(Handler*, Handler*)> makeRight;
  bool equal;
};

TEST_F(CallbackTest, Equality_FollowsTargetAndFunction) {
  const std::vector<EqualityCase> cases = {
      {"same object, same function, built twice",
       [](Handler* a, Handler*) { return Callback<int>(a, &Handler::OnA); },
       [](Handler* a, Handler*) { return Callback<int>(a, &Handler::OnA); }, true},
      {"same object, other function",
       [](Handler* a, Handler*) { return Callback<int>(a, &Handler::OnA); },
       [](Handler* a, Handler*) { return Callback<int>(a, &Handler::OnB); }, false},
      {"other object, same function",
       [](Handler* a, Handler*) { return Callback<int>(a, &Handler::OnA); },
       [](Handler*, Handler* b) { return Callback<int>(b, &Handler::OnA); }, false},
      {"same const member function",
       [](Handler* a, Handler*) { return Callback<int>(a, &Handler::OnConst); },
       [](Handler* a, Handler*) { return Callback<int>(a, &Handler::OnConst); }, true},
      {"same free function", [](Handler*, Handler*) { return Callback<int>(&FreeA); },
       [](Handler*, Handler*) { return Callback<int>(&FreeA); }, true},
      {"other free function", [](Handler*, Handler*) { return Callback<int>(&FreeA); },
       [](Handler*, Handler*) { return Callback<int>(&FreeB); }, false},
      {"member against free", [](Handler* a, Handler*) { return Callback<int>(a, &Handler::OnA); },
       [](Handler*, Handler*) { return Callback<int>(&FreeA); }, false},
      {"two lambdas with the same body",
       [](Handler*, Handler*) { return Callback<int>::FromFunction([](int) {}); },
       [](Handler*, Handler*) { return Callback<int>::FromFunction([](int) {}); }, false},
      {"two empty callbacks", [](Handler*, Handler*) { return Callback<int>(); },
       [](Handler*, Handler*) { return Callback<int>(); }, true},
  };
  // Comparing both ways round catches an equality that looks at the kind of one side only, as in
  // the member against free case.
  for (const EqualityCase& c : cases) {
    Callback<int> left = c.makeLeft(first, second);
    Callback<int> right = c.makeRight(first, second);
    EXPECT_EQ(left == right, c.equal) << c.name;
    EXPECT_EQ(right == left, c.equal) << c.name << " (reversed)";
  }
}

// Counterpart of the two-lambda case above: lambdas cannot be compared by content, so equality
// rests on an identity that copies share. To remove a lambda later, the subscriber has to keep the
// callback it added.
TEST_F(CallbackTest, LambdaCallback_EqualsItsCopies) {
  Callback<int> original = Callback<int>::FromFunction([](int) {});
  Callback<int> copy = original;
  EXPECT_TRUE(copy == original);
}

TEST_F(CallbackTest, Call_ReachesTheBoundFunctionOnTheBoundObject) {
  Callback<int>(first, &Handler::OnB)(7);
  Callback<int>(second, &Handler::OnA)(3);
  Callback<int>(first, &Handler::OnConst)(5);
  EXPECT_EQ(first->calls, (std::vector<std::string>{"B7"}));
  EXPECT_EQ(second->calls, (std::vector<std::string>{"A3"}));
  EXPECT_EQ(first->constCalls, 5);

  std::vector<int> freeCalls;
  gFreeCalls = &freeCalls;
  Callback<int> free(&FreeA);
  free(9);
  // The pointer refers to a local vector, so it is cleared before the test returns; a later FreeA
  // call would otherwise write to a dead object.
  gFreeCalls = nullptr;
  EXPECT_EQ(freeCalls, (std::vector<int>{9}));
}

TEST_F(CallbackTest, Target_IsTheObjectForMembersAndNothingForFreeFunctions) {
  EXPECT_EQ(Callback<int>(first, &Handler::OnA).target(), first);
  EXPECT_TRUE(Callback<int>(first, &Handler::OnA).identity().HasTarget());
  EXPECT_EQ(Callback<int>(&FreeA).target(), nullptr);
  EXPECT_FALSE(Callback<int>(&FreeA).identity().HasTarget());
}

TEST_F(CallbackTest, DestroyedTarget_IsSkippedButStillEqualToItsTwin) {
  Callback<int> kept(first, &Handler::OnA);
  engine::Destroy(&first->gameObject());
  rt.Flush();  // the object and its memory go

  // The object's memory is already gone here, so the callback has to find this out without reading
  // through its raw target pointer.
  EXPECT_TRUE(kept.IsTargetDestroyed());
  EXPECT_FALSE(kept(1)) << "a destroyed target must not be called";
  // Lists can still find (and drop) the dead subscription with a callback kept from before.
  Callback<int> twin = kept;
  EXPECT_TRUE(kept == twin);
}

TEST_F(CallbackTest, LambdaWithOwner_IsSilentOnceTheOwnerIsDestroyed) {
  int calls = 0;
  // A lambda has no object of its own, so the second argument names an owner whose life limits it.
  // Without one, the call after the flush would still count.
  Callback<int> cb = Callback<int>::FromFunction([&calls](int) { ++calls; }, first);
  EXPECT_TRUE(cb(1));
  engine::Destroy(&first->gameObject());
  rt.Flush();
  EXPECT_FALSE(cb(1));
  EXPECT_EQ(calls, 1);
}

TEST_F(CallbackTest, NullTarget_IsRejectedWithAClearError) {
  Handler* none = nullptr;
  EXPECT_THROW(Callback<int>(none, &Handler::OnA), std::invalid_argument);
  // The cast gives the null a function pointer type, so this line reaches the check for free
  // functions and not the one for members.
  EXPECT_THROW(Callback<int>(static_cast<void (*)(int)>(nullptr)), std::invalid_argument);
}

}  // namespace
}  // namespace callback_test
