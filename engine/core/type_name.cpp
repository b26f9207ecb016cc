#include "engine/core/type_name.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

namespace engine {

std::string_view TypeNameOf(const std::type_info& type) {
  // Names are code facts, not run state, so one cache serves every runtime. The lock
  // covers the rare worker-thread caller.
  static std::mutex mutex;
  static std::map<std::type_index, std::unique_ptr<std::string>> cache;
  std::lock_guard lock(mutex);
  auto it = cache.find(type);
  if (it != cache.end()) return *it->second;
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  std::free(demangled);
  // The anonymous namespace reads as "(anonymous namespace)::X"; keep it but drop the noise.
  const std::string anon = "(anonymous namespace)::";
  for (size_t p; (p = name.find(anon)) != std::string::npos;) name.erase(p, anon.size());
  auto& slot = cache[type];
  slot = std::make_unique<std::string>(std::move(name));
  return *slot;
}

std::string_view ShortTypeName(std::string_view fullName) {
  // Skip "::" inside template arguments: look only at the part before the first '<'.
  size_t lt = fullName.find('<');
  std::string_view head = fullName.substr(0, lt);
  size_t p = head.rfind("::");
  return p == std::string_view::npos ? fullName : fullName.substr(p + 2);
}

}  // namespace engine
