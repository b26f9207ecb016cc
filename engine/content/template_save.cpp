// Saving: a live tree back into the tree form, with references as paths inside the tree
// and live objects outside it; live copies build a fresh tree from that.

#include <cmath>

#include "engine/content/event_binding.h"
#include "engine/content/template_internal.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/object_life.h"

namespace engine {

using nlohmann::json;

namespace content_internal {
namespace {

// Works from the object upward, putting each child index in front: for child 1 of the root's child
// 2, the first pass gives "1" and the second "2/1". The root itself gives an empty path. "?" comes
// back when the parents run out before root is met, which CopyReference rules out by asking InTree
// first.
std::string IndexPath(const GameObject* root, const GameObject* go) {
  std::string path;
  for (const GameObject* g = go; g && g != root; g = g->parentObject()) {
    const GameObject* p = g->parentObject();
    if (!p) return "?";
    size_t idx = 0;
    for (; idx < p->children().size(); ++idx)
      if (p->children()[idx].get() == g) break;
    path = std::to_string(idx) + (path.empty() ? "" : "/" + path);
  }
  return path;
}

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
    // A Transform is named by its object alone, since assignRef can get the Transform from the
    // object.
    if (c && !dynamic_cast<Transform*>(c)) {
      const RecordType* t = TypeRegistry::Instance().Of(*c);
      // Counts only earlier components of exactly the same registered type: on an object with a
      // collider, a light and another collider of the first one's type, the last gets 1.
      int index = 0;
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
  // The reference goes into the side list and the JSON holds only its position there: the first
  // outside object gives 0, the next 1. ctx.live must be set; dumps do not come here, because
  // SaveValue writes their references as text.
  ctx.live->emplace_back(o);
  return oj{{"live", ctx.live->size() - 1}};
}

// Picks the cast by the field's kind, so field must point at a value of the matching C++ type;
// nothing checks it here. Lists and records recurse. ctx.dump changes only how object references
// come out: as readable text in a dump, through CopyReference in a copy.
nlohmann::ordered_json SaveValue(const FieldType* ft, const void* field, SaveCtx& ctx) {
  using oj = nlohmann::ordered_json;
  switch (ft->kind) {
    case FieldKind::Bool:
      return *static_cast<const bool*>(field);
    case FieldKind::Int:
      return *static_cast<const int32_t*>(field);
    case FieldKind::Int64:
      return *static_cast<const int64_t*>(field);
    // Reading an enum as int32_t holds because FieldTypeOf refuses enums that are not four bytes
    // wide. The number is saved, not its name.
    case FieldKind::Enum:
      return *static_cast<const int32_t*>(field);
    case FieldKind::Float: {
      float f = *static_cast<const float*>(field);
      // JSON has no NaN or infinity, so such a value becomes null.
      return std::isfinite(f) ? oj(f) : oj(nullptr);
    }
    case FieldKind::Double: {
      double d = *static_cast<const double*>(field);
      return std::isfinite(d) ? oj(d) : oj(nullptr);
    }
    case FieldKind::String:
      return *static_cast<const std::string*>(field);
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
    case FieldKind::Color:
      return static_cast<const Color*>(field)->ToHex();
    case FieldKind::ObjectRef: {
      Object* o = ft->readRef(field);
      if (!o) return nullptr;
      const GameObject* go = dynamic_cast<GameObject*>(o);
      if (auto* c = dynamic_cast<Component*>(o)) go = &c->gameObject();
      if (ctx.dump)
        return go ? go->HierarchyPath() + " (" + std::string(o->GetTypeName()) + ")"
                  : o->ToString();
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
      for (size_t i = 0; i < n; ++i)
        arr.push_back(SaveValue(et, ft->listAt(const_cast<void*>(field), i), ctx));
      return arr;
    }
    case FieldKind::Record: {
      const RecordType* rt = TypeRegistry::Instance().Find(ft->recordType());
      // An unregistered record type has no field list to walk, so its value is saved as null.
      return rt ? SaveRecord(*rt, field, ctx) : oj(nullptr);
    }
    // The field is plain json, which sorts its keys, while the result is ordered_json; going
    // through text turns one into the other.
    case FieldKind::Json: return oj::parse(static_cast<const json*>(field)->dump());
    case FieldKind::Event: {
      auto* b = static_cast<const EventBinding*>(field);
      oj arr = oj::array();
      for (auto& call : b->calls) {
        oj c;
        Object* o = call.target.get();
        const GameObject* go = dynamic_cast<GameObject*>(o);
        if (auto* comp = dynamic_cast<Component*>(o)) go = &comp->gameObject();
        if (!o)
          c["target"] = nullptr;
        else if (ctx.dump)
          c["target"] = go ? go->HierarchyPath() : o->ToString();
        else
          c["target"] = CopyReference(o, ctx);
        c["method"] = call.method;
        switch (call.arg.kind) {
          case ArgKind::Bool:
            c["arg"] = call.arg.b;
            break;
          case ArgKind::Int:
            c["arg"] = call.arg.i;
            break;
          case ArgKind::Float:
            c["arg"] = call.arg.f;
            break;
          case ArgKind::String:
            c["arg"] = call.arg.s;
            break;
          default:
            break;
        }
        arr.push_back(c);
      }
      return arr;
    }
  }
  return nullptr;
}

// self must point at the class that type describes, because the accessors cast from void*. The
// const_cast only fits their signature; nothing is written here. ordered_json keeps the keys in
// AllFields order.
nlohmann::ordered_json SaveRecord(const RecordType& type, const void* self, SaveCtx& ctx) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (auto& f : type.AllFields())
    out[f.name] = SaveValue(f.type, f.access(const_cast<void*>(self)), ctx);
  return out;
}

}  // namespace

// Saves an object and, by recursion, everything below it. Children are written in their live
// order, the one IndexPath counts in, so a path such as "2/1" also fits the saved arrays.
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
  if (ctx.dump) {
    Vector3 e = t.localEulerAngles();
    node["rotation"] = oj::array({e.x, e.y, e.z});
    Vector3 wp = t.position();
    node["worldPosition"] = oj::array({wp.x, wp.y, wp.z});
  } else {
    // A copy takes the quaternion itself and so avoids a conversion through Euler angles.
    node["rotation"] = oj::array({q.x, q.y, q.z, q.w});
  }
  node["scale"] = oj::array({s.x, s.y, s.z});
  oj comps = oj::array();
  for (auto& c : go.components()) {
    // The pose is already on the node, so the Transform is not listed again as a component.
    if (dynamic_cast<const Transform*>(c.get())) continue;
    const RecordType* type = TypeRegistry::Instance().Of(*c);
    oj entry;
    entry["type"] = type ? type->name : std::string(c->GetTypeName());
    entry["enabled"] = c->enabled();
    if (type) {
      // fromComponent gives the address of the registered class, which under multiple inheritance
      // can differ from the Component address; the accessors need the former.
      oj fields = SaveRecord(*type, type->fromComponent(c.get()), ctx);
      if (ctx.dump) {
        entry["fields"] = fields;
      } else {
        for (auto it = fields.begin(); it != fields.end(); ++it) entry[it.key()] = it.value();
      }
    } else if (!ctx.dump) {
      Log::Error("Instantiate: " + c->ToString() +
                 " has an unregistered type; the copy goes without it");
      continue;
    }
    comps.push_back(entry);
  }
  node["components"] = comps;
  oj children = oj::array();
  for (auto& ch : go.children()) children.push_back(SaveObject(*ch, ctx));
  node["children"] = children;
  return node;
}

}  // namespace content_internal

