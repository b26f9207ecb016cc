/*
 * Steps through three dialogs with two real-clock timers set in Start, each callback closing the
 * previous dialog before it shows the next.
 */
#include "game/screens/dialogs_demo.h"

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/timing/timers.h"
#include "game/screens/settings_dialogs.h"

ENGINE_REGISTER_COMPONENT(DialogsDemo) {
  t.Field("consentAt", &DialogsDemo::consentAt);
  t.Field("rateAt", &DialogsDemo::rateAt);
}

void DialogsDemo::Start() {
  SettingBox::Setup();
  engine::Timers& timers = engine::Runtime::Current().timers();
  // Both delays count from Start, not from each other, so rateAt has to stay above consentAt for
  // the order to hold.
  timers.After(
      this, consentAt,
      [] {
        if (SettingBox* box = SettingBox::instance().get()) box->gameObject().SetActive(false);
        if (ConsentDialog* d = ConsentDialog::Setup()) d->Show();
      },
      engine::Clock::Real);
  timers.After(
      this, rateAt,
      [] {
        // Closes the question by answering yes, which runs the dialog's own click handler instead
        // of just hiding its object.
        if (ConsentDialog* d = ConsentDialog::instance().get()) d->OnClickYes();
        if (RateGameDialog* d = RateGameDialog::Setup()) {
          d->Show();
          d->SelectStar(3);
        }
      },
      engine::Clock::Real);
}
