// The template store: built-in templates made in code, user templates in one
// record of a store file, and their icons.
#include "MotionTemplates.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "MotionInternal.h"
#include "MotionRecord.h"
#include "QVMemoryStream.h"
#include "ResourceLoad.h"
#include "gdiplus/gdiplus.h"
#include "qvlog.h"
#include "win32/module.h"
#include "win32/resources.h"
#include "win32/wstring.h"

namespace motiondef {

namespace {

constexpr unsigned kUserListRecord = 1;
constexpr char16_t kUserListTag[] = u"Motion Templates";
constexpr uint32_t kUserListVersion = 1;
// The limits on count, name, description and icon are applied both when adding and when reading.
// Lowering one would make an existing store that exceeds it unreadable as a whole.
constexpr uint32_t kMaxUserTemplates = 4096;
constexpr uint32_t kMaxNameUnits = 259;
constexpr uint32_t kMaxDescriptionUnits = 1023;
constexpr uint32_t kMaxIconBytes = 4 << 20;
constexpr int kIconWidth = 120, kIconHeight = 90;

using Entry = std::shared_ptr<const MotionTemplate>;

// A folder of the same name does not count, since the path must lead to a regular file.
bool FileExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The fields and their order must match ReadUserList; a change to either needs a new version
// number, as the records carry no field names.
bool WriteUserList(CQVMemoryStream& s, const std::vector<Entry>& users) {
  RecordWriter w(&s);
  w.Tag(kUserListTag).U32(kUserListVersion).U32(static_cast<uint32_t>(users.size()));
  for (const Entry& t : users) w.U32(t->id).Text(t->name).Text(t->description).Block(t->icon).Context(t->body);
  return w.ok();
}

// All or nothing: one bad entry rejects the whole list, and users is replaced after the last entry
// has passed.
bool ReadUserList(CQVMemoryStream& s, std::vector<Entry>& users) {
  RecordReader r(&s);
  uint32_t version = 0, count = 0;
  r.Tag(kUserListTag).U32(version).U32(count);
  if (!r.ok() || version != kUserListVersion || count > kMaxUserTemplates) return false;
  std::vector<Entry> list;
  for (uint32_t i = 0; i < count; ++i) {
    auto t = std::make_shared<MotionTemplate>();
    r.U32(t->id)
        .Text(t->name, kMaxNameUnits)
        .Text(t->description, kMaxDescriptionUnits)
        .Block(t->icon, kMaxIconBytes)
        .Context(t->body);
    // Ids below the first user id belong to the built-in side, and Update and Delete refuse them,
    // so a stored one is taken as damage.
    if (!r.ok() || t->id < kFirstUserTemplateId) return false;
    list.push_back(std::move(t));
  }
  users = std::move(list);
  return true;
}

}  // namespace

// The public methods take the lock and then call these helpers, which expect it to be held.
// Entries are never edited once they are in the list: a change builds a new list, saves it, and
// then swaps it in.
struct CMotionTemplateStore::Impl {
  // Not recursive, so a public method must not call another one while holding it.
  std::mutex lock;
  // Called with the lock held, so it must not call back into the store.
  std::function<std::vector<MotionTemplate>()> builtIns;
  std::string storeName;
  HMODULE module = nullptr;
  std::string folder;  // set for tests; else beside the library
  bool loaded = false;
  bool damaged = false;  // the user list could not be read: never overwrite it
  // Splits the list: entries below this index are built-in, those from it on are the user's and
  // are what Save writes.
  size_t builtInCount = 0;
  std::vector<Entry> list;     // built-in, then user templates
  std::vector<Entry> retired;  // replaced or deleted, kept for pointers handed out

