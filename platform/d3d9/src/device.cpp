// The device: fixed-function state kept here, drawn through generated
// shaders into a framebuffer object of the back-buffer size.
#include <GLES3/gl3.h>
// After gl3.h, which defines what it needs.
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "d3d9/d3dx9.h"
#include "fixed_function.h"
#include "objects.h"

namespace d3d9impl {
namespace {

UINT TexCoordCount(DWORD fvf) { return (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT; }
UINT DiffuseOffset() { return 12; }
UINT TexCoordOffset(DWORD fvf) { return 12 + ((fvf & D3DFVF_DIFFUSE) ? 4 : 0); }
// Bytes one vertex takes with its parts packed in order: position, colour, coordinate pairs. A
// position with diffuse and two pairs is 12 + 4 + 16 = 32.
UINT VertexSize(DWORD fvf) { return TexCoordOffset(fvf) + 8 * TexCoordCount(fvf); }
// A position is required and bits outside the three known groups are refused. Zero therefore never
// passes, which lets Draw read a zero fvf_ as "no format set yet".
bool ValidFvf(DWORD fvf) {
  return (fvf & D3DFVF_XYZ) && !(fvf & ~(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEXCOUNT_MASK)) &&
         TexCoordCount(fvf) <= static_cast<UINT>(kMaxTexCoords);
}

// Copies the bits instead of converting the number: 0x3F800000 becomes 1.0f, not about a billion.
float FloatBits(DWORD v) {
  float f;
  std::memcpy(&f, &v, sizeof f);
  return f;
}

// Empties the whole GL error queue, so a later glGetError reports only on calls made after this
// one. Errors other than out of memory are dropped here.
bool HadOutOfMemory() {
  bool oom = false;
  for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) oom = oom || e == GL_OUT_OF_MEMORY;
  return oom;
}

// Texels are kept in memory as well (the managed pool's copy) and sent to
// the GL when unlocked. Released, the GL texture and the copy go back to the
// context for the next texture of the same size and format.
class Texture final : public RefCounted<IDirect3DTexture9> {
 public:
  // name_ is read from kept_ after the move into it, so kept_ must stay declared before name_.
  Texture(std::shared_ptr<GlContext> gl, GlContext::Kept kept, D3DFORMAT format, UINT width, UINT height)
      : gl_(std::move(gl)), kept_(std::move(kept)), name_(kept_.name), format_(format), width_(width), height_(height) {}
  // Makes no GL call itself; the GL name and the memory copy go to the context together, where
  // CreateTexture can find them again through Take.
  ~Texture() override { gl_->Keep(std::move(kept_), true); }

  // The key a kept texture is looked up by. Format, width and height must all match, because the
  // GL storage and the memory copy are reused without being resized.
  static GlContext::Kind KindOf(D3DFORMAT format, UINT width, UINT height) {
    return {GL_TEXTURE_2D, static_cast<unsigned>(format), width, height};
  }
  // Size of the tightly packed memory copy. The width is widened first so that the product is
  // worked out in size_t.
  static size_t Bytes(D3DFORMAT format, UINT width, UINT height) {
    return static_cast<size_t>(width) * (format == D3DFMT_A8R8G8B8 ? 4 : 2) * height;
  }

  DWORD GetLevelCount() override { return 1; }

  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override {
    if (level != 0 || !desc) return D3DERR_INVALIDCALL;
    *desc = {format_, D3DPOOL_MANAGED, width_, height_};
    return D3D_OK;
  }

  // Hands out the memory copy itself, so writes land there and reach the GL on unlock. A second
  // lock before the unlock is refused. After a direct Fill the copy is out of date and has to be
  // read back first, or the caller would see old texels and the unlock would send them over the
  // new ones.
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, DWORD) override {
    if (level != 0 || !locked || locked_) return D3DERR_INVALIDCALL;
    if (stale_ && !RefreshCopy()) return D3DERR_INVALIDCALL;
    locked->Pitch = Pitch();
    locked->pBits = kept_.bytes.get();
    locked_ = true;
    return D3D_OK;
  }

  // Sends the whole level, whatever flags the lock was given. The lock ends before the context is
  // bound, so when Bind fails the texture is unlocked but the GL keeps its earlier texels.
  HRESULT UnlockRect(UINT level) override {
    if (level != 0 || !locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    if (!gl_->Bind()) return D3DERR_INVALIDCALL;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, name_);
    // Rows are packed with no padding. A V8U8 texture 3 texels wide has 6-byte rows, and an
    // alignment of 4 would make the GL step 8.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The colour bytes are B, G, R, A although they are labelled RGBA here; the swizzle set when
    // the texture was made puts red and blue right at sampling.
    const bool argb = format_ == D3DFMT_A8R8G8B8;
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, argb ? GL_RGBA : GL_RG,
                    argb ? GL_UNSIGNED_BYTE : GL_BYTE, kept_.bytes.get());
    return D3D_OK;
  }

  // Sends the caller's rows to the GL as they are; the memory copy is
  // brought up to date only when the texture is locked again.
  HRESULT Fill(const void* rows, int pitch) {
    // A locked texture is refused because its unlock would overwrite the fill with the memory
    // copy. Only the four-byte format is taken, which RefreshCopy relies on when it reads back as
    // RGBA.
    if (!rows || locked_ || format_ != D3DFMT_A8R8G8B8) return D3DERR_INVALIDCALL;
    const int row = Pitch();
    // Rows may run either way but must not overlap. For a width of 100, pitches of 400 and -400
    // pass and 399 and -399 do not. Testing both bounds avoids negating pitch, which would
    // overflow for the lowest int.
    if (pitch < row && pitch > -row) return D3DERR_INVALIDCALL;
    if (!gl_->Bind()) return D3DERR_INVALIDCALL;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, name_);
    // The GL takes its row step as a count of pixels, so only a positive pitch that is a multiple
    // of 4 can be described to it: 512 bytes becomes a row length of 128.
    if (pitch > 0 && pitch % 4 == 0) {
      glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
      glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch / 4);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rows);
      // Put back to 0, since the uploads from the memory copy expect packed rows and do not set
      // the row length themselves.
      glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
      // From here the GL is newer than the memory copy until LockRect refreshes it or a fill
      // through the copy replaces both.
      stale_ = true;
    } else {
      // Rows the GL cannot step through go by the memory copy.
      const auto* from = static_cast<const unsigned char*>(rows);
      // A negative pitch walks backwards from the row the caller passed, which is the top one, so
      // the copy ends up top-down either way.
      for (UINT y = 0; y < height_; ++y)
        std::memcpy(kept_.bytes.get() + static_cast<size_t>(y) * row, from + static_cast<ptrdiff_t>(y) * pitch, row);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, kept_.bytes.get());
      // Copy and GL now match, even if an earlier direct fill had left the copy behind.
      stale_ = false;
    }
    return HadOutOfMemory() ? D3DERR_OUTOFVIDEOMEMORY : D3D_OK;
  }

  const GlContext* Owner() const { return gl_.get(); }
  GLuint Name() const { return name_; }

 private:
  int Pitch() const { return static_cast<int>(width_) * (format_ == D3DFMT_A8R8G8B8 ? 4 : 2); }

  // Reads the texels back into the memory copy through a framebuffer of
  // its own, leaving the drawing framebuffer bound as it was.
  bool RefreshCopy() {
    // Reached only for the four-byte format, as no other can become stale. Reading through a
    // framebuffer ignores the sampling swizzle, so the bytes come back as B, G, R, A, the order in
    // which they were sent.
    if (!gl_->Bind()) return false;
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name_, 0);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok) {
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, kept_.bytes.get());
      ok = glGetError() == GL_NO_ERROR;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, previous);
    glDeleteFramebuffers(1, &framebuffer);
    // After a failure the copy stays marked stale, so the next lock tries again instead of showing
    // old texels.
    stale_ = !ok;
    return ok;
  }

  std::shared_ptr<GlContext> gl_;
  GlContext::Kept kept_;
  GLuint name_;
  D3DFORMAT format_;
  UINT width_, height_;
  bool locked_ = false;
  bool stale_ = false;  // the GL holds newer texels than the memory copy
};

