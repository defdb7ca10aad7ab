#pragma once
// Checking a result frame against the layers a 2D member draws: each layer
// is a part of A or B put into the frame by an affine map, under a clip and
// an alpha factor. The expected picture is worked out here from the
// geometry alone (bilinear samples, source-over in straight alpha), so a
// wrong offset, angle, edge or order shows up as wrong pixels.
#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "render_checks.h"

// (x, y) to (x m11 + y m21 + dx, x m12 + y m22 + dy), the drawing layer's
// convention.
struct Affine {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;

  std::array<double, 2> Apply(double x, double y) const {
    return {x * m11 + y * m21 + dx, x * m12 + y * m22 + dy};
  }
  Affine Inverse() const {
    const double det = m11 * m22 - m12 * m21;
    const Affine i{m22 / det, -m12 / det, -m21 / det, m11 / det, 0, 0};
    const auto t = i.Apply(dx, dy);
    return {i.m11, i.m12, i.m21, i.m22, -t[0], -t[1]};
  }
  // This map, then next.
  Affine Then(const Affine& next) const {
    const auto o = next.Apply(dx, dy);
    return {m11 * next.m11 + m12 * next.m21, m11 * next.m12 + m12 * next.m22,
            m21 * next.m11 + m22 * next.m21, m21 * next.m12 + m22 * next.m22, o[0], o[1]};
  }
};

