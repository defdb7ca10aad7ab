/*
 * Opens the process's one surfaceless EGL display, learns the renderer's name and limits once
 * through a short-lived context, and makes the GLES 3 contexts that devices draw with. GL deletes
 * need the right context bound to the calling thread, so a release made elsewhere queues the name
 * under a mutex and the next successful Bind deletes it. Released objects may instead pass through
 * Keep into a bounded store, from which Take hands them out again; what the store gives up follows
 * the same delete-now-or-later path.
 */
#include "gl_context.h"

#include <EGL/eglext.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "d3d9/d3d9.h"

namespace d3d9impl {
namespace {

// Keeps whatever the calling thread had bound and puts it back on scope exit.
class KeepBinding {
 public:
  KeepBinding()
      : display_(eglGetCurrentDisplay()),
        draw_(eglGetCurrentSurface(EGL_DRAW)),
        read_(eglGetCurrentSurface(EGL_READ)),
        context_(eglGetCurrentContext()) {}
  // With no context at construction there is nothing to return to, so whatever is bound now is
  // unbound. That branch asks for the display afresh, because display_ is then EGL_NO_DISPLAY and
  // cannot be passed to eglMakeCurrent.
  ~KeepBinding() {
    if (context_ != EGL_NO_CONTEXT)
      eglMakeCurrent(display_, draw_, read_, context_);
    else if (EGLDisplay now = eglGetCurrentDisplay(); now != EGL_NO_DISPLAY)
      eglMakeCurrent(now, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }

 private:
  EGLDisplay display_;
  EGLSurface draw_, read_;
  EGLContext context_;
};

// On success the context is left bound to the calling thread and belongs to the caller; on failure
// nothing is left to destroy.
EGLContext NewContext(EGLDisplay display) {
  // EGL keeps the chosen API per thread, so it is set at each creation and not once for the
  // process.
  if (!eglBindAPI(EGL_OPENGL_ES_API)) return EGL_NO_CONTEXT;
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
  // A context without a config, bound below without surfaces, is what the two extensions demanded
  // by Display make possible.
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (context == EGL_NO_CONTEXT) return EGL_NO_CONTEXT;
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    eglDestroyContext(display, context);
    return EGL_NO_CONTEXT;
  }
  return context;
}

// Whether a space-separated extension list names `name` whole.
bool HasExtension(std::string_view list, std::string_view name) {
  // A hit counts only between spaces or the list's ends; otherwise the search moves on by one
  // character. Looking for "GL_foo" in "GL_foobar GL_foo" rejects the hit at 0, where 'b' follows,
  // and accepts the one at 10.
  for (size_t at = list.find(name); at != std::string_view::npos; at = list.find(name, at + 1)) {
    const size_t end = at + name.size();
    if ((at == 0 || list[at - 1] == ' ') && (end == list.size() || list[end] == ' ')) return true;
  }
  return false;
}

}  // namespace

EGLDisplay Display() {
  static std::mutex mutex;
  static EGLDisplay display = EGL_NO_DISPLAY;
  std::lock_guard<std::mutex> lock(mutex);
  if (display != EGL_NO_DISPLAY) return display;
  // Surfaceless: no window system, so this works headless and never
  // touches a display server even when one is around.
  EGLDisplay made = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (made == EGL_NO_DISPLAY || !eglInitialize(made, nullptr, nullptr)) return EGL_NO_DISPLAY;
  const char* extensions = eglQueryString(made, EGL_EXTENSIONS);
  if (!extensions || !HasExtension(extensions, "EGL_KHR_surfaceless_context") ||
      !HasExtension(extensions, "EGL_KHR_no_config_context")) {
    eglTerminate(made);
    return EGL_NO_DISPLAY;
  }
  // Stored only after initialisation and both extension checks, so a failed attempt leaves the
  // static unset and the next call tries again.
  display = made;
  return display;
}

bool ProbeAdapter(AdapterInfo& info) {
  // The adapter does not change while the process runs: asked once.
  static std::mutex mutex;
  static AdapterInfo known;
  std::lock_guard<std::mutex> lock(mutex);
  // Only a probe that found a positive maxSize is stored, so zero means not yet known, and a
  // failed probe is repeated at the next call.
  if (known.maxSize > 0) {
    info = known;
    return true;
  }
  EGLDisplay display = Display();
  if (display == EGL_NO_DISPLAY) return false;
  bool ok = false;
  // Must come before NewContext, which replaces the thread's binding; the old one returns when the
  // function ends, after the probe's context is gone.
  KeepBinding keep;
  EGLContext context = NewContext(display);
  if (context != EGL_NO_CONTEXT) {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    GLint texture = 0, renderbuffer = 0, viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    // The prefix is ten characters long, so index 10 is the major version: "OpenGL ES 3.2" passes
    // with '3'.
    ok = version && std::strncmp(version, "OpenGL ES ", 10) == 0 && version[10] >= '3';
    info.renderer = renderer ? renderer : "";
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    info.reverseRows = extensions && HasExtension(extensions, "GL_ANGLE_pack_reverse_row_order");
    // One limit has to hold for textures, renderbuffers and viewports alike, so the smallest wins:
    // 16384, 8192 and 16384 x 16384 give 8192. The floor of 0 keeps a negative value from becoming
    // a huge unsigned one.
    info.maxSize = static_cast<unsigned>(std::max(0, std::min({texture, renderbuffer, viewport[0], viewport[1]})));
    ok = ok && info.maxSize > 0;
    // EGL puts off destroying a context while it is current, so it is unbound first.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
  }
  if (ok) known = info;
  return ok;
}

std::shared_ptr<GlContext> GlContext::Create() {
  EGLDisplay display = Display();
  if (display == EGL_NO_DISPLAY) return nullptr;
  EGLContext context = NewContext(display);
  if (context == EGL_NO_CONTEXT) return nullptr;
  // The constructor is private, which rules out make_shared. The context is still bound to the
  // creating thread.
  return std::shared_ptr<GlContext>(new GlContext(display, context));
}

GlContext::~GlContext() {
  // Every GL object dies with the context; only the binding needs care.
  if (IsCurrent()) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(display_, context_);
}

bool GlContext::IsCurrent() const { return eglGetCurrentContext() == context_; }

bool GlContext::Bind() {
  if (!IsCurrent() && !eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) return false;
  // Runs even when the context was bound already, since another thread may have queued names in
  // the meantime.
  DeletePending();
  return true;
}

// Needs the context bound. The lists are swapped out under the lock and deleted after it, so
// releasing threads do not wait for the GL.
void GlContext::DeletePending() {
  std::vector<GLuint> textures, buffers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    textures.swap(pendingTextures_);
    buffers.swap(pendingBuffers_);
  }
  if (!textures.empty()) glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
  if (!buffers.empty()) glDeleteBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
}