// Vertex and index buffers: bytes kept in memory (draws are checked against
// them) and sent whole to the GL when unlocked; released, both go back to
// the context as textures do.
template <class Interface>
class Buffer final : public RefCounted<Interface> {
 public:
  // bytes_ views the block that kept_ owns, so kept_ must be declared, and therefore filled,
  // first. The block stays in place for as long as this object lives.
  Buffer(std::shared_ptr<GlContext> gl, GlContext::Kept kept, GLenum target)
      : gl_(std::move(gl)), kept_(std::move(kept)), name_(kept_.name), target_(target), bytes_(kept_.bytes.get(), kept_.size) {}
  ~Buffer() override { gl_->Keep(std::move(kept_), false); }

  // The offset is checked before it is subtracted, so the unsigned arithmetic cannot wrap. In a
  // 100-byte buffer with offset 60, size 0 means the remaining 40 bytes and size 41 is refused.
  // The flags have no effect.
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD) override {
    if (!data || locked_ || offset > bytes_.size()) return D3DERR_INVALIDCALL;
    if (size == 0) size = static_cast<UINT>(bytes_.size()) - offset;
    if (size > bytes_.size() - offset) return D3DERR_INVALIDCALL;
    *data = bytes_.data() + offset;
    locked_ = true;
    return D3D_OK;
  }

  // Sends the full buffer even when only a range was locked. The lock ends first, so it is over
  // even if the context cannot be bound.
  HRESULT Unlock() override {
    if (!locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    if (!gl_->Bind()) return D3DERR_INVALIDCALL;
    glBindBuffer(target_, name_);
    glBufferSubData(target_, 0, static_cast<GLsizeiptr>(bytes_.size()), bytes_.data());
    return D3D_OK;
  }

  // Lets the device refuse objects made by another device, whose GL names mean nothing in its own
  // context.
  const GlContext* Owner() const { return gl_.get(); }
  GLuint Name() const { return name_; }
  std::span<const unsigned char> Bytes() const { return bytes_; }

 private:
  std::shared_ptr<GlContext> gl_;
  GlContext::Kept kept_;
  GLuint name_;
  GLenum target_;
  std::span<unsigned char> bytes_;
  bool locked_ = false;
};

using VertexBuffer = Buffer<IDirect3DVertexBuffer9>;
using IndexBuffer = Buffer<IDirect3DIndexBuffer9>;

// Holds one reference to a bound object and gives it back when replaced.
template <class T>
class Binding {
 public:
  Binding() = default;
  // A copy would hold the same pointer without a reference of its own, and the object would be
  // released twice.
  Binding(const Binding&) = delete;
  Binding& operator=(const Binding&) = delete;
  ~Binding() { Set(nullptr); }
  // The new reference is taken before the old one is dropped. Setting the object that is already
  // bound could otherwise release its last reference and then store a dead pointer.
  void Set(T* object) {
    if (object) object->AddRef();
    if (object_) object_->Release();
    object_ = object;
  }
  T* get() const { return object_; }

 private:
  T* object_ = nullptr;
};

// The setters check their values and store them here without calling the GL; Draw checks the
// combination and sends all of it each time. State can thus be set in any order, inside or outside
// a scene, and takes effect at the next draw. Only drawing and Clear change the target.
class Device final : public RefCounted<IDirect3DDevice9> {
 public:
  static HRESULT Create(const AdapterInfo& adapter, const D3DPRESENT_PARAMETERS& params, IDirect3DDevice9** out);

  HRESULT Clear(DWORD count, const void* rects, DWORD flags, D3DCOLOR color, float, DWORD) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Present() override;
  HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** out) override;
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT SetMaterial(const D3DMATERIAL9* material) override;
  HRESULT SetTexture(DWORD stage, IDirect3DTexture9* texture) override;
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
  HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture9** out) override;
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** out) override;
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DIndexBuffer9** out) override;
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;
  HRESULT SetFVF(DWORD fvf) override;
  HRESULT SetIndices(IDirect3DIndexBuffer9* indices) override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int baseVertex, UINT minIndex, UINT numVertices,
                               UINT startIndex, UINT primitiveCount) override;

  UINT Width() const { return width_; }
  UINT Height() const { return height_; }
  bool Lockable() const { return lockable_; }
  // The back buffer copied to memory, rows top-down, bytes B, G, R, A;
  // valid until the next call. Null when the GL refused.
  unsigned char* ReadPixels();
  // The same into the caller's rows, `pitch` bytes apart.
  bool ReadPixels(unsigned char* rows, ptrdiff_t pitch);
  HRESULT DrawLayers(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount, const d3d9::Layer* layers,
                     UINT count);

 private:
  // The operations, arguments and coordinate index have no initial values here; the constructor
  // fills them for each stage.
  struct Stage {
    DWORD colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2, texCoordIndex;
    float bump[4];  // 00, 01, 10, 11
    Binding<Texture> texture;
  };
  struct Sampler {
    DWORD addressU = D3DTADDRESS_WRAP, addressV = D3DTADDRESS_WRAP;
    DWORD magFilter = D3DTEXF_POINT, minFilter = D3DTEXF_POINT;
  };

  Device(std::shared_ptr<GlContext> gl, const AdapterInfo& adapter, const D3DPRESENT_PARAMETERS& params);
  bool InitTarget();
  // `layers` (count above 0) are drawn in one pass over the cleared colour.
  HRESULT Draw(D3DPRIMITIVETYPE type, UINT primitiveCount, bool indexed, int baseVertex, UINT first,
               const d3d9::Layer* layers = nullptr, UINT count = 0);
  bool LayersInOnePass() const;
  int LastStage() const;  // the chain's last enabled stage, -1 when none is
  UINT StreamVertexCount() const;

  std::shared_ptr<GlContext> gl_;
  // Largest width or height that CreateTexture accepts.
  UINT maxSize_;
  // Layers are drawn in one pass only where the arithmetic the pass copies
  // is known to be the renderer's own blend: the software renderer's.
  bool blendKnown_;
  // Whether ReadPixels may ask the GL to write the top row first.
  bool reverseRows_;
  UINT width_, height_;
  bool lockable_;
  GLuint framebuffer_ = 0, colour_ = 0;
  GLuint samplerNames_[kStages] = {};
  ProgramCache programs_;
  std::vector<unsigned char> readBack_;  // a band of rows on its way to the caller
  std::vector<unsigned char> topDown_;   // what a lock of the back buffer shows
  bool inScene_ = false;
  // Whether the target holds only the colour of the last clear, made in
  // the viewport kept beside it.
  bool cleared_ = false;
  D3DCOLOR clearColour_ = 0;
  D3DVIEWPORT9 clearViewport_ = {};

  D3DXMATRIX world_, view_, projection_;
  // Kept with Y measured from the top, as callers give it; Clear and Draw turn it over for the GL.
  D3DVIEWPORT9 viewport_;
  DWORD cull_ = D3DCULL_CCW, lighting_ = TRUE, alphaBlend_ = FALSE;
  DWORD srcBlend_ = D3DBLEND_ONE, destBlend_ = D3DBLEND_ZERO;
  DWORD separateAlpha_ = FALSE, srcBlendAlpha_ = D3DBLEND_ONE, destBlendAlpha_ = D3DBLEND_ZERO;
  D3DMATERIAL9 material_ = {};
  Stage stages_[kStages];
  Sampler samplers_[kStages];
  Binding<VertexBuffer> stream_;
  UINT streamOffset_ = 0, streamStride_ = 0;
  DWORD fvf_ = 0;
  Binding<IndexBuffer> indices_;
};

