#pragma once
// Conversions between the forms' values and the libraries' records, the
// path buffer arrays the file-adding exports take, the container type table
// and the decoders of the timeline's callback values.
#include <QFont>
#include <QString>
#include <cstdint>

#include "OrvoTypes.h"  // tagOrvoFont
#include "win32/wintypes.h"

// Colours: the forms' 0x00BBGGRR and the libraries' 0xAARRGGBB.
uint32_t ColorAlphaToARGB(uint32_t color, uint8_t alpha);
uint32_t ARGBToColor(uint32_t argb, uint8_t& alpha);
uint32_t SetARGBAlpha(uint32_t argb, uint8_t alpha);
uint32_t ColorToARGB(uint32_t color);  // opaque

class QColor;
namespace kit {
// The forms' 0x00BBGGRR as a Qt colour and back.
QColor ColorRefToQColor(uint32_t color);
uint32_t QColorToColorRef(const QColor& color);
}  // namespace kit

// A font and its colour (0x00BBGGRR) as the libraries' record; the record
// is zeroed first, so its reserved word is 0. The face keeps at most 31
// characters.
tagOrvoFont FontToRecord(const QFont& font, uint32_t color, uint8_t alpha);
// The record back: face up to its NUL, size, style; colour without alpha.
void RecordToFont(const tagOrvoFont& record, QFont& font, uint32_t& color);

// 64-bit values carried in two 32-bit message parameters, and 16-bit halves.
int64_t JoinInt64(uint32_t high, uint32_t low);
inline int64_t MakeInt64(uint32_t high, uint32_t low) { return JoinInt64(high, low); }
int32_t HighDword(int64_t v);
int32_t LowDword(int64_t v);
void SplitInt64(int32_t& high, int32_t& low, int64_t v);
int32_t PackWords(int32_t high, int32_t low);
int32_t HiWordOf(int32_t v);
int32_t LoWordOf(int32_t v);

// The size of the first video stream of the clip player's stream list (an
// int32 count at byte 0, stream pointers from byte 8; a stream's int32 kind
// at byte 0, 0 for video, width at byte 156, height at 160). 0 and 0 for a
// null list or one without video.
void FirstVideoSize(const void* streams, int& width, int& height);

// Output container types 0..28: file extension (".mp4") and save-dialog
// filter ("MPEG-4 Video File(*.mp4)|*.mp4"); "" for any other type.
QString ContainerExtension(int type);
QString ContainerFilter(int type);

// Arrays of n zero-filled 260-unit path buffers, the WCHAR** argument of the
// file-adding exports. The array remembers n, so an index outside it is
// refused. SetPathBuffer refuses a path of 260 units or more (false, buffer
// left empty) rather than cutting it into a path that names another file.
bool AllocPathArray(WCHAR**& array, int n);
bool SetPathBuffer(WCHAR** array, int i, const QString& text);
QString GetPathBuffer(WCHAR** array, int i);
void FreePathArray(WCHAR**& array, int n);

// The timeline's element reference and the 64-bit value of its hit codes.
int RefIndex(uint32_t ref);       // low 24 bits; 0xFFFFFF (none) gives -1
int RefListType(uint32_t ref);    // high 8 bits
int ValueX(int64_t v);            // bits 48-63
int ValueY(int64_t v);            // bits 32-47
int ValueTransitionID(int64_t v);  // bits 1-31
bool ValueTransitionHit(int64_t v);  // bit 0
