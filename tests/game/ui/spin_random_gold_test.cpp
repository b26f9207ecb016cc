// The bonus needle over the shipped SpinRandomGold template on the reference screen: the
// multiplier of every zone found by the UI ray cast, x2 between zones, the endless sweep
// with its rest at each end of the row, and the pause while a claim's video runs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/resources.h"
#include "engine/content/template.h"
#include "engine/ui/event_system.h"
#include "game/ui/spin_random_gold.h"
#include "tests/support/ui_fixture.h"

namespace {

class SpinRandomGoldTest : public engine::uitest::UIFixture {
 protected:
  void SetUp() override {
    canvas_ = MakeCanvas("PopUpWin");
    engine::TemplatePtr tmpl = engine::Resources::Load("UI/SpinRandomGold");
    ASSERT_NE(tmpl, nullptr);
    spin_ = engine::Instantiate(*tmpl, &canvas_->transform())->GetComponent<SpinRandomGold>();
    ASSERT_NE(spin_, nullptr);
    ASSERT_EQ(spin_->movePoints.size(), 5u);
    spin_->spinAction = [this](int m) { seen_.push_back(m); };
  }

  // Puts the needle at a zone marker's place (or between two) with the sweep stopped.
  void Place(engine::Vector3 local) {
    spin_->StopSpin();
    spin_->arrow->SetLocalPosition(local);
  }
  engine::Vector3 Marker(int i) const { return spin_->movePoints[size_t(i)]->localPosition(); }

  // The zone index the ray cast finds under the needle.
  int ZoneUnderNeedle() {
    spin_->SpinIndex();
    return spin_->index;
  }

  engine::Canvas* canvas_ = nullptr;
  SpinRandomGold* spin_ = nullptr;
  std::vector<int> seen_;
};

TEST_F(SpinRandomGoldTest, EachZoneGivesItsMultiplierX2X3X4X3X2) {
  rt.Frame();
  const int expected[] = {2, 3, 4, 3, 2};
  for (int i = 0; i < 5; ++i) {
    Place(Marker(i));
    EXPECT_EQ(spin_->SpinIndex(), expected[i]) << "zone " << i;
    EXPECT_EQ(spin_->index, i);
    EXPECT_EQ(spin_->Index(), expected[i]);
  }
}

TEST_F(SpinRandomGoldTest, BetweenZonesNoZoneIsHitAndTheMultiplierIsTwo) {
  rt.Frame();
  // Halfway from x3 to x4, in the gap between the two zones.
  Place((Marker(1) + Marker(2)) * 0.5f);
  EXPECT_EQ(spin_->SpinIndex(), 2);
  EXPECT_EQ(spin_->index, 0);
  // Above the row altogether.
  Place(Marker(2) + engine::Vector3{0, 400, 0});
  EXPECT_EQ(spin_->SpinIndex(), 2);
}

TEST_F(SpinRandomGoldTest, TheNeedlesOwnGraphicsAndTheLabelsDoNotHideTheZone) {
  rt.Frame();
  // Graphics over a zone that are not markers are skipped: the zone under them counts.
  Place(Marker(2));
  EXPECT_EQ(spin_->SpinIndex(), 4);
  engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
  spin_->m_EventSystem = engine::EventSystem::current();
  EXPECT_EQ(spin_->SpinIndex(), 4) << "through the scene's event system as well";
}

TEST_F(SpinRandomGoldTest, MultipliersOfIndexesOutsideTheRowAreTwo) {
  for (int i : {-1, 4, 5, 100}) EXPECT_EQ(SpinRandomGold::MultiplierFor(i), 2) << i;
}

TEST_F(SpinRandomGoldTest, TheSweepGoesAlongTheRowAndBackRestingOneMoveAtEachEnd) {
  ASSERT_FLOAT_EQ(spin_->timeMove, 0.25f);  // 15 frames of 1/60 s per move
  rt.Frame();                               // first frame: the sweep starts
  // Zone under the needle after k whole moves: the first move goes to the first marker,
  // where the needle already stands; the sixth goes to the last marker again; the
  // eleventh (the restart) to the first one again.
  const int zoneAfterMove[] = {0, 1, 2, 3, 4, 4, 3, 2, 1, 0, 0, 1};
  for (int k = 1; k <= 12; ++k) {
    rt.RunFrames(15);
    EXPECT_EQ(ZoneUnderNeedle(), zoneAfterMove[k - 1]) << "after move " << k;
  }
  ASSERT_FALSE(seen_.empty());
  for (int m : seen_) EXPECT_TRUE(m == 2 || m == 3 || m == 4) << m;
  EXPECT_GE(seen_.size(), size_t(12 * 15)) << "the multiplier on every frame of the sweep";
}

TEST_F(SpinRandomGoldTest, StopSpinHoldsTheNeedleAndContinueSpinResumesIt) {
  rt.Frame();
  rt.RunFrames(37);
  spin_->StopSpin();
  const engine::Vector3 held = spin_->arrow->localPosition();
  const size_t reports = seen_.size();
  rt.RunFrames(30);
  EXPECT_EQ(spin_->arrow->localPosition(), held);
  EXPECT_EQ(seen_.size(), reports) << "no reports while paused";
  spin_->ContinueSpin();
  rt.RunFrames(5);
  EXPECT_NE(spin_->arrow->localPosition(), held);
}

}  // namespace
