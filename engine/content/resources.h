#pragma once
// Resources: content loaded by path ("Maps/Level 3", "UI/ShopBox") from the content
// folder. Templates are cached for the whole run (same path, same Template).

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/content/template.h"
#include "engine/content/type_registry.h"

namespace engine {

class Runtime;

class Resources {
 public:
  explicit Resources(Runtime& runtime);
  ~Resources();

  const std::string& contentDir() const { return contentDir_; }
  // content/<path>.json as a template; nullptr (with a logged error) when missing.
  TemplatePtr LoadTemplate(const std::string& path);
  // content/Scenes/<name>.json; not cached (a scene load reads its file afresh).
  TemplatePtr LoadSceneContent(const std::string& name);
  bool Exists(const std::string& path) const;
  // The file path of a resource path ("Maps/Level 3" -> <content>/Maps/Level 3.json),
  // refusing paths that leave the content folder.
  bool ResolvePath(const std::string& path, std::string& filePath, std::string& error) const;

  // A plain record asset: content/<path>.json holding the fields of record type T.
  // Cached by path and type; nullptr (with a logged error) when missing. Reading one path
  // as two record types is an error naming both.
  template <class T>
  std::shared_ptr<const T> LoadRecord(const std::string& path) {
    auto p = LoadRecordUntyped(path, typeid(T));
    return std::static_pointer_cast<const T>(p);
  }
  std::shared_ptr<const void> LoadRecordUntyped(const std::string& path, std::type_index type);

  // Static shortcut: Resources::Load("Maps/Level 3") on the current runtime.
  static TemplatePtr Load(const std::string& path);

 private:
  Runtime& runtime_;
  std::string contentDir_;
  std::vector<std::string> generatedDirs_;
  std::map<std::string, TemplatePtr> templates_;
  // By path and record type: the same file read as another type is another record.
  struct TypedRecord {
    std::type_index type;
    std::shared_ptr<const void> record;
  };
  std::map<std::string, std::vector<TypedRecord>> records_;  // in the order they were read
  int64_t nextTemplateId_ = 1;
};

template <>
struct AssetTraits<TemplatePtr> {
  static bool Load(const std::string& path, TemplatePtr& out, std::string& error);
  static std::string Path(const TemplatePtr& t) { return t ? t->path() : std::string(); }
};

}  // namespace engine
