#pragma once
// Templates: trees of objects with components and field values, read from content JSON
// (docs/content.md). A template keeps its identity for the whole run: loading the same
// path twice gives the same Template, so anything keyed by its id stays keyed.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

class GameObject;
class Transform;
class Scene;

class Template {
 public:
  struct Data;  // the parsed tree (internal)
  Template(std::string path, std::shared_ptr<const Data> data, int64_t id);
  ~Template();

  // Resource path ("Maps/Level 3"), or the scene file for scenes.
  const std::string& path() const { return path_; }
  int64_t id() const { return id_; }
  // Name of the root object (templates) or "" (scenes).
  std::string rootName() const;
  // The root's pose as authored.
  Vector3 rootPosition() const;
  Quaternion rootRotation() const;
  const Data& data() const { return *data_; }

 private:
  std::string path_;
  std::shared_ptr<const Data> data_;
  int64_t id_;
};

using TemplatePtr = std::shared_ptr<const Template>;

// Templates instancing templates may go this many deep, the outermost one (or the scene)
// counted; a deeper instance is left out with an error, so a long chain cannot exhaust
// the stack.
inline constexpr int kMaxTemplateNesting = 32;

// Instantiating acts at once: the whole tree is built, its references resolved, then
// Awake/OnEnable run in document order before the call returns.
GameObject* Instantiate(const Template& tmpl, Transform* parent = nullptr);
GameObject* Instantiate(const Template& tmpl, Vector3 position, Quaternion rotation,
                        Transform* parent = nullptr);
// A full copy of a live object's tree: declared fields are saved and loaded into the
// copy, with references inside the tree remapped to the copies.
GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
GameObject* Instantiate(const GameObject& original, Vector3 position, Quaternion rotation,
                        Transform* parent = nullptr);
template <class T>
T* Instantiate(const T& component, Vector3 position, Quaternion rotation,
               Transform* parent = nullptr);

// Builds a scene's roots from a scene file's template (used by the scene manager).
void InstantiateScene(const Template& sceneContent, Scene& scene);

// Parses a template or scene file. Errors are logged naming the file, the object path
// and the field; loading goes on with defaults. Returns nullptr only when the file cannot
// be read or is not JSON of the right shape.
TemplatePtr ParseTemplateFile(const std::string& filePath, const std::string& resourcePath,
                              bool isScene);
TemplatePtr ParseTemplateText(const std::string& text, const std::string& sourceName,
                              bool isScene);

// Writes every loaded scene's object tree (names, flags, layers, tags, transforms, each
// component with its declared fields) as JSON text.
std::string DumpScenes();
// One object's tree as JSON text, in the same form.
std::string DumpObject(const GameObject& go);

}  // namespace engine

#include "engine/content/instantiate.inl"
