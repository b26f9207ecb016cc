#include "engine/scene/scene_manager.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "engine/content/resources.h"
#include "engine/content/template.h"
#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/object_life.h"
#include "engine/core/runtime.h"
#include "engine/json/bounded_json.h"

namespace engine {

std::vector<GameObject*> Scene::GetRootGameObjects() const {
  std::vector<GameObject*> out;
  out.reserve(roots_.size());
  for (auto& r : roots_) out.push_back(r.get());
  return out;
}

SceneManager::SceneManager(Runtime& runtime) : runtime_(runtime) {
  // The scene list and the layer names live in content/Settings. Both files are optional;
  // one that is there but broken is reported, and whatever of it is valid is used.
  const std::string dir = runtime.contentDir() + "/Settings/";
  auto read = [](const std::string& file, nlohmann::json& out) {
    std::string err;
    if (ParseJsonFile(file, out, err)) return true;
    std::error_code ec;  // absent is fine; there but unreadable is reported
    if (std::filesystem::exists(file, ec) || ec) Log::Error(err);
    return false;
  };
  nlohmann::json j;
  if (read(dir + "BuildSettings.json", j)) {
    if (j.contains("scenes") && j["scenes"].is_array()) {
      for (auto& s : j["scenes"])
        if (s.is_string())
          buildScenes_.push_back(s.get<std::string>());
        else
          Log::Error(dir + "BuildSettings.json: \"scenes\" holds a non-string entry");
    } else {
      Log::Error(dir + "BuildSettings.json: expected a \"scenes\" array of scene names");
    }
  }
  nlohmann::json layers;
  if (read(dir + "Layers.json", layers)) {
    if (!layers.contains("layers") || !layers["layers"].is_object()) {
      Log::Error(dir + "Layers.json: expected a \"layers\" object of \"number\": \"name\"");
      return;
    }
    for (auto it = layers["layers"].begin(); it != layers["layers"].end(); ++it) {
      const std::string& key = it.key();
      int index = -1;
      auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), index);
      if (ec != std::errc() || end != key.data() + key.size()) index = -1;
      if (index < 0 || index >= 32 || !it.value().is_string()) {
        Log::Error(dir + "Layers.json: layer '" + key + "' must be 0-31 with a name");
        continue;
      }
      LayerMask::SetLayerName(index, it.value().get<std::string>());
    }
  }
}

SceneManager::~SceneManager() { UnloadAll(); }

int SceneManager::BuildIndexOf(const std::string& name) const {
  for (size_t i = 0; i < buildScenes_.size(); ++i)
    if (buildScenes_[i] == name) return int(i);
  return -1;
}

std::vector<Scene*> SceneManager::LoadedScenes() const {
  std::vector<Scene*> out;
  for (auto& s : scenes_)
    if (s->loaded_) out.push_back(s.get());
  if (kept_ && !kept_->roots_.empty()) out.push_back(kept_.get());
  return out;
}

Scene* SceneManager::GetSceneByName(const std::string& name) const {
  for (auto& s : scenes_)
    if (s->name_ == name) return s.get();
  return nullptr;
}

Scene& SceneManager::KeptScene() {
  if (!kept_) {
    kept_ = std::make_unique<Scene>();
    kept_->name_ = "DontDestroyOnLoad";
    kept_->kept_ = true;
    kept_->loaded_ = true;
    kept_->handle_ = nextHandle_++;
  }
  return *kept_;
}

Scene& SceneManager::CreateScene(const std::string& name) {
  auto s = std::make_unique<Scene>();
  s->name_ = name;
  s->loaded_ = true;
  s->handle_ = nextHandle_++;
  s->buildIndex_ = BuildIndexOf(name);
  Scene* raw = s.get();
  scenes_.push_back(std::move(s));
  if (!active_) active_ = raw;
  return *raw;
}

void SceneManager::AttachRoot(Scene& scene, std::unique_ptr<GameObject> go, int index) {
  go->scene_ = &scene;
  go->parent_ = nullptr;
  if (index < 0 || size_t(index) >= scene.roots_.size())
    scene.roots_.push_back(std::move(go));
  else
    scene.roots_.insert(scene.roots_.begin() + index, std::move(go));
}

void SceneManager::DetachRoot(GameObject* go) {
  if (!go->scene_) return;
  auto& roots = go->scene_->roots_;
  auto it = std::find_if(roots.begin(), roots.end(), [go](auto& p) { return p.get() == go; });
  if (it != roots.end()) {
    it->release();  // the caller takes ownership
    roots.erase(it);
  }
}