// A view of the device's one target. It holds a reference to the device, so the device outlives
// it; the device holds none in return, so there is no cycle.
class BackBuffer final : public RefCounted<IDirect3DSurface9> {
 public:
  explicit BackBuffer(Device* device) : device_(device) { device_->AddRef(); }
  ~BackBuffer() override { device_->Release(); }

  HRESULT GetDesc(D3DSURFACE_DESC* desc) override {
    // The format is reported as A8R8G8B8 even for a device created with X8R8G8B8, because the
    // target has four stored channels either way.
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = {D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, device_->Width(), device_->Height()};
    return D3D_OK;
  }

  // Locking reads the target at that moment; later draws do not show in the locked pixels. The
  // memory belongs to the device and is shared by its surfaces, so a lock through another surface
  // overwrites what this one handed out.
  HRESULT LockRect(D3DLOCKED_RECT* locked, DWORD) override {
    if (!locked || locked_ || !device_->Lockable()) return D3DERR_INVALIDCALL;
    unsigned char* pixels = device_->ReadPixels();
    if (!pixels) return D3DERR_INVALIDCALL;
    locked->Pitch = static_cast<int>(device_->Width() * 4);
    locked->pBits = pixels;
    locked_ = true;
    return D3D_OK;
  }

  // Nothing goes back to the GL, so anything written into the locked rows never reaches the
  // target.
  HRESULT UnlockRect() override {
    if (!locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    return D3D_OK;
  }

 private:
  Device* device_;
  bool locked_ = false;
};

// The parameters must already have passed the checks in Create. The starting viewport covers the
// whole back buffer with the full depth range.
Device::Device(std::shared_ptr<GlContext> gl, const AdapterInfo& adapter, const D3DPRESENT_PARAMETERS& params)
    : gl_(std::move(gl)),
      maxSize_(adapter.maxSize),
      blendKnown_(adapter.renderer.starts_with("llvmpipe")),
      reverseRows_(adapter.reverseRows),
      width_(params.BackBufferWidth),
      height_(params.BackBufferHeight),
      lockable_(params.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER),
      viewport_{0, 0, params.BackBufferWidth, params.BackBufferHeight, 0.0f, 1.0f} {
  D3DXMatrixIdentity(&world_);
  view_ = projection_ = world_;
  for (int i = 0; i < kStages; ++i) {
    Stage& s = stages_[i];
    // Only stage 0 starts enabled. Its alpha comes from the texture alone, so the material's alpha
    // has no effect until a caller changes the alpha operation or its arguments.
    s.colorOp = i == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    s.alphaOp = i == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    s.colorArg1 = s.alphaArg1 = D3DTA_TEXTURE;
    s.colorArg2 = s.alphaArg2 = D3DTA_CURRENT;
    // Each stage starts with the coordinate set of its own number.
    s.texCoordIndex = i;
    std::fill(std::begin(s.bump), std::end(s.bump), 0.0f);
  }
}

HRESULT Device::Create(const AdapterInfo& adapter, const D3DPRESENT_PARAMETERS& p, IDirect3DDevice9** out) {
  // Everything is checked before a context is made, so a bad request costs no GL work. A buffer
  // count of 0 or 1 means the same single target. On failure *out is not written.
  const bool formatOk = p.BackBufferFormat == D3DFMT_A8R8G8B8 || p.BackBufferFormat == D3DFMT_X8R8G8B8;
  if (!formatOk || p.SwapEffect != D3DSWAPEFFECT_DISCARD || !p.Windowed || p.BackBufferCount > 1 ||
      p.BackBufferWidth == 0 || p.BackBufferHeight == 0 || p.BackBufferWidth > adapter.maxSize ||
      p.BackBufferHeight > adapter.maxSize)
    return D3DERR_INVALIDCALL;
  std::shared_ptr<GlContext> gl = GlContext::Create();
  if (!gl) return D3DERR_NOTAVAILABLE;
  auto* device = new Device(std::move(gl), adapter, p);
  // InitTarget calls the GL without binding first, so it must follow the making of the context on
  // the same thread.
  if (!device->InitTarget()) {
    device->Release();
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  *out = device;
  return D3D_OK;
}

// Makes the one colour target, with no depth or stencil attached. Its RGBA8 channels hold blue,
// green, red and alpha in that order, which lets ReadPixels hand over the bytes without swapping
// channels.
bool Device::InitTarget() {
  glGenFramebuffers(1, &framebuffer_);
  glGenRenderbuffers(1, &colour_);
  glBindRenderbuffer(GL_RENDERBUFFER, colour_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
  if (HadOutOfMemory() || glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
  glGenSamplers(kStages, samplerNames_);
  return glGetError() == GL_NO_ERROR;
}

HRESULT Device::Clear(DWORD count, const void* rects, DWORD flags, D3DCOLOR color, float, DWORD) {
  // Whole-viewport clears of the colour target only: there is no depth or
  // stencil buffer.
  if (count != 0 || rects || flags != D3DCLEAR_TARGET) return D3DERR_INVALIDCALL;
  if (!gl_->Bind()) return D3DERR_INVALIDCALL;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  // glClear ignores the viewport, so a scissor box has to limit it.
  glEnable(GL_SCISSOR_TEST);
  // The GL counts rows from the bottom: in a target 100 high, a viewport at Y 10 with height 30
  // starts at 100 - 10 - 30 = 60.
  glScissor(viewport_.X, height_ - viewport_.Y - viewport_.Height, viewport_.Width, viewport_.Height);
  const float a = (color >> 24) / 255.0f, r = ((color >> 16) & 0xFF) / 255.0f, g = ((color >> 8) & 0xFF) / 255.0f,
              b = (color & 0xFF) / 255.0f;
  glClearColor(b, g, r, a);  // stored as B, G, R, A
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  // Remembered for DrawLayers, which may then work out the blend from the known colour. Pixels
  // outside this viewport can hold older drawing, so the viewport is kept along with the colour.
  cleared_ = true;
  clearColour_ = color;
  clearViewport_ = viewport_;
  return D3D_OK;
}

// Scenes touch no GL state. They only have to be paired, and Draw works only inside one, while
// Clear works outside as well.
HRESULT Device::BeginScene() {
  if (inScene_) return D3DERR_INVALIDCALL;
  inScene_ = true;
  return D3D_OK;
}

HRESULT Device::EndScene() {
  if (!inScene_) return D3DERR_INVALIDCALL;
  inScene_ = false;
  return D3D_OK;
}

// Refused inside an open scene. The flush hands the commands over without waiting for them; a
// later read of the pixels does the waiting.
HRESULT Device::Present() {
  if (inScene_ || !gl_->Bind()) return D3DERR_INVALIDCALL;
  glFlush();
  return D3D_OK;
}

// Each call makes a new surface, which the caller must release. While one is alive it also keeps
// the device alive.
HRESULT Device::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (swapChain != 0 || index != 0 || type != D3DBACKBUFFER_TYPE_MONO) return D3DERR_INVALIDCALL;
  *out = new BackBuffer(this);
  return D3D_OK;
}

// GL rows run bottom-up. Where the GL can write them top row first, or the
// caller's rows run bottom-up too, they go straight to the caller's rows;
// else they are read a band at a time into a block that stays in cache and
// turned over on the way.
bool Device::ReadPixels(unsigned char* rows, ptrdiff_t pitch) {
  if (!gl_->Bind()) return false;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // The direct path needs a row step in whole pixels, and either rows that already run bottom-up
  // in the caller's memory or a GL that can reverse them.
  if (pitch % 4 == 0 && (pitch < 0 || reverseRows_)) {
    glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>((pitch < 0 ? -pitch : pitch) / 4));
    if (pitch > 0) glPixelStorei(GL_PACK_REVERSE_ROW_ORDER_ANGLE, GL_TRUE);
    // The GL writes its bottom row first, at the lowest address. With a negative pitch that is the
    // caller's last row: for height 3 and pitch -400, writing starts at rows - 800.
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE,
                 pitch > 0 ? rows : rows + static_cast<ptrdiff_t>(height_ - 1) * pitch);
    if (pitch > 0) glPixelStorei(GL_PACK_REVERSE_ROW_ORDER_ANGLE, GL_FALSE);
    // Both pack settings are put back because the banded read below and a texture's RefreshCopy
    // expect packed rows in the GL's own order.
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    return glGetError() == GL_NO_ERROR;
  }
  constexpr UINT kBand = 16;
  const size_t row = static_cast<size_t>(width_) * 4;
  // A target lower than one band needs only its own height in rows.
  readBack_.resize(row * std::min(kBand, height_));
  for (UINT first = 0; first < height_; first += kBand) {
    const UINT n = std::min(kBand, height_ - first);
    glReadPixels(0, first, width_, n, GL_RGBA, GL_UNSIGNED_BYTE, readBack_.data());
    // Bands already copied stay in the caller's rows, so after a failure the picture may be partly
    // written.
    if (glGetError() != GL_NO_ERROR) return false;
    // GL row first + i becomes row height - 1 - first - i from the top. For height 20, the second
    // band starts at 16 with 4 rows, which land on rows 3, 2, 1 and 0.
    for (UINT i = 0; i < n; ++i)
      std::memcpy(rows + static_cast<ptrdiff_t>(height_ - 1 - first - i) * pitch, readBack_.data() + i * row, row);
  }
  return true;
}

unsigned char* Device::ReadPixels() {
  const size_t row = static_cast<size_t>(width_) * 4;
  // The block is kept between calls, so repeated locks of the same device do not allocate again.
  topDown_.resize(row * height_);
  return ReadPixels(topDown_.data(), static_cast<ptrdiff_t>(row)) ? topDown_.data() : nullptr;
}

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  if (!matrix) return D3DERR_INVALIDCALL;
  switch (state) {
    // Assigned through the base type, because the caller passes a plain D3DMATRIX. The matrix is
    // copied, so the caller's may change afterwards.
    case D3DTS_WORLD: static_cast<D3DMATRIX&>(world_) = *matrix; return D3D_OK;
    case D3DTS_VIEW: static_cast<D3DMATRIX&>(view_) = *matrix; return D3D_OK;
    case D3DTS_PROJECTION: static_cast<D3DMATRIX&>(projection_) = *matrix; return D3D_OK;
  }
  return D3DERR_INVALIDCALL;
}

