#include "engine/content/resources.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <system_error>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/json/bounded_json.h"
#include "engine/json/record_json.h"

namespace engine {

namespace {

// Whether a regular file is at `file`. Looking can fail for reasons other than absence (a
// name longer than the file system allows, a loop of symbolic links): then `problem`
// says why, and the answer is no.
bool IsRegularFile(const std::string& file, std::string& problem) {
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(file, ec);
  if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
    problem = ec.message();
  return std::filesystem::is_regular_file(st);
}

}  // namespace

Resources::Resources(Runtime& runtime)
    : runtime_(runtime),
      contentDir_(runtime.contentDir()),
      generatedDirs_(runtime.options().generatedContentDirs) {}
Resources::~Resources() = default;

bool Resources::ResolvePath(const std::string& path, std::string& filePath,
                            std::string& error) const {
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
  // The content folder first, then the folders of generated content.
  std::string problem;
  filePath = contentDir_ + "/" + path + ".json";
  bool found = IsRegularFile(filePath, problem);
  for (size_t i = 0; !found && problem.empty() && i < generatedDirs_.size(); ++i) {
    std::string candidate = generatedDirs_[i] + "/" + path + ".json";
    if (IsRegularFile(candidate, problem)) {
      filePath = candidate;
      found = true;
    }
  }
  if (!found && !problem.empty()) {
    error = "resource path '" + path + "' cannot be looked up: " + problem;
    return false;
  }
  return true;
}

bool Resources::Exists(const std::string& path) const {
  std::string file, err;
  return ResolvePath(path, file, err) && IsRegularFile(file, err);
}

TemplatePtr Resources::LoadTemplate(const std::string& path) {
  auto it = templates_.find(path);
  if (it != templates_.end()) return it->second;
  std::string file, err;
  if (!ResolvePath(path, file, err)) {
    Log::Error("Resources.Load: " + err);
    return nullptr;
  }
  if (!IsRegularFile(file, err)) {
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
  if (!IsRegularFile(file, err)) return nullptr;
  return ParseTemplateFile(file, "Scenes/" + name, true);
}

std::shared_ptr<const void> Resources::LoadRecordUntyped(const std::string& path,
                                                         std::type_index type) {
  auto cached = records_.find(path);
  if (cached != records_.end())
    for (auto& r : cached->second)
      if (r.type == type) return r.record;
  const RecordType* rt = TypeRegistry::Instance().Find(type);
  if (!rt || !rt->createRecord) {
    Log::Error("Resources.Load: '" + path + "': its record type (" + std::string(type.name()) +
               ") is not registered");
    return nullptr;
  }
  // A record file carries no type of its own, so one path read as two record types means
  // a field names the wrong file. Each reader still gets a record of the type it asked
  // for, never one of another type.
  if (cached != records_.end()) {
    std::type_index firstType = cached->second.front().type;
    const RecordType* first = TypeRegistry::Instance().Find(firstType);
    Log::Error("Resources.Load: '" + path + "' is read as " + rt->name + " but was read as " +
               (first ? first->name : std::string(firstType.name())) +
               " before; a field that names it names the wrong file");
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
  records_[path].push_back({type, obj});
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