  std::string WritePath() const {
    return (folder.empty() ? win32::WritableFolderBeside(module) : folder + "/") + storeName;
  }
  // The user's own store, else the defaults installed beside the library.
  std::string ReadPath() const {
    // With a folder set, the installed defaults are not consulted. Without one they are read until
    // the user's own store exists; the first successful save then writes them there along with the
    // change, as it writes the whole user list.
    const std::string own = WritePath();
    if (!folder.empty() || FileExists(own)) return own;
    return win32::ModuleFolder(module) + storeName;
  }

  // The flag is set before the work, so a failed read is not tried again until Release or
  // SetFolder clears it. The list is expected to be empty here, as both of those leave it.
  void EnsureLoaded() {
    if (loaded) return;
    loaded = true;
    damaged = false;
    for (MotionTemplate& t : builtIns()) list.push_back(std::make_shared<MotionTemplate>(std::move(t)));
    builtInCount = list.size();
    const std::string path = ReadPath();
    if (!FileExists(path)) return;
    CResourceLoad store(win32::FromUtf8(path).c_str());
    CQVMemoryStream s;
    if (!store.LoadResource(kUserListRecord, &s)) return;
    // Parsing must begin at the first byte, wherever loading left the position.
    s.Seek(0, QVSeekBegin);
    std::vector<Entry> users;
    if (!ReadUserList(s, users)) {
      damaged = true;
      OrvoPrintfTextA("Template store is damaged and is left as it is: %s", path.c_str());
      return;
    }
    list.insert(list.end(), users.begin(), users.end());
  }

  // Writes the user templates as they would be after a change; the list in
  // memory changes only when the store took it.
  bool Save(const std::vector<Entry>& next) {
    if (damaged) {
      OrvoPrintfTextA("Template store is damaged; the template is not saved.");
      return false;
    }
    CQVMemoryStream s;
    // This slice relies on next starting with the same built-in entries as the list. Add appends
    // at the end, and Update and Delete accept user ids alone, so that holds.
    const std::vector<Entry> users(next.begin() + long(builtInCount), next.end());
    const std::string path = WritePath();
    // The record is built in memory first, so a failure there leaves the disk untouched.
    if (!WriteUserList(s, users) || !win32::CreateResourceStoreIfMissing(path)) {
      OrvoPrintfTextA("Template store cannot be written: %s", path.c_str());
      return false;
    }
    CResourceLoad store(win32::FromUtf8(path).c_str());
    if (!store.UpdateResourceW(kUserListRecord, &s)) {
      OrvoPrintfTextA("Template store cannot be written: %s", path.c_str());
      return false;
    }
    return true;
  }

  // One above the highest user id; the lowest free one once that runs out.
  unsigned NextId() const {
    uint64_t next = kFirstUserTemplateId;
    // The sum is made in 64 bits, so an entry with id 0xFFFFFFFF gives 0x100000000 and not 0, and
    // the test below notices it. Retired entries are not counted: deleting the highest user id
    // lets the next Add use it again.
    for (const Entry& t : list) next = std::max<uint64_t>(next, uint64_t(t->id) + 1);
    if (next <= 0xFFFFFFFFu) return unsigned(next);
    unsigned id = kFirstUserTemplateId;
    while (IndexOf(id) >= 0) ++id;
    return id;
  }

  int IndexOf(unsigned id) const {
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i]->id == id) return int(i);
    return -1;
  }
};

CMotionTemplateStore::CMotionTemplateStore(std::function<std::vector<MotionTemplate>()> builtIns,
                                           std::string storeName, HMODULE module)
    : d_(std::make_unique<Impl>()) {
  // Nothing is built or read yet; the first call that needs the list does that through
  // EnsureLoaded.
  d_->builtIns = std::move(builtIns);
  d_->storeName = std::move(storeName);
  d_->module = module;
}

CMotionTemplateStore::~CMotionTemplateStore() = default;

int CMotionTemplateStore::Count() {
  std::lock_guard<std::mutex> g(d_->lock);
  d_->EnsureLoaded();
  return int(d_->list.size());
}

