// The text track: captions the document hands over ready-made.
#include <memory>

#include "TextEffect.h"
#include "TimeLineList.h"
#include "TrackRecord.h"

namespace {
constexpr char16_t kTextListTag[] = u"Text Object List";
static_assert(sizeof(kTextListTag) == 34);
}  // namespace

CTextList::CTextList() : CClipList(512) {}

CTextList::~CTextList() { StopLoading(); }

bool CTextList::ReadElements(CQVMemoryStream* s, timeline::RecordElements& out) {
  return timeline::ReadListRecord(s, kTextListTag, GetMaxCaps(), [](CQVMemoryStream* in) -> CElementObject* {
    auto text = std::make_unique<CTextEffectContext>();
    return text->ReadFromStream(in) ? text.release() : nullptr;
  }, out);
}

bool CTextList::ReadFromStream(CQVMemoryStream* s) {
  timeline::RecordElements items;
  if (!ReadElements(s, items)) return false;
  items.HandTo(*this, false);
  return true;
}

bool CTextList::WriteToStream(CQVMemoryStream* s) { return timeline::WriteListRecord(s, kTextListTag, *this); }
