#!/usr/bin/env bash
# Every flat export and exported class the decoration library promises.
set -u
lib="$1"
syms=$(nm -D --defined-only -C "$lib") || exit 1
missing=0
flat=0
while read -r name; do
  [ -z "$name" ] && continue
  grep -qE -- "^[0-9a-f]+ T ${name}\$" <<<"$syms" || { echo "missing export: $name"; missing=1; }
  flat=$((flat + 1))
done <<'NAMES'
QVInitializeDecorate
QVDeinitializeDecorate
QVGetDecorateCount
QVGetDecorateParamCount
QVGetDecorateParamName
QVGetDecorateParamValue
QVSetDecorateParamValue
QVAddDecorate
QVDeleteDecorate
QVDecorateFrame
QVGetDecorateObject
QVGetDecorateIndexByID
QVCreateDecorateInstance
QVDeleteDecorateInstance
QVUpdateDecorateFrame
QVEditDecorate
QVResizeView
QVSetDecorateSize
QVSetDecorateType
QVGetSelectIndex
QVSetSelectIndex
QVGetSelectDecorate
QVGetSelectType
QVSetSelectParamValue
QVEnableView
QVFreeDecorateObject
QVGetDecorateType
QVGetDecorateID
QVGetDecorateParamCountEx
QVGetDecorateParamNameEx
QVGetDecorateParamValueEx
QVSetDecorateParamValueEx
QVSetDecorateTrackStart
QVSetDecorateTrackLength
NAMES
[ "$flat" -eq 34 ] || { echo "expected 34 flat exports, listed $flat"; missing=1; }
while read -r name; do
  [ -z "$name" ] && continue
  grep -qF -- "$name" <<<"$syms" || { echo "missing export: $name"; missing=1; }
done <<'NAMES'
CDecorateObject::CDecorateObject()
CDecorateObject::CDecorateObject(unsigned int)
CDecorateObject::CDecorateObject(CDecorateObject const*)
CDecorateObject::CDecorateObject(CDecorateObject const&)
CDecorateObject::operator=(CDecorateObject const&)
CDecorateObject::~CDecorateObject()
CDecorateObject::ReadFromStream(
CDecorateObject::WriteToStream(
CDecorateObject::GetParamCount()
CDecorateObject::GetDecorateType()
CDecorateObject::GetDecorateID()
CFilterDecorate::CFilterDecorate(unsigned int, unsigned int)
CFilterDecorate::CFilterDecorate(CFilterDecorate const*)
CFilterDecorate::operator=(CFilterDecorate const&)
CFilterDecorate::DecorateFrame(tagVideoFrame const&, long)
CFilterDecorate::DecorateFrame(tagVideoFrame const&)
CFilterDecorate::AddParam(
CBannerDecorate::CBannerDecorate(char16_t const*, OrvoClipRect, unsigned int)
CBannerDecorate::CBannerDecorate(CBannerDecorate const*)
CBannerDecorate::operator=(CBannerDecorate const&)
CBannerDecorate::SetParamValue(
CPhotoFrameDecorate::CPhotoFrameDecorate(char16_t const*, OrvoClipRect, unsigned int)
CPhotoFrameDecorate::CPhotoFrameDecorate(CPhotoFrameDecorate const*)
CPhotoFrameDecorate::DecorateFrame(tagVideoFrame const&, long)
CDecorateFactory::GetDecorateObject(DecorateType)
vtable for CBannerDecorate
typeinfo for CDecorateObject
NAMES
exit $missing
