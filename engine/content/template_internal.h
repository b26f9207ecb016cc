#pragma once
// Internal to the template code (template*.cpp): the parsed tree, the state of one build,
// and the entry points each part offers the others. Reading turns JSON values into
// declared fields, building makes objects from a tree, saving writes a live tree back as
// a tree (live copies), dumping shows it as readable text.

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "engine/content/template.h"
#include "engine/content/type_registry.h"
#include "engine/core/log.h"

namespace engine {

class EventBinding;

struct Template::Data {
  std::string file;  // for messages
  bool isScene = false;
  nlohmann::json root;            // a node (templates) or {"objects": [...]} (scenes)
  mutable bool reported = false;  // errors are logged on the first build only
};

namespace content_internal {

struct PendingRef {
  void* field;
  const FieldType* type;
  nlohmann::json refJson;
  std::string where;
};
struct PendingEvent {
  EventBinding* binding;
  nlohmann::json calls;  // the authored list of {"target", "method", "arg"}
  std::string where;
};

struct BuildCtx {
  const Template::Data* data = nullptr;
  bool report = false;
  std::vector<PendingRef> refs;
  std::vector<PendingEvent> events;
  // Live-copy support: objects outside the copied tree, by index.
  const std::vector<Ref<Object>>* live = nullptr;
  GameObject* root = nullptr;  // template root (refs resolve against it)
  Scene* scene = nullptr;      // scenes: refs resolve against its roots
  std::vector<GameObject*> sceneRoots;

  // Templates being built around this one, outermost first: one that would contain
  // itself is left out instead of recursing without end.
  std::vector<const Template::Data*> enclosing;

  std::vector<std::string>* errors = nullptr;  // collect instead of logging
  std::string file;                            // when there is no Data

  void Error(const std::string& where, const std::string& what) const {
    if (!report) return;
    std::string text = (data ? data->file : file) + ": " + where + ": " + what;
    if (errors)
      errors->push_back(std::move(text));
    else
      Log::Error(text);
  }
};

// ---- reading (template_read.cpp) ------------------------------------------------------

// How a value reads in an error text ("a string", "an array").
std::string Describe(const nlohmann::json& v);
// The first number in `v` (itself, or an element of its array or object form) that a
// float cannot hold (1e39 would become infinity); null when every number fits.
const nlohmann::json* FloatOverflow(const nlohmann::json& v);
// "number 1e+39 is out of the float range; keeping the default"
std::string FloatOverflowError(const nlohmann::json& number);
// [x, y, ...] or {"x": .., "y": ..} with n numbers (check FloatOverflow first).
bool ReadFloats(const nlohmann::json& v, float* out, size_t n);
// Euler degrees [x, y, z] or a quaternion [x, y, z, w].
bool ReadQuaternion(const nlohmann::json& v, Quaternion& q);
// Reads one value into `field`. On a mismatch reports and leaves the default.
void LoadValue(const nlohmann::json& v, const FieldType* ft, void* field, BuildCtx& ctx,
               const std::string& where);
// Every key of `obj` into the declared field of that name.
void LoadRecordFields(const nlohmann::json& obj, const RecordType& type, void* self, BuildCtx& ctx,
                      const std::string& where, bool ignoreEngineKeys);

// ---- building (template_build.cpp) ----------------------------------------------------

// Builds the tree of `rootNode` (not yet awake) under `parent`, or as a root of the active
// scene; references are resolved before it returns.
GameObject* BuildInstance(const nlohmann::json& rootNode, const Template::Data& data,
                          Transform* parent, const std::vector<Ref<Object>>* live);
void Place(GameObject& go, const Vector3* pos, const Quaternion* rot);

// ---- saving (template_save.cpp) -------------------------------------------------------

struct SaveCtx {
  const GameObject* root = nullptr;
  std::vector<Ref<Object>>* live = nullptr;  // copy mode: objects outside the tree
  bool dump = false;                         // dump mode: refs as readable text
};

nlohmann::ordered_json SaveObject(const GameObject& go, SaveCtx& ctx);

}  // namespace content_internal
}  // namespace engine