inline Affine Moved(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
// Scaled about the origin, then moved.
inline Affine ScaledMoved(double sx, double sy, double dx, double dy) { return {sx, 0, 0, sy, dx, dy}; }
// Turned by degrees (clockwise on the y-down frame) about (px, py).
inline Affine TurnedAbout(double degrees, double px, double py) {
  const double r = degrees * M_PI / 180, c = std::cos(r), s = std::sin(r);
  return Moved(-px, -py).Then({c, s, -s, c, 0, 0}).Then(Moved(px, py));
}
// The source rectangle (x, y, w, h) onto the parallelogram with the given
// upper-left, upper-right and lower-left corners.
inline Affine OntoParallelogram(double x, double y, double w, double h, std::array<double, 2> ul,
                                std::array<double, 2> ur, std::array<double, 2> ll) {
  const Affine unit{(ur[0] - ul[0]) / w, (ur[1] - ul[1]) / w, (ll[0] - ul[0]) / h, (ll[1] - ul[1]) / h, ul[0], ul[1]};
  return Moved(-x, -y).Then(unit);
}

struct Layer {
  const TestFrame* image;
  Affine map = {};                              // image point to frame point
  std::array<double, 4> part = {0, 0, 0, 0};    // x, y, w, h in the image; w = 0: the whole image
  std::function<bool(double, double)> clip = {};  // frame points drawn; null: all
  double alpha = 1;
};

// Red across the frame, green in waves along both axes, the given blue: a
// shift of one pixel changes the picture, while samples between pixels stay
// close to their neighbours.
inline TestFrame WavyFrame(int w, int h, uint8_t blue) {
  TestFrame f(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double green = 128 + 60 * std::sin(x * 2 * M_PI / 37) + 60 * std::sin(y * 2 * M_PI / 29);
      f.at(x, y) = 0xFF000000u | static_cast<uint32_t>(x * 255 / w) << 16 | static_cast<uint32_t>(green) << 8 | blue;
    }
  return f;
}

namespace layer_checks {

struct Rgba {
  double c[4];  // alpha, red, green, blue, 0..255
};

inline Rgba Unpack(uint32_t p) {
  return {{double(p >> 24), double(p >> 16 & 0xFF), double(p >> 8 & 0xFF), double(p & 0xFF)}};
}

inline std::array<double, 4> PartOf(const Layer& l) {
  if (l.part[2] > 0) return l.part;
  return {0, 0, double(l.image->width()), double(l.image->height())};
}

// Bilinear sample at the image point, pixel centres at half-integers, the
// edges of the part repeated outward.
inline Rgba Sample(const Layer& l, double x, double y) {
  const auto r = PartOf(l);
  const int x0 = std::max(int(std::ceil(r[0])), 0), y0 = std::max(int(std::ceil(r[1])), 0);
  const int x1 = std::min(int(std::ceil(r[0] + r[2])), l.image->width()) - 1;
  const int y1 = std::min(int(std::ceil(r[1] + r[3])), l.image->height()) - 1;
  const double u = x - 0.5, v = y - 0.5;
  const int iu = int(std::floor(u)), iv = int(std::floor(v));
  const double fu = u - iu, fv = v - iv;
  Rgba out{};
  for (int dy = 0; dy < 2; ++dy)
    for (int dx = 0; dx < 2; ++dx) {
      const double w = (dx ? fu : 1 - fu) * (dy ? fv : 1 - fv);
      const Rgba p = Unpack(l.image->at(std::clamp(iu + dx, x0, x1), std::clamp(iv + dy, y0, y1)));
      for (int i = 0; i < 4; ++i) out.c[i] += w * p.c[i];
    }
  return out;
}

enum class Cover { Inside, Outside, Edge };

// Whether the frame pixel (X, Y) lies clearly inside the layer, clearly
// outside it, or has its centre within a quarter pixel of an edge (the
// drawing layer covers the pixels whose centres are inside).
inline Cover Covers(const Layer& l, const Affine& back, int X, int Y) {
  const auto r = PartOf(l);
  int in = 0, total = 0;
  for (double oy : {0.25, 0.5, 0.75})
    for (double ox : {0.25, 0.5, 0.75}) {
      const double fx = X + ox, fy = Y + oy;
      const auto s = back.Apply(fx, fy);
      const bool drawn = s[0] >= r[0] && s[0] < r[0] + r[2] && s[1] >= r[1] && s[1] < r[1] + r[3] &&
                         s[0] >= 0 && s[0] < l.image->width() && s[1] >= 0 && s[1] < l.image->height() &&
                         (!l.clip || l.clip(fx, fy));
      in += drawn;
      ++total;
    }
  return in == total ? Cover::Inside : in == 0 ? Cover::Outside : Cover::Edge;
}

// The colour the layers from index top down give the pixel; none when an
// edge makes it uncertain.
inline std::optional<Rgba> Expected(const std::vector<Layer>& layers, const std::vector<Affine>& backs, int top,
                                    int X, int Y) {
  for (int i = top; i >= 0; --i) {
    const Cover cover = Covers(layers[i], backs[i], X, Y);
    if (cover == Cover::Edge) return std::nullopt;
    if (cover == Cover::Outside) continue;
    const auto s = backs[i].Apply(X + 0.5, Y + 0.5);
    const Rgba src = Sample(layers[i], s[0], s[1]);
    const double sa = layers[i].alpha * src.c[0] / 255;
    if (sa >= 1) return src;
    const std::optional<Rgba> below = Expected(layers, backs, i - 1, X, Y);
    if (!below) return std::nullopt;
    const double da = below->c[0] / 255, outA = sa + (1 - sa) * da;
    Rgba mixed{{outA * 255, 0, 0, 0}};
    for (int c = 1; c < 4; ++c)
      mixed.c[c] = outA > 0 ? (sa * src.c[c] + (1 - sa) * da * below->c[c]) / outA : 0;
    return mixed;
  }
  return Rgba{};  // the cleared frame: transparent black
}

}  // namespace layer_checks

struct LayerCheck {
  int checked = 0, wrong = 0;
  std::string firstWrong;
};

// Compares every pixel of out that is not at a layer's edge
// with the layers drawn in order over transparent black; each byte may be
// off by the tolerance (sampling and rounding of the drawing layer).
inline LayerCheck CheckLayers(const TestFrame& out, const std::vector<Layer>& layers, int tolerance = 3) {
  std::vector<Affine> backs;
  for (const Layer& l : layers) backs.push_back(l.map.Inverse());
  LayerCheck result;
  for (int Y = 0; Y < out.height(); ++Y)
    for (int X = 0; X < out.width(); ++X) {
      const auto expected = layer_checks::Expected(layers, backs, int(layers.size()) - 1, X, Y);
      if (!expected) continue;
      ++result.checked;
      const layer_checks::Rgba got = layer_checks::Unpack(out.at(X, Y));
      bool ok = true;
      for (int c = 0; c < 4; ++c) ok = ok && std::fabs(got.c[c] - expected->c[c]) <= tolerance;
      if (!ok && result.wrong++ == 0) {
        char text[96];
        std::snprintf(text, sizeof text, "(%d, %d) is %08X, expected about %02X%02X%02X%02X", X, Y, out.at(X, Y),
                      int(expected->c[0] + 0.5), int(expected->c[1] + 0.5), int(expected->c[2] + 0.5),
                      int(expected->c[3] + 0.5));
        result.firstWrong = text;
      }
    }
  return result;
}

// A row at a position and the layers it must draw.
struct GeometryCase {
  int32_t id;
  int64_t position;
  std::vector<Layer> layers;
};

// Renders every case from a and b (the frames the layers refer to) and
// checks it against its layers; most of the frame must be away from edges.
inline void ExpectLayers(const TestFrame& a, const TestFrame& b, const std::vector<GeometryCase>& cases) {
  for (const GeometryCase& c : cases) {
    TestFrame ca = a, cb = b, out(a.width(), a.height());
    ASSERT_TRUE(RenderRow(c.id, ca, cb, out, c.position)) << c.id;
    const LayerCheck check = CheckLayers(out, c.layers);
    EXPECT_GT(check.checked, a.width() * a.height() / 2) << c.id;
    EXPECT_EQ(check.wrong, 0) << "id " << c.id << " at " << c.position << ": " << check.firstWrong;
  }
}
