// The library's built-in pictures, drawn here on first use and registered
// as its "JPG" resources: the fallback icon (a frame handing over to the
// next one) and the two sample pictures (a day and a dusk landscape).
#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <vector>

#include "ResourceLoad.h"
#include "TransitionIconMgr.h"
#include "VideoFrame.h"
#include "win32/module.h"
#include "win32/resources.h"

namespace {

struct Rgb {
  double r, g, b;
};

Rgb Mix(Rgb x, Rgb y, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t};
}

// 0 well inside an edge, 1 well outside, soft over about a pixel.
double Edge(double distance) { return std::clamp(distance + 0.5, 0.0, 1.0); }

uint32_t Pack(Rgb c) {
  auto byte = [](double v) { return static_cast<uint32_t>(std::clamp(v, 0.0, 255.0) + 0.5); };
  return 0xFF000000u | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

// Paints every pixel of a w x h picture and encodes it as a JPG.
std::vector<unsigned char> Draw(int w, int h, const std::function<Rgb(double x, double y)>& colour) {
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixels[static_cast<size_t>(y) * w + x] = Pack(colour(x + 0.5, y + 0.5));
  tagVideoFrame frame{};
  frame.bits = reinterpret_cast<unsigned char*>(pixels.data());
  frame.width = w;
  frame.height = h;
  frame.pitch = w * 4;
  frame.size = w * 4 * h;
  CQVMemoryStream jpg;
  if (!saveFrameToStream(frame, &jpg, EncoderJPEG, 90)) return {};
  const auto* bytes = static_cast<const unsigned char*>(jpg.GetData());
  return {bytes, bytes + jpg.GetLength()};
}

// Rolling hills: the height of a ridge line at x.
double Ridge(double x, double base, double amplitude, double period, double phase) {
  return base + amplitude * std::sin(x / period + phase) + amplitude * 0.4 * std::sin(x / (period * 0.37) + phase * 2);
}

Rgb DayLandscape(double x, double y) {
  const double w = 400, h = 225;
  Rgb c = Mix({70, 130, 220}, {190, 225, 250}, y / (h * 0.7));  // sky
  const double sun = std::hypot(x - w * 0.78, y - h * 0.24);
  c = Mix(c, {255, 240, 190}, 0.6 * std::exp(-sun / 30.0));  // glow
  c = Mix({255, 226, 90}, c, Edge(sun - 22));
  const double far = Ridge(x, h * 0.62, 10, 45, 0.5);
  c = Mix({96, 150, 110}, c, Edge(far - y));
  const double near = Ridge(x, h * 0.78, 14, 70, 2.0);
  c = Mix(Mix({70, 160, 60}, {40, 110, 40}, (y - near) / (h - near)), c, Edge(near - y));
  return c;
}

Rgb DuskLandscape(double x, double y) {
  const double w = 400, h = 225, horizon = h * 0.66;
  Rgb c = Mix({50, 30, 90}, {250, 140, 70}, y / horizon);  // sky
  const double sun = std::hypot(x - w * 0.35, y - horizon * 0.86);
  c = Mix({255, 200, 120}, c, Edge(sun - 34));
  // Mountains: straight-sided peaks.
  const double peaks = horizon - 55 + std::abs(std::fmod(x + 40, 130) - 65) * 0.9;
  c = Mix({60, 35, 70}, c, Edge(peaks - y));
  if (y >= horizon) {
    // Water: the sky mirrored, darker, with bright ripples under the sun.
    const Rgb water = Mix({120, 70, 90}, {30, 20, 50}, (y - horizon) / (h - horizon));
    const double ripple = std::abs(x - w * 0.35) < 40 - (y - horizon) * 0.3 && static_cast<int>(y) % 6 < 2 ? 0.7 : 0;
    c = Mix(water, {255, 210, 140}, ripple);
  }
  return c;
}

// Two frames handing over: a blue picture giving way along a diagonal to an
// orange one, with a white arrow pointing from one to the other.
Rgb FallbackIcon(double x, double y) {
  const double w = 80, h = 60;
  const Rgb blue = Mix({60, 110, 200}, {140, 190, 240}, y / h);
  const Rgb orange = Mix({250, 170, 60}, {220, 90, 40}, y / h);
  const double across = (x - w * 0.55) + (y - h * 0.5) * 0.5;  // > 0 on the orange side
  Rgb c = Mix(blue, orange, across / 8 + 0.5);
  // Arrow: a shaft and a head, centred.
  const double cx = w / 2, cy = h / 2;
  const bool shaft = std::abs(y - cy) < 3 && x > cx - 18 && x < cx + 4;
  const bool head = x >= cx + 4 && x < cx + 16 && std::abs(y - cy) < (cx + 16 - x) * 0.75;
  if (shaft || head) c = {250, 250, 250};
  // A thin dark border frames the icon.
  if (x < 1 || y < 1 || x > w - 1 || y > h - 1) c = {40, 40, 50};
  return c;
}

// Drawn and registered once; kept for the life of the process.
bool RegisterArtwork() {
  static std::vector<unsigned char> icon, sampleA, sampleB;
  icon = Draw(80, 60, FallbackIcon);
  sampleA = Draw(400, 225, DayLandscape);
  sampleB = Draw(400, 225, DuskLandscape);
  if (icon.empty() || sampleA.empty() || sampleB.empty()) return false;
  static const win32::EmbeddedResource table[] = {
      {u"JPG", kFallbackIconId, icon.data(), icon.size()},
      {u"JPG", kSamplePictureAId, sampleA.data(), sampleA.size()},
      {u"JPG", kSamplePictureBId, sampleB.data(), sampleB.size()},
  };
  static const auto* registration = new win32::EmbeddedResourceRegistration(&table, table, std::size(table));
  return registration != nullptr;
}

}  // namespace

bool LoadBuiltInPicture(unsigned id, CQVMemoryStream* s) {
  static std::once_flag once;
  static bool registered = false;
  std::call_once(once, [] { registered = RegisterArtwork(); });
  return registered && BKLoadResource(QV_THIS_MODULE(), id, u"JPG", s);
}
