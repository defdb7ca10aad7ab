#pragma once
// The 3D device layer: the part of a Direct3D 9 style interface that the
// transition renderers draw with, carried out by OpenGL ES 3 through EGL on
// Mesa's surfaceless platform. There is no window: a device renders into an
// off-screen framebuffer of its back-buffer size, read back through a
// lockable back-buffer surface.
//
// Conventions kept from the interface it stands in for: row-vector matrices,
// a left-handed clip space with depth 0..1, colours as 0xAARRGGBB words, and
// A8R8G8B8 texels and back-buffer pixels stored as bytes B, G, R, A.
//
// Threads: a device is not for two threads at once. It binds its GL context
// to whichever thread calls it; that thread must call
// d3d9::ReleaseCurrentThread() before another thread may use the device.
// Objects are reference counted (AddRef/Release) and may be released on any
// thread.
#include "win32/istream.h"  // HRESULT and its success tests
#include "win32/wintypes.h"

using D3DCOLOR = DWORD;

constexpr UINT D3D_SDK_VERSION = 32;
constexpr UINT D3DADAPTER_DEFAULT = 0;

constexpr HRESULT D3D_OK = 0;
constexpr HRESULT D3DERR_INVALIDCALL = static_cast<HRESULT>(0x8876086C);
constexpr HRESULT D3DERR_NOTAVAILABLE = static_cast<HRESULT>(0x8876086A);
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = static_cast<HRESULT>(0x8876017C);
constexpr HRESULT D3DERR_DEVICELOST = static_cast<HRESULT>(0x88760868);

enum D3DDEVTYPE { D3DDEVTYPE_HAL = 1 };

enum D3DFORMAT {
  D3DFMT_UNKNOWN = 0,
  D3DFMT_A8R8G8B8 = 21,
  D3DFMT_X8R8G8B8 = 22,
  D3DFMT_V8U8 = 60,  // two signed bytes per texel: du, then dv
  D3DFMT_INDEX16 = 101,
};

enum D3DPOOL { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1 };
enum D3DSWAPEFFECT { D3DSWAPEFFECT_DISCARD = 1 };
enum D3DBACKBUFFER_TYPE { D3DBACKBUFFER_TYPE_MONO = 0 };

enum D3DTRANSFORMSTATETYPE { D3DTS_VIEW = 2, D3DTS_PROJECTION = 3, D3DTS_WORLD = 256 };

enum D3DRENDERSTATETYPE {
  D3DRS_ZENABLE = 7,
  D3DRS_SRCBLEND = 19,
  D3DRS_DESTBLEND = 20,
  D3DRS_CULLMODE = 22,
  D3DRS_ALPHABLENDENABLE = 27,
  D3DRS_LIGHTING = 137,
  D3DRS_SEPARATEALPHABLENDENABLE = 206,
  D3DRS_SRCBLENDALPHA = 207,
  D3DRS_DESTBLENDALPHA = 208,
};

