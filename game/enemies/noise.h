#pragma once
// Noise. NoiseZone is the player's: when the parasite bites, takes a host or attacks,
// every listening guard within alert_range starts chasing it (aiming guards stay at their
// posts). NoiseSource is a level's noise (a bell, a dropped crate): bound to a level
// event, it alerts the guards around it to its position.

#include "engine/audio/audio_source.h"
#include "engine/content/resources.h"
#include "engine/core/component.h"
#include "engine/core/object.h"

class VisionTarget;

class NoiseZone : public engine::Behaviour {
 public:
  float alert_range = 20;
  float cooldown = 4;  // recorded in the timer; noise is never held back by it
  engine::TemplatePtr noise_fx;
  engine::Ref<engine::AudioSource> audioSource;

  void TriggerNoise(VisionTarget* target);
  float timer() const { return timer_; }

 private:
  float timer_ = 0;
};

class NoiseSource : public engine::Behaviour {
 public:
  float alert_range = 20;
  engine::TemplatePtr noise_fx;
  engine::Ref<engine::AudioSource> audioSource;

  void TriggerNoise();
};
