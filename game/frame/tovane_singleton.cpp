/*
 * Words the log lines for the singleton lookup: refusal after destruction, duplicates, and whether
 * the instance was made or found. Keeping them here spares the template header the log include.
 */
#include "game/frame/tovane_singleton.h"

#include "engine/core/log.h"

namespace Tovane::detail {

void LogAlreadyDestroyed(std::string_view typeName) {
  engine::Log::Warning("[Singleton] Instance '" + std::string(typeName) +
                       "' already destroyed on application quit. Won't create again - returning "
                       "null.");
}

// Only logs: the lookup has already taken the first instance found and still returns it.
void LogMoreThanOne() {
  engine::Log::Error(
      "[Singleton] Something went really wrong  - there should never be more than 1 singleton! "
      "Reopening the scene might fix it.");
}

void LogCreated(std::string_view typeName, const engine::GameObject& created) {
  engine::Log::Info("[Singleton] An instance of " + std::string(typeName) +
                    " is needed in the scene, so '" + created.ToString() +
                    "' was created with Stayfast.");
}

void LogUsingExisting(const engine::Object& found) {
  engine::Log::Info("[Singleton] Using instance already created: " + found.name());
}

}  // namespace Tovane::detail
