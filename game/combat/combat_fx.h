#pragma once
// The sights and sounds of a hit, shared by blows and projectiles: a short effect sound on
// the music manager's effect channel, and a one-shot effect copied at the point of impact,
// tinted in the blood colour of the character it hit when that character has one.

#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/content/template.h"
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class GameObject;
}

// Asked of a character that is hit: the colour its blood bursts in.
class IBloodColor {
 public:
  virtual ~IBloodColor() = default;
  virtual engine::Color BloodColor() const = 0;
};

// A character's blood colour as content sets it, for characters whose class has none.
class Blood : public engine::Behaviour, public IBloodColor {
 public:
  engine::Color color{0.8f, 0.05f, 0.1f, 1};
  engine::Color BloodColor() const override { return color; }
};

namespace combat {

// Plays on the effect channel; nothing without a clip or without a music manager.
void PlayEffectSound(const engine::AudioClipPtr& clip);
// A clip of the sound catalogue ("Knife") by its resource path; "" plays nothing.
void PlayEffectSound(const std::string& clipPath);
// The sound catalogue's clip path for the blow sound, or "" without a catalogue.
std::string KnifeSoundPath();

// Copies `effect` at `pos` (no rotation). When `hit` (or an object above it) is a character
// with a blood colour, every particle system of the copy starts in that colour. Returns
// the copy, or nullptr without a template.
engine::GameObject* SpawnHitEffect(const engine::TemplatePtr& effect, engine::Vector3 pos,
                                   const engine::GameObject* hit = nullptr);

}  // namespace combat
