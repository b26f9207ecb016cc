/*
 * Draws the loaded scenes with OpenGL. A frame is gathered once into flat lists, then drawn per
 * camera: shadow map if it is out of date, solid meshes in instanced batches, transparent meshes
 * one by one, then particles and lines. Below full scale the cameras share an offscreen target
 * that is stretched over the window at the end. GL state carries over between the passes, so their
 * order matters. Meshes and textures are uploaded at first use and again when their version
 * changes, and Init must succeed before anything is drawn.
 */
#include "engine/render/renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "engine/content/settings.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/particles/particle_system.h"
#include "engine/render/internal/gl_program.h"
#include "engine/render/line_renderer.h"
#include "engine/render/render_components.h"
#include "engine/scene/scene_manager.h"

namespace engine {

namespace {

// The locations are a contract with Upload (0, 1, 2 and 9, per vertex) and Draw (3 to 8, per
// instance); change them together. The normal maths works like this: with x scaled by 2, the
// column's squared length is 4, so a normal's x becomes x / 4 * 2 = x / 2, the inverse scale that
// keeps it perpendicular to the stretched surface.
const char* kVertex = R"(#version 300 es
precision highp float;
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
// Per instance: the model matrix, the material colour, (unlit, emission).
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec2 iFlags;
layout(location = 9) in vec2 aUV;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
out vec3 vNormal;
out vec4 vColor;
out vec3 vWorld;
out vec4 vLight;
out vec2 vFlags;
out vec2 vUV;
void main() {
  vUV = aUV;
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  vec4 world = model * vec4(aPos, 1.0);
  vWorld = world.xyz;
  // The normal matrix (inverse transpose) of a rotation and scale is the model matrix
  // divided by each axis's squared scale: three dots instead of a 3x3 inverse per vertex.
  mat3 m3 = mat3(model);
  vNormal = m3 * (aNormal / vec3(dot(m3[0], m3[0]), dot(m3[1], m3[1]), dot(m3[2], m3[2])));
  vColor = aColor * iColor;
  vFlags = iFlags;
  vLight = uLightViewProj * world;
  gl_Position = uViewProj * world;
}
)";

const char* kFragment = R"(#version 300 es
precision highp float;
precision highp sampler2DShadow;
in vec3 vNormal;
in vec4 vColor;
in vec3 vWorld;
in vec4 vLight;
in vec2 vFlags;
in vec2 vUV;
uniform sampler2D uTexture;
uniform int uTextured;      // 0: the material has no texture (skip the fetch)
uniform vec3 uLightDir;     // direction the light travels
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPos;
uniform int uShadows;
uniform int uShadowTaps;    // 1 or 4 filtered fetches (the quality level's choice)
uniform sampler2DShadow uShadowMap;
out vec4 fragColor;
float shadowFactor() {
  vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
  if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0 || p.z > 1.0) return 1.0;
  if (uShadowTaps == 1) return texture(uShadowMap, vec3(p.xy, p.z - 0.002));
  // Linear filtering on a comparison sampler gives 2x2 PCF in one fetch; four offset
  // fetches soften the edge further at a cost llvmpipe can carry.
  vec2 texel = 0.75 / vec2(textureSize(uShadowMap, 0));
  float lit = texture(uShadowMap, vec3(p.xy + vec2(-texel.x, -texel.y), p.z - 0.002));
  lit += texture(uShadowMap, vec3(p.xy + vec2(texel.x, -texel.y), p.z - 0.002));
  lit += texture(uShadowMap, vec3(p.xy + vec2(-texel.x, texel.y), p.z - 0.002));
  lit += texture(uShadowMap, vec3(p.xy + vec2(texel.x, texel.y), p.z - 0.002));
  return lit * 0.25;
}
void main() {
  vec4 base = uTextured == 1 ? vColor * texture(uTexture, vUV) : vColor;
  if (vFlags.x > 0.5) { fragColor = base; return; }
  vec3 n = normalize(vNormal);
  // Closed low-poly meshes: the side the viewer sees faces the viewer.
  vec3 toEye = normalize(uCameraPos - vWorld);
  if (dot(n, toEye) < 0.0) n = -n;
  float diffuse = max(dot(n, -uLightDir), 0.0);
  float shade = uShadows == 1 ? shadowFactor() : 1.0;
  // A little sky light from above keeps the shaded side readable on small screens.
  vec3 light = uAmbient * (0.8 + 0.2 * n.y) + uLightColor * (diffuse * shade * 0.75);
  fragColor = vec4(base.rgb * light + base.rgb * vFlags.y, base.a);
}
)";

// Uses the same locations for position and model matrix as the lit shader, so one vertex array and
// one Draw serve both programs. It ignores the other attributes.
const char* kDepthVertex = R"(#version 300 es
precision highp float;
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPos, 1.0); }
)";

// The shadow framebuffer has no colour attachment, so this output goes nowhere; the pass is run
// for its depth.
const char* kDepthFragment = R"(#version 300 es
precision mediump float;
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// The 3D view drawn below full resolution is stretched over the window with one
// full-screen triangle (made from the vertex index; no buffers) and linear filtering.
const char* kCompositeFragment = R"(#version 300 es
precision mediump float;
in vec2 vUV;
uniform sampler2D uScene;
uniform sampler2D uOverlay;  // the UI at the window's size, premultiplied
uniform int uHasOverlay;
out vec4 fragColor;
void main() {
  vec4 scene = texture(uScene, vUV);
  if (uHasOverlay == 0) { fragColor = scene; return; }
  vec4 ui = texture(uOverlay, vUV);
  fragColor = ui + scene * (1.0 - ui.a);
}
)";

