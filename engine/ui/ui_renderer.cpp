/*
 * Turns the frame from UISystem into one vertex list, one index list and a list of draw commands,
 * then runs them through OpenGL. Build fills the lists, BuildKey flattens them into bytes, and
 * UpdateCache redraws an offscreen target through Submit only when those bytes or a texture
 * changed. Draw lays that target over the window, or submits straight into the window when a layer
 * has a camera. DrawToTexture stops after the cache step and returns the target's colour texture.
 * Init has to succeed first, with the GL context current.
 */
#include "engine/ui/ui_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/render/internal/gl_program.h"
#include "engine/render/render_components.h"
#include "engine/ui/graphic.h"
#include "engine/ui/internal/ui_frame.h"
#include "engine/ui/sprite_mask.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/vertex_helper.h"

namespace engine {

namespace {

const char* kVertex = R"(#version 300 es
precision highp float;
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUV;
out vec4 vColor;
void main() {
  vUV = aUV;
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// With uAlphaClip at 0 nothing is discarded, since a sampled alpha is not below 0. Mask shapes
// pass 0.5 and sprite masks their own cutoff, so the stencil is written only where the texture is
// opaque enough.
const char* kFragment = R"(#version 300 es
precision mediump float;
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTex;
uniform float uAlphaClip;
out vec4 fragColor;
void main() {
  vec4 t = texture(uTex, vUV);
  // Mask shapes: the texture's alpha says what is inside.
  if (t.a < uAlphaClip) discard;
  fragColor = t * vColor;
}
)";

// The cached UI (premultiplied: drawn over transparent black with the blend below) laid
// over the frame with one full-screen triangle, scissored to what the UI covers.
const char* kCompositeFragment = R"(#version 300 es
precision mediump float;
in vec2 vUV;
uniform sampler2D uUI;
out vec4 fragColor;
void main() { fragColor = texture(uUI, vUV); }
)";

// 24 bytes with no padding (12 + 8 + 4), which lets BuildKey compare the vertices as raw memory.
// Init describes the same layout to GL, so a change here needs one there.
struct Vertex {
  float pos[3];
  float uv[2];
  uint8_t color[4];
};

// One stencil byte holds two independent facts: the top bit says a sprite mask covers the pixel,
// the low seven bits count the nested UI masks around it. Write masks keep each kind of mask from
// touching the other's bits.
constexpr uint8_t kSpriteMaskBit = 0x80;
constexpr uint8_t kLevelBits = 0x7F;

// The defaults pass every pixel and write nothing. Equality covers every field, and Emit relies on
// it to decide whether two draws can share a command.
struct StencilState {
  GLenum func = GL_ALWAYS;
  uint8_t ref = 0;
  uint8_t readMask = 0xFF;
  uint8_t writeMask = 0;
  GLenum pass = GL_KEEP;
  bool operator==(const StencilState&) const = default;
};

// BeginLayer reads only viewProj and depthTest, Draw reads the texture, index range, stencil,
// colour and clip fields, and ClearStencil reads none. Draws take their projection from the last
// BeginLayer before them, so the order of the list matters.
struct DrawCmd {
  enum class Type { Draw, BeginLayer, ClearStencil } type = Type::Draw;
  GLuint texture = 0;
  int firstIndex = 0;
  int indexCount = 0;
  StencilState stencil;
  bool colorWrite = true;
  float alphaClip = 0;
  Matrix4x4 viewProj;
  bool depthTest = false;
};

// Rounds to nearest after clamping: 0.5 gives 127.5 + 0.5 = 128, and anything above 1 gives 255.
uint8_t ToByte(float v) { return uint8_t(Mathf::Clamp01(v) * 255.0f + 0.5f); }

}  // namespace

struct UIRenderer::Impl {
  GLuint program = 0, vao = 0, vbo = 0, ibo = 0, white = 0;
  GLint uViewProj = -1, uTex = -1, uAlphaClip = -1;
  struct GpuTexture {
    // Weak, so this table does not keep a texture alive; Sweep deletes the GL texture once the
    // source is gone.
    std::weak_ptr<UITexture> source;
    GLuint id = 0;
    uint32_t version = 0;
  };
  std::unordered_map<const UITexture*, GpuTexture> textures;
  std::vector<UITexturePtr> inUse;  // kept alive until the frame is drawn
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<DrawCmd> cmds;
  VertexHelper vh;
  int drawCalls = 0;
  bool uploaded = false;  // a texture changed this frame

