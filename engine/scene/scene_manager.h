#pragma once
// Scenes: loaded by name from content/Scenes/NAME.json, synchronously or asynchronously
// with held activation; single mode replaces every loaded scene (except the one that
// holds objects kept across loads). Swaps happen at the end-of-frame flush.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"

namespace engine {

class GameObject;
class Runtime;
class Template;

enum class LoadSceneMode : int32_t { Single = 0, Additive = 1 };

class Scene {
 public:
  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }
  int handle() const { return handle_; }
  bool isLoaded() const { return loaded_; }
  // The scene that holds objects kept across scene loads.
  bool isKeptAcrossLoads() const { return kept_; }
  std::vector<GameObject*> GetRootGameObjects() const;
  int rootCount() const { return int(roots_.size()); }

 private:
  friend class SceneManager;
  friend class GameObject;
  friend class Transform;
  friend class Runtime;
  friend class ObjectLife;
  std::string name_;
  int buildIndex_ = -1;
  int handle_ = 0;
  bool loaded_ = false;
  bool kept_ = false;
  std::vector<std::unique_ptr<GameObject>> roots_;
};

// Progress of an asynchronous load. Progress rises to 0.9 while the scene is prepared and
// stays there until allowSceneActivation is true; activation then happens at the next
// flush and isDone becomes true.
class AsyncOperation {
 public:
  float progress() const { return progress_; }
  bool isDone() const { return done_; }
  bool allowSceneActivation = true;
  // Called once when the operation is done (after the scene-loaded event).
  Event<AsyncOperation&> completed;
  const std::string& sceneName() const { return sceneName_; }

 private:
  friend class SceneManager;
  std::string sceneName_;
  LoadSceneMode mode_ = LoadSceneMode::Single;
  float progress_ = 0;
  bool done_ = false;
  int framesPrepared_ = 0;
  std::shared_ptr<const Template> content_;
};

class SceneManager {
 public:
  explicit SceneManager(Runtime& runtime);
  ~SceneManager();

  // Requests a load; it takes effect at this frame's flush (at once when called outside a
  // frame). Unknown names log an error and change nothing.
  void LoadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
  void LoadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name,
                                                 LoadSceneMode mode = LoadSceneMode::Single);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex,
                                                 LoadSceneMode mode = LoadSceneMode::Single);

  Scene* GetActiveScene() const { return active_; }
  void SetActiveScene(Scene* scene) { active_ = scene; }
  // Scenes in load order; the kept-across-loads scene (if it has objects) last.
  std::vector<Scene*> LoadedScenes() const;
  Scene* GetSceneByName(const std::string& name) const;
  // The scene that holds objects kept across loads (created on first use).
  Scene& KeptScene();
  // A scene that exists only in memory (tools, tests).
  Scene& CreateScene(const std::string& name);

  // The scene list of content/Settings/BuildSettings.json.
  const std::vector<std::string>& buildScenes() const { return buildScenes_; }
  int sceneCountInBuildSettings() const { return int(buildScenes_.size()); }
  int BuildIndexOf(const std::string& name) const;

  Event<Scene&> sceneUnloaded;
  Event<Scene&, LoadSceneMode> sceneLoaded;
  // Trace/tool hook: "load started", "loaded", "activated", "unloaded".
  std::function<void(const std::string& event, const std::string& scene)> onSceneEvent;

  // Engine internals.
  void AdvanceAsync();            // once a frame, at the async-results phase
  void ApplyPending();            // at the flush
  bool HasPending() const { return !pending_.empty(); }
  void UnloadAll();               // at shutdown
  void DetachRoot(GameObject* go);   // removes a root's ownership from its scene
  void AttachRoot(Scene& scene, std::unique_ptr<GameObject> go, int index = -1);

 private:
  void Activate(AsyncOperation& op);
  void Unload(Scene& scene);
  void UnloadLeftovers();
  void ReleaseRoots(Scene& scene);
  bool PrepareContent(AsyncOperation& op);

  Runtime& runtime_;
  std::vector<std::unique_ptr<Scene>> scenes_;
  std::unique_ptr<Scene> kept_;
  Scene* active_ = nullptr;
  std::vector<std::string> buildScenes_;
  std::vector<std::shared_ptr<AsyncOperation>> pending_;
  int nextHandle_ = 1;
};

// Keeps a root object (or the root of the given object) across scene loads.
void DontDestroyOnLoad(GameObject* go);
void DontDestroyOnLoad(Object* componentOrObject);

// Find-by-type over the loaded scenes: components on active objects (or all objects
// with includeInactive), disabled components included, scenes in load order with the
// kept-across-loads scene last, each depth-first in document order.
template <class T>
T* FindObjectOfType(bool includeInactive = false);
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false);

}  // namespace engine

#include "engine/scene/find.inl"
