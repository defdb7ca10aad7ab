// Builds the default transition icon store at build time: every catalogue
// row drawn by its own renderer over the library's two sample pictures,
// made an 80 x 60 JPG and stored under its id. The new store replaces the
// old one only when complete; a row whose renderer fails gets no icon and
// keeps the built-in picture.
//
//   transition_icongen <store file>
#include <QGuiApplication>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TransitionCatalogue.h"
#include "TransitionIconMgr.h"
#include "VideoFrame.h"
#include "gdiplus/gdiplus.h"
#include "win32/resources.h"
#include "win32/wstring.h"

namespace {

constexpr int kIconW = 80, kIconH = 60;
// Drawn at twice the icon's size and averaged down, so thin edges and
// stripes stay smooth.
constexpr int kScale = 2;
constexpr int kDrawW = kIconW * kScale, kDrawH = kIconH * kScale;
constexpr int64_t kDuration = 10'000'000;

// A frame that frees its pixels.
struct Frame {
  tagVideoFrame f{};
  Frame(int w, int h) {
    if (!mallocFrame(f, w, h)) f = {};
  }
  ~Frame() { freeFrame(f); }
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;
  bool ok() const { return f.bits != nullptr; }
  uint32_t* Row(int y) const { return reinterpret_cast<uint32_t*>(f.bits + static_cast<ptrdiff_t>(y) * f.pitch); }
};

// A built-in sample picture, its middle cut to the icon's 4:3 shape and
// scaled to the drawing size.
bool LoadSample(unsigned id, Frame& into) {
  CQVMemoryStream jpg;
  if (!LoadBuiltInPicture(id, &jpg) || jpg.GetLength() <= 0 || !into.ok()) return false;
  std::unique_ptr<Gdiplus::Bitmap> picture(
      Gdiplus::Bitmap::FromMemory(static_cast<const BYTE*>(jpg.GetData()), static_cast<int>(jpg.GetLength())));
  if (!picture || picture->GetLastStatus() != Gdiplus::Ok) return false;
  const float pw = static_cast<float>(picture->GetWidth()), ph = static_cast<float>(picture->GetHeight());
  if (pw <= 0 || ph <= 0) return false;
  const float scale = std::max(kDrawW / pw, kDrawH / ph);
  Gdiplus::Bitmap canvas(kDrawW, kDrawH, into.f.pitch, Gdiplus::PixelFormat32bppARGB, into.f.bits);
  Gdiplus::Graphics g(&canvas);
  return g.DrawImage(picture.get(), (kDrawW - pw * scale) / 2, (kDrawH - ph * scale) / 2, pw * scale, ph * scale) ==
         Gdiplus::Ok;
}

// The drawing averaged down to the icon, made opaque (rows that draw over
// transparent black show black there).
void Shrink(const Frame& drawn, Frame& icon) {
  for (int y = 0; y < kIconH; ++y)
    for (int x = 0; x < kIconW; ++x) {
      int sum[3] = {};
      for (int dy = 0; dy < kScale; ++dy)
        for (int dx = 0; dx < kScale; ++dx) {
          const uint32_t v = drawn.Row(y * kScale + dy)[x * kScale + dx];
          for (int c = 0; c < 3; ++c) sum[c] += static_cast<int>(v >> (8 * c) & 0xFF);
        }
      uint32_t out = 0xFF000000u;
      for (int c = 0; c < 3; ++c) out |= static_cast<uint32_t>(sum[c] / (kScale * kScale)) << (8 * c);
      icon.Row(y)[x] = out;
    }
}

// A coarse look at an icon (20 x 15 cells of grey) to tell icons apart.
using Look = std::array<int, 20 * 15>;

Look LookOf(const Frame& icon) {
  Look look{};
  for (int y = 0; y < kIconH; ++y)
    for (int x = 0; x < kIconW; ++x) {
      const uint32_t v = icon.Row(y)[x];
      look[(y / 4) * 20 + x / 4] += static_cast<int>((v >> 16 & 0xFF) + (v >> 8 & 0xFF) + (v & 0xFF));
    }
  for (int& cell : look) cell /= 3 * 16;
  return look;
}

// Mean difference of two looks, in grey levels.
double Difference(const Look& a, const Look& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(a[i] - b[i]);
  return sum / static_cast<double>(a.size());
}

// A picture with almost nothing on it (a black frame, a flat colour).
bool Plain(const Look& look) {
  const auto [low, high] = std::minmax_element(look.begin(), look.end());
  return *high - *low < 24;
}

// Where the icon is drawn: the middle of the transition, unless the middle
// is plain or looks like an icon already made (the crossfades' middles,
// the in-out rows' empty middle, a 3D turn seen edge-on); then the first
// nearby position that shows the row apart.
constexpr double kPositions[] = {0.5, 0.4, 0.6, 0.3, 0.7, 0.2};

// The row's icon as a JPG; empty when its renderer fails at the middle.
std::vector<unsigned char> MakeIcon(const TransitionEntry& row, Frame& a, Frame& b, std::vector<Look>& made) {
  Frame drawn(kDrawW, kDrawH), icon(kIconW, kIconH), chosen(kIconW, kIconH);
  if (!drawn.ok() || !icon.ok() || !chosen.ok()) return {};
  const tagTransitionFrames frames = {&a.f, &b.f, &drawn.f};
  bool have = false;
  Look chosenLook{};
  for (double at : kPositions) {
    const tagTransitionParam param = {row.id, kDuration, static_cast<int64_t>(kDuration * at)};
    if (!DispatchTransition(&frames, &param)) {
      if (at == kPositions[0]) return {};
      continue;
    }
    Shrink(drawn, icon);
    const Look look = LookOf(icon);
    const bool apart = !Plain(look) && std::none_of(made.begin(), made.end(), [&](const Look& other) {
      return Difference(look, other) < 2.0;
    });
    if (!have || apart) {
      copyFrame(chosen.f, icon.f);
      chosenLook = look;
      have = true;
    }
    if (apart) break;
  }
  made.push_back(chosenLook);
  CQVMemoryStream jpg;
  if (!saveFrameToStream(chosen.f, &jpg, EncoderJPEG, 90) || jpg.GetLength() <= 0) return {};
  const auto* bytes = static_cast<const unsigned char*>(jpg.GetData());
  return {bytes, bytes + jpg.GetLength()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: transition_icongen <store file>\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const std::filesystem::path store = argv[1];
  const std::string fresh = store.string() + ".new";

  Frame a(kDrawW, kDrawH), b(kDrawW, kDrawH);
  if (!LoadSample(kSamplePictureAId, a) || !LoadSample(kSamplePictureBId, b)) {
    std::fprintf(stderr, "transition_icongen: cannot draw the sample pictures\n");
    return 1;
  }
  if (!win32::CreateResourceStore(fresh)) {
    std::fprintf(stderr, "transition_icongen: cannot write %s\n", fresh.c_str());
    return 1;
  }
  const std::u16string freshPath = win32::FromUtf8(fresh);
  HANDLE update = BeginUpdateResourceW(freshPath.c_str(), FALSE);
  bool ok = update != nullptr;
  std::vector<Look> made;
  int failed = 0;
  for (const TransitionEntry& row : ok ? TransitionTable() : decltype(TransitionTable()){}) {
    const std::vector<unsigned char> icon = MakeIcon(row, a, b, made);
    // A failed drawing, or id 0 (no record can be named 0), keeps the
    // built-in picture.
    if (icon.empty() || (row.id & 0xFFFF) == 0 ||
        !::UpdateResourceW(update, RT_RCDATA, MAKEINTRESOURCEW(static_cast<unsigned>(row.id) & 0xFFFF),
                           GetUserDefaultLangID(), icon.data(), static_cast<DWORD>(icon.size())))
      ++failed;
  }
  if (update) ok = EndUpdateResourceW(update, ok ? FALSE : TRUE) != FALSE && ok;

  std::error_code error;
  if (ok) std::filesystem::rename(fresh, store, error);
  if (!ok || error) {
    std::fprintf(stderr, "transition_icongen: cannot write %s\n", store.string().c_str());
    std::filesystem::remove(fresh, error);
    return 1;
  }
  if (failed) std::printf("transition_icongen: %d rows keep the built-in icon\n", failed);
  return 0;
}