HRESULT Device::SetViewport(const D3DVIEWPORT9* v) {
  // X is checked against the width before it is subtracted, so nothing wraps: on a target 100
  // wide, X 60 with width 40 fits and width 41 does not. The depth test is written as a negated
  // condition so that a NaN is refused too.
  if (!v || v->Width == 0 || v->Height == 0 || v->X > width_ || v->Y > height_ || v->Width > width_ - v->X ||
      v->Height > height_ - v->Y || !(v->MinZ >= 0.0f && v->MinZ <= v->MaxZ && v->MaxZ <= 1.0f))
    return D3DERR_INVALIDCALL;
  viewport_ = *v;
  return D3D_OK;
}

// Must accept just the factors GlBlend translates, since GlBlend turns anything it does not know
// into one.
bool ValidBlend(DWORD v) {
  return v == D3DBLEND_ZERO || v == D3DBLEND_ONE || v == D3DBLEND_SRCALPHA || v == D3DBLEND_INVSRCALPHA;
}

// Switches are stored as given, and any value but 0 counts as on. Values chosen from a list are
// checked here, so Draw can translate them without checking again.
HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  switch (state) {
    case D3DRS_ZENABLE: return D3D_OK;  // no depth buffer is ever made, so there is nothing to test
    case D3DRS_LIGHTING: lighting_ = value; return D3D_OK;
    case D3DRS_ALPHABLENDENABLE: alphaBlend_ = value; return D3D_OK;
    case D3DRS_CULLMODE:
      if (value != D3DCULL_NONE && value != D3DCULL_CW && value != D3DCULL_CCW) return D3DERR_INVALIDCALL;
      cull_ = value;
      return D3D_OK;
    case D3DRS_SEPARATEALPHABLENDENABLE: separateAlpha_ = value; return D3D_OK;
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
    case D3DRS_SRCBLENDALPHA:
    case D3DRS_DESTBLENDALPHA:
      // The choice below picks which member to write, so the four factors share one check.
      if (!ValidBlend(value)) return D3DERR_INVALIDCALL;
      (state == D3DRS_SRCBLEND        ? srcBlend_
       : state == D3DRS_DESTBLEND     ? destBlend_
       : state == D3DRS_SRCBLENDALPHA ? srcBlendAlpha_
                                      : destBlendAlpha_) = value;
      return D3D_OK;
  }
  return D3DERR_INVALIDCALL;
}