// Owns the GL objects of one mesh. The buffers are, by index: 0 positions, 1 normals, 2 colours, 3
// triangle indices, 4 texture coordinates. `count` is the number of indices, not of triangles.
struct GpuMesh {
  GLuint vao = 0, buffers[5] = {0, 0, 0, 0, 0};
  GLsizei count = 0;
  ~GpuMesh() {
    // The context may be gone at process end; GL ignores deletes without a context only
    // when we do not call, so check.
    if (epoxy_gl_version() == 0) return;
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(5, buffers);
  }
};

// Returns the mesh's uploaded copy, making a new one when the version has moved on. The mesh owns
// the result, so the pointer holds only until the next upload of that mesh or its end. Needs a
// current GL context.
GpuMesh* Upload(const Mesh& mesh) {
  if (mesh.gpu && mesh.gpuVersion == mesh.version()) return static_cast<GpuMesh*>(mesh.gpu.get());
  auto g = std::make_shared<GpuMesh>();
  glGenVertexArrays(1, &g->vao);
  glGenBuffers(5, g->buffers);
  glBindVertexArray(g->vao);
  size_t n = mesh.vertices.size();
  glBindBuffer(GL_ARRAY_BUFFER, g->buffers[0]);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(n * sizeof(Vector3)), mesh.vertices.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vector3), nullptr);
  std::vector<Vector3> normals = mesh.normals;
  // Normals, colours and coordinates are brought to exactly n entries. A shorter buffer would let
  // the draw read past its end, as the indices address all the arrays alike.
  normals.resize(n, Vector3::up());
  glBindBuffer(GL_ARRAY_BUFFER, g->buffers[1]);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(n * sizeof(Vector3)), normals.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vector3), nullptr);
  std::vector<Color> colors = mesh.colors;
  // White is neutral here: the shader multiplies the vertex colour by the material's.
  colors.resize(n, Color::white());
  glBindBuffer(GL_ARRAY_BUFFER, g->buffers[2]);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(n * sizeof(Color)), colors.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Color), nullptr);
  std::vector<Vector2> uv = mesh.uv;
  uv.resize(n, Vector2{});
  glBindBuffer(GL_ARRAY_BUFFER, g->buffers[4]);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(n * sizeof(Vector2)), uv.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(9);
  glVertexAttribPointer(9, 2, GL_FLOAT, GL_FALSE, sizeof(Vector2), nullptr);
  // The vertex array records the element buffer binding itself, so this bind must happen while it
  // is bound, and it must be unbound before another element buffer is bound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g->buffers[3]);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.indices.size() * sizeof(uint32_t)),
               mesh.indices.data(), GL_STATIC_DRAW);
  g->count = GLsizei(mesh.indices.size());
  glBindVertexArray(0);
  // Replacing the pointer drops the mesh's hold on the previous GpuMesh. The shared_ptr<void>
  // still runs ~GpuMesh, because it was created as a shared_ptr<GpuMesh>.
  mesh.gpu = g;
  mesh.gpuVersion = mesh.version();
  return g.get();
}

bool Culled(const Camera& cam, int32_t layer) {
  // Layer 3 tests bit 8 of the mask. The shift needs a layer from 0 to 31; the unsigned types keep
  // bit 31 usable.
  return !(uint32_t(cam.cullingMask) & (1u << layer));
}

// One mesh to draw, borrowed from its components for the current frame only. The mesh, material
// and model matrix are the same for all cameras, while `distance` is squared and rewritten by
// OpaquePass for the camera being drawn.
struct Item {
  const Mesh* mesh;
  const Material* material;
  Matrix4x4 model;
  float distance;
  int order;
  bool castShadows;
  int32_t layer;
};

// Sent without transposing, so m[0] is the first column, the same reading the shaders use when
// they build a mat4 from iModel0 to iModel3.
void SetMat(GLint loc, const Matrix4x4& m) { glUniformMatrix4fv(loc, 1, GL_FALSE, &m.m[0][0]); }

// Copied to the GPU byte for byte. Draw reads the last attribute as two floats starting at
// `unlit`, so `emission` must stay right behind it.
struct Instance {
  float model[16];
  Color color;
  float unlit;
  float emission;
};
// 16 + 4 + 2 floats, 88 bytes: padding or a new field would shift the attribute offsets that Draw
// sets.
static_assert(sizeof(Instance) == 22 * sizeof(float));

Instance MakeInstance(const Matrix4x4& model, const Material& m) {
  Instance in{};
  std::copy_n(&model.m[0][0], 16, in.model);
  in.color = m.color;
  in.unlit = m.unlit ? 1.0f : 0.0f;
  in.emission = m.emission;
  return in;
}

// Meshes shared by many objects draw in one instanced call. Groups keep the order in which
// their mesh first appeared (never an address order).
struct Batch {
  const Mesh* mesh;
  // Null in the shadow pass, which batches by mesh alone.
  UITexturePtr texture;
  std::vector<Instance> instances;
};
using BatchKey = std::pair<const Mesh*, const UITexture*>;
// The hash decides only where a key is looked up. Draw order comes from the `batches` vector, so
// differing addresses between runs do not change the picture.
struct BatchKeyHash {
  size_t operator()(const BatchKey& k) const {
    return std::hash<const void*>()(k.first) * 31 + std::hash<const void*>()(k.second);
  }
};
using BatchIndex = std::unordered_map<BatchKey, size_t, BatchKeyHash>;
UITexturePtr TextureOf(const Material& m) { return m.texture ? m.texture->texture : nullptr; }
void AddToBatches(std::vector<Batch>& batches, BatchIndex& index, const Mesh* mesh,
                  const UITexturePtr& texture, const Instance& in) {
  // Offers the index a new batch would get; emplace ignores it when the key is already there.
  // Items with meshes A, B, A give batch 0 with two instances and batch 1 with one. The vector and
  // the index must be cleared together, or old indices would point at the wrong batch.
  auto [it, fresh] = index.emplace(BatchKey{mesh, texture.get()}, batches.size());
  if (fresh) batches.push_back({mesh, texture, {}});
  batches[it->second].instances.push_back(in);
}

