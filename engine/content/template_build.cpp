// Building: objects from a parsed tree (templates, nested instances, scenes), then the
// references and event calls that name objects of the same tree.

#include <charconv>
#include <limits>

#include "engine/content/event_binding.h"
#include "engine/content/resources.h"
#include "engine/content/template_internal.h"
#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/object_life.h"
#include "engine/core/runtime.h"
#include "engine/scene/scene_manager.h"

namespace engine {

using nlohmann::json;
using namespace content_internal;

// Friend of GameObject: creates objects in construction mode (no callbacks yet).
class TemplateBuilder {
 public:
  // With a parent, the new object joins the parent's scene and `scene` is ignored; without one,
  // `scene` is dereferenced and must not be null. Ownership goes to the parent's child list or to
  // the scene manager, and the returned pointer only borrows.
  static GameObject* NewObject(const std::string& name, GameObject* parent, Scene* scene) {
    std::unique_ptr<GameObject> owned(new GameObject(name));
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
  // Writes the flag alone, as SetEnabledRaw below does: nothing is activated while the tree is
  // still half built.
  static void SetActiveSelf(GameObject& go, bool on) { go.activeSelf_ = on; }
  static void AttachConstructing(GameObject& go, std::unique_ptr<Component> c, uint32_t callbacks) {
    go.AttachComponent(std::move(c), callbacks);
  }
  static void SetEnabledRaw(Component& c, bool on) { c.enabled_ = on; }
};

namespace {

// Inside a template the path starts below the root, and "" or "." means the root itself. In a
// scene it starts with a root's name: "Level/Door/Handle" has its first slash at 5, so root
// "Level" is searched for "Door/Handle".
GameObject* FindByPath(BuildCtx& ctx, const std::string& path) {
  if (ctx.root) {
    if (path.empty() || path == ".") return ctx.root;
    Transform* t = ctx.root->transform().Find(path);
    return t ? &t->gameObject() : nullptr;
  }
  // Scene: the first segment names a root.
  size_t slash = path.find('/');
  std::string first = path.substr(0, slash);
  for (GameObject* r : ctx.sceneRoots)
    if (r->name() == first) {
      if (slash == std::string::npos) return r;
      Transform* t = r->transform().Find(path.substr(slash + 1));
      if (t) return &t->gameObject();
    }
  return nullptr;
}

// Follows child positions instead of names: "2/0" is the third child of the root, then that
// child's first child. An empty path gives the root, empty segments are skipped, and a position
// past the last child gives null.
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
      // Parsing into an unsigned type refuses "-1", and the end check refuses "1x", of which only
      // the "1" would be read.
      if (ec != std::errc() || end != part.data() + part.size()) return nullptr;
      cur = idx < cur->children().size() ? cur->children()[idx].get() : nullptr;
    }
    // Stops here because npos + 1 wraps to 0 and would start the path over.
    if (slash == std::string::npos) break;
    pos = slash + 1;
  }
  return cur;
}

// Returns the object a reference names, or null, and sets goOut to the game object it belongs to.
// Null with goOut set means the object exists but lacks the named component; ResolvePending relies
// on that difference to pick its message.
Object* ResolveTarget(BuildCtx& ctx, const json& refJson, GameObject*& goOut) {
  goOut = nullptr;
  // Live indices count only for a build that was given a live list; otherwise the other forms are
  // tried. An index past the end gives null.
  if (auto it = refJson.find("live"); it != refJson.end() && it->is_number_unsigned() && ctx.live) {
    size_t i = it->get<size_t>();
    Object* o = i < ctx.live->size() ? (*ctx.live)[i].get() : nullptr;
    if (auto* c = dynamic_cast<Component*>(o)) goOut = &c->gameObject();
    if (auto* g = dynamic_cast<GameObject*>(o)) goOut = g;
    return o;
  }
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
    int64_t want = idx != refJson.end() && idx->is_number_integer() ? idx->get<int64_t>() : 0;
    // `want` drops only on a component of the right type, since the type test comes first. With
    // index 1 and components A, B, A, the first A takes it from 1 to 0, B is passed over, and the
    // second A is returned.
    for (auto& comp : goOut->components())
      if (t && TypeRegistry::Instance().Of(*comp) == t && want-- == 0) return comp.get();
    return nullptr;
  }
  return goOut;
}

