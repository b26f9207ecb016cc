/*
 * Builds game objects from JSON and writes them back to JSON. BuildNode creates an entry's object,
 * its components and then its children, while object references and event calls are queued in a
 * BuildCtx, since their targets may not exist yet. ResolvePending fills them in once the tree
 * stands, the caller sets the pose, and only then does ObjectLife::FinishConstruction end
 * construction. Copying a live object goes the same way: SaveObject writes it as a node and
 * BuildInstance reads that node. Dumps use the same writer with readable references that are not
 * meant to be loaded.
 */
#include "engine/content/template.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <limits>
#include <map>

#include "engine/content/event_binding.h"
#include "engine/content/resources.h"
#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/object_life.h"
#include "engine/core/runtime.h"
#include "engine/json/bounded_json.h"
#include "engine/scene/scene_manager.h"

namespace engine {

using nlohmann::json;

// Friend of GameObject: creates objects in construction mode (no callbacks yet).
class TemplateBuilder {
 public:
  // Creates an object and hands its ownership to the parent, or to the scene as a root. Without a
  // parent, scene must not be null; with one, scene is ignored, because a child takes its parent's
  // scene.
  static GameObject* NewObject(const std::string& name, GameObject* parent, Scene* scene) {
    std::unique_ptr<GameObject> owned(new GameObject(name));
    // Set before the object joins a parent or scene, so it is already in construction mode when
    // they first see it.
    owned->constructing_ = true;
    GameObject* go = owned.get();
    if (parent) {
      go->parent_ = parent;
      go->scene_ = parent->scene_;
      parent->children_.push_back(std::move(owned));
    } else {
      Runtime::Current().scenes().AttachRoot(*scene, std::move(owned));
    }
    return go;
  }
  // Writes the flag directly, as the object is still under construction; SetEnabledRaw does the
  // same for components.
  static void SetActiveSelf(GameObject& go, bool on) { go.activeSelf_ = on; }
  static void AttachConstructing(GameObject& go, std::unique_ptr<Component> c, uint32_t callbacks) {
    go.AttachComponent(std::move(c), callbacks);
  }
  static void SetEnabledRaw(Component& c, bool on) { c.enabled_ = on; }
};


// The parsed content behind a Template, shared and const. Its address also serves as the
// template's identity when BuildNode looks for a template that contains itself.
struct Template::Data {
  std::string file;  // for messages
  bool isScene = false;
  json root;  // a node (templates) or {"objects": [...]} (scenes)
  mutable bool reported = false;  // errors are logged on the first build only
};

Template::Template(std::string path, std::shared_ptr<const Data> data, int64_t id)
    : path_(std::move(path)), data_(std::move(data)), id_(id) {}
Template::~Template() = default;

// The fallback is the name BuildNode gives a plain entry that has none. A scene has many roots, so
// it has no root name.
std::string Template::rootName() const {
  if (data_->isScene) return "";
  auto it = data_->root.find("name");
  return it != data_->root.end() && it->is_string() ? it->get<std::string>() : "GameObject";
}

namespace {

// ---- reading values -----------------------------------------------------------------------

struct PendingRef {
  // Points straight into the component being built, so its storage must not move before
  // ResolvePending runs.
  void* field;
  const FieldType* type;
  json refJson;
  std::string where;
};
struct PendingEvent {
  // Belongs to a component under construction, and like a reference field must stay in place until
  // the calls are resolved.
  EventBinding* binding;
  json calls;  // the authored list of {"target", "method", "arg"}
  std::string where;
};

// The state of building one template, scene or copy. A nested template gets a context of its own,
// so its paths resolve against its own root and its errors name its own file.
struct BuildCtx {
  const Template::Data* data = nullptr;
  // Off when this content's errors were already logged by an earlier build; the faulty parts are
  // still skipped, only silently.
  bool report = false;
  std::vector<PendingRef> refs;
  std::vector<PendingEvent> events;
  // Live-copy support: objects outside the copied tree, by index.
  const std::vector<Ref<Object>>* live = nullptr;
  GameObject* root = nullptr;   // template root (refs resolve against it)
  Scene* scene = nullptr;       // scenes: refs resolve against its roots
  std::vector<GameObject*> sceneRoots;

  // Templates being built around this one, outermost first: one that would contain
  // itself is left out instead of recursing without end.
  std::vector<const Template::Data*> enclosing;

  std::vector<std::string>* errors = nullptr;  // collect instead of logging
  std::string file;                            // when there is no Data

  // Returns nothing, which lets void readers leave with "return ctx.Error(...)".
  void Error(const std::string& where, const std::string& what) const {
    if (!report) return;
    std::string text = (data ? data->file : file) + ": " + where + ": " + what;
    if (errors)
      errors->push_back(std::move(text));
    else
      Log::Error(text);
  }
};

std::string Describe(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a bool";
    case json::value_t::string: return "a string";
    case json::value_t::array: return "an array";
    case json::value_t::object: return "an object";
    case json::value_t::number_float: return "a number";
    // Signed and unsigned integers both end up here.
    default: return "an integer";
  }
}

// Reads exactly n numbers from an array, or from an object with the keys x, y, z, w. A failure
// halfway leaves the first values in out, so callers read into a local array and copy it only on
// success. For n = 3, [1, 2] is refused, while extra keys in an object are ignored.
bool ReadFloats(const json& v, float* out, size_t n) {
  if (v.is_array() && v.size() == n) {
    for (size_t i = 0; i < n; ++i) {
      if (!v[i].is_number()) return false;
      out[i] = v[i].get<float>();
    }
    return true;
  }
  // The record form writes {"x":..,"y":..}.
  static const char* keys[] = {"x", "y", "z", "w"};
  if (v.is_object() && n <= 4) {
    for (size_t i = 0; i < n; ++i) {
      auto it = v.find(keys[i]);
      if (it == v.end() || !it->is_number()) return false;
      out[i] = it->get<float>();
    }
    return true;
  }
  return false;
}

bool ReadColor(const json& v, Color& c) {
  if (v.is_string()) return Color::FromHex(v.get<std::string>(), c);
  if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
    // Alpha starts at 1, so [1, 0.5, 0] is an opaque colour.
    float f[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < v.size(); ++i) {
      if (!v[i].is_number()) return false;
      f[i] = v[i].get<float>();
    }
    c = {f[0], f[1], f[2], f[3]};
    return true;
  }
  if (v.is_object()) {
    // A missing or non-numeric channel takes its default, so the object form is not refused for
    // lacking one: {"r": 1} is opaque red.
    auto get = [&](const char* k, float def) {
      auto it = v.find(k);
      return it != v.end() && it->is_number() ? it->get<float>() : def;
    };
    c = {get("r", 0), get("g", 0), get("b", 0), get("a", 1)};
    return true;
  }
  return false;
}

