// The three catalogues as data, their lookups and dispatch.
#include "catalogue.h"

namespace {

// Each table row pairs an effect id with its English name, and the row's place in the array is the
// position callers pass around. Renderers are kept apart: family objects push themselves onto the
// list at g_families, and a lookup walks that list for a matching phase and id. To draw, dispatch
// turns the base's effect id into a position, the position into a renderer, and then calls it. A
// miss at either step ends as 0. Families must therefore be linked before the first dispatch,
// while the catalogues themselves are built on first request.
const tagTextEffectRow kEntranceRows[] = {
    {0, u"None"},
    {1, u"In"},
    {2, u"Fade In"},
    {3, u"Literally In"},
    {4, u"Fade Literally In"},
    {5, u"Literally In 2"},
    {6, u"Fade Literally in 2"},
    {7, u"Push in"},
    {8, u"Push in 2"},
    {9, u"Push in Up to Down"},
    {10, u"Push in Down to Up"},
    {11, u"Cut in Bottom To Top"},
    {12, u"Cut in Top To Bottom"},
    {13, u"Cut in Left to Right"},
    {14, u"Cut in Right to Left"},
    {15, u"Zoom Out"},
    {16, u"Zoom Fade Out"},
    {17, u"Zoom In"},
    {18, u"Bounce"},
    {19, u"Shutters"},
    {20, u"Shutters horizontal"},
    {21, u"Box"},
    {22, u"Echelonment"},
    {23, u"Prismatic"},
    {24, u"Flerry"},
    {25, u"Cross In"},
    {26, u"Cross Out"},
    {27, u"Ellipse In"},
    {28, u"Ellipse Out"},
    {29, u"Throw"},
    {30, u"Shrink"},
    {31, u"Shrink Fade In"},
    {32, u"Shrink Center"},
    {33, u"Shrink Center Fade In"},
    {34, u"Float"},
    {35, u"Rotate Size In"},
    {36, u"Rotate Fade Size In"},
    {37, u"Rotate Fade In"},
    {38, u"Compressing"},
    {39, u"Fan"},
    {40, u"Fan Fade in"},
    {41, u"ClockWise"},
    {42, u"CloseWise 2"},
    {43, u"Shear"},
    {44, u"Underline"},
};

// There is no id 10.
const tagTextEffectRow kRemainRows[] = {
    {0, u"None"},
    {1, u"Zoom Out"},
    {2, u"Zoom Out Fade"},
    {3, u"Translucent"},
    {4, u"Underline"},
    {5, u"Underline Fade"},
    {6, u"spangle"},
    {7, u"Flash"},
    {8, u"Strike"},
    {9, u"Strike Fade"},
    {11, u"spin back"},
    {12, u"spin back Fade in"},
    {13, u"Size Out"},
    {14, u"Strike Out"},
    {15, u"Lean"},
    {16, u"Literally"},
    {17, u"Literally speed"},
    {18, u"Dithering"},
    {19, u"LiterallyTransparent"},
    {20, u"Zoom Out1"},
    {21, u"Transparent Zoom"},
    {22, u"Circle"},
    {23, u"Rotate"},
    {24, u"Fade Rotate"},
    {25, u"Blocked"},
    {26, u"Blocked 2"},
    {27, u"Blocked 3"},
    {28, u"Motion"},
    {29, u"Blur"},
    {30, u"Shadowed"},
    {31, u"Engraved"},
    {32, u"Fade"},
};

// "Shear" (id 100) stands before "falling off" (id 45); there is no id 46.
const tagTextEffectRow kExitRows[] = {
    {0, u"None"},
    {1, u"Out"},
    {2, u"Fade Out"},
    {3, u"Literally Out"},
    {4, u"Literally Fade Out"},
    {5, u"Erasing"},
    {6, u"Fade Erasing"},
    {7, u"Push Off"},
    {8, u"Push Right To Left"},
    {9, u"Push Up To Down"},
    {10, u"Push Down To Up"},
    {11, u"Cut out Bottom to Top"},
    {12, u"Cut out Top to Bottom"},
    {13, u"Cut out Right to Left"},
    {14, u"Cut out Left to Right"},
    {15, u"Zoom In"},
    {16, u"Zoom Out"},
    {17, u"Zoom Fade Out"},
    {18, u"Zoom Out 2"},
    {19, u"Zoom Fade Out 2"},
    {20, u"Bounce"},
    {21, u"Shutters"},
    {22, u"Shutters horizontal"},
    {23, u"Box"},
    {24, u"Cascade"},
    {25, u"Prismatic"},
    {26, u"Cutaway"},
    {27, u"Cross In"},
    {28, u"Cross Out"},
    {29, u"Ellipse In"},
    {30, u"Ellipse Out"},
    {31, u"Throw"},
    {32, u"Shrink"},
    {33, u"Fade Shrink"},
    {34, u"Shrink Center"},
    {35, u"Fade Shrink Center"},
    {36, u"Float"},
    {37, u"Rotate Size Out"},
    {38, u"Rotate Fade Size Out"},
    {39, u"Rotate Fade Out"},
    {40, u"Companding"},
    {41, u"Fan"},
    {42, u"Fan Fade in"},
    {43, u"ClockWise"},
    {44, u"CloseWise 2"},
    {100, u"Shear"},
    {45, u"falling off"},
    {47, u"Zoom Out1"},
    {48, u"Fly Out"},
    {49, u"unfold"},
    {50, u"Speed Out"},
    {51, u"Curve"},
    {52, u"Curve Fade"},
    {53, u"Spin out"},
    {54, u"Spin Fade Out"},
    {55, u"Spin"},
};

// Taking the array by reference keeps its length in the type, so a count cannot drift from its
// table, and passing a plain pointer does not compile.
template <size_t N>
constexpr int CountOf(const tagTextEffectRow (&)[N]) {
  return static_cast<int>(N);
}

// Constant-initialised, so families may link themselves in while the
// library loads whatever the order of its files.
const TextEffectFamily* g_families = nullptr;

}  // namespace

