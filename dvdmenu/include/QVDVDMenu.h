/*
 * Gives a host program C-linkage entry points to the menu library, so that it works through plain
 * functions and handles instead of the classes. Control runs from start-up to a document handle,
 * then to that document's titles and pages, and from there to a player that previews the disc or
 * an edit instance that shows one page. Resource and table functions take no handle, because they
 * work on library-wide data. Players and edit instances keep plain pointers to the document or
 * page they were given, so they have to be destroyed before it. Argument order differs between
 * groups, and many neighbouring arguments are integers that convert silently when swapped.
 */
#pragma once
// The DVD menu library's flat interface: start and stop, the menu resource
// library and the country and language tables.
#include <cstdint>

#include "DVDMenuTypes.h"
#include "DVDTables.h"
#include "QVMemoryStream.h"
#include "win32/notify.h"
#include "win32/wintypes.h"

// Starts the 2D layer and makes the menu resource library (which reads its
// store); 1.
QV_EXTERN_C QV_API int QV_STDCALL OrvoInitializeDVDMenu();
// Comes last, after players, edit instances and documents are destroyed, because pages draw their
// pictures and templates from the resource library.
QV_EXTERN_C QV_API void QV_STDCALL OrvoDeinitializeDVDMenu();

// ---- menu resource library (kind: MenuResourceKind; wide: non-zero 16:9) ----
QV_EXTERN_C QV_API int QV_STDCALL DMGetMenuResourceCount(unsigned kind);
// Turns a list position into the item's id. Positions shift when items are deleted, so a host that
// remembers an item should keep the id.
QV_EXTERN_C QV_API int QV_STDCALL DMGetMenuResourceID(unsigned kind, int index);
// Takes a position, not an id. The stream follows the resource library's rule: the caller owns it
// and frees it.
QV_EXTERN_C QV_API CQVMemoryStream* QV_STDCALL DMGetMenuResourceIconData(unsigned kind, int index);
// Takes the id, unlike the icon and user-defined queries, which take a position. Passing a
// position here could name a different item.
QV_EXTERN_C QV_API void QV_STDCALL DMDeleteMenuResource(unsigned kind, int id);
// Returns the new item's position in its list, or -1 when nothing was added, as for layouts, kinds
// above 7 and files without a picture. Use DMGetMenuResourceID to get the id that pages refer to.
QV_EXTERN_C QV_API int QV_STDCALL DMAddMenuResource(unsigned kind, const WCHAR* imagePath, int userDefined);
QV_EXTERN_C QV_API int QV_STDCALL DMIsUserDefResource(unsigned kind, int index);
QV_EXTERN_C QV_API int QV_STDCALL DMIsUserDefLayout(int wide, int index);
QV_EXTERN_C QV_API int QV_STDCALL DMSetFrameValidateRect(int x, int y, int width, int height, int frameId);
// The rectangle is returned by value across the library boundary, so the layout of SpumuxButton is
// part of the binary interface: changing it means rebuilding the hosts too.
QV_EXTERN_C QV_API SpumuxButton QV_STDCALL DMGetFrameValidateRect(int frameId);
QV_EXTERN_C QV_API int QV_STDCALL DMGetFrameMaxWidth(int frameId);
QV_EXTERN_C QV_API int QV_STDCALL DMGetFrameMaxHeight(int frameId);
QV_EXTERN_C QV_API int QV_STDCALL DMGetMenuTemplateCount(int wide);
QV_EXTERN_C QV_API int QV_STDCALL DMGetMenuTemplateID(int wide, int index);
QV_EXTERN_C QV_API CQVMemoryStream* QV_STDCALL DMGetMenuTemplateIconData(int wide, int index);
QV_EXTERN_C QV_API void QV_STDCALL DMDelMenuTemplate(int wide, int templateId);
// The flag here is zero or non-zero, while CMenuResMgr::GetDefaultTemplateId compares an aspect
// with 1. A value of 2 would be 16:9 as a flag but 4:3 as an aspect, so keep to 1 and 0.
QV_EXTERN_C QV_API int QV_STDCALL DMGetDefaultMenuTemplate(int wide);
QV_EXTERN_C QV_API void QV_STDCALL DMSetDefaultMenuTemplate(int wide, int templateId);
QV_EXTERN_C QV_API int QV_STDCALL DMIsUserDefTemplate(int wide, int index);

