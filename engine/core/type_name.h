#pragma once
// Readable, stable type names: the namespace-qualified C++ name as written in the source
// ("Enemy", "engine::Transform", "GameMessages::InternetMessage"). They appear in log
// texts, object names and content files, so they never depend on addresses or on the
// build.

#include <string>
#include <string_view>
#include <typeinfo>

#define ENGINE_CONCAT_INNER(a, b) a##b
#define ENGINE_CONCAT(a, b) ENGINE_CONCAT_INNER(a, b)

namespace engine {

// Name of a run-time type (cached; the returned view lives for the process).
std::string_view TypeNameOf(const std::type_info& type);

template <class T>
std::string_view TypeName() {
  return TypeNameOf(typeid(T));
}

// The part after the last "::" ("engine::Transform" -> "Transform").
std::string_view ShortTypeName(std::string_view fullName);

}  // namespace engine
