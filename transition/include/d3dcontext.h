#pragma once
// The 3D device a library draws its 3D effects with, kept at the size of the
// frames being rendered, and the few services the renderers need around it.
// No window is needed: the device renders off screen.
//
// One device serves every caller of a context and must not draw on two
// threads at once, so a caller holds the context (CDirect3DContext::Hold)
// around everything it does for one frame: resize, drawing and read-back.
// Each service also holds it for its own duration. A resize re-creates the
// device on the calling thread.
#include "VideoFrame.h"
#include "d3d9/d3d9.h"

#include <mutex>

class CDirect3DContext {
 public:
  // Makes the device at 400 x 300. A failure is logged and leaves the
  // context without a device; every service then fails.
  CDirect3DContext();
  virtual ~CDirect3DContext();
  CDirect3DContext(const CDirect3DContext&) = delete;
  CDirect3DContext& operator=(const CDirect3DContext&) = delete;

  class Hold {
   public:
    explicit Hold(CDirect3DContext& context);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    CDirect3DContext& context_;
  };

  // Brings the back buffer to width x height (each cut to the device's
  // largest texture side) and re-creates the device when the size changes;
  // true when the device is ready at that size. Sizes below 1 are refused
  // and leave the device as it is.
  bool Resize(int width, int height);
  // World, view and projection for a frame of width x height centred on
  // the origin at z = 0, one pixel per scene unit, and the viewport.
  void SetCamera(int width, int height);
  // A texture of the frame's size holding its pixels.
  bool CreateTextureFromFrame(IDirect3DTexture9** out, const tagVideoFrame& frame);
  // Buffers of the given length: vertices of XYZ | DIFFUSE | TEX1 (any
  // format may be drawn from them), 16-bit indices.
  bool MakeVertexBuffer(IDirect3DVertexBuffer9** out, int bytes);
  bool MakeIndexBuffer(IDirect3DIndexBuffer9** out, int bytes);
  // Copies the back buffer into the frame; a frame of another shape gets the
  // picture scaled to fit, centred, between transparent black bands.
  bool ReadBackFrame(const tagVideoFrame& frame);

  int Width();
  int Height();
  IDirect3D9* Direct3D();        // null when creation failed
  IDirect3DDevice9* Device();    // null when creation failed
  int MaxTextureWidth();         // 0 without a device
  int MaxTextureHeight();

 private:
  bool InitDevice();
  void ReleaseDevice();

  std::recursive_mutex mutex_;
  int holds_ = 0;
  int width_ = 400;
  int height_ = 300;
  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* device_ = nullptr;
  D3DCAPS9 caps_ = {};
};

// The library's one context, made on the first call.
CDirect3DContext* GetDirect3DContext();

// Sets every byte of the frame's pixel rows to zero (transparent black).
void ZeroFrame(const tagVideoFrame& frame);
// The frame has a pixel buffer, positive sides and rows of at least width
// pixels.
bool FrameHasPixels(const tagVideoFrame* frame);
