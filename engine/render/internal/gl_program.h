#pragma once
// Internal: compiles and links a vertex + fragment shader pair (ES 3.0 dialect). Shared by
// the 3D and the UI renderer; needs <epoxy/gl.h> included before it.

#include <string>

namespace engine::gl {

// The linked program, or 0 with the driver's message (prefixed by `what`) in `error`.
GLuint LinkProgram(const char* vertexSource, const char* fragmentSource, const std::string& what,
                   std::string& error);

// A vertex shader that covers the viewport with one triangle made from the vertex index
// (draw 3 vertices, no buffers), passing the [0, 1] texture coordinate as `vUV`. The 3D
// view's upscale and the cached UI's composite both draw with it.
inline constexpr const char* kFullScreenTriangleVertex = R"(#version 300 es
precision highp float;
out vec2 vUV;
void main() {
  vec2 p = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
  vUV = p * 0.5 + 0.5;
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

}  // namespace engine::gl