// The pointer stays valid after the lock is let go, because a replaced or deleted entry moves to
// retired. It ends with Release, SetFolder or the store itself. After an Update it still shows the
// old content.
const MotionTemplate* CMotionTemplateStore::At(int index) {
  std::lock_guard<std::mutex> g(d_->lock);
  d_->EnsureLoaded();
  return index >= 0 && size_t(index) < d_->list.size() ? d_->list[size_t(index)].get() : nullptr;
}

const MotionTemplate* CMotionTemplateStore::Find(unsigned id) {
  std::lock_guard<std::mutex> g(d_->lock);
  d_->EnsureLoaded();
  const int i = d_->IndexOf(id);
  return i < 0 ? nullptr : d_->list[size_t(i)].get();
}

int CMotionTemplateStore::IndexOf(unsigned id) {
  std::lock_guard<std::mutex> g(d_->lock);
  d_->EnsureLoaded();
  return d_->IndexOf(id);
}

const WCHAR* CMotionTemplateStore::NameAt(int index) {
  // At takes and drops the lock itself. Reading the entry afterwards needs no lock, since entries
  // do not change.
  const MotionTemplate* t = At(index);
  return t ? t->name.c_str() : nullptr;
}

const WCHAR* CMotionTemplateStore::DescriptionAt(int index) {
  const MotionTemplate* t = At(index);
  return t ? t->description.c_str() : nullptr;
}

unsigned CMotionTemplateStore::IdAt(int index) {
  const MotionTemplate* t = At(index);
  // Zero stands for no template here, as it does for a failed Add.
  return t ? t->id : 0;
}

int CMotionTemplateStore::ObjectCountAt(int index) {
  const MotionTemplate* t = At(index);
  return t ? int(t->body.size()) : -1;
}

// The caller owns the new stream. A template without an icon gives an empty stream, and null is
// kept for a bad index.
CQVMemoryStream* CMotionTemplateStore::NewIconStreamAt(int index) {
  const MotionTemplate* t = At(index);
  return t ? new CQVMemoryStream(t->icon.data(), int(t->icon.size())) : nullptr;
}

// Returns the new id, or 0 when nothing was added. An unusable body or an oversized icon is
// refused, while long texts are merely cut.
unsigned CMotionTemplateStore::Add(std::u16string name, std::u16string description, std::vector<unsigned char> icon,
                                   CMotionContext body) {
  if (body.empty() || body.size() > kMaxMotionObjects || icon.size() > kMaxIconBytes) return 0;
  for (const ObjectMotion& m : body)
    if (!m.IsWellFormed()) return 0;
  // An uncut name would be saved but then refused by ReadUserList, which would mark the whole
  // store as damaged at the next load.
  name.resize(std::min<size_t>(name.size(), kMaxNameUnits));
  description.resize(std::min<size_t>(description.size(), kMaxDescriptionUnits));
  std::lock_guard<std::mutex> g(d_->lock);
  d_->EnsureLoaded();
  // Built-in templates do not count towards the limit: with 4096 user templates present, one more
  // is refused.
  if (d_->list.size() - d_->builtInCount >= kMaxUserTemplates) return 0;
  const unsigned id = d_->NextId();
  auto t = std::make_shared<MotionTemplate>();
  t->id = id;
  t->name = std::move(name);
  t->description = std::move(description);
  t->icon = std::move(icon);
  t->body = std::move(body);
  // This copies the pointers, not the templates. If saving fails, the copy is dropped and the list
  // in memory still agrees with the store.
  std::vector<Entry> next = d_->list;
  next.push_back(std::move(t));
  if (!d_->Save(next)) return 0;
  d_->list = std::move(next);
  return id;
}

