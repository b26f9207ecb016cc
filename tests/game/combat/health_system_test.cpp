// The health model: shield absorption newest layer first, overflow into health, temporary
// and fading layers running out, healing caps, the per-frame callbacks, and the segmented
// bar's arithmetic.

#include "game/combat/health_system.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/image.h"
#include "tests/support/ui_fixture.h"

namespace {

// Every test starts from a HealthSystem built by Make. hs_ points at the latest one, and the
// component itself belongs to its GameObject.
class HealthSystemTest : public engine::uitest::UIFixture {
 protected:
  // Each call builds a new object and repoints hs_, so a loop that calls it per case starts with
  // full health and no layers left over from the case before.
  HealthSystem* Make(float max) {
    hs_ = engine::GameObject::Create("HealthSystem")->AddComponent<HealthSystem>();
    hs_->AssignStartedValue(max);
    return hs_;
  }
  HealthSystem* hs_ = nullptr;
};

TEST_F(HealthSystemTest, ShieldLayersAbsorbNewestFirstAndOverflowGoesToHealth) {
  // The two layers hold 10 + 3 = 13 in all. A hit of 12 takes 3 from the newer and 9 from the
  // older, which keeps 1; a hit of 20 leaves 7 for health, so 93 remain.
  struct Case {
    float hit;
    size_t layersLeft;
    // Compared only when a layer is left; the 0 in the emptied rows is just a filler.
    float oldestLeft;
    float health;
  };
  const Case cases[] = {
      {12, 1, 1, 100},  // the newer 3 goes, the older keeps 1
      {20, 0, 0, 93},   // everything goes, health takes 20 - 13
      {3, 1, 10, 100},  // exactly the newer layer
      {13, 0, 0, 100},  // exactly both
      {2, 2, 10, 100},  // part of the newer layer
  };
  for (const Case& c : cases) {
    HealthSystem* hs = Make(100);
    // The order matters: the 10 goes on first and becomes the front of the list, so the 3 is the
    // newest layer and must be used up before it.
    hs->AttachShield<PermanentShielding>(10);
    hs->AttachShield<PermanentShielding>(3);
    // TakeDamage returns what health lost, not the size of the hit: 20 against 13 points of shield
    // returns 7, and a fully absorbed hit returns 0.
    const float lost = hs->TakeDamage(c.hit);
    EXPECT_EQ(hs->shields.size(), c.layersLeft) << c.hit;
    if (c.layersLeft > 0) {
      EXPECT_FLOAT_EQ(hs->shields.front()->shieldAmount, c.oldestLeft) << c.hit;
    }
    EXPECT_FLOAT_EQ(hs->currentHealth, c.health) << c.hit;
    EXPECT_FLOAT_EQ(lost, 100 - c.health) << c.hit;
  }
}

TEST_F(HealthSystemTest, HitAtZeroHealthStaysAtZero) {
  HealthSystem* hs = Make(50);
  // 80 against 50 would give -30 without the clamp. The second hit checks that damage to an
  // already dead system doesn't push it below zero either.
  hs->TakeDamage(80);
  EXPECT_EQ(hs->currentHealth, 0);
  EXPECT_TRUE(hs->IsDeath());
  hs->TakeDamage(10);
  EXPECT_EQ(hs->currentHealth, 0);
}

TEST_F(HealthSystemTest, TemporaryLayerGoesTheFrameAfterItsTimeRunsOut) {
  HealthSystem* hs = Make(100);
  int lostAll = 0, holding = 0;
  hs->onAllShieldLost.Add([&] { ++lostAll; });
  hs->onShieldPossesion.Add([&] { ++holding; });
  // A frame is 1/60 s, so 0.51 s falls between frame 30 (0.5 s) and frame 31 (about 0.517 s).
  // Keeping clear of an exact multiple stops float rounding from deciding which frame drops the
  // layer.
  hs->AttachShield<TemporaryShielding>(30, 0.51f);
  for (int i = 0; i < 30; ++i) rt.Frame();  // 0.5 s: 0.01 s left
  EXPECT_EQ(hs->shields.size(), 1u);
  EXPECT_EQ(lostAll, 0);
  rt.Frame();
  EXPECT_TRUE(hs->shields.empty());
  EXPECT_EQ(lostAll, 1);
  // The frame that removes the layer still counts as one that had it, which gives 31 rather than
  // 30. The same frame also raises onAllShieldLost for the first time.
  EXPECT_EQ(holding, 31) << "raised every frame a layer existed";
  rt.Frame();
  EXPECT_EQ(lostAll, 2) << "raised every frame there is none";
}

TEST_F(HealthSystemTest, FadingLayerDrainsAtLeastATenthAFrame) {
  HealthSystem* hs = Make(100);
  FadingShielding* layer = hs->AttachShield<FadingShielding>(50, 5);
  float previous = 50;
  int frames = 0;
  // At 0.1 or more a frame, 50 points last 500 frames at the most, so the 2000 limit only keeps a
  // layer that never empties from hanging the test.
  while (!hs->shields.empty() && frames < 2000) {
    rt.Frame();
    ++frames;
    // The layer is read only while the list still holds one, because the pointer isn't to be
    // relied on once the system has dropped it.
    if (!hs->shields.empty()) {
      EXPECT_LE(layer->shieldAmount, previous - 0.1f + 1e-4f);
      previous = layer->shieldAmount;
    }
  }
  EXPECT_TRUE(hs->shields.empty());
  EXPECT_GT(frames, 100) << "about 5 s of proportional draining first";
  // A layer at 0.1 or less empties in one step.
  FadingShielding tiny(0.1f, 5, hs);
  // This layer was never attached, so no frame advances it and Step has to be called by hand with
  // one frame's time.
  tiny.Step(1.0f / 60);
  EXPECT_EQ(tiny.shieldAmount, 0);
}

TEST_F(HealthSystemTest, HealingIsCappedAtTheMaximum) {
  HealthSystem* hs = Make(100);
  hs->GainHealth(20);
  EXPECT_EQ(hs->currentHealth, 100) << "full health: nothing changes";
  hs->TakeDamage(30);
  hs->GainHealth(10);
  EXPECT_EQ(hs->currentHealth, 80);
  // From 80, a gain of 500 would reach 580; the cap brings it back to the starting value of 100.
  hs->GainHealth(500);
  EXPECT_EQ(hs->currentHealth, 100);
}

TEST_F(HealthSystemTest, HealthValueChangedWhenTheTotalMovesByMoreThanOne) {
  HealthSystem* hs = Make(100);
  int changed = 0;
  hs->onHealthValueChanged.Add([&] { ++changed; });
  // A loss of exactly 1 is the boundary and must stay silent. The next hit takes the total to 94,
  // which is reported once and becomes the recorded value.
  hs->TakeDamage(1);
  rt.Frame();
  EXPECT_EQ(changed, 0);
  hs->TakeDamage(5);
  rt.Frame();
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(hs->recordedHealth, 94);
}

// The health model and the bar's controller sit on one canvas object. Tests change the health, run
// a frame and read the segments back through Fills.
class LengthMarkingTest : public engine::uitest::UIFixture {
 protected:
  LengthMarkingTest() {
    canvas_ = MakeCanvas("Bar");
    hs_ = canvas_->gameObject().AddComponent<HealthSystem>();
    lm_ = canvas_->gameObject().AddComponent<LengthMarkingController>();
    lm_->healthSystem = hs_;
    // A 600-unit strip: the segment template is the whole width, scaled down per segment.
    engine::Image* seg = MakeImage("Segment", &canvas_->gameObject(), {0, 0, 600, 40});
    seg->type = engine::ImageType::Filled;
    // Front and Rear mark the two ends of a segment, 600 units apart. The next segment is placed
    // at the rear of the one before, so the markers must shrink along with the strip.
    MakeBox("Front", &seg->gameObject(), {0, 0, 0, 0});
    MakeBox("Rear", &seg->gameObject(), {600, 0, 0, 0});
    // The template is only copied from; left active, it would show as an extra full-width segment.
    seg->gameObject().SetActive(false);
    lm_->lengthMarkingTemplate = &seg->gameObject();
    lm_->lengthMarkingPosition =
        &MakeBox("Start", &canvas_->gameObject(), {0, 0, 0, 0})->transform();
    lm_->lengthMarkingInstanceParent = &canvas_->transform();
    lm_->Awake();  // subscribe now the model is known
    rt.Frame();
  }
  // Fill amounts in list order, from the start of the bar. The last entry carries the remainder
  // and those before it are full.
  std::vector<float> Fills() const {
    std::vector<float> out;
    for (const LengthMarking& m : lm_->lengthMarkings) out.push_back(m.image->fillAmount);
    return out;
  }
  engine::Canvas* canvas_ = nullptr;
  HealthSystem* hs_ = nullptr;
  LengthMarkingController* lm_ = nullptr;
};

TEST_F(LengthMarkingTest, TwoHundredFiftyLifeIsThreeSegmentsTheLastHalfFull) {
  hs_->AssignStartedValue(250);
  ASSERT_EQ(lm_->lengthMarkings.size(), 3u);
  EXPECT_EQ(Fills(), (std::vector<float>{1, 1, 0.5f}));
  EXPECT_EQ(lm_->lengthMarkings[2].gameObject->name(), "Length Marking 2");
  // A segment stands for 100 life, so its scale is 100 / 250 = 0.4 of the strip, or 240 units. Two
  // and a half of them make up the full 600.
  EXPECT_NEAR(lm_->lengthMarkings[0].gameObject->transform().localScale().x, 0.4f, 1e-6);
  EXPECT_NEAR(lm_->lengthMarkings[1].gameObject->transform().position().x,
              lm_->lengthMarkings[0].rear->position().x, 1e-3)
      << "each segment starts at the previous one's rear end";
}

TEST_F(LengthMarkingTest, LossesAndGainsMoveTheSegments) {
  hs_->AssignStartedValue(250);
  hs_->TakeDamage(20);  // within the last segment
  rt.Frame();
  EXPECT_EQ(Fills(), (std::vector<float>{1, 1, 0.3f}));
  hs_->TakeDamage(130);  // the last 30, one whole segment, and nothing more
  rt.Frame();
  // 230 - 130 leaves exactly 100. On that boundary the bar must keep one full segment, with no
  // empty second one behind it.
  ASSERT_EQ(lm_->lengthMarkings.size(), 1u);
  EXPECT_FLOAT_EQ(lm_->LastFill(), 1);
  hs_->GainHealth(120);
  rt.Frame();
  // 100 + 120 = 220, so two segments are added back: one full and one at 0.2.
  EXPECT_EQ(Fills(), (std::vector<float>{1, 1, 0.2f}));
}

}  // namespace