bool ReadQuaternion(const json& v, Quaternion& q) {
  float f[4];
  // Three numbers are Euler angles and four a quaternion. The array test matters: an object with
  // x, y, z and w would otherwise pass as three values and lose its w.
  if (v.is_array() && v.size() == 3 && ReadFloats(v, f, 3)) {
    q = Quaternion::Euler(f[0], f[1], f[2]);
    return true;
  }
  if (ReadFloats(v, f, 4)) {
    // Hand-written numbers are seldom of unit length, so they are normalized before use as a
    // rotation.
    q = Quaternion{f[0], f[1], f[2], f[3]}.normalized();
    return true;
  }
  return false;
}

// Declared ahead because the two readers call each other: a record's fields hold values, and a
// value may be a record.
void LoadRecordFields(const json& obj, const RecordType& type, void* self, BuildCtx& ctx,
                      const std::string& where, bool ignoreEngineKeys);

// Reads one value into `field`. On a type mismatch logs and leaves the default.
void LoadValue(const json& v, const FieldType* ft, void* field, BuildCtx& ctx, const std::string& where) {
  // Reports and returns nothing, so a case can end with "return mismatch(...)" and leave the field
  // untouched.
  auto mismatch = [&](const char* expected) {
    ctx.Error(where, std::string("expected ") + expected + ", got " + Describe(v) + "; keeping the default");
  };
  switch (ft->kind) {
    case FieldKind::Bool:
      if (!v.is_boolean()) return mismatch("a bool");
      *static_cast<bool*>(field) = v.get<bool>();
      return;
    case FieldKind::Int: {
      // A number written with a fraction counts as a float in JSON, so even 3.0 is refused here.
      if (!v.is_number_integer()) return mismatch("an integer");
      // Read as 64 bits first, so that 3000000000 is reported instead of wrapping to a negative
      // number.
      int64_t i = v.get<int64_t>();
      if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max())
        return ctx.Error(where, "integer " + std::to_string(i) + " out of the 32-bit range; keeping the default");
      *static_cast<int32_t*>(field) = int32_t(i);
      return;
    }
    case FieldKind::Int64:
      if (!v.is_number_integer()) return mismatch("an integer");
      *static_cast<int64_t*>(field) = v.get<int64_t>();
      return;
    case FieldKind::Float:
      if (!v.is_number()) return mismatch("a number");
      *static_cast<float*>(field) = v.get<float>();
      return;
    case FieldKind::Double:
      if (!v.is_number()) return mismatch("a number");
      *static_cast<double*>(field) = v.get<double>();
      return;
    case FieldKind::String:
      if (!v.is_string()) return mismatch("a string");
      *static_cast<std::string*>(field) = v.get<std::string>();
      return;
    case FieldKind::Vector2: {
      float f[2];
      if (!ReadFloats(v, f, 2)) return mismatch("[x, y]");
      *static_cast<Vector2*>(field) = {f[0], f[1]};
      return;
    }
    case FieldKind::Vector3: {
      float f[3];
      if (!ReadFloats(v, f, 3)) return mismatch("[x, y, z]");
      *static_cast<Vector3*>(field) = {f[0], f[1], f[2]};
      return;
    }
    case FieldKind::Vector4: {
      float f[4];
      if (!ReadFloats(v, f, 4)) return mismatch("[x, y, z, w]");
      *static_cast<Vector4*>(field) = {f[0], f[1], f[2], f[3]};
      return;
    }
    case FieldKind::Quaternion: {
      Quaternion q;
      if (!ReadQuaternion(v, q)) return mismatch("Euler angles [x, y, z] or a quaternion [x, y, z, w]");
      *static_cast<Quaternion*>(field) = q;
      return;
    }
    case FieldKind::Color: {
      Color c;
      if (!ReadColor(v, c)) return mismatch("a colour (\"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a])");
      *static_cast<Color*>(field) = c;
      return;
    }
    case FieldKind::Enum: {
      // An integer is stored without a look at the names; a string has to match one exactly.
      // Either way the enum is written through an int32_t pointer, so a registered enum must be 32
      // bits wide.
      if (v.is_number_integer()) {
        int64_t i = v.get<int64_t>();
        if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max())
          return ctx.Error(where, "enum value out of range; keeping the default");
        *static_cast<int32_t*>(field) = int32_t(i);
        return;
      }
      if (v.is_string() && ft->enumNames) {
        for (auto& [n, val] : ft->enumNames())
          if (n == v.get<std::string>()) {
            *static_cast<int32_t*>(field) = val;
            return;
          }
        return ctx.Error(where, "unknown " + std::string(ft->cppName) + " value '" + v.get<std::string>() +
                                    "'; keeping the default");
      }
      return mismatch("an enum value (integer or name)");
    }
    case FieldKind::ObjectRef:
      // Null is an active choice: it clears the field, so an instance can drop a reference that
      // its template had set.
      if (v.is_null() || (v.is_object() && v.contains("instanceID"))) {
        // The record form names live objects by id, which means nothing in a new run.
        ft->clearRef(field);
        return;
      }
      if (!v.is_object() || !(v.contains("ref") || v.contains("live") || v.contains("#")))
        return mismatch("null or {\"ref\": \"path\"}");
      // Only queued, since the object it names may come later in the content. A copy of the JSON
      // is kept with it.
      ctx.refs.push_back({field, ft, v, where});
      return;
    case FieldKind::AssetRef: {
      if (v.is_null() || (v.is_string() && v.get<std::string>().empty())) return;
      std::string path;
      if (v.is_string())
        path = v.get<std::string>();
      else if (v.is_object() && v.contains("asset") && v["asset"].is_string())
        path = v["asset"].get<std::string>();
      else
        return mismatch("an asset path");
      std::string err;
      if (!ft->assignAsset(field, path, err)) ctx.Error(where, err);
      return;
    }
    case FieldKind::List: {
      if (!v.is_array()) return mismatch("an array");
      const FieldType* et = ft->element();
      // The list gets its final size before any element is read. Growing it step by step could
      // move elements whose addresses are already queued in ctx.refs or ctx.events.
      ft->listResize(field, v.size());
      for (size_t i = 0; i < v.size(); ++i)
        LoadValue(v[i], et, ft->listAt(field, i), ctx, where + "[" + std::to_string(i) + "]");
      return;
    }
    case FieldKind::Record: {
      if (!v.is_object()) return mismatch("an object");
      const RecordType* rt = TypeRegistry::Instance().Find(ft->recordType());
      if (!rt) return ctx.Error(where, "record type " + std::string(ft->cppName) + " is not registered");
      // Engine keys are not skipped inside a plain record, because "type" and "enabled" may be
      // real fields there.
      LoadRecordFields(v, *rt, field, ctx, where, false);
      return;
    }
    case FieldKind::Json:
      *static_cast<json*>(field) = v;
      return;
    case FieldKind::Event: {
      if (!v.is_array()) return mismatch("an array of {\"target\", \"method\"}");
      // Queued like a reference, because the calls name target objects that may not be built yet.
      ctx.events.push_back({static_cast<EventBinding*>(field), v, where});
      return;
    }
  }
}

