/*
 * Wraps one Direct3D 9 device whose back buffer serves as a canvas: a caller sizes it, sets the
 * camera, uploads pictures as textures, draws, and copies the result into a frame in memory.
 * Callers share one context, and a Hold serialises them on its mutex; InitDevice and ReleaseDevice
 * take none and rely on their caller's. Having no device is an ordinary state, in which the
 * methods that need one return false, null or zero, or do nothing. A change of size replaces the
 * device, so textures and buffers made from the old one must be made again.
 */
#include "d3dcontext.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "d3d9/d3dx9.h"
#include "qvlog.h"

namespace {

// Fixes the vertex layout as three position floats, a 32-bit colour and one pair of texture
// coordinates, 24 bytes in that order; vertex data written to the buffers must match it.
constexpr DWORD kVertexFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// The pitch may be negative, in which case row 0 lies highest in memory and later rows step
// downwards. The product is taken in pointer width so that large frames don't overflow an int.
unsigned char* Row(const tagVideoFrame& frame, int y) { return frame.bits + static_cast<ptrdiff_t>(y) * frame.pitch; }

// The comparison is unsigned, so a negative value counts as huge and also comes back as max.
int Cap(int value, DWORD max) { return static_cast<DWORD>(value) > max ? static_cast<int>(max) : value; }

}  // namespace

// A pitch of either sign passes if a row holds four bytes per pixel: a width of 320 needs at least
// 1280. Widening to 64 bits keeps both the absolute value and the product from overflowing.
bool FrameHasPixels(const tagVideoFrame* frame) {
  return frame && frame->bits && frame->width > 0 && frame->height > 0 &&
         std::abs(static_cast<int64_t>(frame->pitch)) >= static_cast<int64_t>(frame->width) * 4;
}

// Clears only the pixels of each row, leaving any padding between rows untouched.
void ZeroFrame(const tagVideoFrame& frame) {
  for (int y = 0; y < frame.height; ++y) std::memset(Row(frame, y), 0, static_cast<size_t>(frame.width) * 4);
}

// The count is raised after locking because the mutex is what guards it.
CDirect3DContext::Hold::Hold(CDirect3DContext& context) : context_(context) {
  context_.mutex_.lock();
  ++context_.holds_;
}

CDirect3DContext::Hold::~Hold() {
  // The outermost hold lets go of the device's GL binding, so that the next
  // holder may be another thread.
  if (--context_.holds_ == 0) d3d9::ReleaseCurrentThread();
  // Unlocking comes last: the binding must be released while no other thread can enter.
  context_.mutex_.unlock();
}

CDirect3DContext::CDirect3DContext() {
  Hold hold(*this);
  InitDevice();
}

CDirect3DContext::~CDirect3DContext() {
  Hold hold(*this);
  ReleaseDevice();
}

int CDirect3DContext::Width() {
  Hold hold(*this);
  return width_;
}

int CDirect3DContext::Height() {
  Hold hold(*this);
  return height_;
}

IDirect3D9* CDirect3DContext::Direct3D() {
  Hold hold(*this);
  return d3d_;
}

// The lock ends with this call and no reference is added. A caller that draws needs a Hold of its
// own around the whole sequence, and the pointer is good only until Resize replaces the device.
IDirect3DDevice9* CDirect3DContext::Device() {
  Hold hold(*this);
  return device_;
}

int CDirect3DContext::MaxTextureWidth() {
  Hold hold(*this);
  return device_ ? static_cast<int>(caps_.MaxTextureWidth) : 0;
}

int CDirect3DContext::MaxTextureHeight() {
  Hold hold(*this);
  return device_ ? static_cast<int>(caps_.MaxTextureHeight) : 0;
}

// Leaves width_ and height_ alone, since InitDevice builds the next back buffer from them.
void CDirect3DContext::ReleaseDevice() {
  if (device_) device_->Release();
  if (d3d_) d3d_->Release();
  device_ = nullptr;
  d3d_ = nullptr;
}