  // The UI drawn into its own target, redrawn only when what it draws changed (the
  // vertices, the commands, a texture or the size): a HUD that stands still costs one
  // blended quad a frame instead of every glyph and panel.
  GLuint compositeProgram = 0, cacheFbo = 0, cacheColor = 0, cacheStencil = 0, emptyVao = 0;
  GLint uUI = -1;
  int cacheWidth = 0, cacheHeight = 0;
  // cacheKey describes what the target holds now, nextKey the frame just built. They are swapped
  // after a redraw, so both buffers keep their memory for later frames.
  std::vector<uint8_t> cacheKey, nextKey;
  bool cacheValid = false;
  int cachedDraws = 0;
  // Stored as x, y, width, height. It is recomputed only on a redraw, because unchanged vertices
  // and projection cover the same pixels.
  int scissor[4] = {0, 0, 0, 0};  // what the cached UI covers, in window pixels

  // Returns the GL texture for a source, uploading the pixels when the version differs from the
  // uploaded one. A null source gets the 1x1 white texture, so the shader's product is just the
  // vertex colour.
  GLuint TextureFor(const UITexturePtr& tex) {
    if (!tex) return white;
    inUse.push_back(tex);
    GpuTexture& g = textures[tex.get()];
    bool stale = g.source.lock() != tex;  // a new texture at a reused address
    if (stale || g.id == 0) {
      if (g.id == 0) glGenTextures(1, &g.id);
      g.source = tex;
      // The GL name is reused, but its content belongs to the old source; resetting the version
      // makes a non-zero one count as changed.
      g.version = 0;
    }
    if (g.version != tex->version()) {
      // The key holds only the texture's GL name, which stays the same when its pixels change, so
      // this flag is what forces the cache to redraw.
      uploaded = true;
      glBindTexture(GL_TEXTURE_2D, g.id);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex->width(), tex->height(), 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, tex->pixels().data());
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      g.version = tex->version();
    }
    return g.id;
  }

  void Sweep() {
    for (auto it = textures.begin(); it != textures.end();) {
      if (it->second.source.expired()) {
        glDeleteTextures(1, &it->second.id);
        it = textures.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Appends the helper's triangles (moved to world space) and a draw command, merging
  // with the previous command when the state matches.
  void Emit(const Matrix4x4& model, float alpha, GLuint tex, const StencilState& st,
            bool colorWrite, float alphaClip) {
    if (vh.indices().empty()) return;
    // The helper's indices start at 0 for each mesh, so they are shifted past the vertices already
    // stored: with 8 present, index 2 becomes 10.
    const uint32_t base = uint32_t(vertices.size());
    for (const UIVertex& v : vh.vertices()) {
      Vector3 w = model.MultiplyPoint(v.position);
      Vertex out{
          {w.x, w.y, w.z},
          {v.uv.x, v.uv.y},
          {ToByte(v.color.r), ToByte(v.color.g), ToByte(v.color.b), ToByte(v.color.a * alpha)}};
      vertices.push_back(out);
    }
    const int first = int(indices.size());
    for (uint32_t i : vh.indices()) indices.push_back(base + i);
    const int count = int(vh.indices().size());
    if (!cmds.empty()) {
      DrawCmd& last = cmds.back();
      // Only the directly preceding command can be extended, which keeps the painting order. Its
      // range must end where the new one starts: indices 0 to 5 followed by 6 to 11 become one
      // draw of 12. A BeginLayer or ClearStencil in between stops the merge.
      if (last.type == DrawCmd::Type::Draw && last.texture == tex && last.stencil == st &&
          last.colorWrite == colorWrite && last.alphaClip == alphaClip &&
          last.firstIndex + last.indexCount == first) {
        last.indexCount += count;
        return;
      }
    }
    DrawCmd c;
    c.texture = tex;
    c.firstIndex = first;
    c.indexCount = count;
    c.stencil = st;
    c.colorWrite = colorWrite;
    c.alphaClip = alphaClip;
    cmds.push_back(c);
  }

  // Everything the frame's commands draw, as bytes: equal keys draw equal pixels.
  void BuildKey(int width, int height) {
    nextKey.clear();
    auto put = [&](const void* p, size_t bytes) {
      const auto* b = static_cast<const uint8_t*>(p);
      nextKey.insert(nextKey.end(), b, b + bytes);
    };
    int size[2] = {width, height};
    put(size, sizeof size);
    put(vertices.data(), vertices.size() * sizeof(Vertex));
    put(indices.data(), indices.size() * sizeof(uint32_t));
    // Fields are copied one by one because the struct may contain padding, whose bytes could
    // differ between equal commands and cause needless redraws. A new field that affects the
    // picture has to be added here, or a change in it would leave the old picture in the cache.
    for (const DrawCmd& c : cmds) {
      int fields[11] = {int(c.type),          int(c.texture),      c.firstIndex,
                        c.indexCount,         int(c.stencil.func), c.stencil.ref,
                        c.stencil.readMask,   c.stencil.writeMask, int(c.stencil.pass),
                        c.colorWrite ? 1 : 0, c.depthTest ? 1 : 0};
      put(fields, sizeof fields);
      put(&c.alphaClip, sizeof c.alphaClip);
      put(&c.viewProj.m[0][0], sizeof(float) * 16);
    }
  }

  // (Re)sizes the cache's target; false when the driver cannot give it.
  bool SizeCache(int width, int height) {
    // The same size keeps the attachments. After a failure the stored size is 0 by 0, so the next
    // call with a real size tries again.
    if (width == cacheWidth && height == cacheHeight) return true;
    if (!cacheFbo) {
      glGenFramebuffers(1, &cacheFbo);
      glGenTextures(1, &cacheColor);
      glGenRenderbuffers(1, &cacheStencil);
    }
    glBindTexture(GL_TEXTURE_2D, cacheColor);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindRenderbuffer(GL_RENDERBUFFER, cacheStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    // Leaves the cache's framebuffer bound, on failure too; UpdateCache restores the previous one.
    glBindFramebuffer(GL_FRAMEBUFFER, cacheFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, cacheColor, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              cacheStencil);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    cacheWidth = ok ? width : 0;
    cacheHeight = ok ? height : 0;
    return ok;
  }

  // The window pixels the frame's vertices cover (overlay layers: the ortho projection
  // maps the screen's size onto the viewport), one pixel wider for filtering.
  void CoveredRect(int width, int height) {
    if (vertices.empty()) {
      std::fill(std::begin(scissor), std::end(scissor), 0);
      return;
    }
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const Vertex& v : vertices) {
      x0 = std::min(x0, v.pos[0]);
      y0 = std::min(y0, v.pos[1]);
      x1 = std::max(x1, v.pos[0]);
      y1 = std::max(y1, v.pos[1]);
    }
    // Scales screen units to target pixels; the max avoids dividing by zero. With a target 1920
    // wide and a screen 960 wide, sx is 2: x from 10 to 50.2 becomes 20 to 100.4, then l = 19 and
    // r = 102 with the extra pixel, a width of 83.
    const float sx = float(width) / float(std::max(1, Screen::width()));
    const float sy = float(height) / float(std::max(1, Screen::height()));
    int l = std::max(0, int(std::floor(x0 * sx)) - 1);
    int b = std::max(0, int(std::floor(y0 * sy)) - 1);
    int r = std::min(width, int(std::ceil(x1 * sx)) + 1);
    int t = std::min(height, int(std::ceil(y1 * sy)) + 1);
    scissor[0] = l;
    scissor[1] = b;
    // Vertices wholly outside the target make r - l negative; a size of 0 makes Draw skip the
    // composite.
    scissor[2] = std::max(0, r - l);
    scissor[3] = std::max(0, t - b);
  }

  // Runs the frame's commands into the bound framebuffer.
  void Submit();
  // Turns the UI of the loaded scenes into vertices and commands (drawing nothing).
  void Build(Runtime& rt, int width, int height);
  // Set by Build and cleared by whichever call shows the result, so a DrawToTexture that returns 0
  // does not cost a second Build.
  bool built = false;  // Build ran for a Draw still to come
  // Redraws the cache when the built frame differs from it; false when the frame cannot
  // go through the cache (it must draw straight into the window).
  bool UpdateCache(int width, int height);
};

UIRenderer::UIRenderer() : impl_(std::make_unique<Impl>()) {}

UIRenderer::~UIRenderer() {
  // Version 0 means there is no GL to call, so the names are dropped without delete calls.
  if (epoxy_gl_version() == 0) return;
  Impl& I = *impl_;
  for (auto& [key, t] : I.textures) glDeleteTextures(1, &t.id);
  if (I.white) glDeleteTextures(1, &I.white);
  if (I.vbo) glDeleteBuffers(1, &I.vbo);
  if (I.ibo) glDeleteBuffers(1, &I.ibo);
  if (I.vao) glDeleteVertexArrays(1, &I.vao);
  if (I.program) glDeleteProgram(I.program);
  if (I.compositeProgram) glDeleteProgram(I.compositeProgram);
  if (I.emptyVao) glDeleteVertexArrays(1, &I.emptyVao);
  if (I.cacheFbo) glDeleteFramebuffers(1, &I.cacheFbo);
  if (I.cacheColor) glDeleteTextures(1, &I.cacheColor);
  if (I.cacheStencil) glDeleteRenderbuffers(1, &I.cacheStencil);
}

int UIRenderer::drawCalls() const { return impl_->drawCalls; }
// The vertices stay in place after drawing, so this counts the last built frame even when the
// cache spared it a submit.
int UIRenderer::vertexCount() const { return int(impl_->vertices.size()); }

bool UIRenderer::Init(std::string& error) {
  Impl& I = *impl_;
  I.program = gl::LinkProgram(kVertex, kFragment, "UI", error);
  if (!I.program) return false;
  I.uViewProj = glGetUniformLocation(I.program, "uViewProj");
  I.uTex = glGetUniformLocation(I.program, "uTex");
  I.uAlphaClip = glGetUniformLocation(I.program, "uAlphaClip");

  glGenVertexArrays(1, &I.vao);
  glGenBuffers(1, &I.vbo);
  glGenBuffers(1, &I.ibo);
  glBindVertexArray(I.vao);
  glBindBuffer(GL_ARRAY_BUFFER, I.vbo);
  // The index buffer binding is recorded in the vertex array object, so it has to be made while
  // that object is bound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, I.ibo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<void*>(offsetof(Vertex, pos)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<void*>(offsetof(Vertex, uv)));
  glEnableVertexAttribArray(2);
  // GL_TRUE normalises the bytes, so 255 reaches the shader as 1.0.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                        reinterpret_cast<void*>(offsetof(Vertex, color)));
  glBindVertexArray(0);

  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &I.white);
  glBindTexture(GL_TEXTURE_2D, I.white);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  I.compositeProgram = gl::LinkProgram(gl::kFullScreenTriangleVertex, kCompositeFragment, "UI cache", error);
  // UpdateCache checks this program's name, so with 0 every frame goes straight to the window.
  if (!I.compositeProgram) return false;
  I.uUI = glGetUniformLocation(I.compositeProgram, "uUI");
  // The full-screen triangle is drawn without vertex buffers, but a core profile still needs some
  // vertex array object bound.
  glGenVertexArrays(1, &I.emptyVao);
  return true;
}

// One upload, then the commands.
void UIRenderer::Impl::Submit() {
  glUseProgram(program);
  glUniform1i(uTex, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(),
               GL_STREAM_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)),
               indices.data(), GL_STREAM_DRAW);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha uses its own factor so that drawing over transparent black leaves premultiplied colour.
  // White at alpha 0.5 gives colour 0.5 and alpha 0.5; with GL_SRC_ALPHA for alpha too it would
  // store 0.25, and the composite would let too much of the scene through.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glEnable(GL_STENCIL_TEST);
  // A layer starts from a clear stencil, but clearing it costs a pass over the whole
  // buffer (the stencil shares it with depth): clear only before a layer's first draw that
  // uses the stencil, and only when something may have written it since the last clear
  // (at the start of a frame nobody knows).
  bool stencilDirty = true, clearPending = false;
  for (const DrawCmd& c : cmds) {
    switch (c.type) {
      case DrawCmd::Type::BeginLayer:
        glUniformMatrix4fv(uViewProj, 1, GL_FALSE, &c.viewProj.m[0][0]);
        if (c.depthTest) {
          glEnable(GL_DEPTH_TEST);
          glDepthFunc(GL_LEQUAL);
        } else {
          glDisable(GL_DEPTH_TEST);
        }
        break;
      case DrawCmd::Type::ClearStencil:
        clearPending = true;
        break;
      case DrawCmd::Type::Draw:
        // A draw that neither tests nor writes the stencil leaves the pending clear waiting, so a
        // UI without masks never pays for it here.
        if (c.stencil.func != GL_ALWAYS || c.stencil.writeMask != 0) {
          if (clearPending && stencilDirty) {
            // glClear obeys the stencil write mask, and the previous draw may have set it to 0 or
            // to a few bits.
            glStencilMask(0xFF);
            glClearStencil(0);
            glClear(GL_STENCIL_BUFFER_BIT);
            stencilDirty = false;
          }
          clearPending = false;
          if (c.stencil.writeMask != 0) stencilDirty = true;
        }
        glBindTexture(GL_TEXTURE_2D, c.texture);
        glUniform1f(uAlphaClip, c.alphaClip);
        glStencilFunc(c.stencil.func, c.stencil.ref, c.stencil.readMask);
        glStencilMask(c.stencil.writeMask);
        // Only pixels that pass both the stencil and depth tests change the stencil.
        glStencilOp(GL_KEEP, GL_KEEP, c.stencil.pass);
        glColorMask(c.colorWrite, c.colorWrite, c.colorWrite, c.colorWrite);
        glDrawElements(GL_TRIANGLES, c.indexCount, GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(uintptr_t(c.firstIndex) * sizeof(uint32_t)));
        ++drawCalls;
        break;
    }
  }
  // Masks are reset because they also limit later clears: a colour or depth mask left off would
  // make the next glClear skip that buffer.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glStencilMask(0xFF);
  glDisable(GL_STENCIL_TEST);
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
}

