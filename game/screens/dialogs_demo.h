#pragma once
// DialogsDemo: drives the DialogsDemo scene, a stage for looking at the settings screens
// with --fixed-step: the settings box from the start, the consent question from 1 s, the
// rating dialog from 2 s (each closes when the next opens).

#include "engine/core/component.h"

class DialogsDemo : public engine::Behaviour {
 public:
  float consentAt = 1.0f;
  float rateAt = 2.0f;
  void Start() override;
};