void SceneManager::LoadScene(const std::string& name, LoadSceneMode mode) {
  auto op = LoadSceneAsync(name, mode);
  if (!op) return;
  // A synchronous load is prepared now and activates at this frame's flush (or at once
  // outside a frame).
  op->allowSceneActivation = true;
  PrepareContent(*op);
  if (!runtime_.InFrame()) runtime_.Flush();
}

void SceneManager::LoadScene(int buildIndex, LoadSceneMode mode) {
  if (buildIndex < 0 || size_t(buildIndex) >= buildScenes_.size()) {
    Log::Error("Scene with build index " + std::to_string(buildIndex) +
               " couldn't be loaded: the scene list has " + std::to_string(buildScenes_.size()) + " scenes");
    return;
  }
  LoadScene(buildScenes_[size_t(buildIndex)], mode);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex, LoadSceneMode mode) {
  if (buildIndex < 0 || size_t(buildIndex) >= buildScenes_.size()) {
    Log::Error("Scene with build index " + std::to_string(buildIndex) +
               " couldn't be loaded: the scene list has " + std::to_string(buildScenes_.size()) + " scenes");
    return nullptr;
  }
  return LoadSceneAsync(buildScenes_[size_t(buildIndex)], mode);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
  if (!runtime_.resources().Exists("Scenes/" + name)) {
    Log::Error("Scene '" + name + "' couldn't be loaded: there is no content/Scenes/" + name + ".json");
    return nullptr;
  }
  auto op = std::make_shared<AsyncOperation>();
  op->sceneName_ = name;
  op->mode_ = mode;
  pending_.push_back(op);
  if (onSceneEvent) onSceneEvent("load started", name);
  return op;
}

bool SceneManager::PrepareContent(AsyncOperation& op) {
  if (op.content_) return true;
  op.content_ = runtime_.resources().LoadSceneContent(op.sceneName_);
  if (!op.content_) return false;
  op.progress_ = 0.9f;
  if (onSceneEvent) onSceneEvent("loaded", op.sceneName_);
  return true;
}

void SceneManager::AdvanceAsync() {
  // Preparation takes one frame: deterministic, whatever the machine.
  for (size_t i = 0; i < pending_.size();) {
    auto op = pending_[i];
    if (!op->content_ && !PrepareContent(*op)) {
      Log::Error("Scene '" + op->sceneName_ + "' couldn't be loaded: its file could not be read");
      op->done_ = true;
      pending_.erase(pending_.begin() + std::ptrdiff_t(i));
      continue;
    }
    ++i;
  }
}

void SceneManager::ApplyPending() {
  // Activate in request order; a held operation holds the ones behind it too.
  while (!pending_.empty()) {
    auto op = pending_.front();
    if (!op->content_ || !op->allowSceneActivation) return;
    pending_.erase(pending_.begin());
    Activate(*op);
  }
}

namespace {
bool HasLiveRoots(const Scene& scene) {
  for (GameObject* r : scene.GetRootGameObjects())
    if (!r->IsDestroyed()) return true;
  return false;
}
// Rounds of teardown allowed for objects that teardown callbacks create; a spawner that
// keeps going past this loses its objects without callbacks.
constexpr int kTeardownRounds = 8;

// Raises a scene event with one catch per subscriber: a failing subscriber is logged and
// the others still hear of the scene.
template <class... Params, class... Args>
void RaiseEach(Event<Params...>& event, Args&&... args) {
  ObjectLife::Guard(
      [&] { event.InvokeEach([](auto&& call) { ObjectLife::Guard(call); }, args...); });
}
}  // namespace

void SceneManager::ReleaseRoots(Scene& scene) {
  for (auto& r : scene.roots_) {
    if (!r->IsDestroyed()) ObjectLife::KillTreeOf(*r);
    runtime_.ReleaseLater(std::move(r));
  }
  scene.roots_.clear();
}

