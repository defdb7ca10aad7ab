/*
 * Converts between the packed integers and fixed records that callers pass around and the Qt types
 * used here: colours, fonts, halves of 64-bit values and bit-packed references. It also looks up
 * extensions and filters by container number, and manages arrays of fixed-size path buffers. The
 * functions keep no state between calls. Path arrays carry their own length in a hidden slot, so
 * they must be created, used and freed through the functions here.
 */
#include "kit/Bindings.h"

#include <QColor>
#include <cstring>

#include "win32/wstring.h"

// Swaps red and blue around a fixed green and puts alpha on top; a top byte already in color is
// dropped. For example 0x00112233 with alpha 0x80 becomes 0x80332211.
uint32_t ColorAlphaToARGB(uint32_t color, uint8_t alpha) {
  return (static_cast<uint32_t>(alpha) << 24) | ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

// The reverse swap: alpha goes out by reference, and the top byte of the result is zero.
uint32_t ARGBToColor(uint32_t argb, uint8_t& alpha) {
  alpha = static_cast<uint8_t>(argb >> 24);
  return ((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16);
}

uint32_t SetARGBAlpha(uint32_t argb, uint8_t alpha) { return (argb & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha) << 24); }

uint32_t ColorToARGB(uint32_t color) { return ColorAlphaToARGB(color, 255); }

QColor kit::ColorRefToQColor(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

uint32_t kit::QColorToColorRef(const QColor& c) {
  return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
         (static_cast<uint32_t>(c.blue()) << 16);
}

tagOrvoFont FontToRecord(const QFont& font, uint32_t color, uint8_t alpha) {
  tagOrvoFont r;
  std::memset(&r, 0, sizeof r);
  // At most 31 units are taken, which leaves room for the terminator in the 32-unit field.
  win32::StrCopy(r.face, 32, font.family().left(31).toStdU16String());
  int points = font.pointSize();
  // A font set in pixels reports no point size, so one is worked out at 96 dpi, rounded to
  // nearest: 16 px gives (1152 + 48) / 96 = 12.
  if (points <= 0 && font.pixelSize() > 0) points = (font.pixelSize() * 72 + 48) / 96;
  r.size = points;
  r.color = ColorAlphaToARGB(color, alpha);
  r.style = (font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) | (font.underline() ? 4 : 0) | (font.strikeOut() ? 8 : 0);
  return r;
}

void RecordToFont(const tagOrvoFont& record, QFont& font, uint32_t& color) {
  // The face may fill all 32 units with no terminator, so the scan is bounded as well.
  size_t n = 0;
  while (n < 32 && record.face[n]) ++n;
  font.setFamily(QString::fromUtf16(record.face, static_cast<qsizetype>(n)));
  uint8_t alpha = 0;
  color = ARGBToColor(record.color, alpha);
  // A size of zero or less leaves the size the font already had; alpha from the record is dropped.
  if (record.size > 0) font.setPointSize(record.size);
  font.setBold(record.style & 1);
  font.setItalic(record.style & 2);
  font.setUnderline(record.style & 4);
  font.setStrikeOut(record.style & 8);
}

// Both halves are unsigned, so a low half with its top bit set cannot spread ones into the high
// half.
int64_t JoinInt64(uint32_t high, uint32_t low) {
  return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}
int32_t HighDword(int64_t v) { return static_cast<int32_t>(static_cast<uint64_t>(v) >> 32); }
// Comes out negative when bit 31 is set; passing it back to JoinInt64 restores the same bits.
int32_t LowDword(int64_t v) { return static_cast<int32_t>(static_cast<uint64_t>(v) & 0xFFFFFFFFu); }
void SplitInt64(int32_t& high, int32_t& low, int64_t v) {
  high = HighDword(v);
  low = LowDword(v);
}
// The low part is masked so that a negative value does not overwrite the high word: (1, -1) gives
// 0x0001FFFF.
int32_t PackWords(int32_t high, int32_t low) {
  return static_cast<int32_t>((static_cast<uint32_t>(high) << 16) | (static_cast<uint32_t>(low) & 0xFFFF));
}
int32_t HiWordOf(int32_t v) { return static_cast<int32_t>((static_cast<uint32_t>(v) >> 16) & 0xFFFF); }
int32_t LoWordOf(int32_t v) { return v & 0xFFFF; }

// Walks a raw block with a 32-bit count at offset 0 and stream pointers from offset 8, and takes
// the size from the first stream whose leading integer is 0. Both outputs stay 0 when there is
// none. The offsets must match the layout of the caller's records.
void FirstVideoSize(const void* streams, int& width, int& height) {
  width = height = 0;
  if (!streams) return;
  const auto* bytes = static_cast<const uint8_t*>(streams);
  int32_t count = 0;
  std::memcpy(&count, bytes, 4);
  for (int32_t i = 0; i < count; ++i) {
    const void* stream = nullptr;
    std::memcpy(&stream, bytes + 8 + static_cast<size_t>(i) * sizeof(void*), sizeof(void*));
    if (!stream) continue;
    const auto* s = static_cast<const uint8_t*>(stream);
    int32_t kind = -1;
    std::memcpy(&kind, s, 4);
    if (kind != 0) continue;
    std::memcpy(&width, s + 156, 4);
    std::memcpy(&height, s + 160, 4);
    return;
  }
}

namespace {
struct Container {
  const char* extension;
  const char* filter;
};
// The container number is the index into this table, so the order is fixed and the repeated rows
// must stay: numbers 0 to 3 all give .mpg, and 4 gives .vob.
constexpr Container kContainers[] = {
    {".mpg", "MPEG-1 Video File(*.mpg)|*.mpg"},
    {".mpg", "MPEG-1 Video File(*.mpg)|*.mpg"},
    {".mpg", "MPEG-2 Video File(*.mpg)|*.mpg"},
    {".mpg", "MPEG-2 Video File(*.mpg)|*.mpg"},
    {".vob", "DVD Video File(*.vob)|*.vob"},
    {".mp4", "MPEG-4 Video File(*.mp4)|*.mp4"},
    {".mov", "Quick-Time Video File(*.mov)|*.mov"},
    {".3gp", "3GP Video File(*.3gp)|*.3gp"},
    {".3g2", "3GP Video File(*.3g2)|*.3g2"},
    {".avi", "Audio video Interlace File(*.avi)|*.avi"},
    {".wmv", "Windows Meida Video File(*.wmv)|*.wmv"},
    {".asf", "Advanced System File Format(*.asf)|*.asf"},
    {".rm", "Real Video(*.rm)|*.rm"},
    {".rmvb", "Real Video(*.rmvb)|*.rmvb"},
    {".flv", "Flash Video Format(*.flv)|*.flv"},
    {".ogg", "Vorbis Audio File(*.ogg)|*.ogg"},
    {".mp3", "MPEG Layer 3 File(*.mp3)|*.mp3"},
    {".wav", "Wave Audio Format(*.wav)|*.wav"},
    {".ape", "Monkey's Audio(*.ape)|*.ape"},
    {".wma", "Windows Media Audio(*.wma)|*.wma"},
    {".mkv", "Matroska video(*.mkv)|*.mkv"},
    {".dv", "Digital Video(*.dv)|*.dv"},
    {".aac", "Advanced Audio Coding(*.aac)|*.aac"},
    {".ac3", "Dolby Digital Audio(*.ac3)|*.ac3"},
    {".aiff", "Audio Interchange File Format(*.aiff)|*.aiff"},
    {".flac", "Free Lossless Audio Codec(*.flac)|*.flac"},
    {".m4a", "iTunes MPEG-4 Audio File(*.m4a)|*.m4a"},
    {".m4v", "iTunes MPEG-4 Video File(*.m4v)|*.m4v"},
    {".swf", "Adobe ShockwaveFlash(*.swf)|*.swf"},
};
constexpr int kContainerCount = static_cast<int>(sizeof kContainers / sizeof kContainers[0]);
// Catches a row added or removed, but not two rows swapped.
static_assert(kContainerCount == 29);
}  // namespace

QString ContainerExtension(int type) {
  return type >= 0 && type < kContainerCount ? QString::fromLatin1(kContainers[type].extension) : QString();
}

QString ContainerFilter(int type) {
  return type >= 0 && type < kContainerCount ? QString::fromLatin1(kContainers[type].filter) : QString();
}

namespace {
// The array is preceded by one slot holding its length.
size_t LengthOf(WCHAR** array) { return reinterpret_cast<uintptr_t>(array[-1]); }
}  // namespace

// Allocates n + 1 cells, stores n in the first and hands out the address of the second. With n = 0
// the array is non-null but has no buffers. The old pointer is overwritten, so an earlier array
// must be freed first.
bool AllocPathArray(WCHAR**& array, int n) {
  array = nullptr;
  if (n < 0) return false;
  WCHAR** cells = new WCHAR*[static_cast<size_t>(n) + 1];
  cells[0] = reinterpret_cast<WCHAR*>(static_cast<uintptr_t>(n));
  for (int i = 0; i < n; ++i) cells[i + 1] = new WCHAR[MAX_PATH]();
  array = cells + 1;
  return true;
}

bool SetPathBuffer(WCHAR** array, int i, const QString& text) {
  if (!array || i < 0 || static_cast<size_t>(i) >= LengthOf(array) || !array[i]) return false;
  std::memset(array[i], 0, MAX_PATH * sizeof(WCHAR));
  // Text must leave one unit for the terminator. Longer text is refused, not cut, and the buffer
  // is already cleared by then.
  if (text.size() >= MAX_PATH) return false;
  std::memcpy(array[i], text.utf16(), static_cast<size_t>(text.size()) * sizeof(WCHAR));
  return true;
}

QString GetPathBuffer(WCHAR** array, int i) {
  if (!array || i < 0 || static_cast<size_t>(i) >= LengthOf(array) || !array[i]) return QString();
  size_t n = 0;
  while (n < MAX_PATH && array[i][n]) ++n;
  return QString::fromUtf16(array[i], static_cast<qsizetype>(n));
}

void FreePathArray(WCHAR**& array, int n) {
  if (!array) return;
  const size_t len = LengthOf(array);
  for (size_t i = 0; i < len; ++i) delete[] array[i];
  // The allocation began one cell before the pointer handed out, so that address is the one to
  // delete.
  delete[] (array - 1);
  array = nullptr;
  (void)n;  // the array knows its own length
}

// The low 24 bits are the index, with all ones meaning none; the top byte is the list type.
// 0x02000005 is index 5 in list type 2.
int RefIndex(uint32_t ref) {
  const uint32_t index = ref & 0xFFFFFF;
  return index == 0xFFFFFF ? -1 : static_cast<int>(index);
}
int RefListType(uint32_t ref) { return static_cast<int>(ref >> 24); }
// X takes bits 48 to 63, Y bits 32 to 47, the transition ID bits 1 to 31 and the hit flag bit 0.
// 0x0003000400000007 reads as X 3, Y 4, ID 3, hit.
int ValueX(int64_t v) { return static_cast<int>((static_cast<uint64_t>(v) >> 48) & 0xFFFF); }
int ValueY(int64_t v) { return static_cast<int>((static_cast<uint64_t>(v) >> 32) & 0xFFFF); }
int ValueTransitionID(int64_t v) { return static_cast<int>((static_cast<uint64_t>(v) >> 1) & 0x7FFFFFFF); }
bool ValueTransitionHit(int64_t v) { return (v & 1) != 0; }
