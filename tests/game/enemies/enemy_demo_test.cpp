// The guard's animation driver: the walk flag follows turning too, an alert puts one
// exclamation mark over the head, and animation events reach the character.

#include "game/enemies/enemy_demo.h"

#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/content/template.h"
#include "game/enemies/enemy.h"
#include "game/enemies/enemy_vision.h"
#include "tests/support/enemy_world.h"

using enemy_test::EnemyWorld;
using engine::Vector3;

namespace {

// Extends the guards' yard with a guard that carries an animator and the driver, and keeps the
// driver in `demo` so a test can reach its parts. `demo` holds only the latest driver, so a second
// GuardWithDemo call in one world would lose the first.
struct DemoWorld : EnemyWorld {
  Enemy* GuardWithDemo(Vector3 pos) {
    Enemy* e = Guard("Guard", pos);
    // The driver is not handed this animator, nor its guard or vision. The set-up test expects it
    // to have found all three after the first frame, so everything goes on the object before a
    // frame runs.
    auto* anim = e->gameObject().AddComponent<engine::Animator>();
    anim->runtimeAnimatorController = engine::AnimatorController::Load("Animators/Enemy");
    demo = e->gameObject().AddComponent<EnemyDemo>();
    // A bare object with a name is enough here, because Marks recognises a mark by the name "Mark"
    // alone.
    demo->exclama_template = engine::ParseTemplateText(R"({"name": "Mark"})", "mark.json", false);
    e->enemyAnimControll = demo;
    return e;
  }
  EnemyDemo* demo = nullptr;
};

// Looks at direct children only, so a mark hung deeper in the hierarchy would not be counted.
int Marks(const engine::Transform& t) {
  int n = 0;
  for (int i = 0; i < t.childCount(); ++i) n += t.GetChild(i)->gameObject().name() == "Mark";
  return n;
}

}  // namespace

TEST(EnemyDemoDriver, FindsItsPartsAndMarksEachAlertOnce) {
  DemoWorld w;
  Enemy* e = w.GuardWithDemo({0, 0, 0});
  w.Frames(1);
  EXPECT_EQ(w.demo->enemyControll.get(), e);
  EXPECT_EQ(w.demo->enemy.get(), e->enemyVision.get());
  ASSERT_NE(w.demo->animator.get(), nullptr);
  e->enemyVision->Alert(Vector3(3, 0, 3));
  // No frame runs between the alerts or before the count, so each mark has to appear inside the
  // Alert call, and the second must not replace the first.
  e->enemyVision->Alert(Vector3(-3, 0, 3));
  EXPECT_EQ(Marks(e->transform()), 2);
  // The marks ride with the guard.
  e->transform().SetPosition({5, 0, 0});
  for (int i = 0; i < e->transform().childCount(); ++i) {
    const engine::Transform* c = e->transform().GetChild(i);
    if (c->gameObject().name() == "Mark") {
      EXPECT_NEAR(c->position().x, 5, 1e-4f);
    }
  }
}

TEST(EnemyDemoDriver, AStandingGuardThatTurnsFastShowsTheWalk) {
  DemoWorld w;
  Enemy* e = w.GuardWithDemo({0, 0, 0});
  w.Frames(2);
  engine::Animator& anim = *w.demo->animator;
  // The flag has to start out false, or the true expected after the turn would prove nothing.
  EXPECT_FALSE(anim.GetBool("Move"));
  e->Alert(Vector3(0, 0, -6));  // right behind it: it turns on the spot
  w.Frames(1);
  // The driver updates after the guard, so it sees this frame's turn.
  ASSERT_GT(e->GetRotationVelocity(), 10);
  // Hardly any speed together with a turn rate above 10 leaves the turn as the reason for the walk
  // flag.
  EXPECT_LT(e->GetMove(), 0.1f);
  EXPECT_TRUE(anim.GetBool("Move"));
}

TEST(EnemyDemoDriver, DeathFiresTheDeathAnimationAndStopsTheWalk) {
  DemoWorld w;
  Enemy* e = w.GuardWithDemo({0, 0, 0});
  w.Frames(1);
  engine::GameObject* hand = engine::GameObject::Create("Hand");
  w.demo->handTutorial = hand;
  // The checks follow without a frame in between, so the guard's death must reach the driver
  // within the Kill call.
  e->Kill(true);
  EXPECT_FALSE(hand->activeSelf());
  EXPECT_TRUE(w.demo->animator->applyRootMotion);
  EXPECT_FALSE(w.demo->enabled());
}

TEST(EventAnimRelay, TheAttackEventReachesTheCharacter) {
  DemoWorld w;
  Enemy* e = w.GuardWithDemo({0, 0, 0});
  auto* relay = e->gameObject().AddComponent<EventAnim>();
  relay->character = e;
  w.Frames(1);
  int attacks = 0;
  // The vision's event is the far end of the path from relay to guard to vision, so counting it
  // shows that the call went all the way through.
  e->enemyVision->onAttack.Subscribe([&] { ++attacks; });
  relay->AttackEvent();
  EXPECT_EQ(attacks, 1);
  e->allowAtk = false;
  relay->AttackEvent();
  EXPECT_EQ(attacks, 1) << "a guard being taken over does not attack";
}