// What one frame draws, gathered from the loaded scenes in scene order (stable).
struct FrameItems {
  std::vector<Item> items;
  std::vector<Camera*> cameras;
  std::vector<const ParticleSystem*> particleSystems;
  std::vector<const LineRenderer*> lines;
  const Light* light = nullptr;
  // Empties the lists but keeps their memory, so a steady scene stops allocating after the first
  // frames.
  void Clear() {
    items.clear();
    cameras.clear();
    particleSystems.clear();
    lines.clear();
    light = nullptr;
  }
};

// One camera's view of the frame and the light's matrix for it.
struct CameraView {
  Camera* camera;
  Matrix4x4 viewProj;
  Vector3 position;
  Vector3 lightDir;
  Matrix4x4 lightViewProj;
  bool shadows;
};

}  // namespace

// Holds the GL names and the scratch lists reused from frame to frame. A GL name of 0 means not
// created yet, which the lazily made targets and the destructor both test.
struct Renderer::Impl {
  GLuint program = 0, depthProgram = 0, compositeProgram = 0;
  GLuint shadowFbo = 0, shadowTex = 0;
  int shadowSize = 0;
  // What the shadow map holds (see ShadowMapIsCurrent); empty when it holds nothing known.
  std::vector<uint8_t> shadowKey, shadowKeyNext;
  int drawCalls = 0;
  // Init fills this with one braced list, so the order of these members must match the order
  // there.
  struct {
    GLint viewProj, lightViewProj, lightDir, lightColor, ambient, cameraPos, shadows, shadowMap,
        shadowTaps;
  } u{};
  GLint dLightViewProj = -1;
  GLint textureLoc = -1, texturedLoc = -1;
  GLint compositeSceneLoc = -1, compositeOverlayLoc = -1, compositeHasOverlayLoc = -1;
  // One buffer for all instance data, refilled by each Draw.
  GLuint instanceVbo = 0;
  GLuint whiteTexture = 0;
  GLuint emptyVao = 0;
  // The 3D view's own target when it draws below full resolution.
  GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
  TargetSize sceneSize{0, 0};

  RenderQuality quality = RenderQuality::High;
  bool automatic = false;
  QualityGovernor governor;
  // The clock's epoch stands for "no frame yet".
  std::chrono::steady_clock::time_point lastFrame{};

  FrameItems frame;
  // Pointers into `frame.items`, which must not grow between Gather and the last pass of the
  // frame.
  std::vector<Item*> solid, transparent;
  std::vector<Batch> batches;
  BatchIndex batchIndex;

  // Uploaded material textures; the weak pointer tells when the texture is gone.
  struct GpuTexture {
    std::weak_ptr<UITexture> alive;
    GLuint id = 0;
    uint32_t version = 0;
  };
  // Keyed by address, which a later texture may take over; the weak pointer tells the two apart.
  // The GL names are deleted with the renderer.
  std::unordered_map<const UITexture*, GpuTexture> textures;