// The whole material is stored, but Draw uses only the emissive colour and the diffuse alpha.
// DrawLayers overwrites that alpha.
HRESULT Device::SetMaterial(const D3DMATERIAL9* material) {
  if (!material) return D3DERR_INVALIDCALL;
  material_ = *material;
  return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DTexture9* texture) {
  if (stage >= static_cast<DWORD>(kStages)) return D3DERR_INVALIDCALL;
  // The cast gives null both for a null argument and for an object of some other class. Null is
  // allowed and unbinds the stage; the other class is refused, as is a texture from another
  // context.
  auto* ours = dynamic_cast<Texture*>(texture);
  if (texture && (!ours || ours->Owner() != gl_.get())) return D3DERR_INVALIDCALL;
  stages_[stage].texture.Set(ours);
  return D3D_OK;
}

bool ValidOp(DWORD v) {
  return v == D3DTOP_DISABLE || v == D3DTOP_SELECTARG1 || v == D3DTOP_SELECTARG2 || v == D3DTOP_MODULATE ||
         v == D3DTOP_BUMPENVMAP;
}
bool ValidArg(DWORD v) { return v == D3DTA_DIFFUSE || v == D3DTA_CURRENT || v == D3DTA_TEXTURE; }

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  if (stage >= static_cast<DWORD>(kStages)) return D3DERR_INVALIDCALL;
  Stage& s = stages_[stage];
  switch (type) {
    case D3DTSS_COLOROP:
    case D3DTSS_ALPHAOP:
      // Bump mapping is accepted as a colour operation only, because it shifts coordinates and
      // yields no alpha.
      if (!ValidOp(value) || (type == D3DTSS_ALPHAOP && value == D3DTOP_BUMPENVMAP)) return D3DERR_INVALIDCALL;
      (type == D3DTSS_COLOROP ? s.colorOp : s.alphaOp) = value;
      return D3D_OK;
    case D3DTSS_COLORARG1:
    case D3DTSS_COLORARG2:
    case D3DTSS_ALPHAARG1:
    case D3DTSS_ALPHAARG2:
      if (!ValidArg(value)) return D3DERR_INVALIDCALL;
      (type == D3DTSS_COLORARG1   ? s.colorArg1
       : type == D3DTSS_COLORARG2 ? s.colorArg2
       : type == D3DTSS_ALPHAARG1 ? s.alphaArg1
                                  : s.alphaArg2) = value;
      return D3D_OK;
    case D3DTSS_BUMPENVMAT00:
    case D3DTSS_BUMPENVMAT01:
    case D3DTSS_BUMPENVMAT10:
    case D3DTSS_BUMPENVMAT11:
      // The four matrix states are numbered 7 to 10 without a gap, so the difference is the index:
      // BUMPENVMAT10 is 9, and 9 - 7 = 2 is its place in bump.
      s.bump[type - D3DTSS_BUMPENVMAT00] = FloatBits(value);
      return D3D_OK;
    case D3DTSS_TEXCOORDINDEX:
      if (value >= static_cast<DWORD>(kMaxTexCoords)) return D3DERR_INVALIDCALL;
      s.texCoordIndex = value;
      return D3D_OK;
  }
  return D3DERR_INVALIDCALL;
}

// Kept per stage, not per texture, so changing the texture leaves the stage's filter and
// addressing as they were.
HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  if (sampler >= static_cast<DWORD>(kStages)) return D3DERR_INVALIDCALL;
  Sampler& s = samplers_[sampler];
  switch (type) {
    case D3DSAMP_ADDRESSU:
    case D3DSAMP_ADDRESSV:
      if (value != D3DTADDRESS_WRAP && value != D3DTADDRESS_CLAMP) return D3DERR_INVALIDCALL;
      (type == D3DSAMP_ADDRESSU ? s.addressU : s.addressV) = value;
      return D3D_OK;
    case D3DSAMP_MAGFILTER:
    case D3DSAMP_MINFILTER:
      if (value != D3DTEXF_POINT && value != D3DTEXF_LINEAR) return D3DERR_INVALIDCALL;
      (type == D3DSAMP_MAGFILTER ? s.magFilter : s.minFilter) = value;
      return D3D_OK;
  }
  return D3DERR_INVALIDCALL;
}

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture9** out) {
  // *out is cleared before the other checks, so a refused call leaves null there and not an old
  // pointer.
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  // One level whatever is asked for: mipmaps are never sampled here.
  if (width == 0 || height == 0 || width > maxSize_ || height > maxSize_ || levels > 1 || usage != 0 ||
      (format != D3DFMT_A8R8G8B8 && format != D3DFMT_V8U8) || pool != D3DPOOL_MANAGED)
    return D3DERR_INVALIDCALL;
  if (!gl_->Bind()) return D3DERR_INVALIDCALL;
  GlContext::Kept kept;
  // A kept texture has its storage, level limit and swizzle set already, so the setup below is
  // skipped. Its texels are whatever its last user left.
  if (gl_->Take(Texture::KindOf(format, width, height), kept)) {
    *out = new Texture(gl_, std::move(kept), format, width, height);
    return D3D_OK;
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, name);
  // Level 0 is declared the last one, since no other level is ever uploaded.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  if (format == D3DFMT_A8R8G8B8) {
    // Texels arrive as bytes B, G, R, A; the swizzle reads them as RGBA.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_BLUE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_RED);
  } else {
    // The signed normalised format makes the two bytes sample as offsets between -1 and 1.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RG8_SNORM, width, height, 0, GL_RG, GL_BYTE, nullptr);
  }
  // Checked before a Texture is made, so the new name can simply be deleted and does not go to the
  // context for reuse.
  if (HadOutOfMemory()) {
    glDeleteTextures(1, &name);
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  kept.kind = Texture::KindOf(format, width, height);
  kept.name = name;
  kept.size = Texture::Bytes(format, width, height);
  // Not cleared: a texture's texels are undefined until first written.
  kept.bytes = std::make_unique_for_overwrite<unsigned char[]>(kept.size);
  *out = new Texture(gl_, std::move(kept), format, width, height);
  return D3D_OK;
}

