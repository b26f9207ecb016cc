#include "engine/content/template.h"

#include "engine/content/template_internal.h"

namespace engine {

using nlohmann::json;
using namespace content_internal;

Template::Template(std::string path, std::shared_ptr<const Data> data, int64_t id)
    : path_(std::move(path)), data_(std::move(data)), id_(id) {}
Template::~Template() = default;

std::string Template::rootName() const {
  if (data_->isScene) return "";
  auto it = data_->root.find("name");
  return it != data_->root.end() && it->is_string() ? it->get<std::string>() : "GameObject";
}

Vector3 Template::rootPosition() const {
  float f[3];
  auto it = data_->root.find("position");
  if (it != data_->root.end() && !FloatOverflow(*it) && ReadFloats(*it, f, 3))
    return {f[0], f[1], f[2]};
  return {};
}

Quaternion Template::rootRotation() const {
  Quaternion q;
  auto it = data_->root.find("rotation");
  if (it != data_->root.end() && !FloatOverflow(*it) && ReadQuaternion(*it, q)) return q;
  return {};
}

}  // namespace engine
