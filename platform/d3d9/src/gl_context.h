#pragma once
// One GLES 3 context on the process's surfaceless EGL display.
#include <EGL/egl.h>
#include <GLES3/gl3.h>

#include <cstdint>
#include <deque>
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
  bool reverseRows = false;  // reads can write rows top row first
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

  // A released texture or buffer: its GL name and its memory copy. Kept for
  // the next one of the same kind, format and size, since the transitions
  // make the same few every frame and making them costs more than filling.
  struct Kind {
    GLenum target = 0;  // GL_TEXTURE_2D or the buffer's target
    unsigned format = 0;
    size_t width = 0, height = 0;  // a buffer's length and 0
    bool operator==(const Kind&) const = default;
  };
  struct Kept {
    Kind kind;
    GLuint name = 0;
    size_t size = 0;  // bytes of `bytes`
    std::unique_ptr<unsigned char[]> bytes;
  };
  // Takes a kept object of that kind; false when there is none.
  bool Take(const Kind& kind, Kept& out);
  // Keeps a released object, giving up the oldest beyond a few or beyond a
  // memory bound; `isTexture` says which GL delete those need.
  void Keep(Kept kept, bool isTexture);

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
  std::deque<std::pair<Kept, bool>> kept_;  // oldest first; bool: a texture
  size_t keptBytes_ = 0;
};

}  // namespace d3d9impl