// Makes vertex and index buffers alike. The lookup key carries the length in the width's place and
// zeros for format and height, so a kept buffer is reused only for the same target and the same
// length.
template <class Made>
HRESULT MakeBuffer(const std::shared_ptr<GlContext>& gl, GLenum target, UINT length, Made** out) {
  if (!gl->Bind()) return D3DERR_INVALIDCALL;
  const GlContext::Kind kind{target, 0, length, 0};
  GlContext::Kept kept;
  if (gl->Take(kind, kept)) {
    // A new buffer's memory copy reads as zeros; a kept one must too.
    std::memset(kept.bytes.get(), 0, kept.size);
    *out = new Made(gl, std::move(kept), target);
    return D3D_OK;
  }
  GLuint name = 0;
  glGenBuffers(1, &name);
  glBindBuffer(target, name);
  glBufferData(target, length, nullptr, GL_DYNAMIC_DRAW);
  if (HadOutOfMemory()) {
    glDeleteBuffers(1, &name);
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  // make_unique zeroes the memory copy. The GL's storage has no defined content until the first
  // Unlock sends the copy.
  kept = {kind, name, length, std::make_unique<unsigned char[]>(length)};
  *out = new Made(gl, std::move(kept), target);
  return D3D_OK;
}

// The vertex format argument is ignored: the layout used is the one set with SetFVF at the time of
// the draw.
HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD, D3DPOOL pool, IDirect3DVertexBuffer9** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (length == 0 || usage != 0 || (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED)) return D3DERR_INVALIDCALL;
  // A pointer of the concrete type is needed for the template. It stays null on failure, so *out
  // does too.
  VertexBuffer* made = nullptr;
  const HRESULT hr = MakeBuffer(gl_, GL_ARRAY_BUFFER, length, &made);
  *out = made;
  return hr;
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer9** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  // Length is in bytes and indexes are 16 bits wide, so 12 bytes hold 6 indexes.
  if (length == 0 || usage != 0 || format != D3DFMT_INDEX16 || (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED))
    return D3DERR_INVALIDCALL;
  IndexBuffer* made = nullptr;
  const HRESULT hr = MakeBuffer(gl_, GL_ELEMENT_ARRAY_BUFFER, length, &made);
  *out = made;
  return hr;
}

HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
  auto* ours = dynamic_cast<VertexBuffer*>(buffer);
  // Only stream 0 exists. Offset and stride are not judged here, since whether they fit depends on
  // the vertex format, which may be set later; Draw checks them together.
  if (stream != 0 || (buffer && (!ours || ours->Owner() != gl_.get()))) return D3DERR_INVALIDCALL;
  stream_.Set(ours);
  streamOffset_ = offset;
  streamStride_ = stride;
  return D3D_OK;
}

HRESULT Device::SetFVF(DWORD fvf) {
  if (!ValidFvf(fvf)) return D3DERR_INVALIDCALL;
  fvf_ = fvf;
  return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer9* indices) {
  // As with textures, null unbinds, and an object of another class or context is refused.
  auto* ours = dynamic_cast<IndexBuffer*>(indices);
  if (indices && (!ours || ours->Owner() != gl_.get())) return D3DERR_INVALIDCALL;
  indices_.Set(ours);
  return D3D_OK;
}

// A list uses three vertices per triangle; a strip shares two with the triangle before. Four
// triangles take 12 vertices as a list and 6 as a strip.
UINT VerticesOf(D3DPRIMITIVETYPE type, UINT primitives) {
  return type == D3DPT_TRIANGLELIST ? primitives * 3 : primitives + 2;
}

// Whole vertices the stream holds past its offset.
UINT Device::StreamVertexCount() const {
  // Needs a bound stream and a stride above 0, both of which Draw checks before calling.
  const size_t length = stream_.get()->Bytes().size();
  const UINT size = VertexSize(fvf_);
  if (streamOffset_ > length || length - streamOffset_ < size) return 0;
  // The last vertex has to be whole but need not fill its stride. With 100 bytes, size 20 and
  // stride 32, the count is (100 - 20) / 32 + 1 = 3: vertices start at 0, 32 and 64, and one at 96
  // would not fit.
  return static_cast<UINT>((length - streamOffset_ - size) / streamStride_ + 1);
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  return Draw(type, primitiveCount, false, 0, startVertex);
}

// The caller's vertex range is ignored, because Draw reads the indexes themselves to find what is
// reached.
HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int baseVertex, UINT, UINT, UINT startIndex,
                                     UINT primitiveCount) {
  return Draw(type, primitiveCount, true, baseVertex, startIndex);
}

GLenum GlBlend(DWORD v) {
  switch (v) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    default: return GL_ONE;
  }
}

// Neither choice is a mipmap filter, as textures have a single level.
GLint GlFilter(DWORD v) { return v == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST; }
GLint GlAddress(DWORD v) { return v == D3DTADDRESS_CLAMP ? GL_CLAMP_TO_EDGE : GL_REPEAT; }

