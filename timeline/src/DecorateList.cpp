// The decoration track: decorations the document takes over ready-made.
#include <memory>

#include "DecorateObject.h"
#include "RecordFields.h"
#include "TimeLineList.h"
#include "TrackRecord.h"

namespace {
constexpr char16_t kDecorateListTag[] = u"Decorate List";
static_assert(sizeof(kDecorateListTag) == 28);
}  // namespace

CDecorateList::CDecorateList() : CClipList(512) {}

CDecorateList::~CDecorateList() { StopLoading(); }

bool CDecorateList::ReadElements(CQVMemoryStream* s, timeline::RecordElements& out) {
  return timeline::ReadListRecord(s, kDecorateListTag, GetMaxCaps(), [](CQVMemoryStream* in) -> CElementObject* {
    int32_t type = 0;
    // A type the factory does not know leaves the rest unreadable: the
    // list stops there. Values outside the enumeration are not converted.
    if (!timeline::ReadI32(in, type) || type < DecorateFilter || type > DecorateBanner) return nullptr;
    std::unique_ptr<CDecorateObject> item(CDecorateFactory::GetDecorateObject(static_cast<DecorateType>(type)));
    return item && item->ReadFromStream(in) ? item.release() : nullptr;
  }, out);
}

bool CDecorateList::ReadFromStream(CQVMemoryStream* s) {
  timeline::RecordElements items;
  if (!ReadElements(s, items)) return false;
  items.HandTo(*this, false);
  return true;
}

bool CDecorateList::WriteToStream(CQVMemoryStream* s) {
  return timeline::WriteListRecord(s, kDecorateListTag, *this, [](CQVMemoryStream* out, CElementObject* item) {
    auto* decoration = dynamic_cast<CDecorateObject*>(item);
    return decoration && timeline::WriteI32(out, decoration->GetDecorateType()) && decoration->WriteToStream(out);
  });
}
