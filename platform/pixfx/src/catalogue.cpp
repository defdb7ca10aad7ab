// The effect table and the library's two entry points.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "effects.h"
#include "pixfx.h"

namespace pixfx {
namespace {

// Built on first use and not changed afterwards, so the row pointers Find hands out stay valid.
// Sorting by id gives the enumeration its order whatever order the families list their rows in.
const std::vector<EffectRow>& Table() {
  static const std::vector<EffectRow> table = [] {
    std::vector<EffectRow> rows;
    for (auto family : {ToneEffects, NeighbourhoodEffects, GrainEffects})
      for (const EffectRow& row : family()) rows.push_back(row);
    std::sort(rows.begin(), rows.end(), [](const EffectRow& a, const EffectRow& b) { return a.id < b.id; });
    return rows;
  }();
  return table;
}

const EffectRow* Find(int id) {
  for (const EffectRow& row : Table())
    if (row.id == id) return &row;
  return nullptr;
}

void CopyName(WCHAR (&dst)[kPixfxNameChars], const char16_t* src) {
  // Clearing the whole array leaves no stray bytes in a record that callers copy whole, and
  // supplies the NUL after at most 63 units.
  std::memset(dst, 0, sizeof dst);
  for (int i = 0; i < kPixfxNameChars - 1 && src[i]; ++i) dst[i] = src[i];
}

int QV_STDCALL EnumParams(int32_t effectId, EffectParamCallback callback, void* user) {
  const EffectRow* row = Find(effectId);
  if (!row || !callback) return 0;
  int reported = 0;
  for (int i = 0; i < row->paramCount; ++i) {
    tagEffectParam param{};
    param.index = i;
    CopyName(param.name, row->params[i].name);
    param.defaultValue = row->params[i].def;
    // Counted before the callback runs, so the parameter at which it stops is included: a 0 on the
    // second one returns 2.
    ++reported;
    if (!callback(&param, user)) break;
  }
  return reported;
}

}  // namespace
}  // namespace pixfx

using namespace pixfx;

int OrvoEnumEffect(EffectCallback callback, void* user) {
  if (!callback) return 0;
  int reported = 0;
  for (const EffectRow& row : Table()) {
    tagEffectDesc desc{};
    desc.id = row.id;
    CopyName(desc.name, row.name);
    desc.enumParams = row.paramCount > 0 ? EnumParams : nullptr;
    ++reported;
    if (!callback(&desc, user)) break;
  }
  return reported;
}

int OrvoDoEffect(tagVideoFrame* frame, const tagEffectValues* values, int) {
  // A negative pitch passes if its size covers a row: width 1280 needs 5120 bytes either way. The
  // 64-bit arithmetic keeps width * 4 from overflowing.
  if (!frame || !values || !frame->bits || frame->width <= 0 || frame->height <= 0 ||
      std::abs(int64_t(frame->pitch)) < int64_t(frame->width) * 4)
    return 0;
  const EffectRow* row = Find(values->id);
  if (!row) return 0;
  // Kernels see in-range values only: a blur radius of 50 becomes 20. Slots beyond the effect's
  // parameter count stay 0, whatever the caller put there.
  int v[kPixfxMaxParams] = {};
  for (int i = 0; i < row->paramCount; ++i)
    v[i] = std::clamp(int(values->values[i]), row->params[i].min, row->params[i].max);
  const Frame f{frame->bits, frame->width, frame->height, frame->pitch, frame->start};
  try {
    return row->kernel(f, v) ? 1 : 0;
  } catch (const std::bad_alloc&) {
    return 0;  // working buffers are taken before the frame is touched
  }
}