enum D3DCULL { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
enum D3DBLEND { D3DBLEND_ZERO = 1, D3DBLEND_ONE = 2, D3DBLEND_SRCALPHA = 5, D3DBLEND_INVSRCALPHA = 6 };

enum D3DTEXTURESTAGESTATETYPE {
  D3DTSS_COLOROP = 1,
  D3DTSS_COLORARG1 = 2,
  D3DTSS_COLORARG2 = 3,
  D3DTSS_ALPHAOP = 4,
  D3DTSS_ALPHAARG1 = 5,
  D3DTSS_ALPHAARG2 = 6,
  D3DTSS_BUMPENVMAT00 = 7,  // values are floats passed bit for bit as DWORD
  D3DTSS_BUMPENVMAT01 = 8,
  D3DTSS_BUMPENVMAT10 = 9,
  D3DTSS_BUMPENVMAT11 = 10,
  D3DTSS_TEXCOORDINDEX = 11,
};

enum D3DTEXTUREOP {
  D3DTOP_DISABLE = 1,
  D3DTOP_SELECTARG1 = 2,
  D3DTOP_SELECTARG2 = 3,
  D3DTOP_MODULATE = 4,
  // Offsets the next stage's texture coordinates by this stage's (du, dv)
  // texel times the stage's 2x2 bump matrix.
  D3DTOP_BUMPENVMAP = 22,
};

// Texture-stage arguments.
constexpr DWORD D3DTA_DIFFUSE = 0;
constexpr DWORD D3DTA_CURRENT = 1;
constexpr DWORD D3DTA_TEXTURE = 2;

enum D3DSAMPLERSTATETYPE {
  D3DSAMP_ADDRESSU = 1,
  D3DSAMP_ADDRESSV = 2,
  D3DSAMP_MAGFILTER = 5,
  D3DSAMP_MINFILTER = 6,
};
enum D3DTEXTUREADDRESS { D3DTADDRESS_WRAP = 1, D3DTADDRESS_CLAMP = 3 };
enum D3DTEXTUREFILTERTYPE { D3DTEXF_POINT = 1, D3DTEXF_LINEAR = 2 };

enum D3DPRIMITIVETYPE { D3DPT_TRIANGLELIST = 4, D3DPT_TRIANGLESTRIP = 5 };

// Flexible vertex formats: a position of three floats, then an optional
// diffuse colour, then 0 to 3 pairs of texture coordinates.
constexpr DWORD D3DFVF_XYZ = 0x002;
constexpr DWORD D3DFVF_DIFFUSE = 0x040;
constexpr DWORD D3DFVF_TEXCOUNT_MASK = 0xF00;
constexpr DWORD D3DFVF_TEXCOUNT_SHIFT = 8;
constexpr DWORD D3DFVF_TEX1 = 0x100;
constexpr DWORD D3DFVF_TEX2 = 0x200;
constexpr DWORD D3DFVF_TEX3 = 0x300;

constexpr DWORD D3DCLEAR_TARGET = 0x1;

constexpr DWORD D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
constexpr DWORD D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;
constexpr DWORD D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x10000;
constexpr DWORD D3DPRESENTFLAG_LOCKABLE_BACKBUFFER = 0x1;
constexpr DWORD D3DLOCK_READONLY = 0x10;

struct D3DCAPS9 {
  DWORD DevCaps;
  DWORD MaxTextureWidth;
  DWORD MaxTextureHeight;
};

struct D3DADAPTER_IDENTIFIER9 {
  char Description[512];  // the renderer's name, NUL-terminated
};

// Without a window the back-buffer size is given here (it must not be 0).
struct D3DPRESENT_PARAMETERS {
  UINT BackBufferWidth;
  UINT BackBufferHeight;
  D3DFORMAT BackBufferFormat;
  UINT BackBufferCount;
  D3DSWAPEFFECT SwapEffect;
  BOOL Windowed;
  DWORD Flags;
};

struct D3DSURFACE_DESC {
  D3DFORMAT Format;
  D3DPOOL Pool;
  UINT Width;
  UINT Height;
};

struct D3DLOCKED_RECT {
  int Pitch;
  void* pBits;
};

struct D3DVIEWPORT9 {
  DWORD X;
  DWORD Y;
  DWORD Width;
  DWORD Height;
  float MinZ;
  float MaxZ;
};

struct D3DCOLORVALUE {
  float r, g, b, a;
};

struct D3DMATERIAL9 {
  D3DCOLORVALUE Diffuse;
  D3DCOLORVALUE Ambient;
  D3DCOLORVALUE Specular;
  D3DCOLORVALUE Emissive;
  float Power;
};

// m[row][column]; a point is a row vector multiplied from the left.
struct D3DMATRIX {
  float m[4][4];
};

// Reference counting shared by every object of the layer.
class QV_API IUnknown9 {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  virtual ~IUnknown9() = default;
};

class QV_API IDirect3DSurface9 : public IUnknown9 {
 public:
  virtual HRESULT GetDesc(D3DSURFACE_DESC* desc) = 0;
  // The whole surface; only a lockable back buffer can be locked, read only.
  // Rows are top-down.
  virtual HRESULT LockRect(D3DLOCKED_RECT* locked, DWORD flags) = 0;
  virtual HRESULT UnlockRect() = 0;
};

// Textures have one level; the layer samples no mipmaps.
class QV_API IDirect3DTexture9 : public IUnknown9 {
 public:
  virtual DWORD GetLevelCount() = 0;
  virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
  // The whole level, rows top-down; the pixels are sent to the GL on unlock.
  virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, DWORD flags) = 0;
  virtual HRESULT UnlockRect(UINT level) = 0;
};