HRESULT Device::Draw(D3DPRIMITIVETYPE type, UINT primitiveCount, bool indexed, int baseVertex, UINT first,
                     const d3d9::Layer* layers, UINT count) {
  // The stride must cover a whole vertex, which also rules out 0 and so protects the division in
  // StreamVertexCount. A negative base vertex is refused because it is turned into an unsigned
  // byte offset further down.
  if (!inScene_ || !stream_.get() || !fvf_ || primitiveCount == 0 || streamStride_ < VertexSize(fvf_) ||
      (type != D3DPT_TRIANGLELIST && type != D3DPT_TRIANGLESTRIP) || (indexed && (!indices_.get() || baseVertex < 0)))
    return D3DERR_INVALIDCALL;
  // Every vertex a draw reaches must lie in the buffer: the GL does not
  // promise what reading past it does.
  const UINT vertices = VerticesOf(type, primitiveCount);
  const UINT available = StreamVertexCount();
  if (indexed) {
    const std::span<const unsigned char> bytes = indices_.get()->Bytes();
    // Counted in indexes, not bytes, and first is compared alone before it is subtracted so that
    // the difference cannot wrap.
    if (first > bytes.size() / 2 || vertices > bytes.size() / 2 - first) return D3DERR_INVALIDCALL;
    // Reads each index of the draw from the memory copy, so the cost grows with the index count.
    // The sum is made in 64 bits, as a large base vertex plus an index could wrap in 32.
    for (UINT i = 0; i < vertices; ++i) {
      uint16_t index;
      std::memcpy(&index, bytes.data() + 2 * (first + i), 2);
      if (static_cast<uint64_t>(index) + static_cast<UINT>(baseVertex) >= available) return D3DERR_INVALIDCALL;
    }
  } else if (first > available || vertices > available - first) {
    return D3DERR_INVALIDCALL;
  }
  // Bound only after the checks, so a refused draw leaves the GL and the target untouched.
  if (!gl_->Bind()) return D3DERR_INVALIDCALL;

  // The key holds what the shader's text depends on. Matrices, material values and layer alphas
  // change more often and go in as uniforms, so animating them needs no new program.
  PipelineKey key;
  key.lighting = lighting_ != FALSE;
  key.diffuse = (fvf_ & D3DFVF_DIFFUSE) != 0;
  key.texCoords = static_cast<uint8_t>(TexCoordCount(fvf_));
  bool chain = true;
  for (int i = 0; i < kStages; ++i) {
    const Stage& s = stages_[i];
    PipelineKey::Stage& k = key.stages[i];
    // The first disabled stage ends the chain, and later ones count as disabled whatever they
    // hold. Their settings stay out of the key, so states that differ only there share a program.
    chain = chain && s.colorOp != D3DTOP_DISABLE;
    if (!chain) {
      k.colorOp = D3DTOP_DISABLE;
      continue;
    }
    // Only whether a texture is bound matters to the program, not which one.
    k = {static_cast<uint8_t>(s.colorOp),   static_cast<uint8_t>(s.colorArg1), static_cast<uint8_t>(s.colorArg2),
         static_cast<uint8_t>(s.alphaOp),   static_cast<uint8_t>(s.alphaArg1), static_cast<uint8_t>(s.alphaArg2),
         static_cast<uint8_t>(s.texCoordIndex), s.texture.get() != nullptr};
  }
  // Fits in a byte only because DrawLayers limits the count to kMaxLayers; ordinary draws pass 0.
  key.layers = static_cast<uint8_t>(count);
  // Alpha is masked off, so 0xFF000000 and 0x00000000 both count as black.
  key.blackUnder = count > 0 && (clearColour_ & 0xFFFFFF) == 0;
  const Program* program = programs_.Get(key);
  if (!program) return D3DERR_INVALIDCALL;

  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glViewport(viewport_.X, height_ - viewport_.Y - viewport_.Height, viewport_.Width, viewport_.Height);
  glDepthRangef(viewport_.MinZ, viewport_.MaxZ);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_SCISSOR_TEST);
  // Windings are as the viewer sees them in both conventions (the rows are
  // only turned over on read-back), so GL's front faces are the culled ones.
  if (cull_ == D3DCULL_NONE) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    // Clockwise culling takes the mirrored setting: clockwise triangles are named front, and the
    // front is culled.
    glFrontFace(cull_ == D3DCULL_CCW ? GL_CCW : GL_CW);
    glCullFace(GL_FRONT);
  }
  // A layered draw turns GL blending off, because its program works out the blend over the cleared
  // colour and writes the final pixel.
  if (alphaBlend_ && count == 0) {
    glEnable(GL_BLEND);
    // Without the separate alpha factors, alpha blends as the colours do.
    const bool separate = separateAlpha_ != FALSE;
    glBlendFuncSeparate(GlBlend(srcBlend_), GlBlend(destBlend_), GlBlend(separate ? srcBlendAlpha_ : srcBlend_),
                        GlBlend(separate ? destBlendAlpha_ : destBlend_));
  } else {
    glDisable(GL_BLEND);
  }

  glUseProgram(program->id);
  // With row vectors the product reads left to right: a vertex goes through world, then view, then
  // projection.
  D3DXMATRIX matrix = world_ * view_ * projection_;
  // Not transposed: the GL reads each stored row as a column, which turns the row-vector matrix
  // into the column-vector form. The translation in the last row becomes the last column.
  glUniformMatrix4fv(program->matrix, 1, GL_FALSE, &matrix.m[0][0]);
  // An unlit program has no use for the material, so its values are sent only with lighting on.
  if (key.lighting) {
    glUniform3f(program->emissive, material_.Emissive.r, material_.Emissive.g, material_.Emissive.b);
    glUniform1f(program->materialAlpha, material_.Diffuse.a);
  }
  for (int i = 0; i < kStages; ++i) {
    const Stage& s = stages_[i];
    // A location below 0 means the program has no bump matrix for this stage. The four floats go
    // in by columns, so 00 and 01 form the first.
    if (program->bump[i] >= 0) glUniformMatrix2fv(program->bump[i], 1, GL_FALSE, s.bump);
    glActiveTexture(GL_TEXTURE0 + i);
    // Binding 0 for an empty stage keeps a texture from an earlier draw off this unit.
    glBindTexture(GL_TEXTURE_2D, s.texture.get() ? s.texture.get()->Name() : 0);
    const Sampler& sm = samplers_[i];
    // Sampler objects take precedence over a texture's own parameters, so one texture can be
    // filtered differently on two stages.
    glSamplerParameteri(samplerNames_[i], GL_TEXTURE_MAG_FILTER, GlFilter(sm.magFilter));
    glSamplerParameteri(samplerNames_[i], GL_TEXTURE_MIN_FILTER, GlFilter(sm.minFilter));
    glSamplerParameteri(samplerNames_[i], GL_TEXTURE_WRAP_S, GlAddress(sm.addressU));
    glSamplerParameteri(samplerNames_[i], GL_TEXTURE_WRAP_T, GlAddress(sm.addressV));
    glBindSampler(i, samplerNames_[i]);
  }
  // Layers sample as the last stage does, each on a unit of its own.
  const int last = LastStage();
  for (UINT l = 0; l < count; ++l) {
    glUniform1f(program->layerAlpha[l], layers[l].alpha);
    // The units after those of the stages are used, so the textures of the earlier stages stay
    // bound.
    glActiveTexture(GL_TEXTURE0 + kStages + l);
    glBindTexture(GL_TEXTURE_2D, static_cast<Texture*>(layers[l].texture)->Name());
    glBindSampler(kStages + l, samplerNames_[last]);
  }
  // Sent as red, green, blue and alpha on a scale of 0 to 255, not 0 to 1: a clear to 0xFF102030
  // arrives as 16, 32, 48, 255.
  if (count)
    glUniform4f(program->under, clearColour_ >> 16 & 0xFF, clearColour_ >> 8 & 0xFF, clearColour_ & 0xFF,
                clearColour_ >> 24);

  // A base vertex moves the attribute pointers, which GLES 3.0 can do
  // without the base-vertex draw calls of later versions.
  const uintptr_t base = streamOffset_ + static_cast<uintptr_t>(indexed ? baseVertex : 0) * streamStride_;
  // The attribute pointers below take whichever buffer is bound when they are set, so this must
  // come first. With stream offset 16, base vertex 4 and stride 24, they start at byte 16 + 4 * 24
  // = 112.
  glBindBuffer(GL_ARRAY_BUFFER, stream_.get()->Name());
  glEnableVertexAttribArray(kPositionAttribute);
  glVertexAttribPointer(kPositionAttribute, 3, GL_FLOAT, GL_FALSE, streamStride_, reinterpret_cast<void*>(base));
  if (key.diffuse) {
    glEnableVertexAttribArray(kDiffuseAttribute);
    // The four bytes reach the shader in memory order, blue first, scaled to 0..1.
    glVertexAttribPointer(kDiffuseAttribute, 4, GL_UNSIGNED_BYTE, GL_TRUE, streamStride_,
                          reinterpret_cast<void*>(base + DiffuseOffset()));
  } else {
    // Enabled arrays stay enabled between draws, so one left from an earlier format would go on
    // reading the buffer at its old position.
    glDisableVertexAttribArray(kDiffuseAttribute);
  }
  for (int i = 0; i < kMaxTexCoords; ++i) {
    if (i < key.texCoords) {
      glEnableVertexAttribArray(kTexCoordAttribute + i);
      // Each pair takes 8 bytes. After a position and a colour, set 1 starts at 16 + 8 = 24 within
      // the vertex.
      glVertexAttribPointer(kTexCoordAttribute + i, 2, GL_FLOAT, GL_FALSE, streamStride_,
                            reinterpret_cast<void*>(base + TexCoordOffset(fvf_) + 8 * i));
    } else {
      glDisableVertexAttribArray(kTexCoordAttribute + i);
    }
  }

  const GLenum mode = type == D3DPT_TRIANGLELIST ? GL_TRIANGLES : GL_TRIANGLE_STRIP;
  if (indexed) {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_.get()->Name());
    // The start is a byte offset into the bound index buffer, 2 bytes per index: starting at index
    // 6 means byte 12.
    glDrawElements(mode, vertices, GL_UNSIGNED_SHORT, reinterpret_cast<void*>(static_cast<uintptr_t>(first) * 2));
  } else {
    // Here first counts vertices from the stream offset, which is already part of the attribute
    // pointers.
    glDrawArrays(mode, first, vertices);
  }
  // The target now holds more than a clear, so the next DrawLayers goes pass by pass unless a new
  // clear comes first.
  cleared_ = false;
  return HadOutOfMemory() ? D3DERR_OUTOFVIDEOMEMORY : D3D_OK;
}

