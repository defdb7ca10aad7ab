#pragma once
// The DVD menu library's flat interface: start and stop, the menu resource
// library and the country and language tables.
#include <cstdint>

#include "DVDMenuTypes.h"
#include "DVDTables.h"
#include "QVMemoryStream.h"
#include "win32/wintypes.h"

// Starts the 2D layer and makes the menu resource library (which reads its
// store); 1.
QV_EXTERN_C QV_API int QV_STDCALL OrvoInitializeDVDMenu();
QV_EXTERN_C QV_API void QV_STDCALL OrvoDeinitializeDVDMenu();

// ---- menu resource library (kind: MenuResourceKind; wide: non-zero 16:9) ----
QV_EXTERN_C QV_API int QV_STDCALL DMGetMenuResourceCount(unsigned kind);
QV_EXTERN_C QV_API int QV_STDCALL DMGetMenuResourceID(unsigned kind, int index);
QV_EXTERN_C QV_API CQVMemoryStream* QV_STDCALL DMGetMenuResourceIconData(unsigned kind, int index);
QV_EXTERN_C QV_API void QV_STDCALL DMDeleteMenuResource(unsigned kind, int id);
QV_EXTERN_C QV_API int QV_STDCALL DMAddMenuResource(unsigned kind, const WCHAR* imagePath, int userDefined);
QV_EXTERN_C QV_API int QV_STDCALL DMIsUserDefResource(unsigned kind, int index);
QV_EXTERN_C QV_API int QV_STDCALL DMIsUserDefLayout(int wide, int index);
QV_EXTERN_C QV_API int QV_STDCALL DMSetFrameValidateRect(int x, int y, int width, int height, int frameId);
QV_EXTERN_C QV_API SpumuxButton QV_STDCALL DMGetFrameValidateRect(int frameId);
QV_EXTERN_C QV_API int QV_STDCALL DMGetFrameMaxWidth(int frameId);
QV_EXTERN_C QV_API int QV_STDCALL DMGetFrameMaxHeight(int frameId);
QV_EXTERN_C QV_API int QV_STDCALL DMGetMenuTemplateCount(int wide);
QV_EXTERN_C QV_API int QV_STDCALL DMGetMenuTemplateID(int wide, int index);
QV_EXTERN_C QV_API CQVMemoryStream* QV_STDCALL DMGetMenuTemplateIconData(int wide, int index);
QV_EXTERN_C QV_API void QV_STDCALL DMDelMenuTemplate(int wide, int templateId);
QV_EXTERN_C QV_API int QV_STDCALL DMGetDefaultMenuTemplate(int wide);
QV_EXTERN_C QV_API void QV_STDCALL DMSetDefaultMenuTemplate(int wide, int templateId);
QV_EXTERN_C QV_API int QV_STDCALL DMIsUserDefTemplate(int wide, int index);

// ---- tables ----
QV_EXTERN_C QV_API int QV_STDCALL DMGetCountriesCount();
QV_EXTERN_C QV_API const WCHAR* QV_STDCALL DMGetCountriesName(int row);
QV_EXTERN_C QV_API int QV_STDCALL DMGetCountriesNorm(int row);
QV_EXTERN_C QV_API int QV_STDCALL DMGetDVDLanguageCount();
QV_EXTERN_C QV_API const WCHAR* QV_STDCALL DMGetDVDLanguageName(int row);
QV_EXTERN_C QV_API const WCHAR* QV_STDCALL DMGetDVDLanguageCodec(int row);
QV_EXTERN_C QV_API const WCHAR* QV_STDCALL DMGetDVDLanguageFamily(int row);
