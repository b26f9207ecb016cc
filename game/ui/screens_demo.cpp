/*
 * Sets up a box, the health bars and the key icon at start, then leaves timers to close the box
 * and change the bars. The targets are optional, so a scene may leave some of them out.
 */
#include "game/ui/screens_demo.h"

#include "engine/content/type_registry.h"
#include "engine/core/runtime.h"
#include "engine/timing/timers.h"

ENGINE_REGISTER_COMPONENT(ScreensDemo) {
  t.Field("boxPath", &ScreensDemo::boxPath);
  t.Field("startHealth", &ScreensDemo::startHealth);
  t.Field("closeBoxAt", &ScreensDemo::closeBoxAt);
  t.Field("hitAt", &ScreensDemo::hitAt);
  t.Field("shieldAt", &ScreensDemo::shieldAt);
  t.Field("healthSystem", &ScreensDemo::healthSystem);
  t.Field("bossBar", &ScreensDemo::bossBar);
  t.Field("keyIcon", &ScreensDemo::keyIcon);
}

void ScreensDemo::Start() {
  BaseBox::SetupBox(box_, boxPath);
  if (healthSystem) healthSystem->AssignStartedValue(startHealth);
  if (bossBar) {
    bossBar->gameObject().SetActive(true);
    bossBar->SetMaxHP(500);
  }
  if (keyIcon) keyIcon->SetActive(true);
  engine::Timers& timers = engine::Runtime::Current().timers();
  timers.After(this, closeBoxAt, [this] {
    // Tested when the timer fires, not when it is set: the box may have been closed in the
    // meantime.
    if (box_) box_->CloseCurrentBox();
  });
  timers.After(this, hitAt, [this] {
    if (healthSystem) healthSystem->TakeDamage(40);
    if (bossBar) bossBar->ChangeHP(150);
  });
  timers.After(this, shieldAt, [this] {
    if (healthSystem) healthSystem->AddPermanentShield(25);
  });
}