// Runs after the tree is complete, so a reference may name an object that comes later in the file.
// The queued entries hold raw addresses of fields, so between LoadValue and here no component may
// be removed and no list holding such a field resized. A failed entry is reported and skipped, and
// the rest still resolve.
void ResolvePending(BuildCtx& ctx) {
  for (auto& p : ctx.refs) {
    GameObject* go = nullptr;
    Object* target = ResolveTarget(ctx, p.refJson, go);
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
    if (!p.type->assignRef(p.field, go))
      ctx.Error(p.where, "object '" + go->HierarchyPath() + "' has no " +
                             std::string(p.type->cppName) + "; left empty");
  }
  for (auto& e : ctx.events) {
    // The authored list replaces the calls already bound. An instance entry that gives the event
    // therefore overrides the nested template's calls, which that template's own ResolvePending
    // bound earlier.
    e.binding->calls.clear();
    for (size_t i = 0; i < e.calls.size(); ++i) {
      const json& c = e.calls[i];
      std::string where = e.where + "[" + std::to_string(i) + "]";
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
      if (auto a = c.find("arg"); a != c.end()) {
        if (a->is_boolean())
          call.arg = {ArgKind::Bool, a->get<bool>()};
        else if (a->is_number_integer()) {
          const int64_t value = a->get<int64_t>();
          if (value < std::numeric_limits<int32_t>::min() ||
              value > std::numeric_limits<int32_t>::max()) {
            ctx.Error(where, "arg: integer " + std::to_string(value) +
                                 " out of the 32-bit range; the call is left out");
            continue;
          }
          call.arg.kind = ArgKind::Int;
          call.arg.i = int32_t(value);
          // Integers fill both slots: 3 gives i = 3 and f = 3.0, where 3.5 sets f alone. Above
          // 2^24 f may round, as 16777217 becomes 16777216.
          call.arg.f = float(call.arg.i);
        } else if (a->is_number()) {
          if (FloatOverflow(*a)) {
            ctx.Error(where, "arg: number " + a->dump() +
                                 " is out of the float range; the call is left out");
            continue;
          }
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
      if (auto* single = dynamic_cast<Component*>(target))
        found = declares(*single);
      else if (go)
        for (auto& each : go->components()) found = found || declares(*each);
      if (!found)
        ctx.Error(where, "no component of '" + (go ? go->HierarchyPath() : target->ToString()) +
                             "' declares method '" + call.method + "'");
      // Reached even when no component declares the method: that case is reported but the call is
      // kept, unlike the malformed ones skipped above.
      e.binding->calls.push_back(std::move(call));
    }
  }
  ctx.refs.clear();
  ctx.events.clear();
}

// Keys that are absent change nothing, so the same function fills a fresh object and lays an
// instance entry's values over a nested template's. A bad value is reported for its own key and
// the others still apply.
void ApplyObjectKeys(const json& node, GameObject& go, BuildCtx& ctx, const std::string& where) {
  if (auto it = node.find("name"); it != node.end()) {
    if (it->is_string())
      go.SetName(it->get<std::string>());
    else
      ctx.Error(where, "name: expected a string");
  }
  if (auto it = node.find("tag"); it != node.end()) {
    if (it->is_string())
      go.SetTag(it->get<std::string>());
    else
      ctx.Error(where, "tag: expected a string");
  }
  if (auto it = node.find("layer"); it != node.end()) {
    // Read as 64 bits: 2^32 + 8 is no layer, not layer 8.
    if (it->is_number_integer() && it->get<int64_t>() >= 0 && it->get<int64_t>() < 32)
      go.SetLayer(int(it->get<int64_t>()));
    else if (it->is_string() && LayerMask::NameToLayer(it->get<std::string>()) >= 0)
      go.SetLayer(LayerMask::NameToLayer(it->get<std::string>()));
    else
      ctx.Error(where, "layer: expected a layer number 0-31 or a layer name, got " + it->dump());
  }
  Transform& t = go.transform();
  float f[3];
  // A number a float cannot hold leaves the key's default.
  auto fits = [&](const json& v, const char* key) {
    const json* big = FloatOverflow(v);
    if (big) ctx.Error(where, std::string(key) + ": " + FloatOverflowError(*big));
    return big == nullptr;
  };
  if (auto it = node.find("position"); it != node.end() && fits(*it, "position")) {
    if (ReadFloats(*it, f, 3))
      t.SetLocalPosition({f[0], f[1], f[2]});
    else
      ctx.Error(where, "position: expected [x, y, z]");
  }
  if (auto it = node.find("rotation"); it != node.end() && fits(*it, "rotation")) {
    Quaternion q;
    if (ReadQuaternion(*it, q))
      t.SetLocalRotation(q);
    else
      ctx.Error(where, "rotation: expected Euler angles [x, y, z] or a quaternion [x, y, z, w]");
  }
  if (auto it = node.find("scale"); it != node.end() && fits(*it, "scale")) {
    if (it->is_number())
      t.SetLocalScale(Vector3::one() * it->get<float>());
    else if (ReadFloats(*it, f, 3))
      t.SetLocalScale({f[0], f[1], f[2]});
    else
      ctx.Error(where, "scale: expected [x, y, z] or a number");
  }
  if (auto it = node.find("active"); it != node.end()) {
    if (it->is_boolean())
      TemplateBuilder::SetActiveSelf(go, it->get<bool>());
    else
      ctx.Error(where, "active: expected a bool");
  }
}

std::string ObjectWhere(const GameObject& go) { return "object '" + go.HierarchyPath() + "'"; }

void BuildChildren(const json& node, GameObject& go, BuildCtx& ctx);
GameObject* BuildNode(const json& node, GameObject* parent, Scene* scene, BuildCtx& ctx);

// With overrideExisting, an entry changes the first component of its type already on the object
// and adds one only if there is none. Without it, two entries of one type make two components.
// Transform is the exception: the object already has one, so its entry is applied to that.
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
    if (type->type == typeid(Transform)) {
      comp = &go.transform();
    } else if (overrideExisting) {
      for (auto& existing : go.components())
        if (TypeRegistry::Instance().Of(*existing) == type) {
          comp = existing.get();
          break;
        }
    }
    if (!comp) {
      if (!type->create) {
        ctx.Error(cwhere, "type cannot be created from content");
        continue;
      }
      auto owned = type->create();
      comp = owned.get();
      TemplateBuilder::AttachConstructing(go, std::move(owned), type->callbacks);
    }
    if (auto e = c.find("enabled"); e != c.end()) {
      if (e->is_boolean())
        TemplateBuilder::SetEnabledRaw(*comp, e->get<bool>());
      else
        ctx.Error(cwhere, "enabled: expected a bool");
    }
    // Fields the entry does not name keep their values, whether defaults or set by the nested
    // template. "type" and "enabled" are used up above, hence the final true.
    LoadRecordFields(c, *type, type->fromComponent(comp), ctx, cwhere, true);
  }
}