// Sets only the fields present in the JSON and leaves the others as they are. This is what lets an
// instance override a single field of a component. An unknown key is reported and skipped, and the
// rest still load.
void LoadRecordFields(const json& obj, const RecordType& type, void* self, BuildCtx& ctx,
                      const std::string& where, bool ignoreEngineKeys) {
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    const std::string& key = it.key();
    // ApplyComponents has dealt with these two keys itself, so they must not be reported as
    // unknown fields.
    if (ignoreEngineKeys && (key == "type" || key == "enabled")) continue;
    const FieldInfo* f = type.FindField(key);
    if (!f) {
      ctx.Error(where, "unknown field '" + key + "' of " + type.name);
      continue;
    }
    LoadValue(it.value(), f->type, f->access(self), ctx, where + ", field '" + key + "'");
  }
}

// ---- building objects ---------------------------------------------------------------------

GameObject* FindByPath(BuildCtx& ctx, const std::string& path) {
  // Inside a template, paths start below the root, and "" or "." means the root itself.
  if (ctx.root) {
    if (path.empty() || path == ".") return ctx.root;
    Transform* t = ctx.root->transform().Find(path);
    return t ? &t->gameObject() : nullptr;
  }
  // Scene: the first segment names a root.
  size_t slash = path.find('/');
  // For "UI/Shop/Button" this is "UI"; without a slash it is the whole path.
  std::string first = path.substr(0, slash);
  // Roots may share a name. If the rest of the path is not found under one, the next root of that
  // name is tried; a path without a slash takes the first match.
  for (GameObject* r : ctx.sceneRoots)
    if (r->name() == first) {
      if (slash == std::string::npos) return r;
      Transform* t = r->transform().Find(path.substr(slash + 1));
      if (t) return &t->gameObject();
    }
  return nullptr;
}

// Follows child positions down from root: "1/0" is the first child of the second child, and an
// empty path is root itself. An index past the last child, a segment that is not a plain number,
// or a null root gives no object. IndexPath writes this form.
GameObject* FindByIndexPath(GameObject* root, const std::string& path) {
  GameObject* cur = root;
  size_t pos = 0;
  while (cur && pos < path.size()) {
    size_t slash = path.find('/', pos);
    std::string part =
        path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    if (!part.empty()) {
      // Content may carry this form too, so a malformed index names no object.
      size_t idx = 0;
      auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), idx);
      if (ec != std::errc() || end != part.data() + part.size()) return nullptr;
      cur = idx < cur->children().size() ? cur->children()[idx].get() : nullptr;
    }
    if (slash == std::string::npos) break;
    pos = slash + 1;
  }
  return cur;
}

// Finds what a reference names. The result is the object or one component of it, and goOut is the
// object concerned. Callers need both: a null goOut means no object was found, while a null result
// with goOut set means the object lacks the named component.
Object* ResolveTarget(BuildCtx& ctx, const json& refJson, GameObject*& goOut) {
  goOut = nullptr;
  // Only a live copy supplies ctx.live, so in ordinary content a "live" key names nothing.
  if (auto it = refJson.find("live"); it != refJson.end() && it->is_number_unsigned() && ctx.live) {
    size_t i = it->get<size_t>();
    Object* o = i < ctx.live->size() ? (*ctx.live)[i].get() : nullptr;
    if (auto* c = dynamic_cast<Component*>(o)) goOut = &c->gameObject();
    if (auto* g = dynamic_cast<GameObject*>(o)) goOut = g;
    return o;
  }
  // With both keys present the index path wins over the name path.
  if (auto it = refJson.find("#"); it != refJson.end() && it->is_string()) {
    goOut = FindByIndexPath(ctx.root, it->get<std::string>());
  } else if (auto r = refJson.find("ref"); r != refJson.end() && r->is_string()) {
    goOut = FindByPath(ctx, r->get<std::string>());
  }
  if (!goOut) return nullptr;
  // {"component": "Type", "index": n} picks one component of the object.
  if (auto c = refJson.find("component"); c != refJson.end() && c->is_string()) {
    const RecordType* t = TypeRegistry::Instance().Find(c->get<std::string>());
    auto idx = refJson.find("index");
    // Without an index the first component of the type is taken.
    int64_t want = idx != refJson.end() && idx->is_number_integer() ? idx->get<int64_t>() : 0;
    // The count goes down only on a component of the right type, as the && stops before it
    // otherwise. Index 1 therefore passes the first match and returns the second.
    for (auto& comp : goOut->components())
      if (t && TypeRegistry::Instance().Of(*comp) == t && want-- == 0) return comp.get();
    return nullptr;
  }
  return goOut;
}