// ---- tables ----
QV_EXTERN_C QV_API int QV_STDCALL DMGetCountriesCount();
// The table has 214 rows, so valid rows run from 0 to 213; a row outside them gives null.
QV_EXTERN_C QV_API const WCHAR* QV_STDCALL DMGetCountriesName(int row);
// Gives -1 for a row outside the table, so test the result before using it as a standard.
QV_EXTERN_C QV_API int QV_STDCALL DMGetCountriesNorm(int row);
QV_EXTERN_C QV_API int QV_STDCALL DMGetDVDLanguageCount();
QV_EXTERN_C QV_API const WCHAR* QV_STDCALL DMGetDVDLanguageName(int row);
QV_EXTERN_C QV_API const WCHAR* QV_STDCALL DMGetDVDLanguageCodec(int row);
QV_EXTERN_C QV_API const WCHAR* QV_STDCALL DMGetDVDLanguageFamily(int row);

// ---- DVD documents (the handle comes last; a null handle gives the value
// noted, else 0 or null) ----
class CDVDDocument;
class CMenuDocument;
class CTitleList;
class CVideoEditContext;
QV_EXTERN_C QV_API CDVDDocument* QV_STDCALL DMCreateDVDDocument(NotifyCallback callback, void* user);
// Deletes a document, a player or a menu edit instance made by this
// library, whichever it is given (the three destroy functions are one).
QV_EXTERN_C QV_API void QV_STDCALL DMDestroyDVDDocument(void* object);
QV_EXTERN_C QV_API int QV_STDCALL DMLoadDVDDocument(const WCHAR* path, CDVDDocument* doc);
QV_EXTERN_C QV_API int QV_STDCALL DMSaveDVDDocument(const WCHAR* path, CDVDDocument* doc);
QV_EXTERN_C QV_API int64_t QV_STDCALL DMEstimateDVDSize(CDVDDocument* doc);