void UIRenderer::Impl::Build(Runtime& rt, int width, int height) {
  Impl& I = *this;
  I.drawCalls = 0;
  I.vertices.clear();
  I.indices.clear();
  I.cmds.clear();
  I.inUse.clear();
  I.uploaded = false;
  // Set before any layer is visited, so a frame without layers counts as built too.
  built = true;
  const UIFrame& f = rt.Global<UISystem>().BuildFrame();
  const float aspect = height > 0 ? float(width) / float(height) : 1.0f;

  for (const UILayer& layer : f.layers) {
    DrawCmd begin;
    begin.type = DrawCmd::Type::BeginLayer;
    begin.depthTest = layer.camera != nullptr;
    // A layer with a camera uses that camera's view. An overlay maps (0, 0) to the lower left
    // corner and the screen's size to the upper right, which is the mapping CoveredRect assumes.
    begin.viewProj = layer.camera
                         ? layer.camera->projectionMatrix(aspect) * layer.camera->viewMatrix()
                         : Matrix4x4::Ortho(0, float(Screen::width()), 0, float(Screen::height()),
                                            -10000, 10000);
    I.cmds.push_back(begin);
    DrawCmd clear;
    clear.type = DrawCmd::Type::ClearStencil;
    I.cmds.push_back(clear);

    MeshContext ctx;
    ctx.pixelsPerUnit = layer.pixelsPerUnit;
    // Sprite masks write the top stencil bit before anything of the layer draws.
    for (SpriteMask* sm : layer.spriteMasks) {
      I.vh.Clear();
      sm->PopulateMesh(I.vh);
      // Always passes and replaces only bit 0x80, so the nesting count stays as it was. Without a
      // sprite the white texture and a cutoff of 0 stamp the whole mesh.
      StencilState st{GL_ALWAYS, kSpriteMaskBit, 0xFF, kSpriteMaskBit, GL_REPLACE};
      UITexturePtr tex = sm->sprite ? sm->sprite->texture : nullptr;
      I.Emit(sm->transform().localToWorldMatrix(), 1, I.TextureFor(tex), st, false,
             tex ? sm->alphaCutoff : 0.0f);
    }

    for (size_t ei = layer.begin; ei < layer.end; ++ei) {
      const UIElement& e = f.elements[ei];
      Graphic* g = e.graphic;
      const Matrix4x4& model = g->transform().localToWorldMatrix();
      if (e.kind == UIElement::Kind::Graphic) {
        if (e.alpha <= 0) continue;  // a hidden group draws nothing
        I.vh.Clear();
        g->PopulateMesh(I.vh, ctx);
        // Requires the nesting count to equal the element's level, ignoring the sprite mask bit:
        // inside one mask, both 0x01 and 0x81 pass.
        StencilState st{GL_EQUAL, e.stencilLevel, kLevelBits, 0, GL_KEEP};
        if (g->maskInteraction == MaskInteraction::VisibleInsideMask) {
          // Comparing all eight bits also requires the sprite mask bit: at level 1 only 0x81
          // passes. The outside case keeps the bit clear in ref, so only 0x01 passes.
          st.ref = uint8_t(e.stencilLevel | kSpriteMaskBit);
          st.readMask = 0xFF;
        } else if (g->maskInteraction == MaskInteraction::VisibleOutsideMask) {
          st.readMask = 0xFF;
        }
        // At level 0 the count excludes nothing, so the test is dropped; Submit can then skip the
        // stencil clear, and such draws merge more easily.
        if (e.stencilLevel == 0 && g->maskInteraction == MaskInteraction::None)
          st = {GL_ALWAYS, 0, 0xFF, 0, GL_KEEP};
        I.Emit(model, e.alpha, I.TextureFor(g->mainTexture()), st, true, 0);
      } else {
        // Mask begin: the shape adds one level inside it; mask end takes it away again.
        const bool beginMask = e.kind == UIElement::Kind::MaskBegin;
        I.vh.Clear();
        g->PopulateMesh(I.vh, ctx);
        // A begin at level 0 raises 0 to 1 inside the shape, and children drawn at level 1 pass
        // there. The matching end tests for 1 and lowers it to 0. The write mask keeps the sprite
        // mask bit through both.
        StencilState st{GL_EQUAL, uint8_t(beginMask ? e.stencilLevel : e.stencilLevel + 1),
                        kLevelBits, kLevelBits, GLenum(beginMask ? GL_INCR : GL_DECR)};
        // Only the colour is switched off for a hidden mask. The shape is still emitted, because
        // its children and the matching end depend on the count it writes.
        const bool visible = beginMask && e.showMaskGraphic && e.alpha > 0;
        I.Emit(model, e.alpha, I.TextureFor(g->mainTexture()), st, visible, 0.5f);
      }
    }
  }
}