void BuildChildren(const json& node, GameObject& go, BuildCtx& ctx) {
  auto it = node.find("children");
  if (it == node.end()) return;
  if (!it->is_array()) return ctx.Error(ObjectWhere(go), "children: expected an array");
  // The scene is null because NewObject takes it from the parent. An entry that fails adds no
  // child, so the siblings after it move down one position for index paths.
  for (auto& child : *it) BuildNode(child, &go, nullptr, ctx);
}

// Returns null when the entry itself cannot be built, which leaves its siblings unaffected. An
// instance entry first builds and resolves the nested template, then lays its own keys, components
// and children on top; any other entry starts from a new object.
GameObject* BuildNode(const json& node, GameObject* parent, Scene* scene, BuildCtx& ctx) {
  if (!node.is_object()) {
    ctx.Error(parent ? ObjectWhere(*parent) : "scene",
              "expected an object entry, got " + Describe(node));
    return nullptr;
  }
  static const char* known[] = {"name",  "tag",    "layer",      "position", "rotation",
                                "scale", "active", "components", "children", "template"};
  GameObject* go = nullptr;
  if (auto t = node.find("template"); t != node.end()) {
    // An instance of another template, with this entry's values on top.
    TemplatePtr nested = t->is_string()
                             ? Runtime::Current().resources().LoadTemplate(t->get<std::string>())
                             : nullptr;
    if (!nested) {
      ctx.Error(parent ? ObjectWhere(*parent) : "scene",
                "template " + t->dump() + " could not be loaded");
      return nullptr;
    }
    // Parsed data is compared by address, which works because one path keeps giving the same
    // Template. The check covers this template and those around it, so A inside B inside A is
    // caught at the second A.
    bool loop = &nested->data() == ctx.data;
    for (const Template::Data* d : ctx.enclosing) loop = loop || d == &nested->data();
    if (loop) {
      ctx.Error(parent ? ObjectWhere(*parent) : "scene",
                "template " + t->dump() + " contains itself; left out");
      return nullptr;
    }
    // This entry's template, those around it, and the nested one.
    if (ctx.enclosing.size() + 2 > size_t(kMaxTemplateNesting)) {
      // Reached from 31 enclosing templates on: 31 + 2 = 33 is over 32, while 30 + 2 = 32 still
      // builds.
      ctx.Error(parent ? ObjectWhere(*parent) : "scene",
                "template " + t->dump() + " would nest templates more than " +
                    std::to_string(kMaxTemplateNesting) + " deep; left out");
      return nullptr;
    }
    // The nested template gets its own context, with no scene and no live list, so its references
    // resolve inside the instance and cannot reach the objects around it.
    BuildCtx sub;
    sub.data = &nested->data();
    sub.report = !nested->data().reported;
    sub.enclosing = ctx.enclosing;
    sub.enclosing.push_back(ctx.data);
    go = BuildNode(nested->data().root, parent, scene, sub);
    if (!go) return nullptr;
    sub.root = go;
    // Must come before the overrides below: they queue into the outer ctx and resolve later, so
    // their references win over the template's own.
    ResolvePending(sub);
    nested->data().reported = true;
    ApplyObjectKeys(node, *go, ctx, ObjectWhere(*go));
    ApplyComponents(node, *go, ctx, true);
  } else {
    auto n = node.find("name");
    std::string name = n != node.end() && n->is_string() ? n->get<std::string>() : "GameObject";
    go = TemplateBuilder::NewObject(name, parent, scene);
    if (!ctx.root && !ctx.scene) ctx.root = go;
    ApplyObjectKeys(node, *go, ctx, ObjectWhere(*go));
    ApplyComponents(node, *go, ctx, false);
  }
  // Still unset here when the top entry is itself an instance. A scene keeps root null, which is
  // what sends FindByPath to its scene branch.
  if (!ctx.root && !ctx.scene) ctx.root = go;
  std::string where = ObjectWhere(*go);
  for (auto it = node.begin(); it != node.end(); ++it) {
    bool ok = false;
    for (const char* k : known) ok = ok || it.key() == k;
    if (!ok) ctx.Error(where, "unknown key '" + it.key() + "'");
  }
  BuildChildren(node, *go, ctx);
  return go;
}

}  // namespace