  // Binds a material's texture (white when it has none) to unit 1 and tells the lit
  // program whether to sample it.
  void BindTexture(const UITexturePtr& tex) {
    // Sets a uniform of the program in use, so the lit program must be current, as it is after
    // BeginCamera.
    glUniform1i(texturedLoc, tex ? 1 : 0);
    glActiveTexture(GL_TEXTURE1);
    if (!tex) {
      // The shader skips the fetch in this case, but the sampler still has a complete texture to
      // refer to.
      glBindTexture(GL_TEXTURE_2D, whiteTexture);
      glActiveTexture(GL_TEXTURE0);
      return;
    }
    GpuTexture& g = textures[tex.get()];
    if (!g.id) glGenTextures(1, &g.id);
    if (g.alive.lock() != tex) {
      // A new texture at an address an old one had: upload it afresh.
      g.alive = tex;
      g.version = 0;
    }
    glBindTexture(GL_TEXTURE_2D, g.id);
    // The whole image is sent again when the version differs, so editing pixels without a version
    // change shows nothing new. Repeat wrapping lets coordinates beyond 1 tile the image.
    if (g.version != tex->version()) {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex->width(), tex->height(), 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, tex->pixels().data());
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
      g.version = tex->version();
    }
    // Leaves unit 0 active, since other code here binds textures without choosing a unit first.
    glActiveTexture(GL_TEXTURE0);
  }

  // One instanced draw of `mesh` for every instance given.
  void Draw(const Mesh& mesh, const Instance* instances, size_t count) {
    if (count == 0) return;
    GpuMesh* g = Upload(mesh);
    glBindVertexArray(g->vao);
    // glVertexAttribPointer captures the buffer bound at that moment, so the instance buffer has
    // to be bound before the calls below. The settings land in the mesh's own vertex array, next
    // to what Upload stored.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    // Asking for fresh storage each time lets the driver keep the old contents for draws still in
    // flight, instead of waiting for them.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(count * sizeof(Instance)), instances, GL_STREAM_DRAW);
    const GLsizei stride = sizeof(Instance);
    // A mat4 attribute takes four slots of four floats: locations 3 to 6 at byte offsets 0, 16, 32
    // and 48. The divisor 1 steps them once per instance rather than once per vertex.
    for (int i = 0; i < 4; ++i) {
      glEnableVertexAttribArray(GLuint(3 + i));
      glVertexAttribPointer(GLuint(3 + i), 4, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>(sizeof(float) * 4 * size_t(i)));
      glVertexAttribDivisor(GLuint(3 + i), 1);
    }
    glEnableVertexAttribArray(7);
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Instance, color)));
    glVertexAttribDivisor(7, 1);
    glEnableVertexAttribArray(8);
    glVertexAttribPointer(8, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Instance, unlit)));
    glVertexAttribDivisor(8, 1);
    glDrawElementsInstanced(GL_TRIANGLES, g->count, GL_UNSIGNED_INT, nullptr, GLsizei(count));
    // Counts the draws of all passes that come through here, shadows and texture cameras included,
    // but not the final composite.
    ++drawCalls;
  }
  // Rebuilt by BillboardPass for each camera that has something to show.
  std::shared_ptr<Mesh> billboards = std::make_shared<Mesh>();

  // (Re)allocates the shadow map at the level's size.
  void SizeShadowMap(int size) {
    // Reallocating loses the map's contents. That is caught later because the size is part of the
    // shadow key. The framebuffer needs no new attachment, as the texture name stays the same.
    if (size == shadowSize) return;
    shadowSize = size;
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
  }

  void ApplyQuality(RenderQuality q) {
    // Only the shadow map needs work now. Render scale, tap count and mesh detail are looked up
    // from `quality` while drawing.
    quality = q;
    SizeShadowMap(QualityLevel(q).shadowMapSize);
  }

  // Auto quality: the time between two frames (drawing, swap and pacing) feeds the
  // governor, against the game's target frame rate (60 when it sets none).
  void MeasureFrame(const Runtime& rt) {
    // A target of 30 frames per second gives a budget of about 33.3 ms.
    governor.SetBudget(1.0 / (rt.targetFrameRate > 0 ? rt.targetFrameRate : 60));
    auto now = std::chrono::steady_clock::now();
    bool first = lastFrame == std::chrono::steady_clock::time_point{};
    double seconds = std::chrono::duration<double>(now - lastFrame).count();
    lastFrame = now;
    // Leaves only after `lastFrame` has been stored, so the next difference spans one frame. The
    // first frame has no predecessor and its difference would be meaningless.
    if (!automatic || first || governor.settled()) return;
    if (governor.AddFrame(seconds)) {
      Log::Info(std::string("Renderer: frames take ") +
                std::to_string(int(governor.lastMedian() * 1000)) + " ms; quality down to " +
                RenderQualityName(governor.level()));
      ApplyQuality(governor.level());
    } else if (governor.settled()) {
      // Logged once: after settling, the early return above keeps later frames out of here.
      Log::Info(std::string("Renderer: quality settled on ") + RenderQualityName(quality));
    }
  }

  void Gather(Runtime& rt) {
    frame.Clear();
    const bool low = QualityLevel(quality).lowDetailMeshes;
    for (Scene* s : rt.scenes().LoadedScenes())
      for (GameObject* root : s->GetRootGameObjects())
        root->VisitSubtree(false, [&](const GameObject& go) {
          for (auto& c : go.components()) {
            if (!c->isActiveAndEnabled()) continue;
            if (auto* r = dynamic_cast<MeshRenderer*>(c.get())) {
              auto* f = go.GetComponent<MeshFilter>();
              // An item needs a mesh with indices and a material. The coarse mesh is owned by the
              // full one, so a plain pointer to either will do for the frame.
              if (f && f->mesh && !f->mesh->indices.empty() && r->sharedMaterial)
                frame.items.push_back({low ? &f->mesh->ForLowDetail() : f->mesh.get(),
                                       r->sharedMaterial.get(), go.transform().localToWorldMatrix(),
                                       0, r->sortingOrder, r->castShadows, go.layer()});
            } else if (auto* ps = dynamic_cast<ParticleSystem*>(c.get())) {
              if (ps->particleCount() > 0) frame.particleSystems.push_back(ps);
            } else if (auto* lr = dynamic_cast<LineRenderer*>(c.get())) {
              // BillboardPass divides by the number of points minus one, so a line with fewer than
              // two must not get in.
              if (lr->positionCount() >= 2) frame.lines.push_back(lr);
            } else if (auto* cam = dynamic_cast<Camera*>(c.get())) {
              frame.cameras.push_back(cam);
            } else if (auto* l = dynamic_cast<Light*>(c.get())) {
              // The first active light in scene order wins; further ones have no effect.
              if (!frame.light) frame.light = l;
            }
          }
          return false;
        });
    // Stable, so cameras of equal depth keep their scene order.
    std::stable_sort(frame.cameras.begin(), frame.cameras.end(),
                     [](Camera* a, Camera* b) { return a->depth < b->depth; });
  }

  // The shadow map follows the point the camera looks at.
  CameraView ViewOf(Camera& cam, float aspect) const {
    // With no light in the scene a fixed slanted direction is used and shadows stay off.
    const Light* light = frame.light;
    CameraView v{&cam,
                 cam.projectionMatrix(aspect) * cam.viewMatrix(),
                 cam.transform().position(),
                 light ? light->transform().forward() : Vector3{0.3f, -1, 0.4f}.normalized(),
                 Matrix4x4{},
                 light && light->shadows};
    if (v.shadows) {
      // With a distance of 40 the map centres on a point 20 units ahead of the camera. The light's
      // eye stands 40 units back from there, and the box spans 24 units to each side and 0.1 to
      // 100 in depth, which puts the centre at depth 40.
      float d = light->shadowDistance;
      Vector3 focus = v.position + cam.transform().forward() * (d * 0.5f);
      Matrix4x4 lv = Matrix4x4::TRS(focus - v.lightDir * d, Quaternion::LookRotation(v.lightDir),
                                    Vector3::one())
                         .inverse();
      v.lightViewProj =
          Matrix4x4::Ortho(-d * 0.6f, d * 0.6f, -d * 0.6f, d * 0.6f, 0.1f, d * 2.5f) * lv;
    }
    return v;
  }

  void ShadowPass(const CameraView& v) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, shadowSize, shadowSize);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    // An earlier camera's transparent pass leaves blending on.
    glDisable(GL_BLEND);
    glUseProgram(depthProgram);
    SetMat(dLightViewProj, v.lightViewProj);
    // Draws the batches that ShadowMapIsCurrent has just collected, so nothing may refill them in
    // between. Framebuffer, viewport and program are left changed for the caller to set again.
    for (auto& b : batches) Draw(*b.mesh, b.instances.data(), b.instances.size());
  }

  // The casters a camera's shadow map holds, batched by mesh, and whether the map already
  // holds exactly them: the light's matrix, the map's size and every caster's mesh and
  // place as last drawn. A level whose casters stand still redraws nothing.
  bool ShadowMapIsCurrent(const CameraView& v) {
    batches.clear();
    batchIndex.clear();
    for (auto& it : frame.items) {
      // Transparent and unlit meshes cast no shadow, whatever their `castShadows` says.
      if (!it.castShadows || it.material->transparent || it.material->unlit ||
          Culled(*v.camera, it.layer))
        continue;
      AddToBatches(batches, batchIndex, it.mesh, nullptr, MakeInstance(it.model, *it.material));
    }
    shadowKeyNext.clear();
    // The key is the raw bytes of everything that shapes the map, compared as a whole. An exact
    // comparison costs some memory but cannot confuse two scenes the way a hash could.
    auto put = [&](const void* p, size_t bytes) {
      const auto* b = static_cast<const uint8_t*>(p);
      shadowKeyNext.insert(shadowKeyNext.end(), b, b + bytes);
    };
    put(&v.lightViewProj.m[0][0], sizeof(float) * 16);
    put(&shadowSize, sizeof shadowSize);
    for (const Batch& b : batches) {
      const Mesh* mesh = b.mesh;
      // The version catches edits to a mesh. Together with the index count it also helps to notice
      // a different mesh at an address used before.
      uint64_t shape[2] = {mesh->version(), mesh->indices.size()};
      put(&mesh, sizeof mesh);
      put(shape, sizeof shape);
      // Only the model matrix goes in: a caster that changes colour leaves its shadow as it was.
      for (const Instance& in : b.instances) put(in.model, sizeof in.model);
    }
    bool current = shadowKeyNext == shadowKey;
    // The new key is stored before the map is drawn, so a caller that gets false must run
    // ShadowPass, or the next call would wrongly report the map as current. Only one view is
    // remembered: two window cameras with different views redraw the map in turn.
    shadowKey.swap(shadowKeyNext);
    return current;
  }

  // Clears (the first camera paints its background) and sets the lit program's uniforms.
  void BeginCamera(const CameraView& v, bool first) {
    if (first) {
      Color bg = v.camera->backgroundColor;
      glClearColor(bg.r, bg.g, bg.b, bg.a);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
      // Later cameras keep the colours already drawn and clear depth alone, so they paint over the
      // earlier view without being hidden by it.
      glClear(GL_DEPTH_BUFFER_BIT);
    }
    const Light* light = frame.light;
    glUseProgram(program);
    SetMat(u.viewProj, v.viewProj);
    SetMat(u.lightViewProj, v.lightViewProj);
    glUniform3f(u.lightDir, v.lightDir.x, v.lightDir.y, v.lightDir.z);
    Color lc = light ? light->color : Color{1, 1, 1, 1};
    float li = light ? light->intensity : 1.0f;
    // Intensity is folded into the colour, so the shader has no separate uniform for it.
    glUniform3f(u.lightColor, lc.r * li, lc.g * li, lc.b * li);
    Color amb = light ? light->ambient : Color{0.4f, 0.4f, 0.45f, 1};
    glUniform3f(u.ambient, amb.r, amb.g, amb.b);
    glUniform3f(u.cameraPos, v.position.x, v.position.y, v.position.z);
    glUniform1i(u.shadows, v.shadows ? 1 : 0);
    glUniform1i(u.shadowTaps, QualityLevel(quality).shadowTaps);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    // Shadow map on unit 0, material texture on unit 1. GL refuses to draw when samplers of
    // different types share a unit, so these two must differ.
    glUniform1i(u.shadowMap, 0);
    glUniform1i(textureLoc, 1);
  }

  // Solid meshes near to far, so the depth test rejects what they hide before it is shaded
  // (fill is what a phone GPU runs out of); instances of one mesh share a draw.
  void OpaquePass(const CameraView& v) {
    solid.clear();
    transparent.clear();
    for (auto& it : frame.items) {
      if (Culled(*v.camera, it.layer)) continue;
      // Measured to the mesh's origin, not its nearest point. The squared value is enough for
      // sorting and saves a square root.
      it.distance = (it.model.GetPosition() - v.position).sqrMagnitude();
      (it.material->transparent ? transparent : solid).push_back(&it);
    }
    std::stable_sort(solid.begin(), solid.end(),
                     [](Item* a, Item* b) { return a->distance < b->distance; });
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    // Both sides of a triangle are drawn. With culling on, flat shapes such as fans and rings
    // would vanish when seen from one side.
    glDisable(GL_CULL_FACE);
    // The lists may still hold the shadow casters.
    batches.clear();
    batchIndex.clear();
    // A batch takes the place of its nearest member, so a far instance can be drawn before a
    // nearer mesh of another batch. The depth test still gives the right picture; it only costs
    // some shading.
    for (Item* it : solid)
      AddToBatches(batches, batchIndex, it->mesh, TextureOf(*it->material),
                   MakeInstance(it->model, *it->material));
    for (auto& b : batches) {
      BindTexture(b.texture);
      Draw(*b.mesh, b.instances.data(), b.instances.size());
    }
  }

  // Transparent meshes one by one: by queue, sorting order, then far to near.
  void TransparentPass() {
    // Works on the list and the distances OpaquePass has just filled for this camera.
    std::stable_sort(transparent.begin(), transparent.end(), [](Item* a, Item* b) {
      if (a->material->renderQueue != b->material->renderQueue)
        return a->material->renderQueue < b->material->renderQueue;
      if (a->order != b->order) return a->order < b->order;
      return a->distance > b->distance;
    });
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Depth is still tested, so solid meshes hide transparent ones, but it is not written, so
    // overlapping transparent surfaces do not cut each other out.
    glDepthMask(GL_FALSE);
    for (Item* it : transparent) {
      Instance in = MakeInstance(it->model, *it->material);
      BindTexture(TextureOf(*it->material));
      // One instance per draw: grouping by mesh would break the far to near order that blending
      // depends on.
      Draw(*it->mesh, &in, 1);
    }
  }

  // Particles and lines: camera-facing quads built this frame, unlit and blended (the
  // blend state of the transparent pass).
  void BillboardPass(const CameraView& v) {
    if (frame.particleSystems.empty() && frame.lines.empty()) return;
    const Camera& cam = *v.camera;
    Mesh& b = *billboards;
    b.vertices.clear();
    b.colors.clear();
    b.indices.clear();
    b.normals.clear();
    Vector3 right = cam.transform().right(), up = cam.transform().up();
    // Corners go around the quad. The first two take c0 and the last two c1, which lets a line
    // segment blend from its start colour to its end colour.
    auto quad = [&](Vector3 a0, Vector3 a1, Vector3 a2, Vector3 a3, Color c0, Color c1) {
      uint32_t base = uint32_t(b.vertices.size());
      b.vertices.insert(b.vertices.end(), {a0, a1, a2, a3});
      b.colors.insert(b.colors.end(), {c0, c0, c1, c1});
      b.indices.insert(b.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    };
    for (const ParticleSystem* ps : frame.particleSystems) {
      if (Culled(cam, ps->gameObject().layer())) continue;
      bool local = ps->main.simulationSpace == ParticleSystemSimulationSpace::Local;
      for (const Particle& p : ps->particles()) {
        // Only the position goes through the transform; the size is used as it is, in world units.
        Vector3 c = local ? ps->transform().TransformPoint(p.position) : p.position;
        Vector3 r = right * (p.size * 0.5f), up2 = up * (p.size * 0.5f);
        quad(c - r - up2, c + r - up2, c + r + up2, c - r + up2, p.color, p.color);
      }
    }
    for (const LineRenderer* lr : frame.lines) {
      if (Culled(cam, lr->gameObject().layer())) continue;
      std::vector<Vector3> pts = lr->WorldPositions();
      // The number of segments. Three points give t = 0, 0.5 and 1, so width and colour advance by
      // point, however long the segments are.
      const float n = float(pts.size() - 1);
      for (size_t i = 0; i + 1 < pts.size(); ++i) {
        float t0 = float(i) / n, t1 = float(i + 1) / n;
        Vector3 dir = pts[i + 1] - pts[i];
        // Perpendicular to both the segment and the direction from the camera, which turns the
        // ribbon's flat side to the viewer.
        Vector3 side = Vector3::Cross(dir, pts[i] - v.position).normalized();
        // Half the width goes to each side: from 0.1 to 0.3, the middle is 0.2 wide, 0.1 on either
        // side.
        float w0 = Mathf::LerpUnclamped(lr->startWidth, lr->endWidth, t0) * 0.5f;
        float w1 = Mathf::LerpUnclamped(lr->startWidth, lr->endWidth, t1) * 0.5f;
        Color c0 = Color::Lerp(lr->startColor, lr->endColor, t0),
              c1 = Color::Lerp(lr->startColor, lr->endColor, t1);
        quad(pts[i] - side * w0, pts[i] + side * w0, pts[i + 1] + side * w1, pts[i + 1] - side * w1,
             c0, c1);
      }
    }
    // Everything may have been culled by layer.
    if (b.indices.empty()) return;
    b.normals.assign(b.vertices.size(), Vector3::up());
    // Without this, Upload would find the version unchanged and draw the previous quads again.
    b.MarkChanged();
    Material unlit;
    unlit.unlit = true;
    // The vertices are already in world space.
    Instance in = MakeInstance(Matrix4x4::identity(), unlit);
    BindTexture(nullptr);
    Draw(b, &in, 1);
  }

  // Where the cameras draw: the window itself at full scale, else the 3D view's own
  // target (sized to the window's share; resized when either changes). False when the
  // driver cannot give us the target: then the view draws at full scale.
  bool BindSceneTarget(TargetSize size) {
    if (size.width != sceneSize.width || size.height != sceneSize.height) {
      // Created at the first scaled frame, so a renderer that stays at full scale never allocates
      // this target.
      if (!sceneFbo) {
        glGenFramebuffers(1, &sceneFbo);
        glGenTextures(1, &sceneColor);
        glGenRenderbuffers(1, &sceneDepth);
      }
      glBindTexture(GL_TEXTURE_2D, sceneColor);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.width, size.height, 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, nullptr);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size.width, size.height);
      glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor, 0);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                sceneDepth);
      if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return false;
      }
      // Recorded only after the completeness check, so a failed attempt is tried again on the next
      // frame.
      sceneSize = size;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    return true;
  }

  void DrawCamera(const CameraView& v, bool first) {
    BeginCamera(v, first);
    OpaquePass(v);
    TransparentPass();
    BillboardPass(v);
    // glClear obeys the depth mask. Left off after the transparent pass, it would turn the next
    // depth clear into a no-op, for the next camera and for the shadow map alike.
    glDepthMask(GL_TRUE);
    // Keeps later buffer bindings from being recorded in the last mesh's vertex array.
    glBindVertexArray(0);
  }

  // A camera with a target texture: its view is drawn into an offscreen target of the
  // texture's size and read back into the texture, which the UI then shows.
  GLuint textureFbo = 0, textureColor = 0, textureDepth = 0;
  TargetSize textureSize{0, 0};
  void DrawIntoTexture(Camera& cam) {
    UITexture& tex = *cam.targetTexture;
    const TargetSize size{tex.width(), tex.height()};
    if (size.width <= 0 || size.height <= 0) return;
    // One target serves all texture cameras and is reallocated when the size differs from the last
    // one used, so cameras of equal size share it without that cost.
    if (size.width != textureSize.width || size.height != textureSize.height) {
      if (!textureFbo) {
        glGenFramebuffers(1, &textureFbo);
        glGenRenderbuffers(1, &textureColor);
        glGenRenderbuffers(1, &textureDepth);
      }
      // Renderbuffers are enough here, as the result is fetched by glReadPixels and not sampled by
      // a shader.
      glBindRenderbuffer(GL_RENDERBUFFER, textureColor);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.width, size.height);
      glBindRenderbuffer(GL_RENDERBUFFER, textureDepth);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size.width, size.height);
      glBindFramebuffer(GL_FRAMEBUFFER, textureFbo);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                textureColor);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                textureDepth);
      if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return;
      textureSize = size;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, textureFbo);
    // Unshadowed: sharing the shadow map would make it redraw twice a frame for the window's
    // camera as well.
    CameraView v = ViewOf(cam, float(size.width) / float(size.height));
    v.shadows = false;
    glViewport(0, 0, size.width, size.height);
    // Passed as the first camera, so it clears to its own background, alpha included.
    DrawCamera(v, true);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Waits until the GPU has finished this view, which is what makes a large target costly. The
    // texture's pixel array must hold width * height * 4 bytes.
    glReadPixels(0, 0, size.width, size.height, GL_RGBA, GL_UNSIGNED_BYTE, tex.pixels().data());
    // Tells users of the texture, BindTexture among them, to upload the new pixels.
    tex.MarkChanged();
  }

  // Stretches the 3D view over the window, with the UI on top at full resolution when it
  // comes as a texture (`overlayTexture`, 0 when the UI draws afterwards): one pass over
  // the window instead of two, and no blending into it.
  void CompositePass(int width, int height, GLuint overlayTexture) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    // The shader does the mixing itself. The UI's colour is premultiplied, so it is added as is,
    // and a UI alpha of 0.25 lets 0.75 of the scene through.
    glDisable(GL_BLEND);
    glUseProgram(compositeProgram);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, overlayTexture);
    glUniform1i(compositeOverlayLoc, 1);
    glUniform1i(compositeHasOverlayLoc, overlayTexture ? 1 : 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sceneColor);
    glUniform1i(compositeSceneLoc, 0);
    // The vertex shader reads no attributes. Vertex numbers 0, 1 and 2 become (-1, -1), (3, -1)
    // and (-1, 3), one triangle that covers the viewport with no diagonal seam.
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glEnable(GL_DEPTH_TEST);
  }
};

