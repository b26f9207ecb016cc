/*
 * Turns a haptic kind into a gamepad rumble and keeps the service that the rest of the program
 * asks for pulses. A pulse takes its strength from the options or from the kind's table, its
 * length from the kind alone, and goes to a controller that is already open; when that does not
 * work, it ends as a debug log line. The service lives in one slot for the process, filled with
 * the local service on first use and never left empty after an install.
 */
#include "sdk/haptics/haptics.h"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "engine/core/log.h"

namespace sdk {

std::string_view HapticTypeName(HapticTypes type) {
  switch (type) {
    case HapticTypes::Selection:
      return "Selection";
    case HapticTypes::Success:
      return "Success";
    case HapticTypes::Warning:
      return "Warning";
    case HapticTypes::Failure:
      return "Failure";
    case HapticTypes::LightImpact:
      return "LightImpact";
    case HapticTypes::MediumImpact:
      return "MediumImpact";
    case HapticTypes::HeavyImpact:
      return "HeavyImpact";
    case HapticTypes::RigidImpact:
      return "RigidImpact";
    case HapticTypes::SoftImpact:
      return "SoftImpact";
    case HapticTypes::None:
      return "None";
  }
  // Reached for a number cast to the enum that matches no enumerator; it then reads like None.
  return "None";
}

float LocalHaptics::Strength(HapticTypes type) {
  switch (type) {
    case HapticTypes::Selection:
      return 0.2f;
    case HapticTypes::LightImpact:
      return 0.3f;
    case HapticTypes::SoftImpact:
      return 0.35f;
    case HapticTypes::Success:
      return 0.5f;
    case HapticTypes::MediumImpact:
      return 0.55f;
    case HapticTypes::Warning:
      return 0.6f;
    case HapticTypes::RigidImpact:
      return 0.7f;
    case HapticTypes::Failure:
      return 0.8f;
    case HapticTypes::HeavyImpact:
      return 1.0f;
    case HapticTypes::None:
      return 0;
  }
  return 0;
}

uint32_t LocalHaptics::Milliseconds(HapticTypes type) {
  switch (type) {
    case HapticTypes::Selection:
      return 15;
    case HapticTypes::LightImpact:
    case HapticTypes::SoftImpact:
      return 40;
    case HapticTypes::MediumImpact:
    case HapticTypes::RigidImpact:
      return 60;
    case HapticTypes::HeavyImpact:
      return 90;
    case HapticTypes::Success:
    case HapticTypes::Warning:
    case HapticTypes::Failure:
      return 120;
    case HapticTypes::None:
      return 0;
  }
  return 0;
}

namespace {
// The controller the window opened (this service never opens one itself).
SDL_GameController* OpenController(int controllerId) {
  // The device calls below need the controller subsystem, which may not be running, for example in
  // a run without a window.
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) return nullptr;
  if (controllerId >= 0) return SDL_GameControllerFromPlayerIndex(controllerId);
  // The look-up by instance ID finds controllers that are already open, so a pad that is plugged
  // in but unopened is skipped.
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_GameController* pad =
            SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(i)))
      return pad;
  return nullptr;
}
}  // namespace

void LocalHaptics::Pulse(HapticTypes type, const HapticOptions& options) {
  if (type == HapticTypes::None) return;
  // A negative intensity takes the kind's strength; the clamp keeps a larger one, say 1.5, at 1.0
  // so that the conversion below cannot leave the 16-bit range.
  const float strength =
      std::clamp(options.intensity >= 0 ? options.intensity : Strength(type), 0.0f, 1.0f);
  const auto level = uint16_t(strength * 65535.0f);
  // SDL returns 0 when the rumble was accepted; with another result the pulse falls through to the
  // log.
  if (SDL_GameController* pad = OpenController(options.controllerId))
    if (SDL_GameControllerRumble(pad, level, level, Milliseconds(type)) == 0) return;
  engine::Log::Debug("Haptic pulse " + std::string(HapticTypeName(type)) + " (no rumble device)");
}

namespace {
// Built on the first call, so code that runs during static initialisation can already ask for the
// service.
std::unique_ptr<IHaptics>& Slot() {
  static std::unique_ptr<IHaptics> service = std::make_unique<LocalHaptics>();
  return service;
}
}  // namespace

namespace Haptics {
IHaptics& Current() { return *Slot(); }
std::unique_ptr<IHaptics> Install(std::unique_ptr<IHaptics> service) {
  // The old service is handed to the caller, so references from Current() stay valid just as long
  // as the caller keeps it.
  std::unique_ptr<IHaptics> previous = std::move(Slot());
  Slot() = service ? std::move(service) : std::make_unique<LocalHaptics>();
  return previous;
}
namespace {
// Pulse does not look at this switch; callers test it themselves.
bool enabled = true;
}
bool Enabled() { return enabled; }
void SetEnabled(bool on) { enabled = on; }
}  // namespace Haptics

}  // namespace sdk