bool UIRenderer::Impl::UpdateCache(int width, int height) {
  Impl& I = *this;
  // Camera and world canvases test against the 3D view's depth, so a frame with one
  // draws straight into the window; an overlay-only UI goes through the cache.
  bool cacheable = I.compositeProgram != 0;
  for (const DrawCmd& c : I.cmds)
    if (c.type == DrawCmd::Type::BeginLayer && c.depthTest) cacheable = false;
  if (cacheable) {
    I.BuildKey(width, height);
    // The size is part of the key, so a resize also lands here. When nothing differs, the target
    // is left as it is and no UI geometry is submitted.
    if (!I.cacheValid || I.uploaded || I.nextKey != I.cacheKey) {
      // Saved because the caller may be drawing into a framebuffer other than 0.
      GLint previous = 0;
      glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
      if (I.SizeCache(width, height)) {
        glBindFramebuffer(GL_FRAMEBUFFER, I.cacheFbo);
        glViewport(0, 0, width, height);
        glClearColor(0, 0, 0, 0);
        // The clear needs full write masks, and it has to come before Submit, whose blending
        // relies on transparent black beneath.
        glStencilMask(0xFF);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        I.Submit();
        I.cacheKey.swap(I.nextKey);
        I.cacheValid = true;
        I.CoveredRect(width, height);
      } else {
        cacheable = false;
      }
      glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    }
  }
  return cacheable;
}