void SceneManager::Unload(Scene& scene) {
  // Every object: OnDisable, then OnDestroy, then the event, then the memory. Objects the
  // callbacks create in this scene (a death effect spawned in OnDestroy) go down the same
  // way before the event, so no object outlives its scene.
  const bool wasLoaded = scene.loaded_;
  for (int round = 0; round < kTeardownRounds && HasLiveRoots(scene); ++round) {
    std::vector<GameObject*> roots;
    for (GameObject* r : scene.GetRootGameObjects())
      if (!r->IsDestroyed()) roots.push_back(r);
    for (GameObject* r : roots) ObjectLife::DisableTreeOf(*r);
    for (GameObject* r : roots) ObjectLife::DestroyCallbacksOf(*r);
    // Objects that a callback moved away (kept across loads) stay alive.
    for (GameObject* r : roots)
      if (r->scene() == &scene && !r->IsDestroyed()) ObjectLife::KillTreeOf(*r);
  }
  ReleaseRoots(scene);
  scene.loaded_ = false;
  if (!wasLoaded) return;
  if (onSceneEvent) onSceneEvent("unloaded", scene.name_);
  RaiseEach(sceneUnloaded, scene);
}

void SceneManager::UnloadLeftovers() {
  // Callbacks of one scene's teardown may create objects in another scene that is already
  // down (the active one, say): take those down too before the scenes are freed.
  for (int round = 0; round < kTeardownRounds; ++round) {
    bool again = false;
    for (size_t i = 0; i < scenes_.size(); ++i)
      if (!scenes_[i]->loaded_ && HasLiveRoots(*scenes_[i])) {
        Unload(*scenes_[i]);
        again = true;
      }
    if (!again) break;
  }
  for (auto& sc : scenes_)
    if (!sc->loaded_) ReleaseRoots(*sc);
}

void SceneManager::Activate(AsyncOperation& op) {
  if (op.mode_ == LoadSceneMode::Single) {
    std::vector<Scene*> old;
    for (auto& s : scenes_)
      if (s->loaded_) old.push_back(s.get());
    for (Scene* s : old) Unload(*s);
    UnloadLeftovers();
    std::erase_if(scenes_, [](auto& s) { return !s->loaded_; });
    active_ = nullptr;
  }
  auto scene = std::make_unique<Scene>();
  scene->name_ = op.sceneName_;
  scene->buildIndex_ = BuildIndexOf(op.sceneName_);
  scene->handle_ = nextHandle_++;
  scene->loaded_ = true;
  Scene* raw = scene.get();
  scenes_.push_back(std::move(scene));
  if (op.mode_ == LoadSceneMode::Single || !active_) active_ = raw;
  InstantiateScene(*op.content_, *raw);
  op.progress_ = 1.0f;
  op.done_ = true;
  if (onSceneEvent) onSceneEvent("activated", op.sceneName_);
  RaiseEach(sceneLoaded, *raw, op.mode_);
  RaiseEach(op.completed, op);
}

void SceneManager::UnloadAll() {
  // Scenes in load order, the kept one last. Teardown callbacks may make objects in scenes
  // already down (or even a new scene): further rounds take those down too.
  for (int round = 0; round < kTeardownRounds; ++round) {
    std::vector<Scene*> all;
    for (auto& sc : scenes_)
      if (sc->loaded_ || HasLiveRoots(*sc)) all.push_back(sc.get());
    if (kept_ && (kept_->loaded_ || HasLiveRoots(*kept_))) all.push_back(kept_.get());
    if (all.empty()) break;
    for (Scene* sc : all) Unload(*sc);
  }
  for (auto& sc : scenes_) ReleaseRoots(*sc);
  if (kept_) ReleaseRoots(*kept_);
  active_ = nullptr;
  scenes_.clear();
  kept_.reset();
  pending_.clear();
}

void DontDestroyOnLoad(GameObject* go) {
  if (!go || go->IsDestroyed()) return;
  // Only roots can be kept: a child's request keeps its root.
  GameObject* root = &go->transform().root()->gameObject();
  SceneManager& sm = Runtime::Current().scenes();
  Scene& kept = sm.KeptScene();
  if (root->scene() == &kept) return;
  Scene* from = root->scene();
  std::unique_ptr<GameObject> owned;
  if (from) {
    auto& roots = ObjectLife::RootsOf(*from);
    auto it = std::find_if(roots.begin(), roots.end(), [root](auto& p) { return p.get() == root; });
    if (it == roots.end()) return;
    owned = std::move(*it);
    roots.erase(it);
  }
  ObjectLife::SetSceneOf(*root, &kept);
  ObjectLife::RootsOf(kept).push_back(std::move(owned));
}

void DontDestroyOnLoad(Object* o) {
  if (auto* c = dynamic_cast<Component*>(o)) return DontDestroyOnLoad(&c->gameObject());
  DontDestroyOnLoad(dynamic_cast<GameObject*>(o));
}

}  // namespace engine