QV_EXTERN_C QV_API int QV_STDCALL DMGetDVDStandard(CDVDDocument* doc);  // null: 1
QV_EXTERN_C QV_API void QV_STDCALL DMSetDVDStandard(int standard, CDVDDocument* doc);
QV_EXTERN_C QV_API int QV_STDCALL DMGetDVDAspect(CDVDDocument* doc);
QV_EXTERN_C QV_API int QV_STDCALL DMSetDVDAspect(int aspect, CDVDDocument* doc);
QV_EXTERN_C QV_API int QV_STDCALL DMGetDVDLanguage(CDVDDocument* doc);  // null: 29
// Takes a row of the language table, 0 to 135, not a two-letter code.
// CDVDLanguage::IndexOfLanguageCodec finds the row for a code and gives -1 when there is none.
QV_EXTERN_C QV_API void QV_STDCALL DMSetDVDLanguage(int row, CDVDDocument* doc);
QV_EXTERN_C QV_API int QV_STDCALL DMGetDVDAudioCodec(CDVDDocument* doc);  // null: 2
QV_EXTERN_C QV_API void QV_STDCALL DMSetDVDAudioCodec(int codec, CDVDDocument* doc);
QV_EXTERN_C QV_API int QV_STDCALL DMGetBurnDVD(CDVDDocument* doc);
QV_EXTERN_C QV_API void QV_STDCALL DMSetBurnDVD(int burn, CDVDDocument* doc);
QV_EXTERN_C QV_API int QV_STDCALL DMGetCreateISOImage(CDVDDocument* doc);
QV_EXTERN_C QV_API void QV_STDCALL DMSetCreateISOImage(int iso, CDVDDocument* doc);
QV_EXTERN_C QV_API int QV_STDCALL DMGetDVDSafeMode(CDVDDocument* doc);
QV_EXTERN_C QV_API void QV_STDCALL DMSetDVDSafeMode(int safe, CDVDDocument* doc);
QV_EXTERN_C QV_API int QV_STDCALL DMGetBurnerIndex(CDVDDocument* doc);  // null: -1
QV_EXTERN_C QV_API void QV_STDCALL DMSetBurnerIndex(int index, CDVDDocument* doc);
QV_EXTERN_C QV_API const WCHAR* QV_STDCALL DMGetBurnLabel(CDVDDocument* doc);
QV_EXTERN_C QV_API const WCHAR* QV_STDCALL DMGetISOImage(CDVDDocument* doc);
QV_EXTERN_C QV_API const WCHAR* QV_STDCALL DMGetDVDFilePath(CDVDDocument* doc);
QV_EXTERN_C QV_API const WCHAR* QV_STDCALL DMGetDVDTempPath(CDVDDocument* doc);
QV_EXTERN_C QV_API void QV_STDCALL DMSetBurnLabel(const WCHAR* label, CDVDDocument* doc);
QV_EXTERN_C QV_API void QV_STDCALL DMSetISOImage(const WCHAR* path, CDVDDocument* doc);
QV_EXTERN_C QV_API void QV_STDCALL DMSetDVDFilePath(const WCHAR* path, CDVDDocument* doc);
QV_EXTERN_C QV_API void QV_STDCALL DMSetDVDTempPath(const WCHAR* path, CDVDDocument* doc);

// Titles: the value comes before the index.
QV_EXTERN_C QV_API int QV_STDCALL DMAddTitle(const WCHAR* path, CDVDDocument* doc);
QV_EXTERN_C QV_API int QV_STDCALL DMAddTitles(WCHAR** paths, int count, CDVDDocument* doc);
QV_EXTERN_C QV_API int QV_STDCALL DMUpdateTitle(const WCHAR* path, CDVDDocument* doc);
QV_EXTERN_C QV_API void QV_STDCALL DMDelTitle(int index, CDVDDocument* doc);
QV_EXTERN_C QV_API void QV_STDCALL DMDelSelTitle(CDVDDocument* doc);
QV_EXTERN_C QV_API int QV_STDCALL DMGetTitleCount(CDVDDocument* doc);
QV_EXTERN_C QV_API CTitleList* QV_STDCALL DMGetTitleList(CDVDDocument* doc);
QV_EXTERN_C QV_API int QV_STDCALL DMSaveTitleAsPXSFile(int index, const WCHAR* path, CDVDDocument* doc);
QV_EXTERN_C QV_API int QV_STDCALL DMTitleFromPxsFile(int index, CDVDDocument* doc);
QV_EXTERN_C QV_API const WCHAR* QV_STDCALL DMGetTitlePathFile(int index, CDVDDocument* doc);
QV_EXTERN_C QV_API void* QV_STDCALL DMGetTitleEditContext(int index, CDVDDocument* doc);
// The index comes first here, unlike in the clip and audio setters below. The context is untyped,
// so the compiler cannot catch a wrong pointer.
QV_EXTERN_C QV_API void QV_STDCALL DMSetTitleEditContext(int index, void* context, CDVDDocument* doc);
QV_EXTERN_C QV_API int64_t QV_STDCALL DMGetTitleOriginalLength(int index, CDVDDocument* doc);
QV_EXTERN_C QV_API int QV_STDCALL DMGetTitleClipValidate(int index, CDVDDocument* doc);
QV_EXTERN_C QV_API void QV_STDCALL DMSetTitleClipValidate(int enable, int index, CDVDDocument* doc);
QV_EXTERN_C QV_API int64_t QV_STDCALL DMGetTitleClipStart(int index, CDVDDocument* doc);
QV_EXTERN_C QV_API int64_t QV_STDCALL DMGetTitleClipEnd(int index, CDVDDocument* doc);
// DMSetTitleClipStart(0, 2, doc) sets title 2's start to 0. With the first two arguments swapped
// it still compiles, but sets title 0's start to 2.
QV_EXTERN_C QV_API void QV_STDCALL DMSetTitleClipStart(int64_t value, int index, CDVDDocument* doc);
QV_EXTERN_C QV_API void QV_STDCALL DMSetTitleClipEnd(int64_t value, int index, CDVDDocument* doc);
QV_EXTERN_C QV_API int QV_STDCALL DMGetTitleAudioExist(int index, CDVDDocument* doc);
QV_EXTERN_C QV_API int QV_STDCALL DMGetTitleAudioValidate(int index, CDVDDocument* doc);
QV_EXTERN_C QV_API void QV_STDCALL DMSetTitleAudioValidate(int enable, int index, CDVDDocument* doc);
QV_EXTERN_C QV_API int QV_STDCALL DMGetTitleAudioVolume(int index, CDVDDocument* doc);  // null: 100
QV_EXTERN_C QV_API void QV_STDCALL DMSetTitleAudioVolume(int volume, int index, CDVDDocument* doc);

