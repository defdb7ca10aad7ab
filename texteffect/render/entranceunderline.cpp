// The underlined typewriter entrance: the caption is typed in character by
// character and the part typed so far is underlined.
#include <cstdint>

#include "VideoFrame.h"
#include "textframe.h"
#include "win32/wstring.h"

namespace texteffect {
namespace {

// The typed prefix is measured and placed on its own, so a centred caption
// stays centred and a right-aligned one keeps its right end as it grows.
int UnderlineIn(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font, int64_t t,
                int64_t dur) {
  if (NothingToDraw(caption, dur)) return 1;
  TextStage stage(frame, font);
  const float p = Progress(t, dur);
  const int n = static_cast<int>(win32::StrLen(caption));
  // One character from the start, a new one each time n p reaches a whole
  // number; a time before the phase still shows the first.
  int k = Trunc(static_cast<float>(n) * p) + 1;
  if (k >= n) k = n;
  if (k < 1) k = 1;
  const CaptionPlace place = stage.Place(*base, caption, k);
  const Gdiplus::PointF at = place.EntranceSlide(base->GetTextDirection(), p);
  const Gdiplus::SolidBrush brush(stage.color());
  stage.Draw(caption, k, at, brush);
  // Along the bottom of the prefix's box, a twentieth of its width short of
  // each end, in the font colour with its own alpha.
  const Gdiplus::Pen pen(Gdiplus::Color(stage.color()), 1.0f);
  const float y = at.Y + place.by + place.h;
  stage.Check(stage.graphics().DrawLine(&pen, at.X + place.w / 20, y, at.X + place.w - place.w / 20, y));
  return stage.Result();
}

const TextEffectRegistration kRows[] = {
    {TextEffectPhase::Entrance, 44, UnderlineIn},
};
const TextEffectFamily kFamily(kRows);

}  // namespace
}  // namespace texteffect