// Makes no GL calls, so a renderer can be constructed before there is a context; Init does the GL
// work.
Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}

// Needs the context current. It also cleans up after an Init that stopped halfway, because names
// not yet created are still 0. Mesh buffers are not freed here but by each mesh's GpuMesh.
Renderer::~Renderer() {
  if (epoxy_gl_version() == 0) return;
  if (impl_->program) glDeleteProgram(impl_->program);
  if (impl_->depthProgram) glDeleteProgram(impl_->depthProgram);
  if (impl_->compositeProgram) glDeleteProgram(impl_->compositeProgram);
  if (impl_->shadowTex) glDeleteTextures(1, &impl_->shadowTex);
  if (impl_->shadowFbo) glDeleteFramebuffers(1, &impl_->shadowFbo);
  if (impl_->sceneFbo) glDeleteFramebuffers(1, &impl_->sceneFbo);
  if (impl_->sceneColor) glDeleteTextures(1, &impl_->sceneColor);
  if (impl_->sceneDepth) glDeleteRenderbuffers(1, &impl_->sceneDepth);
  if (impl_->textureFbo) glDeleteFramebuffers(1, &impl_->textureFbo);
  if (impl_->textureColor) glDeleteRenderbuffers(1, &impl_->textureColor);
  if (impl_->textureDepth) glDeleteRenderbuffers(1, &impl_->textureDepth);
  if (impl_->emptyVao) glDeleteVertexArrays(1, &impl_->emptyVao);
  if (impl_->instanceVbo) glDeleteBuffers(1, &impl_->instanceVbo);
  if (impl_->whiteTexture) glDeleteTextures(1, &impl_->whiteTexture);
  for (auto& [tex, g] : impl_->textures) glDeleteTextures(1, &g.id);
}