// Fills in what the build queued. It has to run after the whole tree is built and with ctx.root or
// ctx.sceneRoots set, because paths are looked up from there. An entry that fails is reported and
// skipped, and the others are still resolved.
void ResolvePending(BuildCtx& ctx) {
  for (auto& p : ctx.refs) {
    GameObject* go = nullptr;
    Object* target = ResolveTarget(ctx, p.refJson, go);
    // Tested before target, because both are null when no object was found and the message below
    // needs go.
    if (!go) {
      ctx.Error(p.where, "reference " + p.refJson.dump() + " names no object; left empty");
      continue;
    }
    if (!target) {
      // {"component": "Type"} named a component the object does not carry.
      ctx.Error(p.where, "object '" + go->HierarchyPath() + "' has no " +
                             p.refJson["component"].get<std::string>() + "; left empty");
      continue;
    }
    if (target != go) {
      // One component was named (or a live copy points at one): store exactly that one,
      // not the first of its type on the object.
      if (!p.type->assignObject(p.field, target))
        ctx.Error(p.where, target->ToString() + " is not a " + std::string(p.type->cppName) +
                               "; left empty");
      continue;
    }
    // The reference named a whole object, so the field's own type decides what to take from it.
    if (!p.type->assignRef(p.field, go))
      ctx.Error(p.where, "object '" + go->HierarchyPath() + "' has no " +
                             std::string(p.type->cppName) + "; left empty");
  }
  for (auto& e : ctx.events) {
    // An authored list replaces the calls already there, so an instance can rewire an event that
    // its template had set.
    e.binding->calls.clear();
    for (size_t i = 0; i < e.calls.size(); ++i) {
      const json& c = e.calls[i];
      std::string where = e.where + "[" + std::to_string(i) + "]";
      // A malformed call is dropped with a message, and the calls after it keep their order.
      if (!c.is_object() || !c.contains("method") || !c["method"].is_string()) {
        ctx.Error(where, "expected {\"target\": {\"ref\": ...}, \"method\": \"Name\"}");
        continue;
      }
      EventBinding::Call call;
      call.method = c["method"].get<std::string>();
      GameObject* go = nullptr;
      Object* target = c.contains("target") ? ResolveTarget(ctx, c["target"], go) : nullptr;
      if (!target) {
        ctx.Error(where, "event target names no object");
        continue;
      }
      call.target = target;
      // Without "arg", or with a value of another kind such as an array, the argument stays at its
      // default.
      if (auto a = c.find("arg"); a != c.end()) {
        if (a->is_boolean()) call.arg = {ArgKind::Bool, a->get<bool>()};
        else if (a->is_number_integer()) {
          call.arg.kind = ArgKind::Int;
          call.arg.i = a->get<int32_t>();
          // The float is filled in too, so an authored 3 also reads as 3.0.
          call.arg.f = float(call.arg.i);
        } else if (a->is_number()) {
          call.arg.kind = ArgKind::Float;
          call.arg.f = a->get<float>();
        } else if (a->is_string()) {
          call.arg.kind = ArgKind::String;
          call.arg.s = a->get<std::string>();
        }
      }
      // Check now that something declares the method, so content errors show at load.
      bool found = false;
      auto declares = [&](Component& comp) {
        const RecordType* t = TypeRegistry::Instance().Of(comp);
        return t && t->FindMethod(call.method);
      };
      // A component target is checked alone; for an object, one declaring component is enough, as
      // in EventBinding::InvokeMethod.
      if (auto* single = dynamic_cast<Component*>(target)) found = declares(*single);
      else if (go)
        for (auto& each : go->components()) found = found || declares(*each);
      if (!found)
        ctx.Error(where, "no component of '" + (go ? go->HierarchyPath() : target->ToString()) +
                             "' declares method '" + call.method + "'");
      // Added even when the check above failed: the check only reports, and the method is looked
      // up again on each delivery.
      e.binding->calls.push_back(std::move(call));
    }
  }
  // Emptied so that nothing keeps pointers into the built components, or applies them twice.
  ctx.refs.clear();
  ctx.events.clear();
}

// Applies only the keys that are present, so it serves both a new object and the changes an entry
// makes to a template instance. A value of the wrong form is reported and leaves the object's own
// value in place.
void ApplyObjectKeys(const json& node, GameObject& go, BuildCtx& ctx, const std::string& where) {
  if (auto it = node.find("name"); it != node.end()) {
    if (it->is_string()) go.SetName(it->get<std::string>());
    else ctx.Error(where, "name: expected a string");
  }
  if (auto it = node.find("tag"); it != node.end()) {
    if (it->is_string()) go.SetTag(it->get<std::string>());
    else ctx.Error(where, "tag: expected a string");
  }
  if (auto it = node.find("layer"); it != node.end()) {
    // Layers run from 0 to 31. A name goes through LayerMask, where a negative answer means
    // unknown.
    if (it->is_number_integer() && it->get<int>() >= 0 && it->get<int>() < 32) go.SetLayer(it->get<int>());
    else if (it->is_string() && LayerMask::NameToLayer(it->get<std::string>()) >= 0)
      go.SetLayer(LayerMask::NameToLayer(it->get<std::string>()));
    else ctx.Error(where, "layer: expected a layer number 0-31 or a layer name, got " + it->dump());
  }
  Transform& t = go.transform();
  float f[3];
  if (auto it = node.find("position"); it != node.end()) {
    if (ReadFloats(*it, f, 3)) t.SetLocalPosition({f[0], f[1], f[2]});
    else ctx.Error(where, "position: expected [x, y, z]");
  }
  if (auto it = node.find("rotation"); it != node.end()) {
    Quaternion q;
    if (ReadQuaternion(*it, q)) t.SetLocalRotation(q);
    else ctx.Error(where, "rotation: expected Euler angles [x, y, z] or a quaternion [x, y, z, w]");
  }
  if (auto it = node.find("scale"); it != node.end()) {
    // A single number scales evenly: 2 becomes (2, 2, 2).
    if (it->is_number()) t.SetLocalScale(Vector3::one() * it->get<float>());
    else if (ReadFloats(*it, f, 3)) t.SetLocalScale({f[0], f[1], f[2]});
    else ctx.Error(where, "scale: expected [x, y, z] or a number");
  }
  if (auto it = node.find("active"); it != node.end()) {
    if (it->is_boolean()) TemplateBuilder::SetActiveSelf(go, it->get<bool>());
    else ctx.Error(where, "active: expected a bool");
  }
}

}  // namespace


