// The text track: captions the document hands over ready-made.
#include "TextEffect.h"
#include "TimeLineList.h"
#include "TrackRecord.h"

namespace {
constexpr char16_t kTextListTag[] = u"Text Object List";
static_assert(sizeof(kTextListTag) == 34);

// Captions added from a template used to be saved without a length, and
// such a caption never shows: it takes the length a new one gets, which
// then meets the same bound as a stored one.
CElementObject* ReadText(CQVMemoryStream* in) {
  return timeline::ReadPlaced(new CTextEffectContext, in,
                              [](CElementObject* e) { static_cast<CTextEffectContext*>(e)->EnsureTrackLength(); });
}
}  // namespace

CTextList::CTextList() : CClipList(512) {}

CTextList::~CTextList() { StopLoading(); }

bool CTextList::ReadElements(CQVMemoryStream* s, timeline::RecordElements& out) {
  return timeline::ReadListRecord(s, kTextListTag, GetMaxCaps(), ReadText, out);
}

bool CTextList::ReadFromStream(CQVMemoryStream* s) {
  return timeline::ReadIntoList(*this, s, kTextListTag, ReadText, false);
}

bool CTextList::WriteToStream(CQVMemoryStream* s) { return timeline::WriteListRecord(s, kTextListTag, *this); }