int Renderer::drawCalls() const { return impl_->drawCalls; }
RenderQuality Renderer::quality() const { return impl_->quality; }
bool Renderer::qualityIsAutomatic() const { return impl_->automatic; }

// Ends automatic choice until Init runs again. It may reallocate the shadow map, so it needs Init
// done and a current context.
void Renderer::SetQuality(RenderQuality q) {
  impl_->automatic = false;
  impl_->ApplyQuality(q);
}

// Returns false with a message in `error` at the first step that fails.
bool Renderer::Init(std::string& error) {
  Impl& I = *impl_;
  RenderQualitySetting setting;
  // Without a running Runtime there are no settings to ask, and the defaults hold: automatic,
  // starting at high.
  if (Runtime::CurrentOrNull()) {
    if (!ParseRenderQuality(Settings::Current().GetString("render.quality", "auto"), setting,
                            error))
      return false;
  }
  I.program = gl::LinkProgram(kVertex, kFragment, "3D", error);
  if (!I.program) return false;
  I.depthProgram = gl::LinkProgram(kDepthVertex, kDepthFragment, "shadow", error);
  if (!I.depthProgram) return false;
  I.compositeProgram = gl::LinkProgram(gl::kFullScreenTriangleVertex, kCompositeFragment, "upscale", error);
  if (!I.compositeProgram) return false;
  I.compositeSceneLoc = glGetUniformLocation(I.compositeProgram, "uScene");
  I.compositeOverlayLoc = glGetUniformLocation(I.compositeProgram, "uOverlay");
  I.compositeHasOverlayLoc = glGetUniformLocation(I.compositeProgram, "uHasOverlay");
  glGenVertexArrays(1, &I.emptyVao);
  auto loc = [&](const char* n) { return glGetUniformLocation(I.program, n); };
  // Same order as the members of `u`.
  I.u = {loc("uViewProj"),   loc("uLightViewProj"), loc("uLightDir"),
         loc("uLightColor"), loc("uAmbient"),       loc("uCameraPos"),
         loc("uShadows"),    loc("uShadowMap"),     loc("uShadowTaps")};
  glGenBuffers(1, &I.instanceVbo);
  I.textureLoc = glGetUniformLocation(I.program, "uTexture");
  I.texturedLoc = glGetUniformLocation(I.program, "uTextured");
  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &I.whiteTexture);
  glBindTexture(GL_TEXTURE_2D, I.whiteTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  I.dLightViewProj = glGetUniformLocation(I.depthProgram, "uLightViewProj");

  glGenTextures(1, &I.shadowTex);
  I.automatic = setting.automatic;
  I.governor = QualityGovernor(setting.level);
  // Has to come before the framebuffer check: a texture without storage would make the framebuffer
  // incomplete.
  I.ApplyQuality(setting.level);  // allocates the shadow map
  glBindTexture(GL_TEXTURE_2D, I.shadowTex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Turns a fetch into a comparison, as sampler2DShadow requires: a texel counts as lit when the
  // given depth is at most the stored one. Linear filtering then blends these results, not the
  // depths.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &I.shadowFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, I.shadowFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, I.shadowTex, 0);
  // No colour is attached, so drawing and reading colour are both switched off for this
  // framebuffer.
  GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!ok) {
    error = "the shadow map framebuffer is incomplete";
    return false;
  }
  return true;
}