// Keeps the pointer and does not copy the rows, so the table must outlive the catalogue; the
// tables above are static and do.
CTextElementMgr::CTextElementMgr(TextEffectPhase phase, const tagTextEffectRow* rows, int count)
    : phase_(phase), rows_(rows), count_(count) {}

CTextElementMgr::~CTextElementMgr() = default;

const WCHAR* CTextElementMgr::GetName(int position) const {
  return position >= 0 && position < count_ ? rows_[position].name : nullptr;
}

// Out of range gives 0, which is also the id of "None" at position 0, so the result alone cannot
// tell the two apart. Check the position against GetCount() where that matters.
uint32_t CTextElementMgr::GetID(int position) const {
  return position >= 0 && position < count_ ? rows_[position].id : 0;
}

// An unknown id becomes position -1, which GetName() turns into null, so no separate check is
// needed.
const WCHAR* CTextElementMgr::GetNameByID(uint32_t id) const { return GetName(FindPosition(id)); }

// Ids have gaps and are not sorted, so this scans instead of indexing or bisecting. In the exit
// table id 100 is at position 45 and id 45 at position 46; in the remain table id 11 is at
// position 10.
int CTextElementMgr::FindPosition(uint32_t id) const {
  for (int i = 0; i < count_; ++i)
    if (rows_[i].id == id) return i;
  return -1;
}

// Matches on phase as well as id, because the same number means different effects in different
// catalogues: id 5 is "Literally In 2" on entrance and "Erasing" on exit. The newest family is
// searched first, so if two register the same phase and id, the one linked last is used.
TextEffectRenderer CTextElementMgr::GetRenderer(int position) const {
  if (position < 0 || position >= count_) return nullptr;
  const uint32_t id = rows_[position].id;
  for (const TextEffectFamily* f = TextEffectFamily::First(); f; f = f->next())
    for (size_t i = 0; i < f->count(); ++i)
      if (f->rows()[i].phase == phase_ && f->rows()[i].id == id) return f->rows()[i].renderer;
  return nullptr;
}

CTextElementMgr& TextEffectCatalogue(TextEffectPhase phase) {
  // Function statics are built once, on the first call, and all three are built then whichever
  // phase is asked for. Later calls return the same objects, so callers may keep the reference.
  static CTextElementMgr entrance(TextEffectPhase::Entrance, kEntranceRows, CountOf(kEntranceRows));
  static CTextElementMgr remain(TextEffectPhase::Remain, kRemainRows, CountOf(kRemainRows));
  static CTextElementMgr exit(TextEffectPhase::Exit, kExitRows, CountOf(kExitRows));
  switch (phase) {
    case TextEffectPhase::Remain: return remain;
    case TextEffectPhase::Exit: return exit;
    case TextEffectPhase::Entrance: break;
  }
  // Entrance also serves any value outside the enum, so the function has a catalogue to return for
  // every input.
  return entrance;
}

int DispatchTextEffect(const CTextElementMgr& catalogue, CTextEffectBase* base, const tagVideoFrame& frame,
                       const WCHAR* caption, tagOrvoFont* font, int64_t t, int64_t dur) {
  if (!base) return 0;
  // An id with no row gives -1 here, and GetRenderer() answers that with null, so one test below
  // covers both a missing row and a missing renderer.
  const TextEffectRenderer renderer = catalogue.GetRenderer(catalogue.FindPosition(base->GetTextEffectID()));
  if (!renderer) return 0;
  try {
    return renderer(frame, base, caption, font, t, dur);
  } catch (...) {
    // A renderer's own allocations are its only source of exceptions; the
    // frame may hold part of a drawing, as after any failed graphics call.
    return 0;
  }
}

// next_ takes the old head before the body makes this object the new one; the other way round it
// would point to itself and lookups would never end. Nothing unlinks a family, so the object and
// its rows must live as long as lookups can run.
TextEffectFamily::TextEffectFamily(const TextEffectRegistration* rows, size_t count)
    : rows_(rows), count_(count), next_(g_families) {
  g_families = this;
}

const TextEffectFamily* TextEffectFamily::First() { return g_families; }