// A null argument leaves that part as it is; the description cannot be changed here.
bool CMotionTemplateStore::Update(unsigned id, const std::u16string* name, const std::vector<unsigned char>* icon,
                                  const CMotionContext* body) {
  if (id < kFirstUserTemplateId || (icon && icon->size() > kMaxIconBytes)) return false;
  if (body && (body->empty() || body->size() > kMaxMotionObjects)) return false;
  if (body)
    for (const ObjectMotion& m : *body)
      if (!m.IsWellFormed()) return false;
  std::lock_guard<std::mutex> g(d_->lock);
  d_->EnsureLoaded();
  const int i = d_->IndexOf(id);
  if (i < 0) return false;
  // The change is made on a copy, because callers may be reading the current entry through a
  // pointer from At or Find without the lock.
  auto t = std::make_shared<MotionTemplate>(*d_->list[size_t(i)]);
  if (name) t->name = name->substr(0, kMaxNameUnits);
  if (icon) t->icon = *icon;
  if (body) t->body = *body;
  std::vector<Entry> next = d_->list;
  next[size_t(i)] = std::move(t);
  if (!d_->Save(next)) return false;
  // Each change adds an entry here, and they are freed together by Release or SetFolder, not one
  // by one.
  d_->retired.push_back(d_->list[size_t(i)]);
  d_->list = std::move(next);
  return true;
}

bool CMotionTemplateStore::Delete(unsigned id) {
  if (id < kFirstUserTemplateId) return false;
  std::lock_guard<std::mutex> g(d_->lock);
  d_->EnsureLoaded();
  const int i = d_->IndexOf(id);
  if (i < 0) return false;
  std::vector<Entry> next = d_->list;
  // Later templates move down one index while their ids stay, so an index kept across a delete may
  // name another template.
  next.erase(next.begin() + i);
  if (!d_->Save(next)) return false;
  d_->retired.push_back(d_->list[size_t(i)]);
  d_->list = std::move(next);
  return true;
}

// Does the loading now instead of at the first query; a damaged store is not reported to the
// caller.
void CMotionTemplateStore::Load() {
  std::lock_guard<std::mutex> g(d_->lock);
  d_->EnsureLoaded();
}

// Ends every pointer and string obtained from the store, so callers must have dropped them. The
// next query builds the built-ins and reads the file afresh, which also gives a damaged store
// another try.
void CMotionTemplateStore::Release() {
  std::lock_guard<std::mutex> g(d_->lock);
  d_->list.clear();
  d_->retired.clear();
  d_->loaded = false;
}

// An empty folder returns to the store beside the library. The loaded list is dropped because it
// came from the old place.
void CMotionTemplateStore::SetFolder(const std::string& folder) {
  std::lock_guard<std::mutex> g(d_->lock);
  d_->folder = folder;
  d_->list.clear();
  d_->retired.clear();
  d_->loaded = false;
}

// ---- icons --------------------------------------------------------------