// Pages and their music: the page index comes first, except the volume.
QV_EXTERN_C QV_API int QV_STDCALL DMGetMenuCount(CDVDDocument* doc);
QV_EXTERN_C QV_API CMenuDocument* QV_STDCALL DMGetMenuDocumentFromDVD(int index, CDVDDocument* doc);
QV_EXTERN_C QV_API int QV_STDCALL DMIndexOfMenu(CMenuDocument* page, CDVDDocument* doc);  // null: -1
// The page hands out its own path buffer rather than a copy, so the text changes with the page's
// music and is gone once the page is deleted. Copy it to keep it.
QV_EXTERN_C QV_API const WCHAR* QV_STDCALL DMGetMenuMusic(int index, CDVDDocument* doc);
QV_EXTERN_C QV_API int QV_STDCALL DMUpdateMenuMusic(int index, const WCHAR* path, CDVDDocument* doc);
QV_EXTERN_C QV_API void QV_STDCALL DMDeleteMenuMusic(int index, CDVDDocument* doc);
QV_EXTERN_C QV_API int64_t QV_STDCALL DMGetFadeInTime(int index, CDVDDocument* doc);
QV_EXTERN_C QV_API int64_t QV_STDCALL DMGetFadeOutTime(int index, CDVDDocument* doc);
// Index before value, the reverse of the title clip setters: DMSetFadeInTime(1, 0, doc) removes
// the fade-in of page 1.
QV_EXTERN_C QV_API void QV_STDCALL DMSetFadeInTime(int index, int64_t duration, CDVDDocument* doc);
QV_EXTERN_C QV_API void QV_STDCALL DMSetFadeOutTime(int index, int64_t duration, CDVDDocument* doc);
QV_EXTERN_C QV_API void QV_STDCALL DMSetMusicClipValidate(int index, int enable, CDVDDocument* doc);
QV_EXTERN_C QV_API int64_t QV_STDCALL DMGetMusicClipStart(int index, CDVDDocument* doc);
QV_EXTERN_C QV_API int64_t QV_STDCALL DMGetMusicClipEnd(int index, CDVDDocument* doc);
// Page times count 10000000 to the second, as the 10 s minimum length of 100000000 shows. A 25 s
// track therefore gives 250000000 and, being longer than the minimum, sets the page's length.
QV_EXTERN_C QV_API int64_t QV_STDCALL DMGetMusicOriginalLength(int index, CDVDDocument* doc);
QV_EXTERN_C QV_API void QV_STDCALL DMSetMusicClipStart(int index, int64_t value, CDVDDocument* doc);
QV_EXTERN_C QV_API void QV_STDCALL DMSetMusicClipEnd(int index, int64_t value, CDVDDocument* doc);
// Volume first, then page, unlike the other music setters: DMSetMusicVolume(80, 0, doc) addresses
// page 0.
QV_EXTERN_C QV_API void QV_STDCALL DMSetMusicVolume(int volume, int index, CDVDDocument* doc);
QV_EXTERN_C QV_API int QV_STDCALL DMGetMusicVolume(int index, CDVDDocument* doc);

