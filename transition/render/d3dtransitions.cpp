#include "render/d3dtransitions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "d3d9/d3dx9.h"
#include "d3dcontext.h"
#include "qvlog.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr DWORD kQuadFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr DWORD kWaveFvf = D3DFVF_XYZ | D3DFVF_TEX3;

struct QuadVertex {
  float x, y, z;
  D3DCOLOR diffuse;  // not read by the texture stages
  float u, v;
};
static_assert(sizeof(QuadVertex) == 24);

struct WaveVertex {
  float x, y, z;
  float tex[3][2];  // wave map, then the frame twice
};
static_assert(sizeof(WaveVertex) == 36);

// One reference to a device object, given back on scope exit.
template <class T>
class Held {
 public:
  Held() = default;
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() {
    if (object_) object_->Release();
  }
  T** Out() { return &object_; }
  T* get() const { return object_; }

 private:
  T* object_ = nullptr;
};

// position / duration, kept within the transition: a position outside it
// shows the nearer end, and an empty transition is over.
double ExactProgress(int64_t duration, int64_t position) {
  if (duration <= 0) return 1.0;
  return static_cast<double>(std::clamp<int64_t>(position, 0, duration)) / static_cast<double>(duration);
}
float Progress(int64_t duration, int64_t position) { return static_cast<float>(ExactProgress(duration, position)); }

// The part of a texture its frame fills (the texture may be larger).
struct Extent {
  float u = 1, v = 1;
};

Extent ExtentOf(IDirect3DTexture9* texture, const tagVideoFrame& frame) {
  D3DSURFACE_DESC desc;
  if (FAILED(texture->GetLevelDesc(0, &desc)) || desc.Width == 0 || desc.Height == 0) return {};
  return {static_cast<float>(frame.width) / static_cast<float>(desc.Width),
          static_cast<float>(frame.height) / static_cast<float>(desc.Height)};
}

template <class Buffer, class T>
bool Fill(Buffer* buffer, const std::vector<T>& items) {
  void* data = nullptr;
  if (FAILED(buffer->Lock(0, 0, &data, 0))) return false;
  std::memcpy(data, items.data(), items.size() * sizeof(T));
  return SUCCEEDED(buffer->Unlock());
}

D3DXMATRIX RotationY(float angle) {
  D3DXMATRIX m;
  return *D3DXMatrixRotationY(&m, angle);
}

D3DXMATRIX Translation(float x, float y = 0) {
  D3DXMATRIX m;
  return *D3DXMatrixTranslation(&m, x, y, 0);
}

D3DXMATRIX Identity() {
  D3DXMATRIX m;
  return *D3DXMatrixIdentity(&m);
}