// If CreateDevice fails, d3d_ stays set while device_ is null, so testing d3d_ alone doesn't show
// that drawing is possible.
bool CDirect3DContext::InitDevice() {
  d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
  if (!d3d_) {
    OrvoPrintfTextA("Failed to Create Device.");
    return false;
  }
  // Cleared first so that limits from an earlier device don't survive a failed query.
  caps_ = {};
  if (SUCCEEDED(d3d_->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps_)))
    OrvoPrintfTextA("Adapter Support Max Texture Width and height(%dx%d)", static_cast<int>(caps_.MaxTextureWidth),
                    static_cast<int>(caps_.MaxTextureHeight));
  const UINT adapters = d3d_->GetAdapterCount();
  for (UINT i = 0; i < adapters; ++i) {
    D3DADAPTER_IDENTIFIER9 id;
    if (SUCCEEDED(d3d_->GetAdapterIdentifier(i, 0, &id)))
      OrvoPrintfTextA("%d adapter: %s", static_cast<int>(i + 1), id.Description);
  }
  if (FAILED(d3d_->CheckDeviceType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, TRUE))) {
    OrvoPrintfTextA("Default Adapter can't support 32 ARGB.(hr)");
    d3d_->Release();
    d3d_ = nullptr;
    return false;
  }
  OrvoPrintfTextA("Default Adapter supprot 32 ARGB.");

  D3DPRESENT_PARAMETERS pp = {};
  pp.BackBufferWidth = static_cast<UINT>(width_);
  pp.BackBufferHeight = static_cast<UINT>(height_);
  pp.BackBufferFormat = D3DFMT_A8R8G8B8;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.Windowed = TRUE;
  // ReadBackFrame's slower path locks the back buffer, which Direct3D 9 refuses without this flag.
  pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  const DWORD processing = (caps_.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) ? D3DCREATE_HARDWARE_VERTEXPROCESSING
                                                                           : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
  const HRESULT hr = d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, processing, &pp, &device_);
  if (FAILED(hr)) {
    OrvoPrintfTextA("Failed to Create Device.(%x)", static_cast<unsigned>(hr));
    device_ = nullptr;
    return false;
  }
  // Render states belong to the device and are set again for each new one. Without culling, a face
  // turned away from the viewer is still drawn; without lighting, the vertex colours apply
  // directly, as the vertices carry no normals.
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  device_->SetRenderState(D3DRS_ZENABLE, TRUE);
  return true;
}

// Sizes are capped before they are compared. With a limit of 4096, asking for 5000 twice builds
// the device once, because the second request also becomes 4096. An unchanged size never retries a
// failed device; it just returns false.
bool CDirect3DContext::Resize(int width, int height) {
  Hold hold(*this);
  if (width < 1 || height < 1) return false;
  if (device_) {
    width = Cap(width, caps_.MaxTextureWidth);
    height = Cap(height, caps_.MaxTextureHeight);
  }
  if (width == width_ && height == height_) return device_ != nullptr;
  width_ = width;
  height_ = height;
  ReleaseDevice();
  return InitDevice();
}

void CDirect3DContext::SetCamera(int width, int height) {
  Hold hold(*this);
  if (!device_) return;
  const float w = static_cast<float>(Cap(width, caps_.MaxTextureWidth));
  const float h = static_cast<float>(Cap(height, caps_.MaxTextureHeight));
  D3DXMATRIX world, view, projection;
  D3DXMatrixIdentity(&world);
  device_->SetTransform(D3DTS_WORLD, &world);
  // Seen from 2w away with a vertical field of 2 atan(h / 4w), the w x h
  // rectangle at z = 0 fills the view exactly: one texel per pixel.
  const D3DXVECTOR3 eye{0.0f, 0.0f, -2.0f * w}, at{0.0f, 0.0f, 0.0f}, up{0.0f, 1.0f, 0.0f};
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  device_->SetTransform(D3DTS_VIEW, &view);
  // With the near plane at -w/2 and the far plane at w, a point at view distance z gets depth 2/3
  // + w/(3z). The picture plane at 2w lands at about 0.83, and anything nearer than w is clipped.
  // Depth falls as distance grows, the reverse of the usual order, so changing these planes can
  // also change which surface wins a depth test.
  D3DXMatrixPerspectiveFovLH(&projection, 2.0f * std::atan(h / (4.0f * w)), w / h, -w / 2.0f, w);
  device_->SetTransform(D3DTS_PROJECTION, &projection);
  const D3DVIEWPORT9 viewport = {0, 0, static_cast<DWORD>(w), static_cast<DWORD>(h), 0.0f, 1.0f};
  device_->SetViewport(&viewport);
}

// On success the caller owns the texture and must release it; on failure *out is null, provided
// out itself isn't.
bool CDirect3DContext::CreateTextureFromFrame(IDirect3DTexture9** out, const tagVideoFrame& frame) {
  Hold hold(*this);
  if (!out) return false;
  *out = nullptr;
  if (!d3d_ || !device_ || !FrameHasPixels(&frame)) return false;
  IDirect3DTexture9* texture = nullptr;
  // The managed pool allows the plain lock used below, which a non-dynamic texture in the default
  // pool would refuse.
  const HRESULT hr = device_->CreateTexture(static_cast<UINT>(frame.width), static_cast<UINT>(frame.height), 0, 0,
                                            D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture);
  if (FAILED(hr)) {
    OrvoPrintfTextA("Failed to Create Texture(hr=%x)", static_cast<unsigned>(hr));
    return false;
  }
  D3DSURFACE_DESC desc;
  D3DLOCKED_RECT locked;
  bool filled = false;
  // The frame's rows go to the device in one step where it can take them
  // so, else through a lock.
  if (SUCCEEDED(d3d9::FillTexture(texture, frame.bits, frame.pitch))) {
    filled = true;
  } else if (SUCCEEDED(texture->GetLevelDesc(0, &desc)) && SUCCEEDED(texture->LockRect(0, &locked, 0))) {
    auto* dst = static_cast<unsigned char*>(locked.pBits);
    if (locked.Pitch == frame.pitch) {
      std::memcpy(dst, frame.bits, static_cast<size_t>(frame.pitch) * frame.height);
    } else {
      // Rows of different length share only the shorter one: a frame pitch of 400 against a
      // texture pitch of 512 copies 400 bytes a row.
      const size_t row = static_cast<size_t>(std::min(std::abs(locked.Pitch), std::abs(frame.pitch)));
      for (int y = 0; y < frame.height; ++y) std::memcpy(dst + static_cast<ptrdiff_t>(y) * locked.Pitch, Row(frame, y), row);
    }
    filled = SUCCEEDED(texture->UnlockRect(0));
  }
  if (!filled) {
    texture->Release();
    return false;
  }
  *out = texture;
  return true;
}

