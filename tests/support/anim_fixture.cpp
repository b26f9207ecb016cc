/*
 * Registers the fields and methods of AnimProbe under the names by which clips animate them and
 * animation events call them, so these strings must match the animation content.
 */
#include "tests/support/anim_fixture.h"

#include "engine/content/type_registry.h"

ENGINE_REGISTER_COMPONENT(anim_test::AnimProbe) {
  using anim_test::AnimProbe;
  t.Field("alpha", &AnimProbe::alpha);
  t.Field("tint", &AnimProbe::tint);
  t.Field("level", &AnimProbe::level);
  t.Method("AttackEvent", &AnimProbe::AttackEvent);
  t.Method("Note", &AnimProbe::Note);
  t.Method("OnWave", &AnimProbe::OnWave);
  t.Method("Foot", &AnimProbe::Foot);
  t.Method("Breathe", &AnimProbe::Breathe);
  t.Method("Exhale", &AnimProbe::Exhale);
  t.Method("Shown", &AnimProbe::Shown);
}