// ---- the disc preview (every function gives 0 for a null player) ----
class CDVDPlayInstance;
// The structure that HWND points to in the Windows headers, declared so that the window parameter
// matches that type.
struct HWND__;
// Null for a null document or when the playback object cannot be made.
QV_EXTERN_C QV_API CDVDPlayInstance* QV_STDCALL DMCreateDVDPlay(HWND__* window, CDVDDocument* doc);
// Destroy the player before its document. It holds a plain document pointer, and its preview
// thread goes on pulling frames and sound through it until the destructor has ended playback.
QV_EXTERN_C QV_API void QV_STDCALL DMDestroyDVDPlay(void* object);
QV_EXTERN_C QV_API int QV_STDCALL DMPlayerPlay(CDVDPlayInstance* player);
QV_EXTERN_C QV_API void QV_STDCALL DMPlayerPause(CDVDPlayInstance* player);
QV_EXTERN_C QV_API void QV_STDCALL DMPlayerStop(CDVDPlayInstance* player);
QV_EXTERN_C QV_API int QV_STDCALL DMPlayerSeek(int64_t position, CDVDPlayInstance* player);
// Moves the highlight under the player's lock, since the preview thread may be drawing a frame of
// the same page at that moment.
QV_EXTERN_C QV_API void QV_STDCALL DMPlayerNextSelected(CDVDPlayInstance* player);
QV_EXTERN_C QV_API void QV_STDCALL DMPlayerPreSelected(CDVDPlayInstance* player);
QV_EXTERN_C QV_API int QV_STDCALL DMPlayerPlaySelected(CDVDPlayInstance* player);
QV_EXTERN_C QV_API int QV_STDCALL DMPlayerPlayTitle(int number, CDVDPlayInstance* player);
QV_EXTERN_C QV_API int QV_STDCALL DMPlayerPlayMenu(int page, CDVDPlayInstance* player);
QV_EXTERN_C QV_API int QV_STDCALL DMNextMenuValidate(CDVDPlayInstance* player);
QV_EXTERN_C QV_API int QV_STDCALL DMPreMenuValidate(CDVDPlayInstance* player);
// The menu page playing, or the one the title playing returns to (null: -1).
QV_EXTERN_C QV_API int QV_STDCALL DMPlayerMenuIndex(CDVDPlayInstance* player);

// ---- menu edit instances (the handle comes last; a null one gives 0, -1
// or null as noted) ----
struct MenuViewHost;
class CMenuInstance;
// Binds the view to an existing page, such as one from DMGetMenuDocumentFromDVD. The host
// structure is copied, so it may be a local variable, but the window and user pointer in it must
// outlive the instance.
QV_EXTERN_C QV_API CMenuInstance* QV_STDCALL DMCreateMenuInstanceEx(CMenuDocument* page, const MenuViewHost* host);
QV_EXTERN_C QV_API CMenuInstance* QV_STDCALL DMCreateMenuInstance(int wide, unsigned templateId,
                                                                  const MenuViewHost* host);