// The size is in bytes, so four vertices of this layout need 96. The caller owns the buffer.
bool CDirect3DContext::MakeVertexBuffer(IDirect3DVertexBuffer9** out, int bytes) {
  Hold hold(*this);
  if (!out) return false;
  *out = nullptr;
  if (!d3d_ || !device_ || bytes <= 0) return false;
  return SUCCEEDED(device_->CreateVertexBuffer(static_cast<UINT>(bytes), 0, kVertexFvf, D3DPOOL_DEFAULT, out));
}

// Indices are 16 bits wide: two separate triangles take six of them, 12 bytes.
bool CDirect3DContext::MakeIndexBuffer(IDirect3DIndexBuffer9** out, int bytes) {
  Hold hold(*this);
  if (!out) return false;
  *out = nullptr;
  if (!d3d_ || !device_ || bytes <= 0) return false;
  return SUCCEEDED(device_->CreateIndexBuffer(static_cast<UINT>(bytes), 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, out));
}

// Tries a direct read when the sizes match, then falls back to locking the surface and copying or
// scaling. GetBackBuffer adds a reference, so every exit after it releases the surface.
bool CDirect3DContext::ReadBackFrame(const tagVideoFrame& frame) {
  Hold hold(*this);
  if (!d3d_ || !device_ || !FrameHasPixels(&frame)) return false;
  IDirect3DSurface9* surface = nullptr;
  if (FAILED(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface))) return false;
  D3DSURFACE_DESC desc;
  if (FAILED(surface->GetDesc(&desc))) {
    surface->Release();
    OrvoPrintfTextA("Failed to Get Surface Description.");
    return false;
  }
  // Of the same size, every pixel is written straight from the device, so
  // nothing is cleared first.
  if (desc.Width == static_cast<UINT>(frame.width) && desc.Height == static_cast<UINT>(frame.height) &&
      SUCCEEDED(d3d9::ReadBackBuffer(device_, frame.bits, frame.pitch))) {
    surface->Release();
    return true;
  }
  D3DLOCKED_RECT locked;
  if (const HRESULT hr = surface->LockRect(&locked, D3DLOCK_READONLY); FAILED(hr)) {
    OrvoPrintfTextA("Failed to Get Surface HDC(%x).", static_cast<unsigned>(hr));
    surface->Release();
    return false;
  }
  // Scaling may not cover the whole frame; the bars left over stay zero, which is transparent
  // black.
  ZeroFrame(frame);
  const auto* src = static_cast<const unsigned char*>(locked.pBits);
  const int64_t fw = frame.width, fh = frame.height, sw = desc.Width, sh = desc.Height;
  if (fw == sw && fh == sh) {
    for (int y = 0; y < frame.height; ++y) std::memcpy(Row(frame, y), src + y * locked.Pitch, fw * 4);
  } else {
    // Fit keeping the aspect, centred; nearest pixel, copied as is.
    int64_t x0 = 0, y0 = 0, w = fw, h = fh;
    // Cross-multiplying compares the aspects without division. A 320x240 surface in a 400x400
    // frame gives 96000 < 128000, so h = 300 and y0 = 50; in a 400x225 frame the other branch
    // gives w = 300 and x0 = 50.
    if (fw * sh < fh * sw) {
      h = fw * sh / sw;
      y0 = (fh - h) >> 1;
    } else {
      w = fh * sw / sh;
      x0 = (fw - w) / 2;
    }
    for (int64_t y = 0; y < h; ++y) {
      // Samples at pixel centres: shrinking four rows to two picks rows 1 and 3, not 0 and 2.
      const auto* srcRow = reinterpret_cast<const uint32_t*>(src + ((2 * y + 1) * sh / (2 * h)) * locked.Pitch);
      auto* dstRow = reinterpret_cast<uint32_t*>(Row(frame, static_cast<int>(y0 + y))) + x0;
      for (int64_t x = 0; x < w; ++x) dstRow[x] = srcRow[(2 * x + 1) * sw / (2 * w)];
    }
  }
  surface->UnlockRect();
  surface->Release();
  return true;
}

// The first call creates the device too. The context is returned even if that failed, so callers
// learn of it from the methods' results.
CDirect3DContext* GetDirect3DContext() {
  // Lives for the process, as the device is wanted until the very end.
  static CDirect3DContext* context = new CDirect3DContext();
  return context;
}
