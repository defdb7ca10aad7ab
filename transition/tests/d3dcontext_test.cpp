/*
 * Drives a Direct3D 9 style device context through its life: making the device, resizing it,
 * uploading a frame as a texture, drawing, and reading the target back into a frame. The first two
 * tests build contexts of their own, because they count the log line that appears with each new
 * device. The drawing tests share the context from GetDirect3DContext, so they set its size before
 * they rely on it. Pictures are checked pixel by pixel after the read-back, and the last test
 * covers arguments that must be refused.
 */
#include "d3dcontext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "test_support.h"

namespace {

// Must match the context's log text letter for letter, spelling included: one such line stands for
// one device made.
const char kCreated[] = "Default Adapter supprot 32 ARGB.";

TEST(Direct3DContext, MakesItsDeviceAt400x300AndLogsTheAdapter) {
  // Created before the context, so that the lines logged during construction are counted.
  LogLines log;
  CDirect3DContext context;
  ASSERT_NE(context.Device(), nullptr);
  EXPECT_EQ(context.Width(), 400);
  EXPECT_EQ(context.Height(), 300);
  const std::string limits = "Adapter Support Max Texture Width and height(" +
                             std::to_string(context.MaxTextureWidth()) + "x" +
                             std::to_string(context.MaxTextureHeight()) + ")";
  EXPECT_EQ(log.Count(limits), 1);
  EXPECT_EQ(log.Count("1 adapter: "), 1);
  EXPECT_EQ(log.Count(kCreated), 1);
}

TEST(Direct3DContext, ResizeRecreatesTheDeviceOnlyForANewSizeCutToTheTextureLimit) {
  CDirect3DContext context;
  // Created after the context here, so the count starts at zero and covers only devices made by
  // Resize.
  LogLines log;
  EXPECT_TRUE(context.Resize(640, 480));
  EXPECT_EQ(log.Count(kCreated), 1);
  EXPECT_TRUE(context.Resize(640, 480));
  EXPECT_EQ(log.Count(kCreated), 1);

  const int max = context.MaxTextureWidth();
  ASSERT_GT(max, 640);
  // The width is cut to the limit but the height of 30 is kept, which is a new size and so makes a
  // second device.
  EXPECT_TRUE(context.Resize(max + 100, 30));
  EXPECT_EQ(context.Width(), max);
  EXPECT_EQ(context.Height(), 30);
  EXPECT_EQ(log.Count(kCreated), 2);
  EXPECT_TRUE(context.Resize(max + 5000, 30));  // cut to the size it has
  EXPECT_EQ(log.Count(kCreated), 2);

  // A zero side is refused without losing the working device or its size.
  EXPECT_FALSE(context.Resize(0, 30));
  EXPECT_NE(context.Device(), nullptr);
  EXPECT_EQ(context.Width(), max);
}

// A target frame size and the rectangle in it that the picture must fill with its shape kept.
struct FitCase {
  int frameWidth, frameHeight;
  int x, y, width, height;  // where the 640 x 480 picture lands
};

class Direct3DContextReadBack : public ::testing::TestWithParam<FitCase> {};

// The library's own context serves the tests that need no fresh one:
// making a device is slow under the sanitizers.
TEST_P(Direct3DContextReadBack, FillsTheFittedAreaAndLeavesTransparentBands) {
  const FitCase c = GetParam();
  CDirect3DContext& context = *GetDirect3DContext();
  ASSERT_TRUE(context.Resize(640, 480));
  {
    // Left half red, right half blue.
    CDirect3DContext::Hold hold(context);
    IDirect3DDevice9* device = context.Device();
    // Clear with no rectangles fills just the viewport, so two viewports paint the two halves
    // without any geometry.
    D3DVIEWPORT9 left = {0, 0, 320, 480, 0, 1}, right = {320, 0, 320, 480, 0, 1};
    device->SetViewport(&left);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1, 0);
    device->SetViewport(&right);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1, 0);
  }
  TestFrame out(c.frameWidth, c.frameHeight);
  // A non-zero filler, so that a band reading 0 was written by the read-back and not merely left
  // alone.
  out.Fill(0x12345678);
  ASSERT_TRUE(context.ReadBackFrame(out.frame()));
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) {
      const bool inside = x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height;
      const uint32_t want = !inside ? 0u : x < c.x + c.width / 2 ? 0xFFFF0000u : 0xFF0000FFu;
      ASSERT_EQ(out.at(x, y), want) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, Direct3DContextReadBack,
                         ::testing::Values(FitCase{640, 480, 0, 0, 640, 480}, FitCase{800, 450, 100, 0, 600, 450},
                                           FitCase{300, 600, 0, 187, 300, 225}));