QV_EXTERN_C QV_API void QV_STDCALL DMDestoryMenuInstance(void* object);
QV_EXTERN_C QV_API void QV_STDCALL DMResizeMenuView(int width, int height, CMenuInstance* inst);
QV_EXTERN_C QV_API void QV_STDCALL DMShowGrid(int show, CMenuInstance* inst);
QV_EXTERN_C QV_API void QV_STDCALL DMSetMenuAspect(int wide, CMenuInstance* inst);
// Read the result against MenuSelectType, not MenuViewHit: next is 3 and previous 4 in the first,
// and the other way round in the second.
QV_EXTERN_C QV_API int QV_STDCALL DMGetSelectedType(CMenuInstance* inst);
// A view starts with index -1, so -1 can also mean that nothing has been selected yet.
QV_EXTERN_C QV_API int QV_STDCALL DMGetSelectedIndex(CMenuInstance* inst);  // null: -1
// The new page stays the caller's. If the instance owned its former page, that page is deleted
// first, so pointers obtained from DMGetMenuDocument or DMGetMenuText before the call must be
// dropped.
QV_EXTERN_C QV_API void QV_STDCALL DMSetMenuDocument(CMenuDocument* page, CMenuInstance* inst);
QV_EXTERN_C QV_API CMenuDocument* QV_STDCALL DMGetMenuDocument(CMenuInstance* inst);
QV_EXTERN_C QV_API MenuText* QV_STDCALL DMGetMenuText(int index, CMenuInstance* inst);
QV_EXTERN_C QV_API void QV_STDCALL DMSetMenuText(int index, const MenuText* text, CMenuInstance* inst);
// A page holds at most 64 texts.
QV_EXTERN_C QV_API int QV_STDCALL DMAddMenuText(const MenuText* text, CMenuInstance* inst);  // null: -1
QV_EXTERN_C QV_API void QV_STDCALL DMDelMenuText(int index, CMenuInstance* inst);
// Ask this before DMDelFrame, as the page decides whether the frame may go.
QV_EXTERN_C QV_API int QV_STDCALL DMCanDelFrame(int index, CMenuInstance* inst);
// Valid frame indexes stay contiguous from 0 to the count minus one, so indexes remembered from
// before a deletion must be looked up again.
QV_EXTERN_C QV_API void QV_STDCALL DMDelFrame(int index, CMenuInstance* inst);
// A page holds at most 16 frames.
QV_EXTERN_C QV_API int QV_STDCALL DMAddFrame(int frameId, CMenuInstance* inst);  // null: -1
// The picture's id comes first and the frame's position second. Both are int, so a swap goes
// unnoticed by the compiler.
QV_EXTERN_C QV_API void QV_STDCALL DMSetFrame(int frameId, int index, CMenuInstance* inst);
QV_EXTERN_C QV_API void QV_STDCALL DMSetBackgroundImage(int id, CMenuInstance* inst);
// Alpha sits in the top byte: 0xFF000000, a page's initial colour, is opaque black.
QV_EXTERN_C QV_API void QV_STDCALL DMSetBackgroundColor(unsigned argb, CMenuInstance* inst);
QV_EXTERN_C QV_API void QV_STDCALL DMSetPlayButton(int id, CMenuInstance* inst);
QV_EXTERN_C QV_API void QV_STDCALL DMSetPreviousButton(int id, CMenuInstance* inst);
QV_EXTERN_C QV_API void QV_STDCALL DMSetNextButton(int id, CMenuInstance* inst);
QV_EXTERN_C QV_API void QV_STDCALL DMApplyLayout(int layoutId, CMenuInstance* inst);
// The id is signed here but unsigned in the page and the library, so -1 becomes 0xFFFFFFFF, the
// value of kBuiltInTemplate.
QV_EXTERN_C QV_API int QV_STDCALL DMLoadFromTemplate(int templateId, CMenuInstance* inst);
// The instance comes first here and in DMSaveLayout. Saving can also add to the resource library,
// because pictures the page took from files become system items.
QV_EXTERN_C QV_API int QV_STDCALL DMSaveAsTemplate(CMenuInstance* inst, int userDefined);  // null: -1
QV_EXTERN_C QV_API int QV_STDCALL DMSaveLayout(CMenuInstance* inst, const WCHAR* iconPath, int userDefined);  // null: -1
