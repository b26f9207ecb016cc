/*
 * Turns a vertex and a fragment source into a linked GL program, handing back 0 and the driver's
 * log in `error` when a stage or the link fails.
 */
#include <epoxy/gl.h>

#include "engine/render/internal/gl_program.h"

namespace engine::gl {

namespace {
// Returns 0, never a valid shader name, on failure; `error` is written only then.
GLuint Compile(GLenum type, const char* src, const std::string& what, std::string& error) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = what + " shader: " + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}
}  // namespace

// The caller owns the returned program and needs a current GL context.
GLuint LinkProgram(const char* vertexSource, const char* fragmentSource, const std::string& what,
                   std::string& error) {
  GLuint v = Compile(GL_VERTEX_SHADER, vertexSource, what, error);
  if (!v) return 0;
  GLuint f = Compile(GL_FRAGMENT_SHADER, fragmentSource, what, error);
  if (!f) {
    // Not attached to a program yet, so nothing else would free it.
    glDeleteShader(v);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // Attached shaders are only marked for deletion here; GL frees them along with the program.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    error = what + " shader link: " + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

}  // namespace engine::gl