namespace {

std::string ObjectWhere(const GameObject& go) { return "object '" + go.HierarchyPath() + "'"; }

// Declared ahead because a node builds its children and each child is again a node.
void BuildChildren(const json& node, GameObject& go, BuildCtx& ctx);
GameObject* BuildNode(const json& node, GameObject* parent, Scene* scene, BuildCtx& ctx);

// Adds the entry's components or, with overrideExisting, changes those an instance already has.
// Creating a component, setting its enabled flag and loading its fields happen in that order; a
// bad entry is reported and skipped without stopping the rest.
void ApplyComponents(const json& node, GameObject& go, BuildCtx& ctx, bool overrideExisting) {
  auto it = node.find("components");
  if (it == node.end()) return;
  std::string where = ObjectWhere(go);
  if (!it->is_array()) return ctx.Error(where, "components: expected an array");
  for (size_t i = 0; i < it->size(); ++i) {
    const json& c = (*it)[i];
    if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
      ctx.Error(where, "component " + std::to_string(i) + ": expected an object with a \"type\"");
      continue;
    }
    std::string typeName = c["type"].get<std::string>();
    const RecordType* type = TypeRegistry::Instance().Find(typeName);
    if (!type || !type->isComponent) {
      ctx.Error(where, "unknown component type '" + typeName + "'");
      continue;
    }
    std::string cwhere = where + ", component '" + typeName + "'";
    Component* comp = nullptr;
    // The object comes with its transform, so a Transform entry edits that one and does not add a
    // second.
    if (type->type == typeid(Transform)) {
      comp = &go.transform();
    } else if (overrideExisting) {
      // Takes the first component of exactly this type. If there is none, a new one is added
      // below, so an instance can also extend its template.
      for (auto& existing : go.components())
        if (TypeRegistry::Instance().Of(*existing) == type) {
          comp = existing.get();
          break;
        }
    }
    // In a plain entry nothing is looked up, so listing a type twice gives the object two such
    // components.
    if (!comp) {
      if (!type->create) {
        ctx.Error(cwhere, "type cannot be created from content");
        continue;
      }
      auto owned = type->create();
      comp = owned.get();
      // Attached before its fields load, while the object is still under construction. The raw
      // pointer in comp stays usable because the object now owns the component.
      TemplateBuilder::AttachConstructing(go, std::move(owned), type->callbacks);
    }
    if (auto e = c.find("enabled"); e != c.end()) {
      if (e->is_boolean()) TemplateBuilder::SetEnabledRaw(*comp, e->get<bool>());
      else ctx.Error(cwhere, "enabled: expected a bool");
    }
    // The reader writes through field offsets of the registered type, so the component pointer is
    // converted to that type first.
    LoadRecordFields(c, *type, type->fromComponent(comp), ctx, cwhere, true);
  }
}

void BuildChildren(const json& node, GameObject& go, BuildCtx& ctx) {
  auto it = node.find("children");
  if (it == node.end()) return;
  if (!it->is_array()) return ctx.Error(ObjectWhere(go), "children: expected an array");
  // No scene is passed, since a child takes its parent's. A child that cannot be built is left
  // out, and its siblings still follow.
  for (auto& child : *it) BuildNode(child, &go, nullptr, ctx);
}

// Builds one entry with everything below it, either as a fresh object or as an instance of another
// template with this entry's keys on top. Returns null when the entry is no object or its template
// cannot be used, in which case nothing is added for it.
GameObject* BuildNode(const json& node, GameObject* parent, Scene* scene, BuildCtx& ctx) {
  if (!node.is_object()) {
    ctx.Error(parent ? ObjectWhere(*parent) : "scene", "expected an object entry, got " + Describe(node));
    return nullptr;
  }
  static const char* known[] = {"name", "tag", "layer", "position", "rotation", "scale", "active",
                                "components", "children", "template"};
  GameObject* go = nullptr;
  if (auto t = node.find("template"); t != node.end()) {
    // An instance of another template, with this entry's values on top.
    TemplatePtr nested = t->is_string() ? Runtime::Current().resources().LoadTemplate(t->get<std::string>()) : nullptr;
    if (!nested) {
      ctx.Error(parent ? ObjectWhere(*parent) : "scene", "template " + t->dump() + " could not be loaded");
      return nullptr;
    }
    // If A holds B and B holds A again, the inner A matches an entry of enclosing. Comparing
    // addresses works because Resources caches templates, so one path keeps giving the same Data.
    bool loop = &nested->data() == ctx.data;
    for (const Template::Data* d : ctx.enclosing) loop = loop || d == &nested->data();
    if (loop) {
      ctx.Error(parent ? ObjectWhere(*parent) : "scene",
                "template " + t->dump() + " contains itself; left out");
      return nullptr;
    }
    BuildCtx sub;
    sub.data = &nested->data();
    // Goes by the nested template's own flag, so its errors appear once however many instances are
    // built.
    sub.report = !nested->data().reported;
    sub.enclosing = ctx.enclosing;
    sub.enclosing.push_back(ctx.data);
    // The nested context has neither root nor scene yet, so the first object built in it becomes
    // its root, even when this call is building a scene.
    go = BuildNode(nested->data().root, parent, scene, sub);
    if (!go) return nullptr;
    sub.root = go;
    // Must come before the overrides below. The nested paths belong to the nested root, and an
    // override may resize a list that queued fields point into. Running first also lets the
    // instance's references win over the template's.
    ResolvePending(sub);
    nested->data().reported = true;
    // Overrides use the outer context: their references resolve in the outer content, and their
    // errors name the outer file.
    ApplyObjectKeys(node, *go, ctx, ObjectWhere(*go));
    ApplyComponents(node, *go, ctx, true);
  } else {
    auto n = node.find("name");
    std::string name = n != node.end() && n->is_string() ? n->get<std::string>() : "GameObject";
    go = TemplateBuilder::NewObject(name, parent, scene);
    // The first object made is the root. It is set before the children are built, so none of them
    // can take its place. In a scene root stays null and the scene's roots are searched instead.
    if (!ctx.root && !ctx.scene) ctx.root = go;
    ApplyObjectKeys(node, *go, ctx, ObjectWhere(*go));
    ApplyComponents(node, *go, ctx, false);
  }
  // Covers a root entry that is itself an instance, where the nested call set only its own
  // context's root.
  if (!ctx.root && !ctx.scene) ctx.root = go;
  std::string where = ObjectWhere(*go);
  // Reports misspelt keys, which the lookups above would pass over in silence.
  for (auto it = node.begin(); it != node.end(); ++it) {
    bool ok = false;
    for (const char* k : known) ok = ok || it.key() == k;
    if (!ok) ctx.Error(where, "unknown key '" + it.key() + "'");
  }
  // For an instance, these children come after the ones its template already made.
  BuildChildren(node, *go, ctx);
  return go;
}