// Stage 0 shows the texture as it is, opaque.
void ShowTexture(IDirect3DDevice9* device, IDirect3DTexture9* texture) {
  device->SetTexture(0, texture);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

using SceneFn = std::function<bool(CDirect3DContext&, IDirect3DDevice9*, const tagVideoFrame& a,
                                   const tagVideoFrame& b)>;

// What every 3D transition does around its own scene: hold the context for
// the whole frame, size it to the result frame, aim the camera at A; the
// scene is made and drawn by `draw`; then the result frame is read back.
bool RenderScene(const tagTransitionFrames* frames, const SceneFn& draw) {
  if (!frames) return false;
  CDirect3DContext* context = GetDirect3DContext();
  if (!context) return false;
  CDirect3DContext::Hold hold(*context);
  IDirect3DDevice9* device = context->Device();
  if (!context->Direct3D() || !device) return false;
  const tagVideoFrame* out = frames->out;
  if (!out) return false;
  const bool resize = out->width != context->Width() || out->height != context->Height();
  if (resize && (out->width < 1 || out->height < 1)) {
    OrvoPrintfTextA("Error resize width and height(%dx%d)", out->width, out->height);
    return false;
  }
  const tagVideoFrame* a = frames->from;
  const tagVideoFrame* b = frames->to;
  // The scene is laid out for A's size and read back at the result's: all
  // three must agree, or the picture would be cut or misplaced.
  if (!FrameHasPixels(a) || !FrameHasPixels(b) || !FrameHasPixels(out) || a->width != out->width ||
      a->height != out->height || b->width != out->width || b->height != out->height)
    return false;
  if (resize && !context->Resize(out->width, out->height)) return false;
  device = context->Device();
  context->SetCamera(a->width, a->height);
  if (!draw(*context, device, *a, *b)) return false;
  // The read-back writes every pixel (or clears what it leaves); only a
  // failed one leaves the frame to be cleared here.
  if (context->ReadBackFrame(*out)) return true;
  ZeroFrame(*out);
  return false;
}

// The frame as n side-by-side slices, slice i turned by worlds[i]. One
// slice is the whole frame.
bool DrawSlices(CDirect3DContext& context, IDirect3DDevice9* device, const tagVideoFrame& shown,
                const std::vector<D3DXMATRIX>& worlds) {
  const int n = static_cast<int>(worlds.size());
  Held<IDirect3DTexture9> texture;
  Held<IDirect3DVertexBuffer9> vertices;
  Held<IDirect3DIndexBuffer9> indices;
  if (!context.CreateTextureFromFrame(texture.Out(), shown) ||
      !context.MakeVertexBuffer(vertices.Out(), n * 4 * sizeof(QuadVertex)) ||
      !context.MakeIndexBuffer(indices.Out(), n * 6 * sizeof(uint16_t)))
    return false;

  const float w = static_cast<float>(shown.width), h = static_cast<float>(shown.height);
  const Extent e = ExtentOf(texture.get(), shown);
  std::vector<QuadVertex> quad;
  std::vector<uint16_t> order;
  for (int i = 0; i < n; ++i) {
    const float x0 = i * (w / n) - w / 2, x1 = x0 + w / n;
    const float u0 = i * (e.u / n), u1 = u0 + e.u / n;
    quad.insert(quad.end(), {{x0, -h / 2, 0, kBlack, u0, e.v},
                             {x0, h / 2, 0, kBlack, u0, 0},
                             {x1, h / 2, 0, kBlack, u1, 0},
                             {x1, -h / 2, 0, kBlack, u1, e.v}});
    const uint16_t k = static_cast<uint16_t>(4 * i);
    order.insert(order.end(), {k, uint16_t(k + 1), uint16_t(k + 2), k, uint16_t(k + 2), uint16_t(k + 3)});
  }
  if (!Fill(vertices.get(), quad) || !Fill(indices.get(), order)) return false;

  device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
  device->BeginScene();
  ShowTexture(device, texture.get());
  device->SetStreamSource(0, vertices.get(), 0, sizeof(QuadVertex));
  device->SetFVF(kQuadFvf);
  device->SetIndices(indices.get());
  // Each slice reads the first six indices from its own four vertices.
  for (int i = 0; i < n; ++i) {
    device->SetTransform(D3DTS_WORLD, &worlds[i]);
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4 * i, 0, 4, 0, 2);
  }
  device->EndScene();
  device->Present();
  return true;
}

