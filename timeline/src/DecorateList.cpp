// The decoration track: decorations the document takes over ready-made.
#include "DecorateObject.h"
#include "RecordFields.h"
#include "TimeLineList.h"
#include "TrackRecord.h"

namespace {
constexpr char16_t kDecorateListTag[] = u"Decorate List";
static_assert(sizeof(kDecorateListTag) == 28);

CElementObject* ReadDecoration(CQVMemoryStream* in) {
  int32_t type = 0;
  // A type the factory does not know leaves the rest unreadable: the list
  // stops there. Values outside the enumeration are not converted.
  if (!timeline::ReadI32(in, type) || type < DecorateFilter || type > DecorateBanner) return nullptr;
  return timeline::ReadPlaced(CDecorateFactory::GetDecorateObject(static_cast<DecorateType>(type)), in);
}
}  // namespace

CDecorateList::CDecorateList() : CClipList(512) {}

CDecorateList::~CDecorateList() { StopLoading(); }

bool CDecorateList::ReadElements(CQVMemoryStream* s, timeline::RecordElements& out) {
  return timeline::ReadListRecord(s, kDecorateListTag, GetMaxCaps(), ReadDecoration, out);
}

bool CDecorateList::ReadFromStream(CQVMemoryStream* s) {
  return timeline::ReadIntoList(*this, s, kDecorateListTag, ReadDecoration, false);
}

bool CDecorateList::WriteToStream(CQVMemoryStream* s) {
  return timeline::WriteListRecord(s, kDecorateListTag, *this, [](CQVMemoryStream* out, CElementObject* item) {
    auto* decoration = dynamic_cast<CDecorateObject*>(item);
    return decoration && timeline::WriteI32(out, decoration->GetDecorateType()) && decoration->WriteToStream(out);
  });
}
