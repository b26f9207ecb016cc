/*
 * Connects clip tracks to live objects. BindTrack resolves a track's path, component and field
 * once into a PropertyTarget, and Read and Write then move up to four floats between that target
 * and the caller without any further lookup by name. Targets hold a raw pointer into a component,
 * so both calls first check that the component or transform still exists. TargetKey gives tracks
 * from different clips the same string when they drive the same property.
 */
#include "engine/anim/internal/property_binding.h"

#include <cmath>

namespace engine {

namespace {

// Walks the base types depth first, looking each one up by name, so a track that names a base
// class also matches components of derived types. A type is taken to derive from itself.
bool DerivesFrom(const RecordType* type, const RecordType* want) {
  if (!type) return false;
  if (type == want) return true;
  for (auto& b : type->bases)
    if (DerivesFrom(TypeRegistry::Instance().Find(b.type), want)) return true;
  return false;
}

// Number of floats a field kind takes per key. Zero marks a kind that cannot be animated, which
// BindTrack turns into an error.
int FieldWidth(FieldKind k) {
  switch (k) {
    case FieldKind::Float:
    case FieldKind::Double:
    case FieldKind::Int:
    case FieldKind::Bool:
      return 1;
    case FieldKind::Vector2:
      return 2;
    case FieldKind::Vector3:
      return 3;
    case FieldKind::Vector4:
    case FieldKind::Color:
      return 4;
    default:
      return 0;
  }
}

}  // namespace

std::string TargetKey(const ClipTrack& track) {
  switch (track.property) {
    case TrackProperty::Position:
      return track.path + "|position";
    case TrackProperty::Rotation:
      return track.path + "|rotation";
    case TrackProperty::Scale:
      return track.path + "|scale";
    case TrackProperty::Field:
      break;
  }
  return track.path + "|" + track.component + "." + track.field;
}

bool BindTrack(GameObject& root, const ClipTrack& track, PropertyTarget& out, std::string& error) {
  // An empty path means the root itself.
  Transform* part = track.path.empty() ? &root.transform() : root.transform().Find(track.path);
  if (!part) {
    error = "no part '" + track.path + "' under '" + root.name() + "'";
    return false;
  }
  // Resetting here clears whatever an earlier binding left in `out`. A failure further down leaves
  // it partly filled, so it is usable only when the result is true.
  out = PropertyTarget{};
  out.property = track.property;
  out.transform = part;
  if (track.property != TrackProperty::Field) {
    // Rotation travels as a quaternion of 4 numbers, position and scale as 3.
    out.width = track.property == TrackProperty::Rotation ? 4 : 3;
    return true;
  }
  const RecordType* want = TypeRegistry::Instance().Find(track.component);
  if (!want || !want->isComponent) {
    error = "'" + track.component + "' is no registered component type";
    return false;
  }
  // The first live component of a matching type decides the outcome: if its field is missing or
  // does not fit, binding fails without trying a later component.
  for (auto& c : part->gameObject().components()) {
    if (c->IsDestroyed()) continue;
    const RecordType* type = TypeRegistry::Instance().Of(*c);
    if (!DerivesFrom(type, want)) continue;
    // The field is looked up on the component's actual type, not on the type the track names.
    const FieldInfo* f = type->FindField(track.field);
    if (!f) {
      error = track.component + " has no declared field '" + track.field + "'";
      return false;
    }
    int w = FieldWidth(f->type->kind);
    // Widths must match exactly, except that a colour also accepts 3 values. A Vector3 field with
    // a 4-value track is refused.
    bool fits = w == track.width || (f->type->kind == FieldKind::Color && track.width == 3);
    if (w == 0 || !fits) {
      error = "field '" + track.field + "' of " + track.component + " cannot take " +
              std::to_string(track.width) + " value(s) per key";
      return false;
    }
    out.component = c.get();
    // The address lies inside the component and is valid only during its lifetime, so it is stored
    // together with the reference that Read and Write test.
    out.field = f->access(type->fromComponent(c.get()));
    out.kind = f->type->kind;
    // Keeps the track's width rather than the field's, which is how Write can tell a 3-value
    // colour track from a 4-value one.
    out.width = track.width;
    return true;
  }
  error = "no " + track.component + " on '" + part->gameObject().name() + "'";
  return false;
}

void PropertyTarget::Read(float out[4]) const {
  out[0] = out[1] = out[2] = out[3] = 0;
  if (property == TrackProperty::Field) {
    // `field` would dangle once the component is gone, so this test must come before any
    // dereference. The caller then gets the zeros set above.
    if (!component.get()) return;
    switch (kind) {
      case FieldKind::Float:
        out[0] = *static_cast<const float*>(field);
        break;
      case FieldKind::Double:
        out[0] = float(*static_cast<const double*>(field));
        break;
      case FieldKind::Int:
        out[0] = float(*static_cast<const int32_t*>(field));
        break;
      case FieldKind::Bool:
        out[0] = *static_cast<const bool*>(field) ? 1.0f : 0.0f;
        break;
      case FieldKind::Vector2: {
        auto v = *static_cast<const Vector2*>(field);
        out[0] = v.x, out[1] = v.y;
        break;
      }
      case FieldKind::Vector3: {
        auto v = *static_cast<const Vector3*>(field);
        out[0] = v.x, out[1] = v.y, out[2] = v.z;
        break;
      }
      case FieldKind::Vector4: {
        auto v = *static_cast<const Vector4*>(field);
        out[0] = v.x, out[1] = v.y, out[2] = v.z, out[3] = v.w;
        break;
      }
      case FieldKind::Color: {
        auto v = *static_cast<const Color*>(field);
        out[0] = v.r, out[1] = v.g, out[2] = v.b, out[3] = v.a;
        break;
      }
      default:
        break;
    }
    return;
  }
  Transform* t = transform.get();
  if (!t) return;
  if (property == TrackProperty::Rotation) {
    Quaternion q = t->localRotation();
    out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
    return;
  }
  Vector3 v = property == TrackProperty::Position ? t->localPosition() : t->localScale();
  out[0] = v.x, out[1] = v.y, out[2] = v.z;
}

void PropertyTarget::Write(const float v[4]) const {
  if (property == TrackProperty::Field) {
    if (!component.get()) return;
    switch (kind) {
      case FieldKind::Float:
        *static_cast<float*>(field) = v[0];
        break;
      case FieldKind::Double:
        *static_cast<double*>(field) = v[0];
        break;
      // Rounds to nearest with halves away from zero, so a blend of 2.5 stores 3 and -2.5 stores
      // -3.
      case FieldKind::Int:
        *static_cast<int32_t*>(field) = int32_t(std::lround(v[0]));
        break;
      // Blended booleans switch past the midpoint: 0.5 is still false, 0.51 is true.
      case FieldKind::Bool:
        *static_cast<bool*>(field) = v[0] > 0.5f;
        break;
      case FieldKind::Vector2:
        *static_cast<Vector2*>(field) = {v[0], v[1]};
        break;
      case FieldKind::Vector3:
        *static_cast<Vector3*>(field) = {v[0], v[1], v[2]};
        break;
      case FieldKind::Vector4:
        *static_cast<Vector4*>(field) = {v[0], v[1], v[2], v[3]};
        break;
      case FieldKind::Color: {
        auto* c = static_cast<Color*>(field);
        c->r = v[0], c->g = v[1], c->b = v[2];
        // A 3-value track leaves the field's current alpha untouched; v[3] is not used.
        if (width == 4) c->a = v[3];
        break;
      }
      default:
        break;
    }
    return;
  }
  Transform* t = transform.get();
  if (!t) return;
  switch (property) {
    case TrackProperty::Position: {
      Vector3 p{v[0], v[1], v[2]};
      // Setting only on a difference avoids needless setter calls while a pose is held. Rotation
      // and scale do the same.
      if (!(t->localPosition() == p)) t->SetLocalPosition(p);
      break;
    }
    case TrackProperty::Rotation: {
      Quaternion q{v[0], v[1], v[2], v[3]};
      if (!(t->localRotation() == q)) t->SetLocalRotation(q);
      break;
    }
    case TrackProperty::Scale: {
      Vector3 s{v[0], v[1], v[2]};
      if (!(t->localScale() == s)) t->SetLocalScale(s);
      break;
    }
    case TrackProperty::Field:
      break;
  }
}

}  // namespace engine
