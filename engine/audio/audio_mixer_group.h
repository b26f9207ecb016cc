#pragma once
// AudioMixerGroup: a named bus that audio sources route to ("Music", "SFX"); its volume
// scales every sound of the sources routed to it, at once, also sounds already playing.
// Groups belong to the runtime's AudioWorld, which starts with "Music" and "SFX"; content
// names a group by its name, and code adds others with AudioWorld::AddGroup.

#include <memory>
#include <string>

namespace engine {

class AudioWorld;

class AudioMixerGroup {
 public:
  const std::string& name() const { return name_; }
  float volume() const { return volume_; }
  // Clamped to [0, 1]; playing sounds follow at once.
  void SetVolume(float volume);

  // For the world.
  AudioMixerGroup(AudioWorld* world, std::string name, float volume);
  void DetachFromWorld() { world_ = nullptr; }

 private:
  AudioWorld* world_;
  std::string name_;
  float volume_;
};

using AudioMixerGroupPtr = std::shared_ptr<AudioMixerGroup>;

template <class T>
struct AssetTraits;

// Content fields of mixer-group type name a group of the current runtime's mixer; a name
// with no group is an error.
template <>
struct AssetTraits<AudioMixerGroupPtr> {
  static bool Load(const std::string& name, AudioMixerGroupPtr& out, std::string& error);
  static std::string Path(const AudioMixerGroupPtr& g) { return g ? g->name() : std::string(); }
};

}  // namespace engine