// ---- saving values (live copies, dumps) -------------------------------------------------

struct SaveCtx {
  const GameObject* root = nullptr;
  // Must be set in copy mode, since CopyReference appends to it without a check.
  std::vector<Ref<Object>>* live = nullptr;  // copy mode: objects outside the tree
  bool dump = false;                         // dump mode: refs as readable text
};

// The child positions leading from root to go, built from the bottom up: the first child of root's
// second child gives "1/0", and root itself gives an empty path. It holds in the copy because
// SaveObject and BuildChildren both keep the children's order.
std::string IndexPath(const GameObject* root, const GameObject* go) {
  std::string path;
  for (const GameObject* g = go; g && g != root; g = g->parentObject()) {
    const GameObject* p = g->parentObject();
    // The walk left the tree without meeting root. FindByIndexPath refuses this text because it is
    // no number.
    if (!p) return "?";
    size_t idx = 0;
    for (; idx < p->children().size(); ++idx)
      if (p->children()[idx].get() == g) break;
    path = std::to_string(idx) + (path.empty() ? "" : "/" + path);
  }
  return path;
}

// The root counts as part of its own tree, so a copy's references to it lead to the new root.
bool InTree(const GameObject* root, const GameObject* go) {
  for (const GameObject* g = go; g; g = g->parentObject())
    if (g == root) return true;
  return false;
}

nlohmann::ordered_json SaveRecord(const RecordType& type, const void* self, SaveCtx& ctx);

// How a live copy names `o`: inside the copied tree by its index path (plus, for a
// component, its type and its rank among that type's components on the object), so the
// copy points at its own objects; outside the tree as a live object, kept as it is.
nlohmann::ordered_json CopyReference(Object* o, SaveCtx& ctx) {
  using oj = nlohmann::ordered_json;
  const GameObject* go = dynamic_cast<GameObject*>(o);
  auto* c = dynamic_cast<Component*>(o);
  if (c) go = &c->gameObject();
  if (go && InTree(ctx.root, go)) {
    oj r = {{"#", IndexPath(ctx.root, go)}};
    // A transform is not listed among the saved components, so its object's path alone names it.
    if (c && !dynamic_cast<Transform*>(c)) {
      const RecordType* t = TypeRegistry::Instance().Of(*c);
      int index = 0;
      // Counts the components of the same type ahead of this one: the second of its type gets
      // index 1, which ResolveTarget counts off in the same way.
      for (auto& comp : go->components()) {
        if (comp.get() == c) break;
        if (TypeRegistry::Instance().Of(*comp) == t) ++index;
      }
      if (t) {
        r["component"] = t->name;
        r["index"] = index;
      }
    }
    return r;
  }
  // The position in this list is the name: the first outside object becomes {"live": 0}. The list
  // has to reach the build unchanged.
  ctx.live->emplace_back(o);
  return oj{{"live", ctx.live->size() - 1}};
}

// The counterpart of LoadValue. In copy mode its output is read straight back, so a change to the
// form of a kind here needs the same change there. Dump mode differs in references and event
// targets, which become plain text.
nlohmann::ordered_json SaveValue(const FieldType* ft, const void* field, SaveCtx& ctx) {
  using oj = nlohmann::ordered_json;
  switch (ft->kind) {
    case FieldKind::Bool: return *static_cast<const bool*>(field);
    case FieldKind::Int: return *static_cast<const int32_t*>(field);
    case FieldKind::Int64: return *static_cast<const int64_t*>(field);
    case FieldKind::Enum: return *static_cast<const int32_t*>(field);
    case FieldKind::Float: {
      float f = *static_cast<const float*>(field);
      // JSON has no infinity or NaN, so such a value is written as null.
      return std::isfinite(f) ? oj(f) : oj(nullptr);
    }
    case FieldKind::Double: {
      double d = *static_cast<const double*>(field);
      return std::isfinite(d) ? oj(d) : oj(nullptr);
    }
    case FieldKind::String: return *static_cast<const std::string*>(field);
    case FieldKind::Vector2: {
      auto v = *static_cast<const Vector2*>(field);
      return oj::array({v.x, v.y});
    }
    case FieldKind::Vector3: {
      auto v = *static_cast<const Vector3*>(field);
      return oj::array({v.x, v.y, v.z});
    }
    case FieldKind::Vector4: {
      auto v = *static_cast<const Vector4*>(field);
      return oj::array({v.x, v.y, v.z, v.w});
    }
    case FieldKind::Quaternion: {
      auto q = *static_cast<const Quaternion*>(field);
      return oj::array({q.x, q.y, q.z, q.w});
    }
    case FieldKind::Color: return static_cast<const Color*>(field)->ToHex();
    case FieldKind::ObjectRef: {
      Object* o = ft->readRef(field);
      if (!o) return nullptr;
      const GameObject* go = dynamic_cast<GameObject*>(o);
      if (auto* c = dynamic_cast<Component*>(o)) go = &c->gameObject();
      if (ctx.dump) return go ? go->HierarchyPath() + " (" + std::string(o->GetTypeName()) + ")" : o->ToString();
      return CopyReference(o, ctx);
    }
    case FieldKind::AssetRef: {
      std::string p = ft->readAsset(field);
      return p.empty() ? oj(nullptr) : oj(p);
    }
    case FieldKind::List: {
      oj arr = oj::array();
      const FieldType* et = ft->element();
      size_t n = ft->listSize(field);
      // The accessor takes a non-const pointer; the elements are only read here.
      for (size_t i = 0; i < n; ++i) arr.push_back(SaveValue(et, ft->listAt(const_cast<void*>(field), i), ctx));
      return arr;
    }
    case FieldKind::Record: {
      const RecordType* rt = TypeRegistry::Instance().Find(ft->recordType());
      return rt ? SaveRecord(*rt, field, ctx) : oj(nullptr);
    }
    // The field and the output are different JSON types, so the value crosses over as text.
    case FieldKind::Json: return oj::parse(static_cast<const json*>(field)->dump());
    case FieldKind::Event: {
      auto* b = static_cast<const EventBinding*>(field);
      oj arr = oj::array();
      for (auto& call : b->calls) {
        oj c;
        Object* o = call.target.get();
        const GameObject* go = dynamic_cast<GameObject*>(o);
        if (auto* comp = dynamic_cast<Component*>(o)) go = &comp->gameObject();
        if (!o) c["target"] = nullptr;
        else if (ctx.dump) c["target"] = go ? go->HierarchyPath() : o->ToString();
        else c["target"] = CopyReference(o, ctx);
        c["method"] = call.method;
        switch (call.arg.kind) {
          case ArgKind::Bool: c["arg"] = call.arg.b; break;
          case ArgKind::Int: c["arg"] = call.arg.i; break;
          case ArgKind::Float: c["arg"] = call.arg.f; break;
          case ArgKind::String: c["arg"] = call.arg.s; break;
          // A call without an argument gets no "arg" key, and reading it back leaves the default.
          default: break;
        }
        arr.push_back(c);
      }
      return arr;
    }
  }
  return nullptr;
}