void GlContext::DeleteLater(std::vector<GLuint>& pending, void (*remove)(GLsizei, const GLuint*), GLuint name) {
  // A GL name has meaning only within its context: deleted under another, the same number could be
  // someone else's object.
  if (IsCurrent()) {
    remove(1, &name);
    return;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  pending.push_back(name);
}

bool GlContext::Take(const Kind& kind, Kept& out) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The newest first: its memory is the likeliest still in cache.
  for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
    if (it->first.kind != kind) continue;
    out = std::move(it->first);
    keptBytes_ -= out.size;
    // A reverse iterator's base() is the element after the one it refers to, so the next one's
    // base() is the entry just found.
    kept_.erase(std::next(it).base());
    return true;
  }
  return false;
}

void GlContext::Keep(Kept kept, bool isTexture) {
  // A few frames' worth: two frame textures at the largest sizes and the
  // small objects around them.
  constexpr size_t kMostKept = 16, kMostKeptBytes = size_t{160} << 20;
  std::vector<std::pair<GLuint, bool>> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    keptBytes_ += kept.size;
    kept_.emplace_back(std::move(kept), isTexture);
    // The newest entry survives even if it alone exceeds the byte bound. Three of 70 MiB make 210,
    // so the oldest goes and 140 MiB stay.
    while (kept_.size() > kMostKept || (keptBytes_ > kMostKeptBytes && kept_.size() > 1)) {
      keptBytes_ -= kept_.front().first.size;
      dropped.emplace_back(kept_.front().first.name, kept_.front().second);
      kept_.pop_front();
    }
  }
  // Done after the lock is released: both deletes may lock mutex_ again in DeleteLater, and a
  // std::mutex cannot be taken twice by one thread.
  for (const auto& [name, texture] : dropped) texture ? DeleteTexture(name) : DeleteBuffer(name);
}

void GlContext::DeleteTexture(GLuint name) { DeleteLater(pendingTextures_, glDeleteTextures, name); }

void GlContext::DeleteBuffer(GLuint name) { DeleteLater(pendingBuffers_, glDeleteBuffers, name); }

}  // namespace d3d9impl

namespace d3d9 {

// Unbinds whatever context the thread has, so that another thread can bind it; the context and its
// objects live on.
void ReleaseCurrentThread() {
  EGLDisplay display = eglGetCurrentDisplay();
  if (display != EGL_NO_DISPLAY) eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

}  // namespace d3d9