namespace content_internal {

// The result is still under construction; the caller may place it and must then pass it to
// ObjectLife::FinishConstruction.
GameObject* BuildInstance(const json& rootNode, const Template::Data& data, Transform* parent,
                          const std::vector<Ref<Object>>* live) {
  Runtime& rt = Runtime::Current();
  Scene* scene = nullptr;
  if (!parent) {
    scene = rt.scenes().GetActiveScene();
    // NewObject dereferences the scene when there is no parent, so one is created if none is
    // active.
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
  // Set even when the build failed, so the same content errors are not logged for every instance.
  data.reported = true;
  return go;
}

// A null argument keeps the authored value.
void Place(GameObject& go, const Vector3* pos, const Quaternion* rot) {
  if (rot) go.transform().SetRotation(*rot);
  if (pos) go.transform().SetPosition(*pos);
}

}  // namespace content_internal

GameObject* Instantiate(const Template& tmpl, Transform* parent) {
  if (tmpl.data().isScene) {
    Log::Error("Instantiate: '" + tmpl.path() + "' is a scene, not a template");
    return nullptr;
  }
  GameObject* go = BuildInstance(tmpl.data().root, tmpl.data(), parent, nullptr);
  if (go) ObjectLife::FinishConstruction(*go);
  return go;
}

GameObject* Instantiate(const Template& tmpl, Vector3 position, Quaternion rotation,
                        Transform* parent) {
  if (tmpl.data().isScene) {
    Log::Error("Instantiate: '" + tmpl.path() + "' is a scene, not a template");
    return nullptr;
  }
  GameObject* go = BuildInstance(tmpl.data().root, tmpl.data(), parent, nullptr);
  if (!go) return nullptr;
  // Done before FinishConstruction so that Awake and OnEnable already see the final pose.
  Place(*go, &position, &rotation);
  ObjectLife::FinishConstruction(*go);
  return go;
}

void InstantiateScene(const Template& sceneContent, Scene& scene) {
  const Template::Data& data = sceneContent.data();
  BuildCtx ctx;
  ctx.data = &data;
  ctx.report = true;
  ctx.scene = &scene;
  const json& objects = data.root["objects"];
  std::vector<GameObject*> roots;
  for (auto& node : objects) {
    if (GameObject* go = BuildNode(node, nullptr, &scene, ctx)) roots.push_back(go);
  }
  // Given only after the last root is built, so a reference may point from one root into a later
  // one.
  ctx.sceneRoots = roots;
  ResolvePending(ctx);
  // All roots are finished in one call, once the references across them are set.
  ObjectLife::FinishConstruction(roots);
}

}  // namespace engine