// B lies flat and A swings open on its left edge over it (or the other way
// round), t the door's angle: 0 closed, pi flat beyond the left edge.
bool DrawDoor(CDirect3DContext& context, IDirect3DDevice9* device, const tagVideoFrame& a, const tagVideoFrame& b,
              bool aIsDoor, double t) {
  const tagVideoFrame& lying = aIsDoor ? b : a;
  const tagVideoFrame& swinging = aIsDoor ? a : b;
  Held<IDirect3DTexture9> flatTexture, doorTexture;
  Held<IDirect3DVertexBuffer9> vertices;
  Held<IDirect3DIndexBuffer9> indices;
  if (!context.CreateTextureFromFrame(flatTexture.Out(), lying) ||
      !context.MakeVertexBuffer(vertices.Out(), 4 * sizeof(QuadVertex)) ||
      !context.MakeIndexBuffer(indices.Out(), 6 * sizeof(uint16_t)))
    return false;
  const float w = static_cast<float>(a.width), h = static_cast<float>(a.height);
  const Extent e = ExtentOf(flatTexture.get(), lying);  // serves both textures
  const std::vector<QuadVertex> quad = {{-w / 2, -h / 2, 0, kBlack, 0, e.v},
                                        {-w / 2, h / 2, 0, kBlack, 0, 0},
                                        {w / 2, h / 2, 0, kBlack, e.u, 0},
                                        {w / 2, -h / 2, 0, kBlack, e.u, e.v}};
  if (!Fill(vertices.get(), quad) || !Fill(indices.get(), std::vector<uint16_t>{0, 1, 2, 0, 2, 3})) return false;

  // About the hinge at the left edge: (x, z) -> (x cos t, x sin t) there,
  // so the free edge swings away from the viewer.
  const float c = static_cast<float>(std::cos(t)), s = static_cast<float>(std::sin(t));
  const D3DXMATRIX swing(c, 0, s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
  const float w2 = static_cast<float>(a.width / 2), h2 = static_cast<float>(a.height / 2);
  const D3DXMATRIX door = Translation(w2, h2) * swing * Translation(-w2, -h2);
  const D3DXMATRIX flat = Identity();

  // No clear: the flat picture, drawn opaque first, covers the whole target.
  device->BeginScene();
  device->SetStreamSource(0, vertices.get(), 0, sizeof(QuadVertex));
  device->SetFVF(kQuadFvf);
  device->SetIndices(indices.get());
  ShowTexture(device, flatTexture.get());
  device->SetTransform(D3DTS_WORLD, &flat);
  device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2);
  device->EndScene();
  // Presented now, the flat picture is drawn by the renderer's threads while
  // the door's picture is sent to the device.
  device->Present();
  if (!context.CreateTextureFromFrame(doorTexture.Out(), swinging)) return false;
  device->BeginScene();
  // Blending with factors one and zero: the door stays opaque.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  ShowTexture(device, doorTexture.get());
  device->SetTransform(D3DTS_WORLD, &door);
  device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->EndScene();
  device->Present();
  return true;
}

// The wave map: diagonal waves, two periods across, (du, dv) of amplitude
// 64 per texel. Only constants go in, so it is computed once.
constexpr int kWaveSize = 256;

const std::vector<signed char>& WaveTexels() {
  static const std::vector<signed char> texels = [] {
    std::vector<signed char> t(kWaveSize * kWaveSize * 2);
    for (int y = 0; y < kWaveSize; ++y)
      for (int x = 0; x < kWaveSize; ++x) {
        const float sx = static_cast<float>(x / 256.0 - 0.5), sy = static_cast<float>(y / 256.0 - 0.5);
        const float s = sx + sy;
        const float w = static_cast<float>(s * 4 * kPi);
        t[(y * kWaveSize + x) * 2] = static_cast<signed char>(std::cos(w) * 64);
        t[(y * kWaveSize + x) * 2 + 1] = static_cast<signed char>(std::sin(w) * 64);
      }
    return t;
  }();
  return texels;
}

bool MakeWaveMap(IDirect3DDevice9* device, IDirect3DTexture9** out) {
  if (FAILED(device->CreateTexture(kWaveSize, kWaveSize, 1, 0, D3DFMT_V8U8, D3DPOOL_MANAGED, out))) return false;
  D3DLOCKED_RECT locked;
  if (FAILED((*out)->LockRect(0, &locked, 0))) return false;
  const std::vector<signed char>& texels = WaveTexels();
  for (int y = 0; y < kWaveSize; ++y)
    std::memcpy(static_cast<char*>(locked.pBits) + y * locked.Pitch, &texels[y * kWaveSize * 2], kWaveSize * 2);
  return SUCCEEDED((*out)->UnlockRect(0));
}

DWORD FloatBits(float f) {
  DWORD d;
  std::memcpy(&d, &f, sizeof d);
  return d;
}

