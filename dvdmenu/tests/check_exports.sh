#!/usr/bin/env bash
# Every flat export, exported class and table the DVD menu library promises.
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
OrvoInitializeDVDMenu
OrvoDeinitializeDVDMenu
DMGetMenuResourceCount
DMGetMenuResourceID
DMGetMenuResourceIconData
DMDeleteMenuResource
DMAddMenuResource
DMIsUserDefResource
DMIsUserDefLayout
DMSetFrameValidateRect
DMGetFrameValidateRect
DMGetFrameMaxWidth
DMGetFrameMaxHeight
DMGetMenuTemplateCount
DMGetMenuTemplateID
DMGetMenuTemplateIconData
DMDelMenuTemplate
DMGetDefaultMenuTemplate
DMSetDefaultMenuTemplate
DMIsUserDefTemplate
DMGetCountriesCount
DMGetCountriesName
DMGetCountriesNorm
DMGetDVDLanguageCount
DMGetDVDLanguageName
DMGetDVDLanguageCodec
DMGetDVDLanguageFamily
DMCreateDVDDocument
DMDestroyDVDDocument
DMLoadDVDDocument
DMSaveDVDDocument
DMEstimateDVDSize
DMGetDVDStandard
DMSetDVDStandard
DMGetDVDAspect
DMSetDVDAspect
DMGetDVDLanguage
DMSetDVDLanguage
DMGetDVDAudioCodec
DMSetDVDAudioCodec
DMGetBurnDVD
DMSetBurnDVD
DMGetCreateISOImage
DMSetCreateISOImage
DMGetDVDSafeMode
DMSetDVDSafeMode
DMGetBurnerIndex
DMSetBurnerIndex
DMGetBurnLabel
DMGetISOImage
DMGetDVDFilePath
DMGetDVDTempPath
DMSetBurnLabel
DMSetISOImage
DMSetDVDFilePath
DMSetDVDTempPath
DMAddTitle
DMAddTitles
DMUpdateTitle
DMDelTitle
DMDelSelTitle
DMGetTitleCount
DMGetTitleList
DMSaveTitleAsPXSFile
DMTitleFromPxsFile
DMGetTitlePathFile
DMGetTitleEditContext
DMSetTitleEditContext
DMGetTitleOriginalLength
DMGetTitleClipValidate
DMSetTitleClipValidate
DMGetTitleClipStart
DMGetTitleClipEnd
DMSetTitleClipStart
DMSetTitleClipEnd
DMGetTitleAudioExist
DMGetTitleAudioValidate
DMSetTitleAudioValidate
DMGetTitleAudioVolume
DMSetTitleAudioVolume
DMGetMenuCount
DMGetMenuDocumentFromDVD
DMIndexOfMenu
DMGetMenuMusic
DMUpdateMenuMusic
DMDeleteMenuMusic
DMGetFadeInTime
DMGetFadeOutTime
DMSetFadeInTime
DMSetFadeOutTime
DMSetMusicClipValidate
DMGetMusicClipStart
DMGetMusicClipEnd
DMGetMusicOriginalLength
DMSetMusicClipStart
DMSetMusicClipEnd
DMSetMusicVolume
DMGetMusicVolume
DMCreateDVDPlay
DMDestroyDVDPlay
DMPlayerPlay
DMPlayerPause
DMPlayerStop
DMPlayerSeek
DMPlayerNextSelected
DMPlayerPreSelected
DMPlayerPlaySelected
DMPlayerPlayTitle
DMPlayerPlayMenu
DMNextMenuValidate
DMPreMenuValidate
DMPlayerMenuIndex
DMCreateMenuInstanceEx
DMCreateMenuInstance
DMDestoryMenuInstance
DMResizeMenuView
DMShowGrid
DMSetMenuAspect
DMGetSelectedType
DMGetSelectedIndex
DMSetMenuDocument
DMGetMenuDocument
DMGetMenuText
DMSetMenuText
DMAddMenuText
DMDelMenuText
DMCanDelFrame
DMDelFrame
DMAddFrame
DMSetFrame
DMSetBackgroundImage
DMSetBackgroundColor
DMSetPlayButton
DMSetPreviousButton
DMSetNextButton
DMApplyLayout
DMLoadFromTemplate
DMSaveAsTemplate
DMSaveLayout
GetMenuWidth
GetMenuHeight
NAMES
[ "$flat" -eq 141 ] || { echo "expected 139 flat exports and the two canvas sizes, listed $flat"; missing=1; }
while read -r name; do
  [ -z "$name" ] && continue
  grep -qF -- "$name" <<<"$syms" || { echo "missing export: $name"; missing=1; }
done <<'NAMES'
CTVStandard::m_TVStandard
CDVDLanguage::m_DVDLanguage
CDVDLanguage::IndexOfLanguageCodec(char16_t const*)
CTVStandard::GetCountriesStandard(int)
vtable for CDVDDocument
CDVDDocument::UpdateMenu(bool)
CDVDDocument::GetTitleDocument(int)
vtable for CMenuDocument
CMenuDocument::GetTitleEncodePos(int)
CMenuDocument::GetLength()
vtable for CTitleItem
CTitleItem::SaveAsPXSFile(char16_t const*)
vtable for CTitleList
CTitleList::UpdateTitle(char16_t const*)
vtable for CDVDPlayInstance
vtable for CMenuInstance
vtable for CWin32MenuView
NAMES
exit $missing