using namespace content_internal;

namespace {
// Saves the original, builds a new tree from the result and places it; pos and rot may each be
// null. SaveObject fills live and BuildInstance receives it, so the numbers saved under "live" are
// positions in this same vector, which must stay unchanged between the two calls.
GameObject* CopyLive(const GameObject& original, Transform* parent, const Vector3* pos,
                     const Quaternion* rot) {
  std::vector<Ref<Object>> live;
  SaveCtx sctx;
  sctx.root = &original;
  sctx.live = &live;
  nlohmann::ordered_json saved = SaveObject(original, sctx);
  // A copy is named after its original with "(Clone)" added, so the two can be told
  // apart in searches and logs.
  saved["name"] = original.name() + "(Clone)";
  Template::Data data;
  data.file = "copy of " + original.HierarchyPath();
  data.root = json::parse(saved.dump());
  data.reported = false;
  Transform* p = parent;
  GameObject* go = BuildInstance(data.root, data, p, &live);
  if (!go) return nullptr;
  // The saved position is local: a child at (1, 0, 0) under an unrotated, unscaled parent at (10,
  // 0, 0) needs (11, 0, 0) to stay where it was. A given pos or rot replaces only its own half of
  // the pose.
  if (!parent) {
    // Without a parent the copy keeps the original's world pose.
    Vector3 wp = original.transform().position();
    Quaternion wr = original.transform().rotation();
    Place(*go, pos ? pos : &wp, rot ? rot : &wr);
  } else {
    Place(*go, pos, rot);
  }
  // Comes after Place, so construction finishes with the copy already at its final pose.
  ObjectLife::FinishConstruction(*go);
  return go;
}
}  // namespace

GameObject* Instantiate(const GameObject& original, Transform* parent) {
  return CopyLive(original, parent, nullptr, nullptr);
}

// position and rotation are this function's own copies, so the addresses passed on stay valid for
// the whole call.
GameObject* Instantiate(const GameObject& original, Vector3 position, Quaternion rotation,
                        Transform* parent) {
  return CopyLive(original, parent, &position, &rotation);
}

}  // namespace engine
