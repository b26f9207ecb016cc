/*
 * Loads animation clips and controllers by content path, caches them, and drives the Animator and
 * Animation components once per frame. Both loaders normalise the path, look in the cache, read
 * the file and store only a successful result. Reading an override-set file can re-enter
 * LoadController, and loading_ is the stack of files in progress. Components join through Add,
 * which keeps each list sorted by instance id. Step copies the live entries into a batch and walks
 * that, so handlers can change the lists meanwhile.
 */
#include "engine/anim/animation_world.h"

#include <algorithm>
#include <filesystem>

#include "engine/anim/animation.h"
#include "engine/anim/animator.h"
#include "engine/anim/animator_override_controller.h"
#include "engine/anim/internal/asset_files.h"
#include "engine/content/resources.h"
#include "engine/core/log.h"
#include "engine/core/object_life.h"
#include "engine/core/runtime.h"

namespace engine {

namespace {

constexpr const char* kRuntimePrefix = "(runtime)/";

// "Name" -> "Folder/Name"; paths with a folder stay as they are.
std::string WithFolder(const std::string& path, const char* folder) {
  return path.find('/') == std::string::npos ? std::string(folder) + "/" + path : path;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

AnimationWorld::AnimationWorld() {
  // The callback captures this, so the destructor has to release the step before the object goes
  // away.
  Runtime::Current().TakeFrameStep(FrameStep::Animation, "AnimationWorld", [this] { Step(); });
}

// Globals are destroyed while their runtime is still the current one.
AnimationWorld::~AnimationWorld() {
  if (Runtime* rt = Runtime::CurrentOrNull()) rt->ReleaseFrameStep(FrameStep::Animation);
}

AnimationClipPtr AnimationWorld::LoadClip(const std::string& pathIn, std::string* error) {
  // The folder is added before the cache lookup, so "idle" and "Animations/idle" share one entry.
  std::string path = WithFolder(pathIn, "Animations");
  if (auto it = clips_.find(path); it != clips_.end()) return it->second;
  auto fail = [&](const std::string& text) -> AnimationClipPtr {
    if (error)
      *error = text;
    else
      Log::Error(text);
    return nullptr;
  };
  std::string file, err;
  Resources& res = Runtime::Current().resources();
  if (!res.ResolvePath(path, file, err)) return fail("AnimationClip: " + err);
  if (!std::filesystem::is_regular_file(file))
    return fail("AnimationClip: no clip at '" + path + "' (" + file + ")");
  std::vector<std::string> errors;
  auto clip = LoadClipFile(file, path, BaseName(path), errors);
  // These are problems inside a file that may still give a usable clip. They go to the log even
  // when the caller passed `error`, which receives only the failure that returns null.
  for (auto& e : errors) Log::Error("AnimationClip: " + e);
  if (!clip) return fail("AnimationClip: '" + path + "' could not be read");
  clips_[path] = clip;
  return clip;
}

RuntimeAnimatorControllerPtr AnimationWorld::LoadController(const std::string& pathIn,
                                                            std::string* error) {
  auto fail = [&](const std::string& text) -> RuntimeAnimatorControllerPtr {
    if (error)
      *error = text;
    else
      Log::Error(text);
    return nullptr;
  };
  // True only when the path starts with the prefix. Such paths name no file, so they skip the
  // folder rule and the content cache.
  if (pathIn.rfind(kRuntimePrefix, 0) == 0) {
    auto it = runtimeControllers_.find(pathIn);
    if (it != runtimeControllers_.end())
      if (auto c = it->second.lock()) return c;
    return fail("AnimatorController: the run-time controller '" + pathIn + "' is gone");
  }
  std::string path = WithFolder(pathIn, "Animators");
  if (auto it = controllers_.find(path); it != controllers_.end()) return it->second;
  std::string file, err;
  Resources& res = Runtime::Current().resources();
  if (!res.ResolvePath(path, file, err)) return fail("AnimatorController: " + err);
  if (!std::filesystem::is_regular_file(file))
    return fail("AnimatorController: no controller at '" + path + "' (" + file + ")");
  // An override-set file names its controller, which loads through here too: refuse a
  // chain that comes back to a file still being read.
  if (std::find(loading_.begin(), loading_.end(), path) != loading_.end())
    return fail("AnimatorController: '" + path + "' refers to itself");
  // Each file of a chain is read inside the one that names it: bound the nesting before
  // it runs out of stack.
  if (loading_.size() >= size_t(AnimatorOverrideController::kMaxNesting))
    return fail("AnimatorController: '" + path + "': override-set files nest more than " +
                std::to_string(AnimatorOverrideController::kMaxNesting) + " deep (from '" +
                loading_.front() + "')");
  // Stays on the stack exactly while the file is being read, so a nested LoadController call can
  // see which files are open above it.
  loading_.push_back(path);
  std::vector<std::string> errors;
  RuntimeAnimatorControllerPtr ctl = LoadControllerFile(file, path, errors);
  loading_.pop_back();
  for (auto& e : errors) Log::Error("AnimatorController: " + e);
  if (!ctl) return fail("AnimatorController: '" + path + "' could not be read");
  // With a path set, RegisterRuntimeController returns this content path instead of making a
  // run-time one.
  ctl->path_ = path;
  controllers_[path] = ctl;
  return ctl;
}

std::string AnimationWorld::RegisterRuntimeController(
    const std::shared_ptr<RuntimeAnimatorController>& c) {
  if (!c) return {};
  if (!c->path_.empty()) return c->path_;
  // Forget sets that are gone, so the table stays small.
  std::erase_if(runtimeControllers_, [](auto& kv) { return kv.second.expired(); });
  // The first set registered gets "(runtime)/AnimatorOverrideController/1". The path is stored in
  // the object, so registering it again returns the same one. The table holds only a weak pointer
  // and does not keep the set alive.
  c->path_ = std::string(kRuntimePrefix) + "AnimatorOverrideController/" +
             std::to_string(nextRuntimeId_++);
  runtimeControllers_[c->path_] = c;
  return c->path_;
}

template <class T>
void AnimationWorld::Insert(std::vector<Entry<T>>& list, T* c) {
  InstanceId id = c->GetInstanceID();
  // Binary search for the first entry whose id is not smaller, which keeps the list in id order:
  // adding 5 to {3, 7} inserts before 7. An id already present is left alone, so adding twice does
  // not step a component twice.
  auto it = std::lower_bound(list.begin(), list.end(), id,
                             [](const Entry<T>& e, InstanceId v) { return e.id < v; });
  if (it != list.end() && it->id == id) return;
  list.insert(it, Entry<T>{id, Ref<T>(c)});
}

void AnimationWorld::Add(Animator* animator) { Insert(animators_, animator); }
void AnimationWorld::Add(Animation* player) { Insert(players_, player); }

void AnimationWorld::Step() {
  const float dt = Time::deltaTime();
  const float udt = Time::unscaledDeltaTime();
  // Work on a snapshot: an event may create animators (they join next frame) or destroy
  // them (destruction waits for the end of the frame).
  std::erase_if(animators_, [](auto& e) { return !e.ref; });
  animatorBatch_.clear();
  for (auto& e : animators_)
    if (Animator* a = e.ref.get()) animatorBatch_.push_back(a);
  for (Animator* a : animatorBatch_) {
    // Checked when its turn comes, not when the batch is built, because an earlier animator's
    // event may have destroyed or disabled this one.
    if (a->IsDestroyed() || !a->isActiveAndEnabled()) continue;
    float step = a->updateMode == AnimatorUpdateMode::UnscaledTime ? udt : dt;
    ObjectLife::Guard([&] { a->Step(step); });
  }
  // The player batch is built after the animators have run, so a player added by an animator event
  // is stepped in this same frame.
  std::erase_if(players_, [](auto& e) { return !e.ref; });
  playerBatch_.clear();
  for (auto& e : players_)
    if (Animation* p = e.ref.get()) playerBatch_.push_back(p);
  for (Animation* p : playerBatch_) {
    if (p->IsDestroyed() || !p->isActiveAndEnabled()) continue;
    float step = p->useUnscaledTime ? udt : dt;
    ObjectLife::Guard([&] { p->Step(step); });
  }
}

}  // namespace engine