class QV_API IDirect3DVertexBuffer9 : public IUnknown9 {
 public:
  // size 0 locks from offset to the end.
  virtual HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) = 0;
  virtual HRESULT Unlock() = 0;
};

class QV_API IDirect3DIndexBuffer9 : public IUnknown9 {
 public:
  virtual HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) = 0;
  virtual HRESULT Unlock() = 0;
};

class QV_API IDirect3DDevice9 : public IUnknown9 {
 public:
  virtual HRESULT Clear(DWORD count, const void* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) = 0;
  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;
  // No window to show: finishes the frame so the back buffer can be read.
  virtual HRESULT Present() = 0;
  virtual HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** out) = 0;

  virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
  virtual HRESULT SetViewport(const D3DVIEWPORT9* viewport) = 0;
  virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
  virtual HRESULT SetMaterial(const D3DMATERIAL9* material) = 0;
  virtual HRESULT SetTexture(DWORD stage, IDirect3DTexture9* texture) = 0;
  virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) = 0;
  virtual HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) = 0;

  virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DTexture9** out) = 0;
  virtual HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                     IDirect3DVertexBuffer9** out) = 0;
  virtual HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DIndexBuffer9** out) = 0;

  virtual HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) = 0;
  virtual HRESULT SetFVF(DWORD fvf) = 0;
  virtual HRESULT SetIndices(IDirect3DIndexBuffer9* indices) = 0;
  virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) = 0;
  virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int baseVertex, UINT minIndex, UINT numVertices,
                                       UINT startIndex, UINT primitiveCount) = 0;
};

class QV_API IDirect3D9 : public IUnknown9 {
 public:
  virtual UINT GetAdapterCount() = 0;
  virtual HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) = 0;
  virtual HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) = 0;
  virtual HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                                  BOOL windowed) = 0;
  // The device's state starts at the interface's defaults (stage 0 modulates
  // texture and diffuse, lighting on, counter-clockwise culling, no blending).
  virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, DWORD behaviorFlags, D3DPRESENT_PARAMETERS* params,
                               IDirect3DDevice9** out) = 0;
};

// Null when no EGL display or GLES 3 context can be had (no driver, no GPU
// and no software renderer).
QV_EXTERN_C QV_API IDirect3D9* QV_STDCALL Direct3DCreate9(UINT sdkVersion);

namespace d3d9 {
// Unbinds the calling thread from whatever device it last used, so that
// another thread may use that device next.
QV_API void ReleaseCurrentThread();

// Two shortcuts for what a renderer does every frame, each the same as its
// interface form with one pass over the pixels fewer.
// Fills level 0 of an A8R8G8B8 texture from rows of its width x 4 bytes,
// `pitch` bytes apart (negative: bottom-up), as lock, copy and unlock would.
QV_API HRESULT FillTexture(IDirect3DTexture9* texture, const void* rows, int pitch);
// Copies a lockable back buffer into rows of its width x 4 bytes (B, G, R,
// A), `pitch` bytes apart, top row first, as lock and copy would.
QV_API HRESULT ReadBackBuffer(IDirect3DDevice9* device, void* rows, int pitch);

// Layers drawn as passes over each other: for each in turn, its texture set
// on the last enabled stage, the material's diffuse alpha set to its alpha,
// and DrawPrimitive(type, startVertex, primitiveCount); the device is left
// as after the last. Where the passes blend source alpha over the target,
// keep the target's alpha (separate factors zero and one), take alpha from
// the material (lit, no vertex colour) and go over a target holding only
// the colour of a clear made in the current viewport, all layers are drawn
// in one pass with the same bytes: the stages before the last are looked
// up once per pixel, and the target is written once.
struct Layer {
  IDirect3DTexture9* texture;
  float alpha;
};
QV_API HRESULT DrawLayers(IDirect3DDevice9* device, D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount,
                          const Layer* layers, UINT count);
}  // namespace d3d9
