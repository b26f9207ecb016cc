/*
 * Logs an error that names the type whose scene instance was not found.
 */
#include "game/frame/singleton_component.h"

#include <string>

#include "engine/core/log.h"

namespace singleton_component_detail {

void LogMissing(std::string_view typeName) {
  engine::Log::Error(std::string(typeName) + " == null");
}

}  // namespace singleton_component_detail