bool ReadIconFile(const WCHAR* path, std::vector<unsigned char>& bytes) {
  if (!path || !*path) return false;
  std::ifstream in(win32::ToUtf8(path), std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  // A failed tellg gives -1, which the size test below rejects together with empty files, before
  // any memory is taken.
  const std::streamoff size = in.tellg();
  if (size <= 0 || size > std::streamoff(kMaxIconBytes)) return false;
  in.seekg(0);
  std::vector<unsigned char> data(static_cast<size_t>(size));
  if (!in.read(reinterpret_cast<char*>(data.data()), size)) return false;
  // The bitmap is made just to learn whether the data decodes as a picture, then disposed of. The
  // file's own bytes are what is kept, and bytes changes on success alone.
  Gdiplus::GpBitmap* probe = nullptr;
  if (Gdiplus::GdipCreateBitmapFromMemory(data.data(), int(data.size()), &probe) != Gdiplus::Ok) return false;
  Gdiplus::GdipDisposeImage(probe);
  bytes = std::move(data);
  return true;
}

namespace {

void Plot(const tagVideoFrame& f, int x, int y, uint32_t colour) {
  // Points outside are dropped here, so lines may run past the icon's edge without any clipping of
  // their own.
  if (x < 0 || y < 0 || x >= f.width || y >= f.height) return;
  reinterpret_cast<uint32_t*>(f.bits + size_t(y) * f.pitch)[x] = colour;
}

// A line two pixels wide.
void Line(const tagVideoFrame& f, double x0, double y0, double x1, double y1, uint32_t colour) {
  // One step per pixel of the longer axis leaves no gaps: from (0,0) to (10,4) takes 10 steps,
  // with y growing by 0.4. The minimum of 1 avoids a division by zero when both ends coincide.
  const int steps = std::max(1, int(std::ceil(std::max(std::abs(x1 - x0), std::abs(y1 - y0)))));
  for (int i = 0; i <= steps; ++i) {
    const double t = double(i) / steps;
    const int x = int(std::lround(x0 + (x1 - x0) * t)), y = int(std::lround(y0 + (y1 - y0) * t));
    Plot(f, x, y, colour);
    Plot(f, x + 1, y, colour);
    Plot(f, x, y + 1, colour);
  }
}

MotionState Shrunk(MotionState s, double k) {
  s.x *= k;
  s.y *= k;
  s.zoom *= k;
  return s;
}

uint32_t Faded(uint32_t colour, uint32_t ground) {
  uint32_t out = 0xFF000000;
  for (int shift : {0, 8, 16}) {
    // Each channel is one third colour and two thirds ground, and the result is opaque. Over
    // 0xFF262626, red 0x3D gives (61 + 2 * 38) / 3 = 45, or 0x2D.
    const uint32_t c = (colour >> shift) & 0xFF, g = (ground >> shift) & 0xFF;
    out |= ((c + 2 * g) / 3) << shift;
  }
  return out;
}

}  // namespace

// Still templates show their objects where they stand. When something
// moves, the frame is drawn smaller in the middle and what changes is shown
// from a faded start to a whole end, with an arrow between: for a camera
// moving over one picture (no zoom below the fitted size) the part of the
// picture in view, otherwise the objects themselves. So the icons of zooms
// and pans tell what they do.
std::vector<unsigned char> DrawTemplateIcon(const CMotionContext& body) {
  static constexpr uint32_t kCardColors[] = {0xFF3D7EDB, 0xFFE0833A, 0xFF4DB36B, 0xFFC94F8C, 0xFF8F6CD9, 0xFFD9C04A};
  constexpr uint32_t kGround = 0xFF262626, kRim = 0xFFF0F0F0, kMark = 0xFFFFFFFF, kFadedMark = 0xFF8C8C8C;
  // Only the two ends are compared, so a motion that returns to its starting state is drawn as a
  // still, at its halfway state.
  const bool moves = std::any_of(body.begin(), body.end(), [](const ObjectMotion& m) { return !(m.At(0) == m.At(1)); });
  // Zooms of at least 1 also keep the divisions by zoom further down away from zero.
  const bool camera = moves && body.size() == 1 && body[0].At(0).zoom >= 1 && body[0].At(1).zoom >= 1;
  constexpr double k = 0.55;  // the frame's size while something moves
  const double cx = kIconWidth / 2.0, cy = kIconHeight / 2.0;
  tagVideoFrame icon{}, card{};
  std::vector<unsigned char> png;
  auto drawCard = [&](uint32_t colour, uint32_t rim, const MotionState& state) {
    // The card is filled with the rim colour and its inside painted over, leaving a rim of 4
    // pixels. It has the icon's size, so zoom 1 covers the icon exactly, and the one card is
    // reused for each drawing.
    fillFrame(card, rim);
    for (int y = 4; y < kIconHeight - 4; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(card.bits + size_t(y) * card.pitch);
      std::fill(row + 4, row + kIconWidth - 4, colour);
    }
    DrawTransformed(icon, card, state);
  };
  auto frameOutline = [&](double x, double y, double w, double h, uint32_t colour) {
    // x and y are the middle of the box, and the -1 keeps the right and bottom lines inside it: a
    // width of 66 around 60 runs from 27 to 92.
    const double l = x - w / 2, t = y - h / 2, r = x + w / 2 - 1, b = y + h / 2 - 1;
    Line(icon, l, t, r, t, colour);
    Line(icon, l, b, r, b, colour);
    Line(icon, l, t, l, b, colour);
    Line(icon, r, t, r, b, colour);
  };
  auto arrow = [&](double x0, double y0, double x1, double y1) {
    const double length = std::hypot(x1 - x0, y1 - y0);
    if (length < 4) return;  // a zoom or a turn in place: start and end tell it
    const double ux = (x1 - x0) / length, uy = (y1 - y0) / length;
    Line(icon, x0, y0, x1, y1, kMark);
    // The head's two strokes go 6 back along the arrow and 4 to either side. For an arrow pointing
    // right they end at (x1 - 6, y1 - 4) and (x1 - 6, y1 + 4).
    Line(icon, x1, y1, x1 - 6 * ux + 4 * uy, y1 - 6 * uy - 4 * ux, kMark);
    Line(icon, x1, y1, x1 - 6 * ux - 4 * uy, y1 - 6 * uy + 4 * ux, kMark);
  };
  // If either frame cannot be allocated, drawing is skipped and the result is empty; the frees at
  // the end run either way.
  if (mallocFrame(icon, kIconWidth, kIconHeight) && mallocFrame(card, kIconWidth, kIconHeight)) {
    fillFrame(icon, kGround);
    if (camera) {
      // The picture stands still; the frame's view of it moves and zooms.
      drawCard(kCardColors[0], kRim, MotionState{0, 0, k, 0});
      double x[2], y[2];
      for (int end = 0; end < 2; ++end) {
        const MotionState s = body[0].At(end);
        // The view moves against the picture, hence the minus, and shrinks as the zoom grows. With
        // x 0.25 and zoom 2 the middle is 60 - 0.55 * 0.25 * 120 / 2 = 51.75 and the width 33.
        x[end] = cx - k * s.x * kIconWidth / s.zoom;
        y[end] = cy - k * s.y * kIconHeight / s.zoom;
        frameOutline(x[end], y[end], k * kIconWidth / s.zoom, k * kIconHeight / s.zoom, end ? kMark : kFadedMark);
      }
      arrow(x[0], y[0], x[1], y[1]);
    } else if (!moves) {
      // Cards with a light rim, so overlapping objects stay apart.
      for (size_t i = 0; i < body.size(); ++i)
        drawCard(kCardColors[i % std::size(kCardColors)], kRim, body[i].At(0.5));
    } else {
      for (size_t i = 0; i < body.size(); ++i) {
        const uint32_t colour = kCardColors[i % std::size(kCardColors)];
        // The faded start goes first, so the whole end covers it where they overlap.
        drawCard(Faded(colour, kGround), Faded(kRim, kGround), Shrunk(body[i].At(0), k));
        drawCard(colour, kRim, Shrunk(body[i].At(1), k));
      }
      // Outline and arrows come after all the cards, otherwise a later card could hide them.
      frameOutline(cx, cy, k * kIconWidth, k * kIconHeight, kMark);
      for (const ObjectMotion& m : body) {
        const MotionState a = Shrunk(m.At(0), k), b = Shrunk(m.At(1), k);
        arrow(cx + a.x * kIconWidth, cy + a.y * kIconHeight, cx + b.x * kIconWidth, cy + b.y * kIconHeight);
      }
    }
    CQVMemoryStream s;
    if (saveFrameToStream(icon, &s, EncoderPNG, 100)) {
      // The bytes are copied out because the stream goes away at the end of this block. When
      // encoding fails, png stays empty.
      const auto* data = static_cast<const unsigned char*>(s.GetData());
      png.assign(data, data + s.GetLength());
    }
  }
  freeFrame(icon);
  freeFrame(card);
  return png;
}


}  // namespace motiondef