// The returned texture belongs to the renderer and is overwritten by later redraws. 0 means there
// is no program or the frame cannot be cached.
unsigned UIRenderer::DrawToTexture(Runtime& rt, int width, int height) {
  Impl& I = *impl_;
  if (!I.program) return 0;
  I.Build(rt, width, height);
  if (!I.UpdateCache(width, height)) return 0;  // the coming Draw draws what was built
  I.built = false;
  // References go before the sweep; otherwise a texture held only by inUse would survive until a
  // later call.
  I.inUse.clear();
  I.Sweep();
  return I.cacheColor;
}

void UIRenderer::Draw(Runtime& rt, int width, int height) {
  Impl& I = *impl_;
  if (!I.program) return;
  if (!I.built) I.Build(rt, width, height);
  I.built = false;
  if (!I.UpdateCache(width, height)) {
    // Makes the next frame that can use the cache redraw it, whatever its key says.
    I.cacheValid = false;
    glViewport(0, 0, width, height);
    I.Submit();
  } else if (I.scissor[2] > 0 && I.scissor[3] > 0) {
    glViewport(0, 0, width, height);
    glEnable(GL_SCISSOR_TEST);
    glScissor(I.scissor[0], I.scissor[1], I.scissor[2], I.scissor[3]);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    // The cached colour is already multiplied by alpha, so it is added unscaled: 0.5 at alpha 0.5
    // over a scene value of 0.4 gives 0.5 + 0.2 = 0.7.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(I.compositeProgram);
    glUniform1i(I.uUI, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, I.cacheColor);
    glBindVertexArray(I.emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glDisable(GL_SCISSOR_TEST);
    // A still frame therefore counts 1, and a frame that refreshed the cache counts its draws plus
    // this one.
    ++I.drawCalls;
  }
  I.inUse.clear();
  I.Sweep();
}

}  // namespace engine
