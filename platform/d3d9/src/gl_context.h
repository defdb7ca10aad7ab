#pragma once
// One GLES 3 context on the process's surfaceless EGL display.
#include <EGL/egl.h>
#include <GLES3/gl3.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace d3d9impl {

// The initialised display, EGL_NO_DISPLAY when there is none. Once up it
// stays up for the process: bringing it down unloads the driver, which
// costs a reload at every device re-creation and leaks inside the driver.
EGLDisplay Display();

struct AdapterInfo {
  std::string renderer;
  unsigned maxSize = 0;  // largest texture and render target side
};

// What the adapter can do, learnt once from a throw-away context; false
// when no GLES 3 context can be made. Leaves the calling thread's binding
// as it was.
bool ProbeAdapter(AdapterInfo& info);

class GlContext {
 public:
  // A new context bound to the calling thread; null when it cannot be made.
  static std::shared_ptr<GlContext> Create();
  ~GlContext();
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  // Binds the context to the calling thread; false while another thread has
  // it. Deletes names left by releases made while it was not bound here.
  bool Bind();
  // GL names of objects released on any thread; deleted now when the
  // context is bound here, else at the next Bind.
  void DeleteTexture(GLuint name);
  void DeleteBuffer(GLuint name);

 private:
  GlContext(EGLDisplay display, EGLContext context) : display_(display), context_(context) {}
  bool IsCurrent() const;
  void DeletePending();
  void DeleteLater(std::vector<GLuint>& pending, void (*remove)(GLsizei, const GLuint*), GLuint name);

  EGLDisplay display_;
  EGLContext context_;
  std::mutex mutex_;
  std::vector<GLuint> pendingTextures_;
  std::vector<GLuint> pendingBuffers_;
};

}  // namespace d3d9impl
