// Writes the default template store: a few delivered templates (ids from
// 1), each with an icon drawn here by the template itself, its caption
// shown in the middle of its remain phase over a gradient.
//   texteffect_storegen <store path>
#include <cmath>
#include <cstdio>
#include <string>

#include "TextEffectInstance.h"
#include "TextEffectMgr.h"
#include "VideoFrame.h"
#include "gdiplus/gdiplus.h"
#include "win32/resources.h"
#include "win32/wstring.h"

namespace {

constexpr int64_t kSecond = 10000000;
constexpr int kIconWidth = 160;
constexpr int kIconHeight = 90;

// One row of kTemplates. The rows are filled by position, so a field moved or added here must be
// moved or added in each of them.
struct Delivered {
  const char16_t* name;
  int entrance, remain, exit;  // catalogue positions
  int64_t entranceLength, remainLength, exitLength;
  TextPosition h, v;
  const char16_t* face;
  int size;
  uint32_t color;
  int style;
  uint32_t top, bottom;  // the icon's gradient
};

const Delivered kTemplates[] = {
    {u"Gentle Fade", 2, 0, 2, kSecond, 2 * kSecond, kSecond, TextPosition::Center, TextPosition::Center, u"Arial", 28,
     0xFFFFFFFF, 0, 0xFF1E3C72, 0xFF2A5298},
    {u"Typewriter Note", 3, 0, 4, 2 * kSecond, 2 * kSecond, kSecond, TextPosition::Near, TextPosition::Far,
     u"DejaVu Sans Mono", 22, 0xFFFFF4D6, 0, 0xFF3E2723, 0xFF6D4C41},
    {u"Slide Title", 7, 0, 7, kSecond, 3 * kSecond, kSecond, TextPosition::Center, TextPosition::Near, u"Arial", 32,
     0xFFFFD54F, 1, 0xFF0F2027, 0xFF2C5364},
    {u"Zoom Headline", 17, 0, 15, kSecond, 2 * kSecond, kSecond, TextPosition::Center, TextPosition::Center, u"Arial",
     30, 0xFFFFFFFF, 1, 0xFF8E2DE2, 0xFF4A00E0},
    {u"Bouncing Caption", 18, 0, 20, kSecond, 2 * kSecond, kSecond, TextPosition::Center, TextPosition::Far, u"Arial",
     28, 0xFF212121, 1, 0xFFFFE082, 0xFFFFB300},
    {u"Underlined Label", 44, 4, 5, kSecond, 2 * kSecond, kSecond, TextPosition::Near, TextPosition::Far, u"Arial", 24,
     0xFFFFFFFF, 2, 0xFF134E5E, 0xFF71B280},
    {u"Shadow Glow", 2, 30, 17, kSecond, 3 * kSecond, kSecond, TextPosition::Center, TextPosition::Center, u"Arial",
     30, 0xFFFFF59D, 1, 0xFF232526, 0xFF414345},
    {u"Spin Away", 37, 0, 53, kSecond, 2 * kSecond, kSecond, TextPosition::Center, TextPosition::Center, u"Arial", 30,
     0xFFFFFFFF, 0, 0xFFB24592, 0xFFF15F79},
};

// Blends each colour channel from a at t = 0 to b at t = 1, with alpha forced opaque. For red 0x1E
// to 0x2A at t = 0.5 that is 30 + 12 * 0.5 = 36. t has to stay within 0 to 1, or a channel could
// leave its 8 bits and spill into its neighbour.
uint32_t Mix(uint32_t a, uint32_t b, double t) {
  uint32_t out = 0xFF000000;
  for (int shift = 0; shift < 24; shift += 8) {
    const double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    out |= uint32_t(std::lround(ca + (cb - ca) * t)) << shift;
  }
  return out;
}

// Main passes the same context for every template, so each setting that differs between rows is
// written again here, and nothing carries over from the row before.
void Configure(CTextEffectContext& c, const Delivered& d) {
  c.SetEffectCaption(d.name);
  tagOrvoFont font{};
  win32::StrCopy(font.face, 32, d.face);
  font.size = d.size;
  font.color = d.color;
  font.style = d.style;
  c.SetFont(&font);
  c.SetSynchronousType(SynchronousType::Stretch);
  c.SetEntranceIndex(d.entrance);
  c.SetRemainIndex(d.remain);
  c.SetExitIndex(d.exit);
  c.SetEntranceDuration(d.entranceLength);
  c.SetRemainDuration(d.remainLength);
  c.SetExitDuration(d.exitLength);
  c.SetEntranceHPosition(d.h);
  c.SetEntranceVPosition(d.v);
  c.SetRemainHPosition(d.h);
  c.SetRemainVPosition(d.v);
  c.SetExitHPosition(d.h);
  c.SetExitVPosition(d.v);
  // Comes last because the effect length is read back from the context, after the three durations
  // are in.
  c.SetTrackLength(c.GetEffectLength());
}

// The template's look as its icon, a JPG file at path.
bool DrawIcon(CTextEffectContext& c, const Delivered& d, const std::string& path) {
  tagVideoFrame frame{};
  if (!mallocFrame(frame, kIconWidth, kIconHeight)) return false;
  auto* pixels = reinterpret_cast<uint32_t*>(frame.bits);
  // The gradient runs mostly downwards, tilted by 0.3 of x. The last pixel gives (89 + 47.7) /
  // 138, about 0.99, so Mix stays in range.
  for (int y = 0; y < kIconHeight; ++y)
    for (int x = 0; x < kIconWidth; ++x)
      pixels[y * kIconWidth + x] = Mix(d.top, d.bottom, (y + 0.3 * x) / (kIconHeight + 0.3 * kIconWidth));
  // Captions are sized for full frames: the icon shows it at a third.
  tagOrvoFont font{};
  c.GetFont(&font);
  tagOrvoFont small = font;
  // A 28 becomes 9; a 22 would become 7 and is held at 8 to stay readable.
  small.size = std::max(8, font.size / 3);
  c.SetFont(&small);
  // For a 1 s entrance and a 2 s remain this draws the moment at 2 s, when the entrance is over
  // and the exit has not begun.
  c.DoTextEffect(frame, d.entranceLength + d.remainLength / 2, c.GetEffectLength());
  // The full size goes back before main saves the template from this same context; without it the
  // store would hold the icon's small font.
  c.SetFont(&font);
  const bool saved = saveFrameToFile(frame, win32::FromUtf8(path).c_str(), EncoderJPEG, 90);
  freeFrame(frame);
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <store path>\n", argv[0]);
    return 2;
  }
  if (Gdiplus::EnsureGuiApplication() != Gdiplus::Ok) return 1;
  const std::string store = argv[1];
  // The store is built under a temporary name beside the final one, so the closing rename stays
  // within one directory and a failed run never replaces an existing store.
  const std::string work = store + ".tmp";
  if (!win32::CreateResourceStore(work)) return 1;
  SetTextEffectStorePath(work);
  {
    CTextEffectInstance preview(u"", nullptr, nullptr);
    for (const Delivered& d : kTemplates) {
      Configure(*preview.Context(), d);
      const std::string icon = store + ".icon.jpg";
      if (!DrawIcon(*preview.Context(), d, icon)) return 1;
      // The icon passes through a file that each template writes anew and that is removed once
      // SaveAs returns.
      GetTextEffectMgr()->SaveAs(d.name, win32::FromUtf8(icon).c_str(), &preview, 0);
      std::remove(icon.c_str());
    }
    // The result of SaveAs is not looked at in the loop; a template that was not stored shows up
    // here as a count other than the table's.
    if (GetTextEffectMgr()->GetCount() != int(std::size(kTemplates))) return 1;
    // The manager is deleted, and the preview goes with its scope, before the store file is
    // renamed.
    DeleteTextEffectMgr();
  }
  // Whole or not at all.
  return std::rename(work.c_str(), store.c_str()) == 0 ? 0 : 1;
}