// Ends at the first disabled stage just as the chain in Draw does. With stage 0 on, stage 1 off
// and stage 2 on, the answer is 0.
int Device::LastStage() const {
  int last = -1;
  while (last + 1 < kStages && stages_[last + 1].colorOp != D3DTOP_DISABLE) ++last;
  return last;
}

bool Device::LayersInOnePass() const {
  // The depth range is left out of the comparison, since it has no bearing on which pixels were
  // cleared.
  const bool sameViewport = viewport_.X == clearViewport_.X && viewport_.Y == clearViewport_.Y &&
                            viewport_.Width == clearViewport_.Width && viewport_.Height == clearViewport_.Height;
  // Each condition keeps the single pass equal to separate ones: a known colour underneath, the
  // one blend the pass imitates, target alpha left alone, and source alpha that follows the
  // material. Vertex colours are excluded because alpha could then vary by vertex instead of by
  // layer.
  return blendKnown_ && cleared_ && sameViewport && alphaBlend_ && srcBlend_ == D3DBLEND_SRCALPHA &&
         destBlend_ == D3DBLEND_INVSRCALPHA && separateAlpha_ && srcBlendAlpha_ == D3DBLEND_ZERO &&
         destBlendAlpha_ == D3DBLEND_ONE && lighting_ && !(fvf_ & D3DFVF_DIFFUSE);
}

HRESULT Device::DrawLayers(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount, const d3d9::Layer* layers,
                           UINT count) {
  const int last = LastStage();
  // The limit on the count holds for both ways of drawing, so a call does not pass or fail
  // depending on the blend state.
  if (!layers || count == 0 || count > static_cast<UINT>(kMaxLayers) || last < 0) return D3DERR_INVALIDCALL;
  for (UINT l = 0; l < count; ++l) {
    // All layers are checked before any is drawn, so a bad one leaves both the target and the
    // device state as they were. The unchecked casts below rely on this.
    auto* ours = dynamic_cast<Texture*>(layers[l].texture);
    if (!ours || ours->Owner() != gl_.get()) return D3DERR_INVALIDCALL;
  }
  if (LayersInOnePass()) {
    stages_[last].texture.Set(static_cast<Texture*>(layers[0].texture));  // the key sees a textured stage
    const HRESULT hr = Draw(type, primitiveCount, false, 0, startVertex, layers, count);
    // The state is brought to where separate passes would have left it, whether or not the draw
    // succeeded.
    stages_[last].texture.Set(static_cast<Texture*>(layers[count - 1].texture));
    material_.Diffuse.a = layers[count - 1].alpha;
    return hr;
  }
  // One ordinary draw per layer, each blended over the result of the one before. A failure stops
  // the loop with the earlier layers already drawn and the failing layer's texture and alpha still
  // set.
  for (UINT l = 0; l < count; ++l) {
    stages_[last].texture.Set(static_cast<Texture*>(layers[l].texture));
    material_.Diffuse.a = layers[l].alpha;
    if (const HRESULT hr = Draw(type, primitiveCount, false, 0, startVertex); FAILED(hr)) return hr;
  }
  return D3D_OK;
}

}  // namespace

// The Device class is local to this file, so code elsewhere makes devices through this function.
HRESULT CreateDeviceObject(const AdapterInfo& adapter, const D3DPRESENT_PARAMETERS& params, IDirect3DDevice9** out) {
  return Device::Create(adapter, params, out);
}

HRESULT FillTextureObject(IDirect3DTexture9* texture, const void* rows, int pitch) {
  // Null and objects of another class both give null from the cast and end as an invalid call.
  auto* ours = dynamic_cast<Texture*>(texture);
  return ours ? ours->Fill(rows, pitch) : D3DERR_INVALIDCALL;
}

HRESULT DrawLayersObject(IDirect3DDevice9* device, D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount,
                         const d3d9::Layer* layers, UINT count) {
  auto* ours = dynamic_cast<Device*>(device);
  return ours ? ours->DrawLayers(type, startVertex, primitiveCount, layers, count) : D3DERR_INVALIDCALL;
}

HRESULT ReadBackBufferObject(IDirect3DDevice9* device, void* rows, int pitch) {
  auto* ours = dynamic_cast<Device*>(device);
  // Only a lockable back buffer may be read, as with LockRect. The pitch is widened before it is
  // negated, so even the lowest int has a valid size. For a width of 100, 400 and -400 pass and
  // 399 does not.
  if (!ours || !rows || !ours->Lockable() || (pitch < 0 ? -static_cast<int64_t>(pitch) : pitch) < int64_t{ours->Width()} * 4)
    return D3DERR_INVALIDCALL;
  // Goes straight into the caller's rows, without the device's own copy that a lock fills.
  return ours->ReadPixels(static_cast<unsigned char*>(rows), pitch) ? D3D_OK : D3DERR_INVALIDCALL;
}

}  // namespace d3d9impl

namespace d3d9 {

HRESULT FillTexture(IDirect3DTexture9* texture, const void* rows, int pitch) {
  return d3d9impl::FillTextureObject(texture, rows, pitch);
}

HRESULT ReadBackBuffer(IDirect3DDevice9* device, void* rows, int pitch) {
  return d3d9impl::ReadBackBufferObject(device, rows, pitch);
}

HRESULT DrawLayers(IDirect3DDevice9* device, D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount,
                   const Layer* layers, UINT count) {
  return d3d9impl::DrawLayersObject(device, type, startVertex, primitiveCount, layers, count);
}

}  // namespace d3d9
