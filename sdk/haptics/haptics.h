#pragma once
// Haptics: short vibration pulses, the way a phone's haptics library offers them. The game
// asks the current service for a pulse of a kind; the service decides what the device can
// do with it. Tests and tools install their own service to see what was asked for.
//
//   sdk::Haptics::Current().Pulse(sdk::HapticTypes::SoftImpact);

#include <cstdint>
#include <memory>
#include <string_view>

namespace sdk {

enum class HapticTypes : int32_t {
  Selection = 0,
  Success = 1,
  Warning = 2,
  Failure = 3,
  LightImpact = 4,
  MediumImpact = 5,
  HeavyImpact = 6,
  RigidImpact = 7,
  SoftImpact = 8,
  None = -1,
};

std::string_view HapticTypeName(HapticTypes type);

// Options of one pulse; the defaults leave everything to the kind.
struct HapticOptions {
  float intensity = -1;   // < 0: the kind's own
  float sharpness = -1;   // < 0: the kind's own
  bool rumble = false;    // also rumble a gamepad where the platform offers both
  int controllerId = -1;  // -1: the default controller
};

class IHaptics {
 public:
  virtual ~IHaptics() = default;
  virtual void Pulse(HapticTypes type, const HapticOptions& options = {}) = 0;
};

// The desktop service: rumbles the first open game controller that can rumble, with a
// strength and length per kind; without one, the pulse is written to the debug log.
class LocalHaptics : public IHaptics {
 public:
  void Pulse(HapticTypes type, const HapticOptions& options = {}) override;
  // Strength (0..1) and milliseconds of a kind's rumble.
  static float Strength(HapticTypes type);
  static uint32_t Milliseconds(HapticTypes type);
};

namespace Haptics {
// The installed service (a LocalHaptics until one is installed).
IHaptics& Current();
// Installs a service (nullptr: back to the local one); returns the previous one.
std::unique_ptr<IHaptics> Install(std::unique_ptr<IHaptics> service);
// The library's global switch (on by default): while off, callers ask for no pulse.
bool Enabled();
void SetEnabled(bool on);
}  // namespace Haptics

}  // namespace sdk