void Renderer::Render(Runtime& rt, int width, int height) {
  Impl& I = *impl_;
  // Comes first because it may lower the quality, which decides the mesh detail in Gather and the
  // target size below.
  I.MeasureFrame(rt);
  I.drawCalls = 0;
  I.Gather(rt);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  if (I.frame.cameras.empty()) {
    glClearColor(0.1f, 0.1f, 0.12f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else {
    TargetSize target = ScaledTargetSize(width, height, QualityLevel(I.quality).renderScale);
    // At scale 1 the sizes match and no target is bound. At 0.5 a 1280 x 720 window is drawn at
    // 640 x 360.
    bool scaled = (target.width != width || target.height != height) && I.BindSceneTarget(target);
    if (!scaled) target = {width, height};
    // Taken from the window, not from the rounded target, so rounding does not stretch the
    // picture.
    const float aspect = height > 0 ? float(width) / float(height) : 1.0f;
    bool first = true;
    for (Camera* cam : I.frame.cameras) {
      if (cam->targetTexture) continue;
      CameraView v = I.ViewOf(*cam, aspect);
      // The check also collects the casters and stores the key, so ShadowPass must follow straight
      // after a false result.
      if (v.shadows && !I.ShadowMapIsCurrent(v)) {
        I.ShadowPass(v);
        // ShadowPass left its own framebuffer bound; the viewport is set again below for the same
        // reason.
        glBindFramebuffer(GL_FRAMEBUFFER, scaled ? I.sceneFbo : 0);
      }
      glViewport(0, 0, target.width, target.height);
      I.DrawCamera(v, first);
      first = false;
    }
    if (first) {  // every camera draws into a texture: the window still gets its clear
      glClearColor(0.1f, 0.1f, 0.12f, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (Camera* cam : I.frame.cameras)
      if (cam->targetTexture) I.DrawIntoTexture(*cam);
    // DrawIntoTexture leaves its offscreen target bound, and the UI must not land there.
    glBindFramebuffer(GL_FRAMEBUFFER, scaled ? I.sceneFbo : 0);
    glViewport(0, 0, target.width, target.height);
    if (scaled) {
      // Asked for at the window's size, so text stays sharp over an enlarged view. A result of 0
      // means the UI is drawn by `overlay` afterwards.
      GLuint ui = overlayLayer ? overlayLayer(width, height) : 0;
      I.CompositePass(width, height, ui);
      // The UI is already in the picture; going on would draw it twice.
      if (ui) return;
    }
  }
  if (overlay) overlay(width, height);
}

}  // namespace engine