TEST(Direct3DContext, FrameSizedQuadAtDepthZeroReadsBackAsTheFrame) {
  // The member order has to agree with the SetFVF flags below: position, diffuse colour, then one
  // pair of texture coordinates, 24 bytes in all.
  struct Vertex {
    float x, y, z;
    DWORD diffuse;
    float u, v;
  };
  const int w = 161, h = 97;  // odd sides catch half-pixel slips
  const TestFrame picture = CoordinateFrame(w, h, 12);  // rows longer than the texture's
  CDirect3DContext& context = *GetDirect3DContext();
  CDirect3DContext::Hold hold(context);
  ASSERT_TRUE(context.Resize(w, h));
  context.SetCamera(w, h);
  IDirect3DTexture9* texture = nullptr;
  IDirect3DVertexBuffer9* vertices = nullptr;
  IDirect3DIndexBuffer9* indices = nullptr;
  ASSERT_TRUE(context.CreateTextureFromFrame(&texture, picture.frame()));
  ASSERT_TRUE(context.MakeVertexBuffer(&vertices, 4 * sizeof(Vertex)));
  ASSERT_TRUE(context.MakeIndexBuffer(&indices, 12));
  // The quad is centred on the origin, 80.5 and 48.5 units to each side, with y pointing up; hence
  // the lower corners take v = 1, the last row of the texture.
  const float hw = w / 2.0f, hh = h / 2.0f;
  const DWORD black = 0xFF000000;  // gives the alpha, the stage ignores its colour
  const Vertex quad[4] = {{-hw, -hh, 0, black, 0, 1}, {-hw, hh, 0, black, 0, 0}, {hw, hh, 0, black, 1, 0},
                          {hw, -hh, 0, black, 1, 1}};
  // Two triangles sharing the diagonal from corner 0 to corner 2; six 16-bit indices fill the 12
  // bytes asked for above.
  const uint16_t order[6] = {0, 1, 2, 0, 2, 3};
  void* data = nullptr;
  ASSERT_EQ(vertices->Lock(0, 0, &data, 0), D3D_OK);
  std::memcpy(data, quad, sizeof quad);
  vertices->Unlock();
  ASSERT_EQ(indices->Lock(0, 0, &data, 0), D3D_OK);
  std::memcpy(data, order, sizeof order);
  indices->Unlock();

  IDirect3DDevice9* device = context.Device();
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
  device->BeginScene();
  device->SetTexture(0, texture);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  device->SetStreamSource(0, vertices, 0, sizeof(Vertex));
  device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  device->SetIndices(indices);
  ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
  device->EndScene();
  device->Present();
  TestFrame out(w, h);
  ASSERT_TRUE(context.ReadBackFrame(out.frame()));
  const std::vector<uint32_t> want = picture.Pixels(), got = out.Pixels();
  // One step of difference per channel is allowed for rounding; a shift by a pixel would show,
  // since the picture's colours vary with position.
  for (size_t i = 0; i < want.size(); ++i)
    for (int shift : {0, 8, 16, 24})
      ASSERT_LE(std::abs(int(want[i] >> shift & 0xFF) - int(got[i] >> shift & 0xFF)), 1)
          << "pixel " << i % w << "," << i / w;
  texture->Release();
  vertices->Release();
  indices->Release();
}

TEST(Direct3DContext, ServicesRefuseFramesWithoutUsablePixels) {
  CDirect3DContext& context = *GetDirect3DContext();
  TestFrame good(8, 8);
  tagVideoFrame noBits = good.frame();
  noBits.bits = nullptr;
  tagVideoFrame shortRows = good.frame();
  shortRows.pitch = 8;  // two pixels for a row of eight
  for (const tagVideoFrame& bad : {noBits, shortRows}) {
    // Starts as a non-null marker, so the null check shows that a failed call clears the caller's
    // pointer.
    IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(1);
    EXPECT_FALSE(context.CreateTextureFromFrame(&texture, bad));
    EXPECT_EQ(texture, nullptr);
    EXPECT_FALSE(context.ReadBackFrame(bad));
  }
  EXPECT_FALSE(context.MakeVertexBuffer(nullptr, 96));
  IDirect3DIndexBuffer9* indices = nullptr;
  EXPECT_FALSE(context.MakeIndexBuffer(&indices, 0));
}

}  // namespace