void SetBumpMatrix(IDirect3DDevice9* device, float scale) {
  device->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, FloatBits(scale));
  device->SetTextureStageState(0, D3DTSS_BUMPENVMAT01, FloatBits(0));
  device->SetTextureStageState(0, D3DTSS_BUMPENVMAT10, FloatBits(0));
  device->SetTextureStageState(0, D3DTSS_BUMPENVMAT11, FloatBits(scale));
}

// The device states the wave changes, put back to what the other 3D
// transitions expect however the wave ends.
class WaveStates {
 public:
  explicit WaveStates(IDirect3DDevice9* device) : device_(device) {
    device_->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
    SetBumpMatrix(device_, 0.01f);
    device_->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetSamplerState(1, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device_->SetSamplerState(1, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device_->SetRenderState(D3DRS_LIGHTING, TRUE);
  }
  ~WaveStates() {
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    SetBumpMatrix(device_, 0);
    device_->SetSamplerState(1, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device_->SetSamplerState(1, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    device_->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, FALSE);
    device_->SetRenderState(D3DRS_SRCBLENDALPHA, D3DBLEND_ONE);
    device_->SetRenderState(D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO);
  }
  WaveStates(const WaveStates&) = delete;
  WaveStates& operator=(const WaveStates&) = delete;

 private:
  IDirect3DDevice9* device_;
};

// A rippled crossfade: A at 1 - q over black, then B at q over that, both
// looked up through the scrolling wave map.
bool DrawWave(CDirect3DContext& context, IDirect3DDevice9* device, const tagVideoFrame& a, const tagVideoFrame& b,
              double q) {
  Held<IDirect3DTexture9> textureA, textureB, wave;
  Held<IDirect3DVertexBuffer9> vertices;
  if (!context.CreateTextureFromFrame(textureA.Out(), a) || !context.CreateTextureFromFrame(textureB.Out(), b) ||
      !context.MakeVertexBuffer(vertices.Out(), 4 * sizeof(WaveVertex)))
    return false;
  const float w = static_cast<float>(a.width), h = static_cast<float>(a.height);
  const Extent e = ExtentOf(textureA.get(), a);
  const float j = static_cast<float>(0.5 * q);  // the map scrolls by half its height
  const std::vector<WaveVertex> strip = {{-w / 2, -h / 2, 0, {{0, j + 0.5f}, {0, e.v}, {0, e.v}}},
                                         {-w / 2, h / 2, 0, {{0, j}, {0, 0}, {0, 0}}},
                                         {w / 2, -h / 2, 0, {{1, j}, {e.u, e.v}, {e.u, e.v}}},
                                         {w / 2, h / 2, 0, {{1, j + 0.5f}, {e.u, 0}, {e.u, 0}}}};
  if (!Fill(vertices.get(), strip)) return false;

  WaveStates states(device);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
  device->BeginScene();
  if (!MakeWaveMap(device, wave.Out())) {
    device->EndScene();
    return false;
  }
  device->SetTexture(0, wave.get());
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // The passes' weights blend the colours only: the result keeps the
  // clear's opaque alpha, as every other transition's does. Blended like
  // the colours, it would sink to 5/8 of opaque at the middle, and the
  // picture, darker there by design, would dim once more wherever it is
  // laid over something.
  device->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLENDALPHA, D3DBLEND_ZERO);
  device->SetRenderState(D3DRS_DESTBLENDALPHA, D3DBLEND_ONE);
  device->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device->SetStreamSource(0, vertices.get(), 0, sizeof(WaveVertex));
  device->SetFVF(kWaveFvf);
  // Lit without lights, a vertex carries only the material's alpha: each
  // pass's weight. Drawn as layers, the device runs both passes in one,
  // looking the wave map up once per pixel.
  D3DMATERIAL9 material = {};
  material.Diffuse = {1, 1, 1, 1};
  device->SetMaterial(&material);
  const d3d9::Layer passes[] = {{textureA.get(), static_cast<float>(1 - q)}, {textureB.get(), static_cast<float>(q)}};
  d3d9::DrawLayers(device, D3DPT_TRIANGLESTRIP, 0, 2, passes, 2);
  device->EndScene();
  device->Present();
  return true;
}

}  // namespace

bool QV_STDCALL Render3DRotate(const tagTransitionFrames* frames, int64_t duration, int64_t position) {
  return RenderScene(frames, [&](CDirect3DContext& context, IDirect3DDevice9* device, const tagVideoFrame& a,
                                 const tagVideoFrame& b) {
    // A turns away to edge-on at the middle, B turns on from edge-on.
    const float p = Progress(duration, position);
    const bool first = p < 0.5f;
    return DrawSlices(context, device, first ? a : b, {RotationY((first ? p : p + 1) * kPi)});
  });
}

bool QV_STDCALL Render3DRotateTwoDoors(const tagTransitionFrames* frames, int64_t duration, int64_t position) {
  return RenderScene(frames, [&](CDirect3DContext& context, IDirect3DDevice9* device, const tagVideoFrame& a,
                                 const tagVideoFrame& b) {
    // Halves hinged on the centre line fold away, then B's unfold.
    const float p = Progress(duration, position);
    const bool first = p < 0.5f;
    const float t = first ? p * kPi : (1 - p) * kPi;
    return DrawSlices(context, device, first ? a : b, {RotationY(t), RotationY(-t)});
  });
}

bool QV_STDCALL Render3DRotateDbl(const tagTransitionFrames* frames, int64_t duration, int64_t position) {
  return RenderScene(frames, [&](CDirect3DContext& context, IDirect3DDevice9* device, const tagVideoFrame& a,
                                 const tagVideoFrame& b) {
    // Each half turns about its own centre line.
    const float p = Progress(duration, position);
    const bool first = p < 0.5f;
    const float angle = first ? p * kPi : p * kPi - kPi;
    const float quarter = static_cast<float>(a.width) * 0.25f;
    return DrawSlices(context, device, first ? a : b,
                      {Translation(quarter) * RotationY(angle) * Translation(-quarter),
                       Translation(-quarter) * RotationY(-angle) * Translation(quarter)});
  });
}

bool QV_STDCALL Render3DRotateCurtain(const tagTransitionFrames* frames, int64_t duration, int64_t position) {
  return RenderScene(frames, [&](CDirect3DContext& context, IDirect3DDevice9* device, const tagVideoFrame& a,
                                 const tagVideoFrame& b) {
    // Ten strips, each turning about its own centre line.
    const float p = Progress(duration, position);
    const bool first = p <= 0.5f;
    const float t = first ? p * kPi : kPi - p * kPi;
    const float w = static_cast<float>(a.width);
    std::vector<D3DXMATRIX> worlds;
    for (int i = 0; i < 10; ++i) {
      const float cx = w / 20 - w / 2 + i * (w / 10);
      worlds.push_back(Translation(-cx) * RotationY(t) * Translation(cx));
    }
    return DrawSlices(context, device, first ? a : b, worlds);
  });
}

bool QV_STDCALL Render3DOpenDoor(const tagTransitionFrames* frames, int64_t duration, int64_t position) {
  return RenderScene(frames, [&](CDirect3DContext& context, IDirect3DDevice9* device, const tagVideoFrame& a,
                                 const tagVideoFrame& b) {
    return DrawDoor(context, device, a, b, true, double{kPi} * ExactProgress(duration, position));
  });
}

bool QV_STDCALL Render3DCloseDoor(const tagTransitionFrames* frames, int64_t duration, int64_t position) {
  return RenderScene(frames, [&](CDirect3DContext& context, IDirect3DDevice9* device, const tagVideoFrame& a,
                                 const tagVideoFrame& b) {
    return DrawDoor(context, device, a, b, false, double{kPi} * (1 - ExactProgress(duration, position)));
  });
}

bool QV_STDCALL Render3DWaterWave(const tagTransitionFrames* frames, int64_t duration, int64_t position) {
  return RenderScene(frames, [&](CDirect3DContext& context, IDirect3DDevice9* device, const tagVideoFrame& a,
                                 const tagVideoFrame& b) {
    return DrawWave(context, device, a, b, ExactProgress(duration, position));
  });
}
