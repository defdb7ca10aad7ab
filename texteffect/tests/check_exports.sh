#!/usr/bin/env bash
# Every flat export and exported class the text effect library promises.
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
OrvoInitializeTextEffect
OrvoDeinitializeTextEffect
OrvoGetTextEffectCount
OrvoGetTextEffectName
OrvoGetTextEffectNameEx
OrvoGetTextEffectID
OrvoDeleteTextEffect
OrvoGetTextEffectIcon
OrvoUpdateTextEffectIcon
OrvoUpdateTextEffectIconEx
OrvoUpdateTextEffectCaption
OrvoUpdateTextEffectCaptionEx
QVBeginUpdateTextEffectOrder
QVUpdateTextEffectOrder
QVEndUpdateTextEffectOrder
QVSaveAsEffectTemplate
QVCopyFromEffectTemplate
QVCopyFromEffectTemplateExEx
QVCopyFromEffectTemplateEx
QVUpdateToEffectTemplate
QVUpdateToEffectTemplateEx
OrvoGetEntranceEffectCount
OrvoGetEntranceEffectName
OrvoGetEntranceEffectID
OrvoGetEntranceEffectNameByID
OrvoGetRemainEffectCount
OrvoGetRemainEffectName
OrvoGetRemainEffectID
OrvoGetRemainEffectNameByID
OrvoGetExitEffectCount
OrvoGetExitEffectName
OrvoGetExitEffectID
OrvoGetExitEffectNameByID
QVInitTextEffectInstance
QVInitTextEffectInstanceEx
QVDeinitTextEffectInstance
QVPlayTextEffect
QVStopTextEffect
QVGetEntranceEffectIndex
QVGetEntranceEffectDuration
QVGetEntranceEffectDirection
QVGetEntranceEffectHPosition
QVGetEntranceEffectCustomHPos
QVGetEntranceEffectVPosition
QVGetEntranceEffectCustomVPos
QVSetEntranceEffectIndex
QVSetEntranceEffectDuration
QVSetEntranceEffectDirection
QVSetEntranceEffectHPosition
QVSetEntranceEffectCustomHPos
QVSetEntranceEffectVPosition
QVSetEntranceEffectCustomVPos
QVGetRemainEffectIndex
QVGetRemainEffectDuration
QVGetRemainEffectDirection
QVGetRemainEffectHPosition
QVGetRemainEffectCustomHPos
QVGetRemainEffectVPosition
QVGetRemainEffectCustomVPos
QVSetRemainEffectIndex
QVSetRemainEffectDuration
QVSetRemainEffectDirection
QVSetRemainEffectHPosition
QVSetRemainEffectCustomHPos
QVSetRemainEffectVPosition
QVSetRemainEffectCustomVPos
QVGetExitEffectIndex
QVGetExitEffectDuration
QVGetExitEffectDirection
QVGetExitEffectHPosition
QVGetExitEffectCustomHPos
QVGetExitEffectVPosition
QVGetExitEffectCustomVPos
QVSetExitEffectIndex
QVSetExitEffectDuration
QVSetExitEffectDirection
QVSetExitEffectHPosition
QVSetExitEffectCustomHPos
QVSetExitEffectVPosition
QVSetExitEffectCustomVPos
QVGetTextEffectSynchronousType
QVSetTextEffectSynchronousType
QVSetTextEffectCaption
QVGetTextEffectCaption
QVSetTextEffectFont
QVGetTextEffectFont
TFMallocTextEffectContext
TFCloneTextEffectContext
TFFreeTextEffectContext
QVSetTextEffectCaptionEx
QVGetTextEffectCaptionEx
QVSetTextEffectFontEx
QVGetTextEffectFontEx
QVGetTextEffectSynchronousTypeEx
QVSetTextEffectSynchronousTypeEx
QVSetTextEffectTrackStart
NAMES
[ "$flat" -eq 96 ] || { echo "expected 96 flat exports, listed $flat"; missing=1; }
while read -r name; do
  [ -z "$name" ] && continue
  grep -qF -- "$name" <<<"$syms" || { echo "missing export: $name"; missing=1; }
done <<'NAMES'
CTextEffectBase::CTextEffectBase()
CTextEffectBase::CTextEffectBase(CTextEffectBase const*)
CTextEffectBase::operator=(CTextEffectBase const&)
CTextEffectContext::CTextEffectContext()
CTextEffectContext::CTextEffectContext(CTextEffectContext const*)
CTextEffectContext::CTextEffectContext(CTextEffectContext const&)
CTextEffectContext::operator=(CTextEffectContext const&)
CTextEffectContext::~CTextEffectContext()
CTextEffectContext::ReadFromStream(
CTextEffectContext::WriteToStream(
CTextEffectContext::DoTextEffect(
CTextEffectContext::GetEffectLength()
vtable for CTextEffectContext
vtable for CTextEffectBase
NAMES
exit $missing
