#pragma once
// DialogManager: where the framework's dialogs are reached. Each dialog class D has a
// static D* Setup() that makes its one object from its template on first use (see
// setup_from_template.h); Get<D>() returns it, Open<D>() also shows it. The three settings
// are read by the rating dialog (appleAppId by nothing on this platform).

#include <string>

#include "game/frame/sablet_singleton.h"

class SettingsDialog;

class DialogManager : public SabletBase::DesignPattern::Singleton<DialogManager> {
 public:
  bool enableInAppReview = false;
  std::string packageName;
  std::string appleAppId;

  // The framework's settings dialog, shown (defined with the dialog).
  SettingsDialog* OpenSettingsGame();

  template <class D>
  D* Get() {
    return D::Setup();
  }
  template <class D>
  D* Open() {
    D* d = D::Setup();
    if (d) d->Show();
    return d;
  }
};
