#pragma once
// Internal: compiles and links a vertex + fragment shader pair (ES 3.0 dialect). Shared by
// the 3D and the UI renderer; needs <epoxy/gl.h> included before it.

#include <string>

namespace engine::gl {

// The linked program, or 0 with the driver's message (prefixed by `what`) in `error`.
GLuint LinkProgram(const char* vertexSource, const char* fragmentSource, const std::string& what,
                   std::string& error);

}  // namespace engine::gl