// Writes the fields in the order AllFields gives them, which the ordered JSON type keeps.
nlohmann::ordered_json SaveRecord(const RecordType& type, const void* self, SaveCtx& ctx) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (auto& f : type.AllFields())
    out[f.name] = SaveValue(f.type, f.access(const_cast<void*>(self)), ctx);
  return out;
}

// Writes an object and everything below it. In copy mode the node may hold only keys BuildNode
// knows; the extra ones, such as "activeInHierarchy" and "worldPosition", are for dumps and would
// be reported as unknown when read.
nlohmann::ordered_json SaveObject(const GameObject& go, SaveCtx& ctx) {
  using oj = nlohmann::ordered_json;
  oj node;
  node["name"] = go.name();
  node["active"] = go.activeSelf();
  if (ctx.dump) node["activeInHierarchy"] = go.activeInHierarchy();
  node["layer"] = go.layer();
  node["tag"] = go.tag();
  const Transform& t = go.transform();
  Vector3 p = t.localPosition(), s = t.localScale();
  Quaternion q = t.localRotation();
  node["position"] = oj::array({p.x, p.y, p.z});
  // A dump shows Euler angles for the reader, while a copy keeps the quaternion and skips the
  // conversion.
  if (ctx.dump) {
    Vector3 e = t.localEulerAngles();
    node["rotation"] = oj::array({e.x, e.y, e.z});
    Vector3 wp = t.position();
    node["worldPosition"] = oj::array({wp.x, wp.y, wp.z});
  } else {
    node["rotation"] = oj::array({q.x, q.y, q.z, q.w});
  }
  node["scale"] = oj::array({s.x, s.y, s.z});
  oj comps = oj::array();
  for (auto& c : go.components()) {
    // The transform is already written as the node's position, rotation and scale.
    if (dynamic_cast<const Transform*>(c.get())) continue;
    const RecordType* type = TypeRegistry::Instance().Of(*c);
    oj entry;
    entry["type"] = type ? type->name : std::string(c->GetTypeName());
    entry["enabled"] = c->enabled();
    if (type) {
      oj fields = SaveRecord(*type, type->fromComponent(c.get()), ctx);
      if (ctx.dump) {
        entry["fields"] = fields;
      } else {
        // A copy puts the fields beside "type" and "enabled", where LoadRecordFields expects them.
        for (auto it = fields.begin(); it != fields.end(); ++it) entry[it.key()] = it.value();
      }
    } else if (!ctx.dump) {
      Log::Error("Instantiate: " + c->ToString() + " has an unregistered type; the copy goes without it");
      continue;
    }
    comps.push_back(entry);
  }
  node["components"] = comps;
  oj children = oj::array();
  // Child order matters here, because index paths in a copy count positions in it.
  for (auto& ch : go.children()) children.push_back(SaveObject(*ch, ctx));
  node["children"] = children;
  return node;
}

// Builds and links a tree but leaves it in construction mode, so the caller can still place it;
// the caller must then call FinishConstruction. The live list is null except for copies.
GameObject* BuildInstance(const json& rootNode, const Template::Data& data, Transform* parent,
                          const std::vector<Ref<Object>>* live) {
  Runtime& rt = Runtime::Current();
  Scene* scene = nullptr;
  // A root needs a scene to own it, so one is created when none is active.
  if (!parent) {
    scene = rt.scenes().GetActiveScene();
    if (!scene) scene = &rt.scenes().CreateScene("Untitled");
  }
  BuildCtx ctx;
  ctx.data = &data;
  ctx.report = !data.reported;
  ctx.live = live;
  GameObject* go = BuildNode(rootNode, parent ? &parent->gameObject() : nullptr, scene, ctx);
  if (go) {
    ctx.root = go;
    ResolvePending(ctx);
  }
  // Set even when the build failed, so repeated attempts do not fill the log with the same errors.
  data.reported = true;
  return go;
}

// Sets the world pose; a null pointer leaves that part as it was built.
void Place(GameObject& go, const Vector3* pos, const Quaternion* rot) {
  if (rot) go.transform().SetRotation(*rot);
  if (pos) go.transform().SetPosition(*pos);
}

}  // namespace

// Fills a plain record with the same readers that components use, but without building any object.
// Errors go into the caller's list, and fields that failed keep their defaults.
void RecordFromJsonValue(const nlohmann::json& j, const RecordType& type, void* self,
                         const std::string& sourceName, std::vector<std::string>& errors) {
  BuildCtx ctx;
  ctx.report = true;
  ctx.errors = &errors;
  ctx.file = sourceName;
  if (!j.is_object()) {
    errors.push_back(sourceName + ": expected a JSON object for " + type.name);
    return;
  }
  LoadRecordFields(j, type, self, ctx, type.name, false);
  // Records carry no object references that could be resolved here: leave them empty.
  ctx.refs.clear();
  ctx.events.clear();
}

GameObject* Instantiate(const Template& tmpl, Transform* parent) {
  if (tmpl.data().isScene) {
    Log::Error("Instantiate: '" + tmpl.path() + "' is a scene, not a template");
    return nullptr;
  }
  GameObject* go = BuildInstance(tmpl.data().root, tmpl.data(), parent, nullptr);
  // Comes last, once references and event calls are in place.
  if (go) ObjectLife::FinishConstruction(*go);
  return go;
}

