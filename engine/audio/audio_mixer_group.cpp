/*
 * Holds the bus volume that sources multiply into their own, and looks up group names against the
 * current runtime's AudioWorld.
 */
#include "engine/audio/audio_mixer_group.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_world.h"
#include "engine/core/runtime.h"

namespace engine {

AudioMixerGroup::AudioMixerGroup(AudioWorld* world, std::string name, float volume)
    : world_(world), name_(std::move(name)), volume_(volume) {}

void AudioMixerGroup::SetVolume(float volume) {
  // NaN and infinities become 1, as clamp would let NaN through.
  volume_ = std::isfinite(volume) ? std::clamp(volume, 0.f, 1.f) : 1.f;
  // A source may keep the group after the world has gone; world_ is null then.
  if (world_) world_->ApplyVolumes();
}

bool AssetTraits<AudioMixerGroupPtr>::Load(const std::string& name, AudioMixerGroupPtr& out,
                                           std::string& error) {
  AudioWorld& world = Runtime::Current().Global<AudioWorld>();
  out = world.FindGroup(name);
  if (!out) {
    std::string known;
    for (auto& g : world.groups()) known += (known.empty() ? "" : ", ") + g->name();
    error = "no audio mixer group '" + name + "' (groups: " + known + ")";
  }
  return out != nullptr;
}

}  // namespace engine
