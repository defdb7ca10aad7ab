/*
 * Checks the matrix helpers chiefly by where they send points. Transform multiplies a point by a
 * matrix in the row-vector convention, and the tests compare the outcome, divided by w for
 * projections, with positions worked out by hand.
 */
#include "d3d9/d3dx9.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Point {
  float x, y, z, w;
};

Point Transform(const D3DXMATRIX& m, float x, float y, float z) {
  const float v[4] = {x, y, z, 1};
  float r[4] = {0, 0, 0, 0};
  // The vector stands on the left, so m(k, j) weighs input k in output j, and in a product the
  // left matrix acts first.
  for (int j = 0; j < 4; ++j)
    for (int k = 0; k < 4; ++k) r[j] += v[k] * m(k, j);
  return {r[0], r[1], r[2], r[3]};
}

constexpr float kPi = 3.1415927f;

TEST(D3DXMatrix, CameraOfAFrameShowsExactlyTheFrameRectangle) {
  // Eye 2w in front of the plane z = 0, vertical field 2 atan(h / 4w): the
  // frame's corners land on the corners of clip space.
  const float w = 640, h = 480;
  D3DXMATRIX view, projection;
  const D3DXVECTOR3 eye{0, 0, -2 * w}, at{0, 0, 0}, up{0, 1, 0};
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  // Half the height over the eye's distance is 240 / 1280 = 480 / 2560, the tangent used here. The
  // planes -320 and 640 put the frame's depth at 640 / 960 * (1 + 320 / 1280) = 0.83, inside 0..1.
  D3DXMatrixPerspectiveFovLH(&projection, 2 * std::atan(h / (4 * w)), w / h, -w / 2, w);
  const D3DXMATRIX m = view * projection;
  for (auto [x, y] : {std::pair{w / 2, h / 2}, {-w / 2, h / 2}, {-w / 2, -h / 2}, {w / 2, -h / 2}}) {
    const Point p = Transform(m, x, y, 0);
    EXPECT_NEAR(p.x / p.w, x > 0 ? 1 : -1, 1e-5);
    EXPECT_NEAR(p.y / p.w, y > 0 ? 1 : -1, 1e-5);
    EXPECT_GT(p.z / p.w, 0);
    EXPECT_LT(p.z / p.w, 1);
  }
}

TEST(D3DXMatrix, PerspectiveMapsNearToZeroAndFarToOne) {
  D3DXMATRIX p;
  D3DXMatrixPerspectiveFovLH(&p, kPi / 2, 1, 1, 100);
  const Point n = Transform(p, 0, 0, 1), f = Transform(p, 0, 0, 100);
  EXPECT_NEAR(n.z / n.w, 0, 1e-6);
  EXPECT_NEAR(f.z / f.w, 1, 1e-6);
  EXPECT_FLOAT_EQ(n.w, 1);  // w carries the view depth
}

TEST(D3DXMatrix, RotationYTurnsDepthTowardsX) {
  D3DXMATRIX r;
  D3DXMatrixRotationY(&r, kPi / 2);
  const Point p = Transform(r, 0, 0, 1);
  EXPECT_NEAR(p.x, 1, 1e-6);
  EXPECT_NEAR(p.z, 0, 1e-6);
  const Point q = Transform(r, 1, 0, 0);
  EXPECT_NEAR(q.z, -1, 1e-6);
}

TEST(D3DXMatrix, ProductAppliesTheLeftMatrixFirstAndMayOverwriteAnInput) {
  D3DXMATRIX t, r;
  D3DXMatrixTranslation(&t, 1, 0, 0);
  D3DXMatrixRotationY(&r, kPi / 2);
  const Point p = Transform(t * r, 0, 0, 0);  // moved to x 1, then turned
  // In the other order the origin would turn in place and end at x 1.
  EXPECT_NEAR(p.x, 0, 1e-6);
  EXPECT_NEAR(p.z, -1, 1e-6);

  D3DXMATRIX a = t;
  // Writing elements straight into the output would spoil the left operand while it is still being
  // read.
  D3DXMatrixMultiply(&a, &a, &r);
  const D3DXMATRIX expected = t * r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(a(i, j), expected(i, j));

  D3DXMATRIX id;
  D3DXMatrixIdentity(&id);
  const Point same = Transform(id * t, 2, 3, 4);
  EXPECT_FLOAT_EQ(same.x, 3);
  EXPECT_FLOAT_EQ(same.y, 3);
  EXPECT_FLOAT_EQ(same.z, 4);
}

}  // namespace