GameObject* Instantiate(const Template& tmpl, Vector3 position, Quaternion rotation, Transform* parent) {
  if (tmpl.data().isScene) {
    Log::Error("Instantiate: '" + tmpl.path() + "' is a scene, not a template");
    return nullptr;
  }
  GameObject* go = BuildInstance(tmpl.data().root, tmpl.data(), parent, nullptr);
  if (!go) return nullptr;
  // Placed before construction is finished, so callbacks do not see the authored pose first.
  Place(*go, &position, &rotation);
  ObjectLife::FinishConstruction(*go);
  return go;
}

namespace {
// Copies by writing the original as JSON and building from that, so only registered fields carry
// over. References inside the tree turn to the copy's own objects, and those leading outside keep
// their targets.
GameObject* CopyLive(const GameObject& original, Transform* parent, const Vector3* pos, const Quaternion* rot) {
  // Holds the outside objects that the saved JSON names by number, so it must last until
  // BuildInstance has resolved them.
  std::vector<Ref<Object>> live;
  SaveCtx sctx;
  sctx.root = &original;
  sctx.live = &live;
  nlohmann::ordered_json saved = SaveObject(original, sctx);
  // Unity's rule: a copy gets "(Clone)" after its name.
  saved["name"] = original.name() + "(Clone)";
  // Lives only for this call, which is enough: the build context that points to it is gone when
  // BuildInstance returns.
  Template::Data data;
  data.file = "copy of " + original.HierarchyPath();
  data.root = json::parse(saved.dump());
  data.reported = false;
  Transform* p = parent;
  GameObject* go = BuildInstance(data.root, data, p, &live);
  if (!go) return nullptr;
  if (!parent) {
    // Without a parent the copy keeps the original's world pose.
    Vector3 wp = original.transform().position();
    Quaternion wr = original.transform().rotation();
    Place(*go, pos ? pos : &wp, rot ? rot : &wr);
  } else {
    // Under a parent the copy keeps the original's local pose unless the caller gave another.
    Place(*go, pos, rot);
  }
  ObjectLife::FinishConstruction(*go);
  return go;
}
}  // namespace

GameObject* Instantiate(const GameObject& original, Transform* parent) {
  return CopyLive(original, parent, nullptr, nullptr);
}

GameObject* Instantiate(const GameObject& original, Vector3 position, Quaternion rotation, Transform* parent) {
  return CopyLive(original, parent, &position, &rotation);
}

// Builds all the roots first, then resolves references, then finishes all of them together.
// References may therefore cross from one root to another, and are in place before any object
// leaves construction.
void InstantiateScene(const Template& sceneContent, Scene& scene) {
  const Template::Data& data = sceneContent.data();
  BuildCtx ctx;
  ctx.data = &data;
  ctx.report = true;
  ctx.scene = &scene;
  // Needs scene content: MakeTemplate has checked that "objects" is there, and a const lookup of a
  // missing key is not allowed.
  const json& objects = data.root["objects"];
  std::vector<GameObject*> roots;
  for (auto& node : objects) {
    // An entry that could not be built is left out of the roots.
    if (GameObject* go = BuildNode(node, nullptr, &scene, ctx)) roots.push_back(go);
  }
  ctx.sceneRoots = roots;
  ResolvePending(ctx);
  ObjectLife::FinishConstruction(roots);
}

// Reads the authored value without building anything; a missing or malformed one gives the
// default, as rootRotation does for its own.
Vector3 Template::rootPosition() const {
  float f[3];
  auto it = data_->root.find("position");
  if (it != data_->root.end() && ReadFloats(*it, f, 3)) return {f[0], f[1], f[2]};
  return {};
}

Quaternion Template::rootRotation() const {
  Quaternion q;
  auto it = data_->root.find("rotation");
  if (it != data_->root.end() && ReadQuaternion(*it, q)) return q;
  return {};
}

namespace {
// Checks the top level once, so later code can rely on an object at the root and, for scenes, on
// the "objects" array.
TemplatePtr MakeTemplate(json root, const std::string& sourceName, const std::string& resourcePath, bool isScene) {
  if (!root.is_object()) {
    Log::Error(sourceName + ": expected a JSON object at the top");
    return nullptr;
  }
  if (isScene && (!root.contains("objects") || !root["objects"].is_array())) {
    Log::Error(sourceName + ": a scene file needs an \"objects\" array");
    return nullptr;
  }
  auto data = std::make_shared<Template::Data>();
  data->file = sourceName;
  data->isScene = isScene;
  data->root = std::move(root);
  static int64_t nextId = 1;  // ids are unique across runtimes, so never reused
  return std::make_shared<Template>(resourcePath, data, nextId++);
}
}  // namespace

TemplatePtr ParseTemplateText(const std::string& text, const std::string& sourceName, bool isScene) {
  json root;
  std::string err;
  if (!ParseJsonBounded(text, root, err, JsonLimits{}, sourceName)) {
    Log::Error(err);
    return nullptr;
  }
  // Text has no resource path, so the source name stands in for it.
  return MakeTemplate(std::move(root), sourceName, sourceName, isScene);
}

TemplatePtr ParseTemplateFile(const std::string& filePath, const std::string& resourcePath, bool isScene) {
  json root;
  std::string err;
  JsonLimits limits;
  limits.maxBytes = 64u * 1024 * 1024;  // our own content: generous, still bounded
  if (!ParseJsonFile(filePath, root, err, limits)) {
    Log::Error(err);
    return nullptr;
  }
  return MakeTemplate(std::move(root), filePath, resourcePath, isScene);
}

std::string DumpObject(const GameObject& go) {
  SaveCtx ctx;
  ctx.root = &go;
  ctx.dump = true;
  return SaveObject(go, ctx).dump(2);
}

std::string DumpScenes() {
  nlohmann::ordered_json out;
  out["scenes"] = nlohmann::ordered_json::array();
  for (Scene* s : Runtime::Current().scenes().LoadedScenes()) {
    nlohmann::ordered_json sj;
    sj["name"] = s->name();
    sj["buildIndex"] = s->buildIndex();
    sj["objects"] = nlohmann::ordered_json::array();
    for (GameObject* root : s->GetRootGameObjects()) {
      // Each root gets its own context, since the root recorded in it differs.
      SaveCtx ctx;
      ctx.root = root;
      ctx.dump = true;
      sj["objects"].push_back(SaveObject(*root, ctx));
    }
    out["scenes"].push_back(sj);
  }
  return out.dump(2);
}

}  // namespace engine
