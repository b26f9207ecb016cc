#include "engine/content/resources.h"

#include <nlohmann/json.hpp>

#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/json/bounded_json.h"
#include "engine/json/record_json.h"

namespace engine {

Resources::Resources(Runtime& runtime)
    : runtime_(runtime), contentDir_(runtime.contentDir()), generatedDirs_(runtime.options().generatedContentDirs) {}
Resources::~Resources() = default;

bool Resources::ResolvePath(const std::string& path, std::string& filePath, std::string& error) const {
  if (path.empty()) {
    error = "empty resource path";
    return false;
  }
  // Resource paths are relative and stay inside the content folder.
  std::filesystem::path p(path);
  if (p.is_absolute()) {
    error = "resource path '" + path + "' is absolute";
    return false;
  }
  for (auto& part : p)
    if (part == "..") {
      error = "resource path '" + path + "' leaves the content folder";
      return false;
    }
  filePath = contentDir_ + "/" + path + ".json";
  if (!std::filesystem::is_regular_file(filePath))
    for (auto& dir : generatedDirs_) {
      std::string candidate = dir + "/" + path + ".json";
      if (std::filesystem::is_regular_file(candidate)) {
        filePath = candidate;
        break;
      }
    }
  return true;
}

bool Resources::Exists(const std::string& path) const {
  std::string file, err;
  return ResolvePath(path, file, err) && std::filesystem::is_regular_file(file);
}

TemplatePtr Resources::LoadTemplate(const std::string& path) {
  auto it = templates_.find(path);
  if (it != templates_.end()) return it->second;
  std::string file, err;
  if (!ResolvePath(path, file, err)) {
    Log::Error("Resources.Load: " + err);
    return nullptr;
  }
  if (!std::filesystem::is_regular_file(file)) {
    Log::Error("Resources.Load: no resource at '" + path + "' (" + file + ")");
    return nullptr;
  }
  TemplatePtr t = ParseTemplateFile(file, path, false);
  if (t) templates_[path] = t;  // failures are retried, so a fixed file loads next time
  return t;
}

TemplatePtr Resources::LoadSceneContent(const std::string& name) {
  std::string file, err;
  if (!ResolvePath("Scenes/" + name, file, err)) {
    Log::Error("SceneManager: " + err);
    return nullptr;
  }
  if (!std::filesystem::is_regular_file(file)) return nullptr;
  return ParseTemplateFile(file, "Scenes/" + name, true);
}

std::shared_ptr<const void> Resources::LoadRecordUntyped(const std::string& path, std::type_index type) {
  auto it = records_.find(path);
  if (it != records_.end()) return it->second;
  const RecordType* rt = TypeRegistry::Instance().Find(type);
  if (!rt || !rt->createRecord) {
    Log::Error("Resources.Load: '" + path + "': its record type (" + std::string(type.name()) +
               ") is not registered");
    return nullptr;
  }
  std::string file, err;
  if (!ResolvePath(path, file, err)) {
    Log::Error("Resources.Load: " + err);
    return nullptr;
  }
  nlohmann::json j;
  if (!ParseJsonFile(file, j, err)) {
    Log::Error("Resources.Load: " + err);
    return nullptr;
  }
  std::shared_ptr<void> obj = rt->createRecord();
  std::vector<std::string> errors;
  RecordFromJsonValue(j, *rt, obj.get(), file, errors);
  for (auto& e : errors) Log::Error(e);
  records_[path] = obj;
  return obj;
}

TemplatePtr Resources::Load(const std::string& path) {
  return Runtime::Current().resources().LoadTemplate(path);
}

bool AssetTraits<TemplatePtr>::Load(const std::string& path, TemplatePtr& out, std::string& error) {
  out = Runtime::Current().resources().LoadTemplate(path);
  if (!out) error = "template '" + path + "' could not be loaded";
  return out != nullptr;
}

}  // namespace engine
