/*
 * Drives the Direct3D layer through its public interface and judges it by the codes it returns and
 * the pixels it leaves. Make opens the object and a device, tests draw vertices given in clip
 * coordinates, and ReadBack presents and then copies the back buffer out as 0xAARRGGBB words.
 * Derived fixtures add tables of stage and cull states, or a layered scene whose one-pass drawing
 * is compared with separate passes. TearDown releases the device and unbinds the thread's context,
 * so the next test starts without one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "d3d9/d3d9.h"

namespace {

// Copied into buffers byte for byte with sizeof as the stride, so order and size must match the
// format below: 12 + 4 + 8 = 24 bytes.
struct TexVertex {  // XYZ | DIFFUSE | TEX1
  float x, y, z;
  D3DCOLOR diffuse;
  float u, v;
};
constexpr DWORD kTexFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Without a colour in the vertex, the diffuse colour is white when lighting is off; when it is on,
// the alpha comes from the material.
struct PlainVertex {  // XYZ | TEX1
  float x, y, z;
  float u, v;
};

// In the bump tests stage 0 looks up the bump map with the first pair and stage 1 the picture with
// the second.
struct BumpVertex {  // XYZ | TEX2
  float x, y, z;
  float u0, v0, u1, v1;
};

// Stage states are DWORDs, so a bump matrix entry travels as the float's bit pattern: 1.0f goes in
// as 0x3F800000, not as 1.
DWORD Bits(float f) {
  DWORD d;
  std::memcpy(&d, &f, sizeof d);
  return d;
}

int Channel(uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

// Compares channel by channel, because a difference of one in red is 0x10000 in the whole word.
void ExpectNearArgb(uint32_t got, uint32_t want, int tolerance, const char* what) {
  for (int shift : {0, 8, 16, 24})
    EXPECT_NEAR(Channel(got, shift), Channel(want, shift), tolerance)
        << what << std::hex << ": got 0x" << got << " want 0x" << want;
}

template <class T>
void Put(IUnknown9* buffer, const std::vector<T>& items) {
  // The casts find out at run time which Lock to call. Offset and size 0 lock the whole buffer,
  // which the caller has made large enough for the items.
  void* data = nullptr;
  if (auto* vb = dynamic_cast<IDirect3DVertexBuffer9*>(buffer)) {
    ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, items.data(), items.size() * sizeof(T));
    ASSERT_EQ(vb->Unlock(), D3D_OK);
  } else {
    auto* ib = dynamic_cast<IDirect3DIndexBuffer9*>(buffer);
    ASSERT_EQ(ib->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, items.data(), items.size() * sizeof(T));
    ASSERT_EQ(ib->Unlock(), D3D_OK);
  }
}

// A device of w x h with identity transforms, so positions are clip
// coordinates: x and y in -1..1 fill the target.
class DeviceTest : public ::testing::Test {
 protected:
  // The default flag is what lets ReadBack lock the back buffer; a test that passes 0 can draw but
  // not read.
  void Make(UINT w, UINT h, DWORD flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) {
    w_ = w;
    h_ = h;
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr) << "no EGL display or GLES 3 context";
    D3DPRESENT_PARAMETERS pp = {w, h, D3DFMT_A8R8G8B8, 1, D3DSWAPEFFECT_DISCARD, TRUE, flags};
    ASSERT_EQ(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev_),
              D3D_OK);
  }
  // The device goes before the object that made it, and the binding last. The null checks cover a
  // Make that stopped early.
  void TearDown() override {
    if (dev_) dev_->Release();
    if (d3d_) d3d_->Release();
    d3d9::ReleaseCurrentThread();
  }

  // A texture whose texels are given as 0xAARRGGBB words, row by row.
  IDirect3DTexture9* Texture(UINT w, UINT h, const std::vector<uint32_t>& texels) {
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(dev_->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    D3DLOCKED_RECT lr;
    EXPECT_EQ(t->LockRect(0, &lr, 0), D3D_OK);
    // Copied row by row because the pitch is the texture's own and need not equal w * 4. The
    // caller owns the returned reference.
    for (UINT y = 0; y < h; ++y) std::memcpy(static_cast<char*>(lr.pBits) + y * lr.Pitch, &texels[y * w], w * 4);
    EXPECT_EQ(t->UnlockRect(0), D3D_OK);
    return t;
  }

  // Two triangles over the whole target, texture coordinates 0..1; the
  // vertices carry the diffuse colour, or none when it is 0.
  void DrawFullQuad(D3DCOLOR diffuse) {
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(dev_->CreateVertexBuffer(4 * sizeof(TexVertex), 0, kTexFvf, D3DPOOL_DEFAULT, &vb), D3D_OK);
    // Zero selects the layout without a colour, so transparent black cannot be given as a vertex
    // colour here.
    if (diffuse) {
      // Strip order: bottom left, top left, bottom right, top right. v is 1 at the bottom, so the
      // texture's first row lands at the top of the target.
      Put<TexVertex>(vb, {{-1, -1, 0.5f, diffuse, 0, 1},
                          {-1, 1, 0.5f, diffuse, 0, 0},
                          {1, -1, 0.5f, diffuse, 1, 1},
                          {1, 1, 0.5f, diffuse, 1, 0}});
    } else {
      Put<PlainVertex>(vb, {{-1, -1, 0.5f, 0, 1}, {-1, 1, 0.5f, 0, 0}, {1, -1, 0.5f, 1, 1}, {1, 1, 0.5f, 1, 0}});
    }
    const DWORD fvf = diffuse ? kTexFvf : D3DFVF_XYZ | D3DFVF_TEX1;
    // The stride has to follow the layout just written, 24 or 20 bytes, or later vertices would be
    // read from the wrong place.
    ASSERT_EQ(dev_->SetStreamSource(0, vb, 0, diffuse ? sizeof(TexVertex) : sizeof(PlainVertex)), D3D_OK);
    ASSERT_EQ(dev_->SetFVF(fvf), D3D_OK);
    ASSERT_EQ(dev_->BeginScene(), D3D_OK);
    ASSERT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    ASSERT_EQ(dev_->EndScene(), D3D_OK);
    vb->Release();
  }

  std::vector<uint32_t> ReadBack() {
    std::vector<uint32_t> out(w_ * h_);
    IDirect3DSurface9* s = nullptr;
    // Present is refused inside a scene, so callers end theirs first. Reading afterwards relies on
    // this layer keeping the picture, which D3DSWAPEFFECT_DISCARD does not promise in general.
    EXPECT_EQ(dev_->Present(), D3D_OK);
    EXPECT_EQ(dev_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &s), D3D_OK);
    D3DLOCKED_RECT lr;
    EXPECT_EQ(s->LockRect(&lr, D3DLOCK_READONLY), D3D_OK);
    for (UINT y = 0; y < h_; ++y) std::memcpy(&out[y * w_], static_cast<char*>(lr.pBits) + y * lr.Pitch, w_ * 4);
    s->UnlockRect();
    // GetBackBuffer handed out a reference of its own, given back here.
    s->Release();
    return out;
  }

  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* dev_ = nullptr;
  UINT w_ = 0, h_ = 0;
};

TEST_F(DeviceTest, AdapterReportsItsRendererAndLimits) {
  Make(4, 4);
  D3DADAPTER_IDENTIFIER9 id;
  ASSERT_EQ(d3d_->GetAdapterCount(), 1u);
  ASSERT_EQ(d3d_->GetAdapterIdentifier(0, 0, &id), D3D_OK);
  EXPECT_GT(std::strlen(id.Description), 0u);
  D3DCAPS9 caps;
  ASSERT_EQ(d3d_->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_GE(caps.MaxTextureWidth, 2048u);
  EXPECT_EQ(d3d_->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, TRUE), D3D_OK);
  EXPECT_EQ(d3d_->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_V8U8, D3DFMT_A8R8G8B8, TRUE), D3DERR_NOTAVAILABLE);

  D3DPRESENT_PARAMETERS pp = {caps.MaxTextureWidth + 1, 4, D3DFMT_A8R8G8B8, 1, D3DSWAPEFFECT_DISCARD, TRUE, 0};
  // A non-null start value proves that a refused CreateDevice clears the pointer. The width is one
  // above the reported limit, the smallest that must fail.
  IDirect3DDevice9* big = reinterpret_cast<IDirect3DDevice9*>(1);
  EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, 0, &pp, &big), D3DERR_INVALIDCALL);
  EXPECT_EQ(big, nullptr);
}

TEST_F(DeviceTest, ClearFillsTheViewportWithTopDownRowsInArgbOrder) {
  Make(8, 6);
  ASSERT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0), D3D_OK);
  // Covers columns 2 to 4 and rows 1 to 2. The place is off centre on purpose: upside down, the
  // block would show in rows 3 and 4.
  D3DVIEWPORT9 vp = {2, 1, 3, 2, 0, 1};
  ASSERT_EQ(dev_->SetViewport(&vp), D3D_OK);
  // Four different bytes, so swapped channels show up.
  ASSERT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80123456, 1, 0), D3D_OK);
  const auto px = ReadBack();
  for (UINT y = 0; y < 6; ++y)
    for (UINT x = 0; x < 8; ++x) {
      const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
      EXPECT_EQ(px[y * 8 + x], inside ? 0x80123456u : 0xFF000000u) << x << "," << y;
    }
  // 6 + 3 reaches column 9 of a target 8 wide.
  const D3DVIEWPORT9 outside = {6, 0, 3, 2, 0, 1};
  EXPECT_EQ(dev_->SetViewport(&outside), D3DERR_INVALIDCALL);
}

TEST_F(DeviceTest, FrameSizedQuadPointSampledCopiesEveryTexel) {
  Make(37, 23);  // odd sizes catch half-texel slips
  std::vector<uint32_t> texels(37 * 23);
  for (UINT y = 0; y < 23; ++y)
    for (UINT x = 0; x < 37; ++x) texels[y * 37 + x] = 0xFF000000u | (x * 7) << 16 | (y * 11) << 8 | ((x + y) & 0xFF);
  IDirect3DTexture9* t = Texture(37, 23, texels);
  dev_->SetTexture(0, t);
  dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  DrawFullQuad(0xFFFFFFFF);
  EXPECT_EQ(ReadBack(), texels);
  // Read into the caller's rows: padded, at a pitch the GL cannot step
  // through, and bottom-up. Only the rows' own bytes are written.
  const int row = 37 * 4;
  // A row is 148 bytes. 156 is still a whole number of four-byte pixels, 150 is not, and the
  // negative pitches store the top row last.
  for (int pitch : {row, row + 8, row + 2, -row, -(row + 4)}) {
    const size_t step = static_cast<size_t>(pitch < 0 ? -pitch : pitch);
    // The fill value marks bytes nobody wrote: padding between rows must still hold it afterwards.
    std::vector<unsigned char> rows(step * 23, 0xAB);
    // For a negative pitch the top row starts 22 steps into the memory, and y * pitch walks back
    // to its beginning.
    unsigned char* top = pitch > 0 ? rows.data() : rows.data() + step * 22;
    ASSERT_EQ(d3d9::ReadBackBuffer(dev_, top, pitch), D3D_OK) << pitch;
    for (int y = 0; y < 23; ++y) {
      const unsigned char* got = top + static_cast<ptrdiff_t>(y) * pitch;
      EXPECT_EQ(std::memcmp(got, &texels[y * 37], row), 0) << pitch << " row " << y;
      for (size_t i = row; i < step; ++i) ASSERT_EQ(got[i], 0xAB) << pitch << " row " << y;
    }
  }
  t->Release();
}

TEST_F(DeviceTest, ReleasedTexturesAndBuffersAreRefilledNotMadeAgain) {
  Make(5, 3);
  dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // Kept for comparing addresses only; the texture it came from is released at the end of its
  // frame.
  void* firstTexels = nullptr;
  for (uint32_t frame = 0; frame < 3; ++frame) {
    // Each frame's texture of the same size takes the last one's memory,
    // and draws the texels written this frame.
    std::vector<uint32_t> texels(5 * 3);
    // Green starts at 0, 50 and 100 in the three frames, with only 15 texels each, so texels left
    // from an earlier frame cannot pass for this one's.
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = 0xFF000000u | (frame * 50 + i) << 8;
    IDirect3DTexture9* t = Texture(5, 3, texels);
    // A second lock, only to learn where the texels live; nothing is written.
    D3DLOCKED_RECT lr;
    ASSERT_EQ(t->LockRect(0, &lr, 0), D3D_OK);
    ASSERT_EQ(t->UnlockRect(0), D3D_OK);
    if (frame == 0) firstTexels = lr.pBits;
    EXPECT_EQ(lr.pBits, firstTexels) << frame;
    dev_->SetTexture(0, t);
    DrawFullQuad(0xFFFFFFFF);
    EXPECT_EQ(ReadBack(), texels) << frame;
    // A bound texture is held by the device, so it is unbound first; Release then drops the last
    // reference and the memory is free for the next frame.
    dev_->SetTexture(0, nullptr);
    t->Release();
  }
  // Another size or format is another texture.
  IDirect3DTexture9* other = nullptr;
  ASSERT_EQ(dev_->CreateTexture(5, 3, 1, 0, D3DFMT_V8U8, D3DPOOL_MANAGED, &other), D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(other->LockRect(0, &lr, 0), D3D_OK);
  EXPECT_NE(lr.pBits, firstTexels);
  // Two bytes a texel make 5 * 2 = 10; the pitch is not rounded up to a multiple of four.
  EXPECT_EQ(lr.Pitch, 10);
  other->UnlockRect(0);
  other->Release();

  // A kept buffer reads as zeros again, as a new one does.
  for (int round = 0; round < 2; ++round) {
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(dev_->CreateIndexBuffer(6, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &ib), D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(ib->Lock(0, 0, &data, 0), D3D_OK);
    EXPECT_EQ(std::vector<char>(static_cast<char*>(data), static_cast<char*>(data) + 6), std::vector<char>(6, 0));
    // Dirties the memory before its release, so that in the second round leftovers would show as
    // 0x7F instead of zeros.
    std::memset(data, 0x7F, 6);
    ASSERT_EQ(ib->Unlock(), D3D_OK);
    ib->Release();
  }
}

// One row of the table: states, inputs and the colour wanted, allowing one step per channel. A
// diffuse of 0 draws vertices without a colour, so alpha then comes from materialAlpha if lighting
// is on.
struct StageCase {
  const char* name;
  DWORD colorOp, colorArg1, colorArg2, alphaOp, alphaArg1;
  bool lighting;
  float materialAlpha;
  bool blend;
  D3DCOLOR texel, diffuse, expected;
};

class StageTest : public DeviceTest, public ::testing::WithParamInterface<StageCase> {};

TEST_P(StageTest, CombinesTextureAndDiffuseAsTheStageSays) {
  const StageCase& c = GetParam();
  Make(4, 4);
  // With a single texel the texture coordinates do not matter; only the combining is tested.
  IDirect3DTexture9* t = Texture(1, 1, {c.texel});
  dev_->SetTexture(0, t);
  dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev_->SetRenderState(D3DRS_LIGHTING, c.lighting);
  D3DMATERIAL9 m = {};
  m.Diffuse.a = c.materialAlpha;
  dev_->SetMaterial(&m);
  dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, c.blend);
  dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  dev_->SetTextureStageState(0, D3DTSS_COLOROP, c.colorOp);
  dev_->SetTextureStageState(0, D3DTSS_COLORARG1, c.colorArg1);
  dev_->SetTextureStageState(0, D3DTSS_COLORARG2, c.colorArg2);
  dev_->SetTextureStageState(0, D3DTSS_ALPHAOP, c.alphaOp);
  dev_->SetTextureStageState(0, D3DTSS_ALPHAARG1, c.alphaArg1);
  // Opaque black gives the blended case a known colour underneath; the others overwrite it.
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
  DrawFullQuad(c.diffuse);
  // Index 5 is pixel (1, 1) of the 4 x 4 target, away from its edges.
  ExpectNearArgb(ReadBack()[5], c.expected, 1, c.name);
  t->Release();
}

// Worked by hand: modulate gives 0x80 * 0xFF / 255 = 0x80 in green and 0x80 * 0x80 / 255 = 0x40 in
// blue. The lit case blends 200 at half weight over black, 100 or 0x64; its alpha uses the same
// factors, 0.5 * 0.5 + 1 * 0.5 = 0.75, or 0xBF.
INSTANTIATE_TEST_SUITE_P(
    Stages, StageTest,
    ::testing::Values(
        // The defaults: texture times diffuse, texture alpha.
        StageCase{"modulate", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE, false,
                  0, false, 0x40808080, 0xFF00FF80, 0x40008040},
        StageCase{"diffuse only", D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_DISABLE, D3DTA_TEXTURE,
                  false, 0, false, 0xFF808080, 0x7F102030, 0x7F102030},
        // Lit without lights: no colour, the material's alpha; blended over black.
        StageCase{"lit alpha blend", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1,
                  D3DTA_DIFFUSE, true, 0.5f, true, 0xFFC8C8C8, 0, 0xBF646464}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in a parameter's name, so spaces
      // are replaced.
      std::string n = info.param.name;
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

TEST_F(DeviceTest, BumpStageShiftsTheNextStagesLookup) {
  const UINT w = 16;
  Make(w, 2);
  std::vector<uint32_t> columns(w * 2);
  // Blue holds the column times 16, 0 to 240, so a pixel tells which column it was read from.
  for (UINT i = 0; i < columns.size(); ++i) columns[i] = 0xFF000000u | (i % w) * 16;
  IDirect3DTexture9* picture = Texture(w, 2, columns);
  IDirect3DTexture9* bump = nullptr;
  ASSERT_EQ(dev_->CreateTexture(1, 1, 1, 0, D3DFMT_V8U8, D3DPOOL_MANAGED, &bump), D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(bump->LockRect(0, &lr, 0), D3D_OK);
  // 127 is the largest signed byte and normalises to exactly 1, so the matrix entry alone sets the
  // size of the shift.
  static_cast<signed char*>(lr.pBits)[0] = 127;  // du = 1
  static_cast<signed char*>(lr.pBits)[1] = 0;
  ASSERT_EQ(bump->UnlockRect(0), D3D_OK);

  dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev_->SetTexture(0, bump);
  dev_->SetTexture(1, picture);
  // This operation leaves the running colour alone and only sets the offset for stage 1, whose
  // SELECTARG1 then shows the shifted picture by itself.
  dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
  // One unit of du moves u by 3 / 16. Pixel 14 therefore reads column 17, which wraps to column 1
  // and gives blue 16.
  dev_->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, Bits(3.0f / w));  // three texels to the right
  // Stage 1 takes the vertex's second pair; both pairs are equal here, so the offset is the only
  // difference.
  dev_->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
  dev_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);

  constexpr DWORD fvf = D3DFVF_XYZ | D3DFVF_TEX2;
  IDirect3DVertexBuffer9* vb = nullptr;
  ASSERT_EQ(dev_->CreateVertexBuffer(4 * sizeof(BumpVertex), 0, fvf, D3DPOOL_DEFAULT, &vb), D3D_OK);
  Put<BumpVertex>(vb, {{-1, -1, 0.5f, 0, 1, 0, 1}, {-1, 1, 0.5f, 0, 0, 0, 0}, {1, -1, 0.5f, 1, 1, 1, 1},
                       {1, 1, 0.5f, 1, 0, 1, 0}});
  dev_->SetStreamSource(0, vb, 0, sizeof(BumpVertex));
  dev_->SetFVF(fvf);
  dev_->BeginScene();
  ASSERT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  dev_->EndScene();
  const auto px = ReadBack();
  for (UINT x = 0; x < w; ++x) EXPECT_EQ(px[x] & 0xFF, ((x + 3) % w) * 16) << x;  // wrap addressing
  vb->Release();
  bump->Release();
  picture->Release();
}

// Layers blended source-alpha-over onto a cleared target are drawn in one
// pass by arithmetic of the device's own; they must give the bytes of the
// passes drawn one by one, at every weight, including weights a hair either
// side of where the blend's byte rounds the other way. Over a target that
// holds more than the clear they are drawn one by one.
class LayersTest : public DeviceTest {
 protected:
  // Odd sizes, so that pixel centres do not fall into a neat pattern against the 8 x 8 bump map.
  static constexpr UINT kW = 67, kH = 43;

  void SetUp() override {
    Make(kW, kH);
    // The seed is fixed and the standard defines this generator's sequence, so a failure can be
    // repeated with the same texels.
    std::mt19937 random(7);
    for (IDirect3DTexture9** t : {&a_, &b_}) {
      std::vector<uint32_t> texels(kW * kH);
      for (uint32_t& texel : texels) texel = random();
      *t = Texture(kW, kH, texels);
    }
    ASSERT_EQ(dev_->CreateTexture(8, 8, 1, 0, D3DFMT_V8U8, D3DPOOL_MANAGED, &bump_), D3D_OK);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(bump_->LockRect(0, &lr, 0), D3D_OK);
    // Sixteen bytes a row: eight texels of du and dv, covering both signs.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x) static_cast<signed char*>(lr.pBits)[y * lr.Pitch + x] = static_cast<signed char>(random());
    ASSERT_EQ(bump_->UnlockRect(0), D3D_OK);

    // A rippled crossfade's states: the bump map shifts stage 1's linear
    // lookup; the layer's alpha comes from the material.
    dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev_->SetTexture(0, bump_);
    dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
    dev_->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, Bits(0.05f));
    dev_->SetTextureStageState(0, D3DTSS_BUMPENVMAT11, Bits(0.03f));
    dev_->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    dev_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev_->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    dev_->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    dev_->SetSamplerState(1, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    dev_->SetSamplerState(1, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    // These vertices carry no colour, so with lighting on the material's diffuse alpha becomes the
    // layer's weight, which stage 1 passes on as its alpha.
    dev_->SetRenderState(D3DRS_LIGHTING, TRUE);
    dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Zero times the source plus one times the target keeps the target's alpha, so the clear's
    // 0x80 must survive any number of layers. The one-pass arithmetic keeps the alpha underneath
    // in the same way.
    dev_->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, TRUE);
    dev_->SetRenderState(D3DRS_SRCBLENDALPHA, D3DBLEND_ZERO);
    dev_->SetRenderState(D3DRS_DESTBLENDALPHA, D3DBLEND_ONE);

    constexpr DWORD fvf = D3DFVF_XYZ | D3DFVF_TEX2;
    ASSERT_EQ(dev_->CreateVertexBuffer(4 * sizeof(BumpVertex), 0, fvf, D3DPOOL_DEFAULT, &vb_), D3D_OK);
    // The bump map's v runs from 0.3 to 1.3, so its lookup crosses the wrap, while the picture's
    // pair covers exactly 0 to 1.
    Put<BumpVertex>(vb_, {{-1, -1, 0.5f, 0, 1.3f, 0, 1}, {-1, 1, 0.5f, 0, 0.3f, 0, 0}, {1, -1, 0.5f, 1, 1.3f, 1, 1},
                          {1, 1, 0.5f, 1, 0.3f, 1, 0}});
    dev_->SetStreamSource(0, vb_, 0, sizeof(BumpVertex));
    dev_->SetFVF(fvf);
  }
  void TearDown() override {
    // Released before the base class lets the device go; a SetUp that stopped early leaves some of
    // them null.
    for (IUnknown9* object : std::initializer_list<IUnknown9*>{a_, b_, bump_, vb_})
      if (object) object->Release();
    DeviceTest::TearDown();
  }

  void SetAlpha(float alpha) {
    D3DMATERIAL9 material = {};
    // Stage 1 takes its colour from the texture, so this tint must not appear in the result.
    material.Emissive = {0.2f, 0.4f, 0.6f, 1};
    material.Diffuse.a = alpha;
    dev_->SetMaterial(&material);
  }

  // The clear, with a pass of A already drawn over it when `overDrawn`,
  // then the layers: through DrawLayers, or pass by pass.
  std::vector<uint32_t> Draw(const std::vector<d3d9::Layer>& layers, bool overDrawn, bool asLayers) {
    // Starts each run from the same known colour, without which two runs could not be compared
    // byte for byte.
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, clear_, 1.0f, 0);
    dev_->BeginScene();
    // A common starting material for both ways of drawing; each layer's own alpha must replace it.
    SetAlpha(1);
    if (overDrawn) {
      // One blended pass means the target is no longer a plain clear colour when the layers
      // arrive.
      dev_->SetTexture(1, a_);
      SetAlpha(0.3f);
      EXPECT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    }
    if (asLayers) {
      EXPECT_EQ(d3d9::DrawLayers(dev_, D3DPT_TRIANGLESTRIP, 0, 2, layers.data(), static_cast<UINT>(layers.size())),
                D3D_OK);
    } else {
      for (const d3d9::Layer& layer : layers) {
        // Texture and material alpha are the only things that change between passes, and they are
        // the two fields a Layer carries.
        dev_->SetTexture(1, layer.texture);
        SetAlpha(layer.alpha);
        EXPECT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
      }
    }
    dev_->EndScene();
    return ReadBack();
  }

  IDirect3DTexture9 *a_ = nullptr, *b_ = nullptr, *bump_ = nullptr;
  IDirect3DVertexBuffer9* vb_ = nullptr;
  D3DCOLOR clear_ = 0x80336699;
};

// Counts unequal words with no tolerance, alpha included. Both vectors come from the same target
// and have the same length.
int Differing(const std::vector<uint32_t>& x, const std::vector<uint32_t>& y) {
  int n = 0;
  for (size_t i = 0; i < x.size(); ++i) n += x[i] != y[i];
  return n;
}

float Ulps(float x, int n) {
  // Moves x by n neighbouring floats, up towards 2 or down towards 0, and returns it unchanged for
  // n = 0. The weights used here lie between those two ends.
  for (; n != 0; n += n < 0 ? 1 : -1) x = std::nextafter(x, n < 0 ? 0.0f : 2.0f);
  return x;
}

TEST_F(LayersTest, OnePassGivesTheBytesOfThePassesOneByOne) {
  // Five plain pairs, then 25 around rounding edges. For k = 127 both weights are 127.5 / 255 =
  // 0.5, and n moves them in opposite directions, so one rounds up where the other rounds down.
  // With three clear colours, with and without a pass beneath, that makes 180 comparisons.
  std::vector<std::pair<float, float>> weights = {{1, 0}, {0, 1}, {0.5f, 0.5f}, {0.75f, 0.25f}, {0.1f, 0.9f}};
  // Either side of a byte's rounding edge: (k + 1/2) / 255.
  for (int k : {0, 77, 127, 200, 254})
    for (int n : {-3, -1, 0, 1, 3}) weights.emplace_back(Ulps((k + 0.5f) / 255, n), Ulps((254 - k + 0.5f) / 255, -n));
  // Black under the layers (opaque or clear) has a pass of its own.
  for (D3DCOLOR clear : {0x80336699u, 0xFF000000u, 0x00000000u}) {
    clear_ = clear;
    for (bool overDrawn : {false, true})
      for (auto [first, second] : weights) {
        const std::vector<d3d9::Layer> layers = {{a_, first}, {b_, second}};
        // The separate passes are the reference: there the GL's own blending does the arithmetic.
        const std::vector<uint32_t> passes = Draw(layers, overDrawn, false);
        ASSERT_EQ(Differing(Draw(layers, overDrawn, true), passes), 0)
            << std::hex << clear << std::dec << " " << first << " " << second << (overDrawn ? " over a pass" : "");
      }
  }
  clear_ = 0x80336699;
  // One layer and three, and the states left behind are the last layer's.
  for (const std::vector<d3d9::Layer>& layers :
       {std::vector<d3d9::Layer>{{b_, 0.6f}}, std::vector<d3d9::Layer>{{a_, 1}, {b_, 0.4f}, {a_, 0.2f}}}) {
    std::vector<uint32_t> passes = Draw(layers, false, false);
    ASSERT_EQ(Differing(Draw(layers, false, true), passes), 0) << layers.size();
    // Draws once more without setting texture or alpha, so the picture depends on the states left
    // behind. The same extra draw after separate passes, where the last layer was set by hand,
    // gives the picture to match.
    dev_->BeginScene();
    dev_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    dev_->EndScene();
    const std::vector<uint32_t> afterLayers = ReadBack();
    // Begins again from the clear, so the first extra draw has no effect on the second.
    Draw(layers, false, false);
    dev_->BeginScene();
    dev_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    dev_->EndScene();
    EXPECT_EQ(Differing(afterLayers, ReadBack()), 0) << layers.size();
  }
}

TEST_F(LayersTest, LayersOfNoTextureOrAnotherDeviceAreRefused) {
  IDirect3DDevice9* other = nullptr;
  D3DPRESENT_PARAMETERS pp = {8, 8, D3DFMT_A8R8G8B8, 1, D3DSWAPEFFECT_DISCARD, TRUE, 0};
  ASSERT_EQ(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &other),
            D3D_OK);
  IDirect3DTexture9* foreign = nullptr;
  ASSERT_EQ(other->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &foreign), D3D_OK);
  dev_->BeginScene();
  // The foreign texture stands second, so checking the first layer alone would miss it. ours is a
  // valid list, which leaves a single reason for each refusal below that uses it.
  const d3d9::Layer none[] = {{nullptr, 1}}, theirs[] = {{a_, 1}, {foreign, 1}}, ours[] = {{a_, 1}};
  EXPECT_EQ(d3d9::DrawLayers(dev_, D3DPT_TRIANGLESTRIP, 0, 2, none, 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(d3d9::DrawLayers(dev_, D3DPT_TRIANGLESTRIP, 0, 2, theirs, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(d3d9::DrawLayers(dev_, D3DPT_TRIANGLESTRIP, 0, 2, ours, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(d3d9::DrawLayers(nullptr, D3DPT_TRIANGLESTRIP, 0, 2, ours, 1), D3DERR_INVALIDCALL);
  // A strip of three triangles needs five vertices and the stream has four.
  EXPECT_EQ(d3d9::DrawLayers(dev_, D3DPT_TRIANGLESTRIP, 0, 3, ours, 1), D3DERR_INVALIDCALL);  // past the stream
  dev_->EndScene();
  // The texture is released before the device that made it.
  foreign->Release();
  other->Release();
}

struct CullCase {
  DWORD mode;
  bool drawn;
};

class CullTest : public DeviceTest, public ::testing::WithParamInterface<CullCase> {};

TEST_P(CullTest, ClockwiseOnScreenIsCulledOnlyByCullClockwise) {
  Make(8, 8);
  dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev_->SetRenderState(D3DRS_CULLMODE, GetParam().mode);
  dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // No texture is bound, so the colour comes from the white vertices.
  dev_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  IDirect3DVertexBuffer9* vb = nullptr;
  ASSERT_EQ(dev_->CreateVertexBuffer(3 * sizeof(TexVertex), 0, kTexFvf, D3DPOOL_DEFAULT, &vb), D3D_OK);
  // Top-left, top-right, bottom-left: clockwise as the viewer sees it.
  Put<TexVertex>(vb, {{-1, 1, 0.5f, 0xFFFFFFFF, 0, 0}, {1, 1, 0.5f, 0xFFFFFFFF, 0, 0},
                      {-1, -1, 0.5f, 0xFFFFFFFF, 0, 0}});
  dev_->SetStreamSource(0, vb, 0, sizeof(TexVertex));
  dev_->SetFVF(kTexFvf);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
  dev_->BeginScene();
  ASSERT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
  dev_->EndScene();
  // Pixel (1, 1) lies well inside the triangle, which covers the target's top-left half; when
  // culled, the black of the clear remains.
  EXPECT_EQ(ReadBack()[1 * 8 + 1], GetParam().drawn ? 0xFFFFFFFFu : 0xFF000000u);
  vb->Release();
}

INSTANTIATE_TEST_SUITE_P(Modes, CullTest,
                         ::testing::Values(CullCase{D3DCULL_NONE, true}, CullCase{D3DCULL_CW, false},
                                           CullCase{D3DCULL_CCW, true}));

TEST_F(DeviceTest, DrawsThatReachPastTheirBuffersAreRefused) {
  Make(4, 4, 0);
  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;
  ASSERT_EQ(dev_->CreateVertexBuffer(4 * sizeof(TexVertex), 0, kTexFvf, D3DPOOL_DEFAULT, &vb), D3D_OK);
  // Twelve bytes hold six 16-bit indices, two triangles.
  ASSERT_EQ(dev_->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &ib), D3D_OK);
  Put<uint16_t>(ib, {0, 1, 2, 0, 2, 4});  // index 4 is past the four vertices
  dev_->SetStreamSource(0, vb, 0, sizeof(TexVertex));
  dev_->SetFVF(kTexFvf);
  dev_->SetIndices(ib);

  EXPECT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 1), D3DERR_INVALIDCALL);  // not in a scene
  ASSERT_EQ(dev_->BeginScene(), D3D_OK);
  // A nested BeginScene is refused without ending the open scene, as the draw after it shows.
  EXPECT_EQ(dev_->BeginScene(), D3DERR_INVALIDCALL);
  // The first triangle uses indices 0, 1 and 2 only, so the bad index further on does not matter
  // yet.
  EXPECT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 1), D3D_OK);
  // Two triangles reach index 4, and the buffer ends at vertex 3.
  EXPECT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 2, 0, 4, 0, 1), D3DERR_INVALIDCALL);  // 2 + 2
  // Starting at index 4, a triangle needs indices 4 to 6, but the last position is 5.
  EXPECT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 4, 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  // A two-triangle strip takes four vertices; from vertex 1 that would end at vertex 4.
  EXPECT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 1, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev_->Present(), D3DERR_INVALIDCALL);  // still in the scene
  ASSERT_EQ(dev_->EndScene(), D3D_OK);

  // The back buffer of a device made without the lockable flag cannot be read.
  IDirect3DSurface9* s = nullptr;
  // The surface itself is handed out; only locking it is refused.
  ASSERT_EQ(dev_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &s), D3D_OK);
  D3DLOCKED_RECT lr;
  EXPECT_EQ(s->LockRect(&lr, D3DLOCK_READONLY), D3DERR_INVALIDCALL);
  s->Release();

  // Objects of one device are refused by another.
  IDirect3DDevice9* other = nullptr;
  D3DPRESENT_PARAMETERS pp = {4, 4, D3DFMT_A8R8G8B8, 1, D3DSWAPEFFECT_DISCARD, TRUE, 0};
  ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, 0, &pp, &other), D3D_OK);
  // The stride and buffer are the ones dev_ accepted above, so the owner is the only thing wrong.
  EXPECT_EQ(other->SetStreamSource(0, vb, 0, sizeof(TexVertex)), D3DERR_INVALIDCALL);
  EXPECT_EQ(other->SetIndices(ib), D3DERR_INVALIDCALL);
  other->Release();
  vb->Release();
  ib->Release();
}

TEST_F(DeviceTest, AnotherThreadUsesTheDeviceOnlyAfterTheFirstLetsGo) {
  Make(4, 4);
  ASSERT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1, 0), D3D_OK);
  // Each starts as the opposite of what is expected, so a call that never ran cannot pass.
  HRESULT whileHeld = D3D_OK, afterRelease = D3DERR_INVALIDCALL;
  // Joined at once, so the two threads never use the device together. The refusal comes from the
  // context still being bound to this thread.
  std::thread([&] { whileHeld = dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1, 0); }).join();
  EXPECT_EQ(whileHeld, D3DERR_INVALIDCALL);

  d3d9::ReleaseCurrentThread();
  std::thread([&] {
    afterRelease = dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1, 0);
    // Has to happen on the thread that holds the binding, so that the ReadBack below can bind the
    // context here again.
    d3d9::ReleaseCurrentThread();
  }).join();
  EXPECT_EQ(afterRelease, D3D_OK);
  EXPECT_EQ(ReadBack()[0], 0xFF00FF00u);
}

TEST(Direct3DCreate, WithoutAnyGlDriverThereIsNoObject) {
  // This style runs the test program anew for the child instead of just forking. A fork would
  // inherit a display that an earlier test had already opened, and Display would return that one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The driver list is read once per process, so the check runs in a fresh one.
  EXPECT_EXIT(
      {
        setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/egl_vendor.json", 1);
        std::exit(Direct3DCreate9(D3D_SDK_VERSION) == nullptr ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
