// Media clips: colours, still pictures, sound and video over FFmpeg.
#include "ClipObject.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "EditContext.h"
#include "MediaReader.h"
#include "Picture.h"
#include "QVMemoryStream.h"
#include "RecordIO.h"
#include "RowSlices.h"
#include "VideoFrame.h"
#include "qvlog.h"
#include "win32/wstring.h"

using namespace medialib;

namespace medialib {

// Source is what the clip was made from and is part of the record; Kind is what Initialize found
// there, is not stored, and goes back to Unknown when the source is replaced.
enum class Source { File, Color };
enum class Kind { Unknown, Color, Still, Video, Audio };

// Times are in 100-ns units and volume is in percent. The crop counts when cropValid is set and
// cropEnd lies after cropStart; otherwise the code below treats the clip as uncropped, so a
// half-set range does no harm.
struct ClipSettings {
  int cropValid = 0;
  int64_t cropStart = 0, cropEnd = 0;
  int volume = 100;
  bool mute = false;
  bool needVideo = true;
  int64_t fadeIn = 0, fadeOut = 0;
};

// The thumbnail as drawn into a frame of one size, bands included.
struct KeptThumbnail {
  Picture drawn;
};

// Everything a clip holds besides its element part. The clip lock is recursive because locked
// methods call others that lock again: GetNextVideoFrame calls DoEffect, and GetNextAudioFrame
// calls DoAudioEffect.
struct ClipState {
  // Guards everything but the thumbnail: the pulls run on a player thread
  // while the user interface changes settings.
  std::recursive_mutex lock;
  Source source = Source::File;
  unsigned argb = 0xFF000000;
  std::atomic<Kind> kind{Kind::Unknown};  // also read without the lock
  MediaProbe probe;
  std::atomic<bool> initialized{false};
  ClipSettings settings;
  // At most one of edit and stillEdit is set: SetEditData and ReadFromStream fill one and empty
  // the other, and the record has room for one kind.
  std::unique_ptr<VideoEditContext> edit;
  std::unique_ptr<StillEditData> stillEdit;  // colours and stills: the image editor's edits

  // Loaded state.
  bool videoLoaded = false, audioLoaded = false;
  // The size the pictures were last prepared for. UnloadData leaves it standing; LoadData and
  // ResizeVideo replace it.
  int outW = 0, outH = 0;
  // The PCM format the sound was opened with, which may differ from the source's own format in
  // probe.
  int rate = 0, channels = 0, bits = 0;
  VideoReader video;
  AudioReader audio;
  Picture still;  // a still picture at the fitted output size
  Scaler sws;
  // audioPos stays within 0..audioEnd; SeekSound sets both and GetNextAudioFrame moves audioPos on
  // by what it delivers.
  int64_t audioPos = 0, audioEnd = 0;  // sample frames from the clip's start
  int64_t audioBegin = 0;              // source time of sample 0
  bool videoFailureLogged = false, audioShortLogged = false;
  // What the last pull left in its frame, when that is known: its picture
  // rectangle all opaque, the rest transparent black.
  struct Drawn {
    const unsigned char* bits = nullptr;
    int width = 0, height = 0, pitch = 0;
    FitRect opaque;
  } drawn;
  // Changes whenever the prepared still or colour may have changed.
  uint64_t pictureSerial = 0;

  // The thumbnail, under its own lock so views can draw it while a player
  // pulls frames: the first picture at most 400 x 300 (the source), and
  // the source as drawn into frames of the kept sizes. With kept sizes the
  // source is let go once they are drawn, and made again only for a frame
  // of another size.
  std::mutex thumbLock;
  Picture thumb;
  std::vector<KeptThumbnail> kept;
  bool thumbDirty = true;
  bool thumbMade = false;  // the source decoded when last made
  Scaler thumbSws;
};

}  // namespace medialib

namespace {
struct ThumbnailSize {
  int width, height;
};

std::mutex& KeptSizesLock() {
  static std::mutex lock;
  return lock;
}

// One list for the whole process, shared by the clips and guarded by KeptSizesLock.
std::vector<ThumbnailSize>& KeptSizes() {
  static std::vector<ThumbnailSize> sizes;
  return sizes;
}

// Returns a copy, so EnsureThumbnail can draw the sizes without holding the list's lock.
std::vector<ThumbnailSize> KeptThumbnailSizes() {
  std::lock_guard<std::mutex> g(KeptSizesLock());
  return KeptSizes();
}

constexpr char16_t kClipTag[] = u"Clip Object";
constexpr uint32_t kClipRecordVersion = 1;
constexpr int kThumbWidth = 400, kThumbHeight = 300;
constexpr int kDefaultAudioRequest = 8192;
// What follows the clip settings in the record: nothing, a video edit
// context or a still edit (records before still edits hold only 0 or 1).
constexpr uint32_t kEditVideo = 1, kEditStill = 2;

std::string Utf8Path(CElementObject* e) { return win32::ToUtf8(e->GetFilePath()); }

// The precondition for writing pixels: 32-bit pixels in rows from the top down. Padding behind a
// row is allowed, which is why rows are addressed through pitch and not through width.
bool FrameUsable(const tagVideoFrame& f) {
  return f.bits && f.width > 0 && f.height > 0 && f.pitch >= f.width * 4;
}

void FillFrame(const tagVideoFrame& f, uint32_t argb) {
  rowslices::ForEachBand(f.height, size_t(f.width) * 4, [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(f.bits + size_t(y) * f.pitch);
      std::fill(row, row + f.width, argb);
    }
  });
}

bool SeekSound(ClipState& st, int64_t t);

// Serials are unique in the process, so two pictures never share one.
void PictureChanged(ClipState& st) {
  // Counts from 1, which leaves 0 free for GetStillSerial to mean that there is no steady picture.
  static std::atomic<uint64_t> next{0};
  st.pictureSerial = ++next;
}

// Lock order: the thumbnail lock may take the clip lock, never the reverse.
template <typename F>
auto Locked(ClipState& st, F&& f) {
  std::lock_guard<std::recursive_mutex> g(st.lock);
  return f(st);
}

// Call it after the setting has changed and with the clip lock released. Marked earlier, a view
// could rebuild the thumbnail from the old setting and clear the flag; called under the clip lock,
// it would take the two locks in the forbidden order.
void MarkThumbnailStale(ClipState& st) {
  std::lock_guard<std::mutex> t(st.thumbLock);
  st.thumbDirty = true;
}

// Gain of the sound at sample index i of n (volume, mute and fades).
struct GainCurve {
  double volume = 1.0;
  int64_t fadeIn = 0, fadeOut = 0, end = 0;
  // Both fades multiply, so they may overlap on a short clip. With volume 1.0 and a fade-in of
  // 44,100 samples, sample 22,050 gets 0.5; with a fade-out of the same length, the sample 11,025
  // before end gets 0.25. Past end the fade-out factor is held at 0.
  double At(int64_t i) const {
    double g = volume;
    if (fadeIn > 0 && i < fadeIn) g *= double(i) / double(fadeIn);
    if (fadeOut > 0 && end - i < fadeOut) g *= std::max<double>(0.0, double(end - i)) / double(fadeOut);
    return g;
  }
};

// Scales around the silence value: an 8-bit sample of 192 at gain 0.5 becomes (192 - 128) * 0.5 +
// 128 = 160. The result is rounded and clamped, because volumes above 100 can push it out of the
// sample's range.
template <typename T>
void ApplyGain(unsigned char* data, int frames, int channels, int64_t first, const GainCurve& curve, double lo,
               double hi, double zero) {
  T* s = reinterpret_cast<T*>(data);
  for (int i = 0; i < frames; ++i) {
    const double g = curve.At(first + i);
    // Full volume outside the fades leaves the samples untouched, bit for bit.
    if (g == 1.0) {
      s += channels;
      continue;
    }
    for (int c = 0; c < channels; ++c, ++s) {
      const double v = (double(*s) - zero) * g + zero;
      *s = T(std::clamp(std::nearbyint(v), lo, hi));
    }
  }
}
}  // namespace

// ---- construction ---------------------------------------------------------

CClipObject::CClipObject() : state_(std::make_unique<ClipState>()) {}

// The delegated constructor has made state_ by the time SetFilePath runs.
CClipObject::CClipObject(const WCHAR* path) : CClipObject() { SetFilePath(path); }

CClipObject::CClipObject(unsigned argb) : CClipObject() {
  state_->source = Source::Color;
  state_->argb = argb;
}

// The copy needs a state of its own before the assignment in the body can fill it.
CClipObject::CClipObject(const CClipObject& other) : CElementObject(other), state_(std::make_unique<ClipState>()) {
  *this = other;
}

CClipObject::~CClipObject() { UnloadData(); }

// Copies the source, the settings and deep copies of the edits, but nothing decoded: the copy is
// unloaded and its kind is Unknown until Initialize runs, which LoadData does by itself when
// needed.
CClipObject& CClipObject::operator=(const CClipObject& other) {
  if (this == &other) return *this;
  CElementObject::operator=(other);
  UnloadData();
  {
    // Takes both locks together without deadlock, even when two threads assign a pair of clips to
    // each other.
    std::scoped_lock g(state_->lock, other.state_->lock);
    state_->source = other.state_->source;
    state_->argb = other.state_->argb;
    PictureChanged(*state_);
    state_->settings = other.state_->settings;
    state_->edit.reset(other.state_->edit ? new VideoEditContext : nullptr);
    if (state_->edit) state_->edit->settings = other.state_->edit->Snapshot();
    state_->stillEdit.reset(other.state_->stillEdit ? new StillEditData : nullptr);
    if (state_->stillEdit) state_->stillEdit->edit = other.state_->stillEdit->Snapshot();
  }
  // Runs after the block above has released the clip locks, because it takes the thumbnail lock.
  ForgetDecoded();
  return *this;
}

// Assignment through the base type still copies the whole clip when the other element is one;
// another kind of element gives just its element part.
CElementObject& CClipObject::operator=(const CElementObject& other) {
  if (auto* clip = dynamic_cast<const CClipObject*>(&other)) return *this = *clip;
  return CElementObject::operator=(other);
}

// Puts the settings back to their defaults and drops the edits; the source and the colour stay.
void CClipObject::InitData() {
  {
    std::lock_guard<std::recursive_mutex> g(state_->lock);
    state_->settings = ClipSettings{};
    state_->edit.reset();
    state_->stillEdit.reset();
  }
  MarkThumbnailStale(*state_);
}

// What was decoded belongs to the old source or settings.
void CClipObject::ForgetDecoded() {
  {
    std::lock_guard<std::recursive_mutex> g(state_->lock);
    state_->kind = Kind::Unknown;
    PictureChanged(*state_);
    state_->initialized = false;
  }
  SetInitialized(false);
  std::lock_guard<std::mutex> t(state_->thumbLock);
  state_->thumb = Picture{};
  state_->kept.clear();
  state_->thumbDirty = true;
}

// ---- record -----------------------------------------------------------------

bool CClipObject::WriteToStream(CQVMemoryStream* s) {
  if (!s || !CElementObject::WriteToStream(s)) return false;
  std::lock_guard<std::recursive_mutex> g(state_->lock);
  const ClipSettings& c = state_->settings;
  if (!WriteTag(s, kClipTag) || !WriteU32(s, kClipRecordVersion) ||
      !WriteU32(s, state_->source == Source::Color) || !WriteU32(s, state_->argb) ||
      !WriteU32(s, uint32_t(c.cropValid)) || !WriteI64(s, c.cropStart) || !WriteI64(s, c.cropEnd) ||
      !WriteU32(s, uint32_t(c.volume)) || !WriteU32(s, c.mute) || !WriteI64(s, c.fadeIn) ||
      !WriteI64(s, c.fadeOut) || !WriteU32(s, state_->edit ? kEditVideo : state_->stillEdit ? kEditStill : 0))
    return false;
  if (state_->stillEdit && !state_->edit) return WriteStillEdit(s, state_->stillEdit->Snapshot());
  return !state_->edit || WriteEditSettings(s, state_->edit->Snapshot());
}

// Reads the clip part into locals and touches the clip's own state after the whole record has
// proved readable.
bool CClipObject::ReadFromStream(CQVMemoryStream* s) {
  if (!s) return false;
  const int start = s->Tell();
  // A damaged clip part leaves the whole clip as it was.
  const CElementObject backup(*this);
  if (!CElementObject::ReadFromStream(s)) return false;
  ClipSettings c;
  uint32_t version = 0, isColor = 0, argb = 0, cropValid = 0, volume = 0, mute = 0, hasEdit = 0;
  EditSettings edit;
  tagStillEdit still;
  const bool ok = ReadTag(s, kClipTag) && ReadU32(s, version) && version == kClipRecordVersion &&
                  ReadU32(s, isColor) && ReadU32(s, argb) && ReadU32(s, cropValid) && ReadI64(s, c.cropStart) &&
                  ReadI64(s, c.cropEnd) && ReadU32(s, volume) && ReadU32(s, mute) && ReadI64(s, c.fadeIn) &&
                  ReadI64(s, c.fadeOut) && ReadU32(s, hasEdit) && hasEdit <= kEditStill &&
                  (hasEdit != kEditVideo || ReadEditSettings(s, edit)) &&
                  (hasEdit != kEditStill || ReadStillEdit(s, still));
  if (!ok) {
    CElementObject::operator=(backup);
    // Puts the stream back to where the clip began, so a failed read leaves its position unchanged
    // for the caller.
    s->Seek(start, QVSeekBegin);
    return false;
  }
  UnloadData();
  {
    std::lock_guard<std::recursive_mutex> g(state_->lock);
    c.cropValid = int(cropValid);
    for (int64_t* t : {&c.cropStart, &c.cropEnd, &c.fadeIn, &c.fadeOut}) *t = ClampStoredTime(*t);
    // Volume travels as an unsigned number; a stored 0xFFFFFFFF comes back as -1 and is raised to
    // 0.
    c.volume = std::max(int(volume), 0);
    c.mute = mute != 0;
    state_->settings = c;
    state_->source = isColor ? Source::Color : Source::File;
    state_->argb = argb;
    PictureChanged(*state_);
    state_->edit.reset(hasEdit == kEditVideo ? new VideoEditContext : nullptr);
    if (state_->edit) state_->edit->settings = std::move(edit);
    state_->stillEdit.reset(hasEdit == kEditStill ? new StillEditData : nullptr);
    if (state_->stillEdit) state_->stillEdit->edit = std::move(still);
  }
  // The source may be another one now, so kind and thumbnail are dropped and the clip must be
  // initialized again.
  ForgetDecoded();
  return true;
}

// ---- what the clip holds ----------------------------------------------------

namespace {
// The picture's display size after the crop of the edit context.
void DisplaySize(const ClipState& st, const EditSettings* edit, double& w, double& h) {
  if (st.kind == Kind::Color) {
    w = kColorClipWidth;
    h = kColorClipHeight;
    if (st.stillEdit) MBStillEditSize(st.stillEdit->Snapshot(), kColorClipWidth, kColorClipHeight, w, h);
    return;
  }
  if (st.kind == Kind::Still && st.stillEdit) {
    MBStillEditSize(st.stillEdit->Snapshot(), st.probe.width, st.probe.height, w, h);
    return;
  }
  w = st.probe.width * st.probe.sampleAspect;
  h = st.probe.height;
  if (st.kind == Kind::Video && edit && edit->cropValid) {
    w *= std::max(edit->crop.width, 1e-4);
    h *= std::max(edit->crop.height, 1e-4);
  }
}

// Where clip time 0 lies in the source: the crop's start, or 0 without a usable crop.
int64_t ClipBegin(const ClipSettings& c) { return c.cropValid && c.cropEnd > c.cropStart ? c.cropStart : 0; }
}  // namespace

// Finds out what the source is, proves that a picture decodes and then sets the track length if
// there is none. The steps take their locks one after another, so call it without holding the clip
// lock: GetThumbnailOK takes the thumbnail lock.
bool CClipObject::Initialize() {
  ClipState& st = *state_;
  Kind kind;
  {
    std::lock_guard<std::recursive_mutex> g(st.lock);
    // Cleared first, so a clip that fails further down stays uninitialized.
    st.initialized = false;
    SetInitialized(false);
    if (st.source == Source::Color) {
      st.kind = Kind::Color;
    } else {
      const std::string path = Utf8Path(this);
      MediaProbe p;
      kind = Kind::Unknown;
      // Common pictures are recognised from their header alone; the rest
      // goes to FFmpeg, and pictures only Qt reads come last.
      if (!path.empty() && StillSize(path, p.width, p.height, true)) {
        kind = Kind::Still;
        p.hasVideo = true;
      } else if (!path.empty() && ProbeMedia(path, p)) {
        kind = p.still ? Kind::Still : p.hasVideo ? Kind::Video : Kind::Audio;
      } else if (!path.empty() && StillSize(path, p.width, p.height)) {
        kind = Kind::Still;
        p.hasVideo = true;
      }
      // The end of the sound is worked out from its stated length, so a sound without one could
      // not be played.
      if (kind == Kind::Audio && p.audioLength <= 0) kind = Kind::Unknown;
      if (kind == Kind::Unknown) {
        OrvoPrintfTextA("Media file cannot be decoded: %s", path.c_str());
        return false;
      }
      // Probe and kind change together under the lock, so a reader that holds it sees a matching
      // pair.
      st.probe = p;
      st.kind = kind;
      PictureChanged(st);
    }
    kind = st.kind;
  }
  MarkThumbnailStale(st);
  // Pictures must decode: the first one becomes the thumbnail.
  if (kind != Kind::Audio && kind != Kind::Color && !GetThumbnailOK()) {
    OrvoPrintfTextA("Media file has no picture that decodes: %s", Utf8Path(this).c_str());
    return false;
  }
  {
    std::lock_guard<std::recursive_mutex> g(st.lock);
    st.initialized = true;
    SetInitialized(true);
  }
  // Outside the clip's lock: an element's SetTrackLength may look at its
  // neighbours under its list's lock, and lists delete clips under theirs.
  if (GetTrackLength() <= 0) SetTrackLength(GetActualLength());
  return true;
}

bool CClipObject::InitializeOK() { return state_->initialized; }

ElementObjectType CClipObject::GetElementType() {
  switch (state_->kind) {
    case Kind::Color:
      return ElementColor;
    case Kind::Still:
      return ElementImage;
    case Kind::Audio:
      return ElementAudio;
    default:
      // A video, or a clip whose kind is not known yet; the latter is told apart by its source
      // alone.
      return state_->source == Source::Color ? ElementColor : ElementVideo;
  }
}

// ---- pictures ---------------------------------------------------------------

namespace {
// Draws the picture at source time t fitted into frame; the caller holds
// no clip lock (this opens its own reader).
bool RenderPicture(CClipObject* clip, ClipState& st, const tagVideoFrame& frame, int64_t t, bool applyEdit,
                   Scaler& sws) {
  Kind kind;
  MediaProbe probe;
  unsigned argb;
  EditSettings edit;
  bool hasEdit;
  std::unique_ptr<tagStillEdit> still;
  {
    std::lock_guard<std::recursive_mutex> g(st.lock);
    kind = st.kind;
    probe = st.probe;
    argb = st.argb;
    hasEdit = applyEdit && st.edit;
    if (hasEdit) edit = st.edit->Snapshot();
    if (applyEdit && st.stillEdit) still = std::make_unique<tagStillEdit>(st.stillEdit->Snapshot());
  }
  // An edited still or colour is first rendered with its edits into a picture for this frame size,
  // then drawn fitted.
  if (still && (kind == Kind::Color || kind == Kind::Still)) {
    const bool color = kind == Kind::Color;
    Picture pic;
    return RenderEditedStill(Utf8Path(clip), color, argb, color ? kColorClipWidth : probe.width,
                             color ? kColorClipHeight : probe.height, *still, frame.width, frame.height, pic) &&
           DrawScaled(sws, pic, frame, FitPicture(frame.width, frame.height, pic.width, pic.height));
  }
  if (kind == Kind::Color) {
    FillFrame(frame, argb);
    return true;
  }
  const std::string path = Utf8Path(clip);
  if (kind == Kind::Still) {
    const FitRect r = FitPicture(frame.width, frame.height, probe.width, probe.height);
    Picture pic;
    return DecodeStill(path, r.w, r.h, pic, nullptr, nullptr) && DrawScaled(sws, pic, frame, r);
  }
  if (kind != Kind::Video) return false;
  VideoReader reader;
  const AVFrame* src = reader.Open(path, 1) ? reader.FrameAt(t) : nullptr;
  EditedSource es;
  if (!src || !PrepareSource(src, probe.sampleAspect, hasEdit ? &edit : nullptr, t, es)) return false;
  const FitRect r = FitPicture(frame.width, frame.height, es.displayW, es.displayH);
  if (!DrawScaled(sws, es.frame, frame, r)) return false;
  if (hasEdit) {
    // The effects see just the fitted picture, so the bands around it stay as they are and
    // fractions refer to the picture, not to the frame.
    tagVideoFrame view = FrameView(frame, r);
    clip->DoEffect(view);
  }
  return true;
}

// Decodes the thumbnail's source; thumbLock held.
bool MakeThumbnailSource(CClipObject* clip, ClipState& st) {
  st.thumb = Picture{};
  double w, h;
  int64_t begin;
  {
    std::lock_guard<std::recursive_mutex> g(st.lock);
    if (st.kind == Kind::Audio || st.kind == Kind::Unknown) return false;
    EditSettings edit;
    if (st.edit) edit = st.edit->Snapshot();
    DisplaySize(st, st.edit ? &edit : nullptr, w, h);
    begin = ClipBegin(st.settings);
  }
  // The box is the picture's own size, limited to 400 x 300. A picture of 200 x 100 gets a box of
  // 200 x 100, so small ones are not enlarged here; at least one pixel is kept each way.
  const FitRect r = FitPicture(std::min(kThumbWidth, std::max(1, int(std::lround(w)))),
                               std::min(kThumbHeight, std::max(1, int(std::lround(h)))), w, h);
  Picture pic;
  pic.width = r.w;
  pic.height = r.h;
  pic.pixels.assign(size_t(r.w) * r.h, 0);
  // Draws at the crop's start with the edits applied. st.thumb was emptied above and is filled
  // after success, so a failure leaves it empty.
  if (!RenderPicture(clip, st, FrameView(pic), begin, true, st.thumbSws)) return false;
  st.thumb = std::move(pic);
  return true;
}

bool DrawThumbnailSource(ClipState& st, const tagVideoFrame& frame) {
  return DrawScaled(st.thumbSws, st.thumb, frame, FitPicture(frame.width, frame.height, st.thumb.width, st.thumb.height));
}

// Makes the thumbnail when it is missing or out of date; thumbLock held.
bool EnsureThumbnail(CClipObject* clip, ClipState& st) {
  if (!st.thumbDirty) return st.thumbMade;
  // Cleared before the work, so a source that fails is not decoded again on every call: thumbMade
  // keeps the answer until something marks the thumbnail stale.
  st.thumbDirty = false;
  st.thumbMade = false;
  st.kept.clear();
  if (!MakeThumbnailSource(clip, st)) return false;
  st.thumbMade = true;
  const std::vector<ThumbnailSize> sizes = KeptThumbnailSizes();
  // Sizes registered after this point have no kept drawing until the thumbnail is next made; until
  // then DrawThumbnail serves them from the source.
  for (const ThumbnailSize& s : sizes) {
    KeptThumbnail k;
    k.drawn.width = s.width;
    k.drawn.height = s.height;
    k.drawn.pixels.assign(size_t(s.width) * s.height, 0);
    if (DrawThumbnailSource(st, FrameView(k.drawn))) st.kept.push_back(std::move(k));
  }
  if (!sizes.empty()) {
    // Neither the source nor the scaler's tables stay with the clip.
    st.thumb = Picture{};
    st.thumbSws.Reset();
  }
  return true;
}

// The thumbnail drawn into frame: a kept drawing of its size is copied, any
// other size is drawn from the source; thumbLock held.
bool DrawThumbnail(CClipObject* clip, ClipState& st, const tagVideoFrame& frame) {
  if (!EnsureThumbnail(clip, st)) return false;
  for (const KeptThumbnail& k : st.kept) {
    // The match must be exact in both directions, since the rows below are copied without scaling.
    if (k.drawn.width != frame.width || k.drawn.height != frame.height) continue;
    for (int y = 0; y < frame.height; ++y)
      std::memcpy(frame.bits + size_t(y) * frame.pitch, k.drawn.pixels.data() + size_t(y) * k.drawn.width,
                  size_t(k.drawn.width) * 4);
    return true;
  }
  // The source was let go after the kept sizes were drawn, so another size decodes it again. It
  // then stays with the clip for further sizes until the thumbnail is remade.
  if (st.thumb.empty() && !MakeThumbnailSource(clip, st)) return false;
  return DrawThumbnailSource(st, frame);
}
}  // namespace

// Registers a size for the thumbnails of the whole process. Sizes beyond 400 x 300 are ignored, as
// the thumbnail's source is no larger; so are repeats, and new sizes once four are kept.
void CClipObject::KeepThumbnailSize(int width, int height) {
  if (width <= 0 || height <= 0 || width > kThumbWidth || height > kThumbHeight) return;
  std::lock_guard<std::mutex> g(KeptSizesLock());
  std::vector<ThumbnailSize>& sizes = KeptSizes();
  for (const ThumbnailSize& s : sizes)
    if (s.width == width && s.height == height) return;
  if (sizes.size() < 4) sizes.push_back({width, height});
}

// Asks for a still to be decoded ahead of LoadData. The size comes from the same FitPicture call
// as there, so both ask for the same one. Stills with edits are left out because LoadData prepares
// them through RenderEditedStill instead.
void CClipObject::PrefetchPicture(int width, int height) {
  if (width <= 0 || height <= 0) return;
  FitRect r;
  {
    std::lock_guard<std::recursive_mutex> g(state_->lock);
    const ClipState& st = *state_;
    if (!st.initialized || st.kind != Kind::Still || st.stillEdit || !st.settings.needVideo) return;
    r = FitPicture(width, height, st.probe.width, st.probe.height);
  }
  PrefetchStill(Utf8Path(this), r.w, r.h);
}

// A colour has nothing to decode. For the others the first call may decode a picture, and later
// calls repeat the stored answer. Do not hold the clip lock when calling it.
bool CClipObject::GetThumbnailOK() {
  if (state_->kind == Kind::Color) return true;
  std::lock_guard<std::mutex> t(state_->thumbLock);
  return EnsureThumbnail(this, *state_);
}

bool CClipObject::GetThumbnail(tagVideoFrame& frame, bool, bool) {
  if (!FrameUsable(frame)) return false;
  ClipState& st = *state_;
  if (st.kind == Kind::Color) return RenderPicture(this, st, frame, 0, true, st.thumbSws);
  std::lock_guard<std::mutex> t(st.thumbLock);
  return DrawThumbnail(this, st, frame);
}

bool CClipObject::GetThumbnail(tagVideoFrame& frame, int, bool keepAspect, bool background) {
  return GetThumbnail(frame, keepAspect, background);
}

bool CClipObject::GetFirstFrame(tagVideoFrame& frame) {
  int64_t begin;
  {
    std::lock_guard<std::recursive_mutex> g(state_->lock);
    begin = ClipBegin(state_->settings);
  }
  return GetFirstFrame(frame, begin, true);
}

bool CClipObject::GetFirstFrame(tagVideoFrame& frame, int64_t t) { return GetFirstFrame(frame, t, true); }

// Draws the picture at source time t, not clip time: with a crop that starts at 5 s, the first
// picture is at t = 5 s. It opens a reader of its own, so the position of a running playback is
// not disturbed.
bool CClipObject::GetFirstFrame(tagVideoFrame& frame, int64_t t, bool applyEdit) {
  if (!FrameUsable(frame)) return false;
  ClipState& st = *state_;
  int64_t begin;
  {
    std::lock_guard<std::recursive_mutex> g(st.lock);
    if (!st.initialized) return false;
    begin = ClipBegin(st.settings);
  }
  // Small views draw the thumbnail, which is made once.
  if (applyEdit && t == begin && frame.width <= kThumbWidth && frame.height <= kThumbHeight)
    return GetThumbnail(frame, true, false);
  Scaler sws;
  return RenderPicture(this, st, frame, t, applyEdit, sws);
}

// Fits src into dst with its proportions kept; both hold 32-bit BGRA, so one plane and one stride
// describe the source.
bool CClipObject::StretchFrame(tagVideoFrame& dst, const tagVideoFrame& src) {
  if (!FrameUsable(dst) || !FrameUsable(src)) return false;
  const uint8_t* planes[4] = {src.bits, nullptr, nullptr, nullptr};
  const int strides[4] = {src.pitch, 0, 0, 0};
  Scaler sws;
  return DrawScaled(sws, planes, strides, AV_PIX_FMT_BGRA, src.width, src.height, dst,
                    FitPicture(dst.width, dst.height, src.width, src.height));
}

bool CClipObject::DoEffect(tagVideoFrame& frame) { return DoEffect(frame, 0, 0, frame.width, frame.height); }

// Applies the edit context's effects and then its watermark to one rectangle of the frame, which
// must lie wholly inside it. Without a context there is nothing to do and the result is true.
bool CClipObject::DoEffect(tagVideoFrame& frame, int x, int y, int width, int height) {
  if (!FrameUsable(frame) || x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > frame.width ||
      y + height > frame.height)
    return false;
  EditSettings edit;
  {
    std::lock_guard<std::recursive_mutex> g(state_->lock);
    if (!state_->edit) return true;
    // Works from a copy, so the edit dialog can change the context while the effects run.
    edit = state_->edit->Snapshot();
  }
  tagVideoFrame view = FrameView(frame, FitRect{x, y, width, height});
  bool ok = RunEffects(edit.effects, view);
  if (edit.watermarkValid) {
    double w, h;
    {
      std::lock_guard<std::recursive_mutex> g(state_->lock);
      DisplaySize(*state_, &edit, w, h);
    }
    // The scale is the drawn height over the picture's display height: a picture 1080 high drawn
    // in 540 rows gives 0.5, so the watermark shrinks with it. DrawWatermark stands before "&& ok"
    // so that it still runs when an effect has failed.
    ok = DrawWatermark(edit.watermark, view, h > 0 ? height / h : 1.0) && ok;
  }
  return ok;
}

// ---- loading and pulling ----------------------------------------------------

namespace {
// The edited still at the loaded output size; clip lock held.
bool LoadEditedStill(ClipState& st, const std::string& path) {
  const bool color = st.kind == Kind::Color;
  return RenderEditedStill(path, color, st.argb, color ? kColorClipWidth : st.probe.width,
                           color ? kColorClipHeight : st.probe.height, st.stillEdit->Snapshot(), st.outW, st.outH,
                           st.still);
}
}  // namespace

// Opens the pictures when width and height are given and positive, and the sound when rate,
// channels and bits are given; null leaves that half out. One half may fail without the other:
// true means that at least one is ready.
bool CClipObject::LoadData(int* width, int* height, int* rate, int* channels, int* bits) {
  // Must come before the clip lock is taken, because Initialize takes the thumbnail lock and may
  // set the track length.
  if (!state_->initialized && !CClipObject::Initialize()) return false;
  UnloadData();
  ClipState& st = *state_;
  std::lock_guard<std::recursive_mutex> g(st.lock);
  const std::string path = Utf8Path(this);
  if (width && height && *width > 0 && *height > 0 && st.settings.needVideo && st.kind != Kind::Audio) {
    st.outW = *width;
    st.outH = *height;
    switch (st.kind) {
      case Kind::Color:
        // A plain colour needs no preparation; st.still stays empty and the pulls fill the frame
        // directly.
        st.videoLoaded = !st.stillEdit || LoadEditedStill(st, path);
        break;
      case Kind::Still: {
        if (st.stillEdit) {
          st.videoLoaded = LoadEditedStill(st, path);
          break;
        }
        const FitRect r = FitPicture(st.outW, st.outH, st.probe.width, st.probe.height);
        st.videoLoaded = DecodeStill(path, r.w, r.h, st.still, nullptr, nullptr);
        break;
      }
      case Kind::Video:
        st.videoLoaded = st.video.Open(path, 0);
        break;
      default:
        break;
    }
    // A load that was cancelled on purpose is not logged as a failure.
    if (!st.videoLoaded && !CDecodeCancelScope::Cancelled())
      OrvoPrintfTextA("Failed to load the pictures of %s", path.c_str());
  }
  if (rate && channels && bits && st.kind != Kind::Still && st.kind != Kind::Color && st.probe.hasAudio) {
    st.audioLoaded = st.audio.Open(path, *rate, *channels, *bits);
    if (st.audioLoaded) {
      st.rate = *rate;
      st.channels = *channels;
      st.bits = *bits;
      // UnloadData set audioEnd to 0; without this call the first sound pull would report the end
      // at once.
      SeekSound(st, 0);
    } else {
      OrvoPrintfTextA("Failed to load the sound of %s (%d Hz, %d channels, %d bits)", path.c_str(), *rate,
                      *channels, *bits);
    }
  }
  return st.videoLoaded || st.audioLoaded;
}

// Closes the readers and drops what was prepared; kind, probe, settings and thumbnail stay, so
// LoadData can follow without Initialize. Clearing the two log flags lets the next load report its
// failures again.
void CClipObject::UnloadData() {
  ClipState& st = *state_;
  std::lock_guard<std::recursive_mutex> g(st.lock);
  st.video.Close();
  st.audio.Close();
  st.still = Picture{};
  st.sws.Reset();
  st.drawn = {};
  PictureChanged(st);
  st.videoLoaded = st.audioLoaded = false;
  st.audioPos = st.audioEnd = 0;
  st.videoFailureLogged = st.audioShortLogged = false;
}

// Raises the size to at least 1 x 1 and prepares a loaded still or edited colour again for it. A
// video needs no such step, because its pictures are fitted to the frame at each pull. Whether the
// preparation worked shows in videoLoaded, and so in the next pull, not in the return value.
bool CClipObject::ResizeVideo(int& width, int& height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  ClipState& st = *state_;
  std::lock_guard<std::recursive_mutex> g(st.lock);
  if (width == st.outW && height == st.outH) return true;
  st.outW = width;
  st.outH = height;
  PictureChanged(st);
  if (st.stillEdit && st.videoLoaded && (st.kind == Kind::Still || st.kind == Kind::Color)) {
    st.videoLoaded = LoadEditedStill(st, Utf8Path(this));
  } else if (st.kind == Kind::Still && st.videoLoaded) {
    const FitRect r = FitPicture(width, height, st.probe.width, st.probe.height);
    st.videoLoaded = DecodeStill(Utf8Path(this), r.w, r.h, st.still, nullptr, nullptr);
  }
  return true;
}

// Delivers the picture at clip time t. It holds the clip lock throughout, so settings cannot
// change in the middle of a picture. False means that no picture is loaded or that a still could
// not be drawn; a video picture that fails gives black and true.
bool CClipObject::GetNextVideoFrame(tagVideoFrame& frame, int64_t t, int64_t) {
  if (!FrameUsable(frame)) return false;
  ClipState& st = *state_;
  std::lock_guard<std::recursive_mutex> g(st.lock);
  // The record of the last pull is dropped first, so an early return cannot leave a rectangle that
  // no longer fits the frame.
  st.drawn = {};
  if (!st.videoLoaded) return false;
  frame.start = t;
  frame.end = t;
  const auto drawnOpaque = [&](const FitRect& r) { st.drawn = {frame.bits, frame.width, frame.height, frame.pitch, r}; };
  switch (st.kind) {
    case Kind::Color:
      // An empty still marks a plain colour; a colour with a still edit was rendered into st.still
      // and is drawn like a still picture.
      if (st.still.empty()) {
        FillFrame(frame, st.argb);
        if ((st.argb >> 24) == 0xFF) drawnOpaque({0, 0, frame.width, frame.height});
        return true;
      }
      [[fallthrough]];
    case Kind::Still: {
      const FitRect r = FitPicture(frame.width, frame.height, st.still.width, st.still.height);
      bool opaque = false;
      if (!DrawScaled(st.sws, st.still, frame, r, &opaque)) return false;
      if (opaque) drawnOpaque(r);
      return true;
    }
    case Kind::Video:
      break;
    default:
      return false;
  }
  const ClipSettings& c = st.settings;
  // With a crop from 5 s to 8 s, t = 1 s gives source time 6 s, and t = 4 s gives 9 s, which the
  // next line limits to 8 s. A negative t counts as 0.
  int64_t src = ClipBegin(c) + std::max<int64_t>(t, 0);
  if (c.cropValid && c.cropEnd > c.cropStart) src = std::min(src, c.cropEnd);
  EditSettings edit;
  if (st.edit) edit = st.edit->Snapshot();
  const AVFrame* f = st.video.FrameAt(src);
  EditedSource es;
  FitRect r;
  bool ok = f && PrepareSource(f, st.probe.sampleAspect, st.edit ? &edit : nullptr, src, es);
  if (ok) {
    r = FitPicture(frame.width, frame.height, es.displayW, es.displayH);
    ok = DrawScaled(st.sws, es.frame, frame, r);
  }
  if (!ok) {
    // Damaged or missing pictures show black; the sound and later pictures go on.
    if (!st.videoFailureLogged)
      OrvoPrintfTextA("Failed to decode the picture at %lld of %s", static_cast<long long>(src),
                      Utf8Path(this).c_str());
    // One message per load is enough; a damaged stretch would otherwise log at each picture.
    st.videoFailureLogged = true;
    FillFrame(frame, 0xFF000000);
    return true;
  }
  // Limited to the fitted rectangle, so effects and watermark leave the bands alone. The clip lock
  // is already held here and DoEffect takes it again.
  if (st.edit) DoEffect(frame, r.x, r.y, r.w, r.h);
  return true;
}

// Answers for the frame of the last pull alone, recognised by its buffer, size and pitch. Pixels
// changed after the pull are not noticed, so whoever draws over them calls ForgetOpaqueRect.
bool CClipObject::GetOpaqueRect(const tagVideoFrame& frame, int& x, int& y, int& width, int& height) {
  ClipState& st = *state_;
  std::lock_guard<std::recursive_mutex> g(st.lock);
  const ClipState::Drawn& d = st.drawn;
  if (!d.bits || d.bits != frame.bits || d.width != frame.width || d.height != frame.height || d.pitch != frame.pitch)
    return false;
  x = d.opaque.x;
  y = d.opaque.y;
  width = d.opaque.w;
  height = d.opaque.h;
  return true;
}

// Two equal serials other than 0 mean that the same prepared picture is still in place. Videos,
// sounds and clips without loaded pictures give 0.
uint64_t CClipObject::GetStillSerial() {
  ClipState& st = *state_;
  std::lock_guard<std::recursive_mutex> g(st.lock);
  return st.videoLoaded && (st.kind == Kind::Still || st.kind == Kind::Color) ? st.pictureSerial : 0;
}

void CClipObject::ForgetOpaqueRect() {
  std::lock_guard<std::recursive_mutex> g(state_->lock);
  state_->drawn = {};
}

// Delivers the next PCM block. On entry frame.valid is the number of bytes wanted (8192 when it is
// 0 or less), on return the number delivered; 0 comes together with false when the sound has ended
// or is not loaded.
bool CClipObject::GetNextAudioFrame(tagAudioFrame& frame) {
  ClipState& st = *state_;
  std::lock_guard<std::recursive_mutex> g(st.lock);
  if (!st.audioLoaded) {
    frame.valid = 0;
    return false;
  }
  const int block = st.channels * st.bits / 8;
  int want = frame.valid > 0 ? std::min(frame.valid, kAudioFrameDataSize) : kDefaultAudioRequest;
  // Whole sample frames only: with 2 channels of 16 bits a block is 4 bytes, so 8190 becomes 8188.
  // A split frame would shift the channels from there on.
  want -= want % block;
  const int64_t left = (st.audioEnd - st.audioPos) * block;
  const int n = int(std::min<int64_t>(want, left));
  if (n <= 0) {
    frame.valid = 0;
    return false;
  }
  const int got = st.audio.Read(frame.data, n);
  // A short or damaged stream is made up with silence to its stated length.
  if (got < n) {
    // Silence is 0x80 for unsigned 8-bit samples and 0 for the signed formats.
    std::memset(frame.data + got, st.bits == 8 ? 0x80 : 0, size_t(n - got));
    if (!st.audioShortLogged)
      OrvoPrintfTextA("The sound of %s ends before its stated length; silence follows", Utf8Path(this).c_str());
    st.audioShortLogged = true;
  }
  frame.valid = n;
  // DoAudioEffect turns this time back into a sample index to place the fades. Sample 2048 at
  // 44,100 Hz becomes 464,399 units, and that rounds back to 2048, so the curve does not drift
  // against the sound.
  frame.start = av_rescale(st.audioPos, 10000000, st.rate);
  st.audioPos += n / block;
  DoAudioEffect(frame);
  return true;
}

// Places the sound alone; pictures need no seek, as GetNextVideoFrame is given its time at each
// pull. True for a clip with pictures and no sound.
bool CClipObject::Seek(int64_t t, int) {
  ClipState& st = *state_;
  std::lock_guard<std::recursive_mutex> g(st.lock);
  if (!st.videoLoaded && !st.audioLoaded) return false;
  return !st.audioLoaded || SeekSound(st, t);
}

namespace {
// Sets the sound's range and position from the crop; the clip lock is held. With a crop from 2 s
// to 5 s at 44,100 Hz, audioEnd is 132,300, and t = 1 s gives audioPos 44,100 and source time 3 s.
// The range is worked out here, so a new crop reaches the sound with the next seek or load.
bool SeekSound(ClipState& st, int64_t t) {
  const ClipSettings& c = st.settings;
  const int64_t begin = ClipBegin(c);
  int64_t end = st.probe.audioLength;
  if (c.cropValid && c.cropEnd > c.cropStart) end = std::min(end, c.cropEnd);
  st.audioBegin = begin;
  // Sound that ends before the crop begins gives a negative length; raised to 0, it makes the next
  // pull report the end and keeps the bounds of the clamp below in order.
  st.audioEnd = std::max<int64_t>(0, av_rescale(end - begin, st.rate, 10000000));
  st.audioPos = std::clamp<int64_t>(av_rescale(std::max<int64_t>(t, 0), st.rate, 10000000), 0, st.audioEnd);
  // The source time is computed from the rounded sample position, not from t, so reader and
  // audioPos agree.
  return st.audio.SeekTo(begin + av_rescale(st.audioPos, 10000000, st.rate));
}
}  // namespace

// Nothing to do: there is no running picture position to restart, as pulls name the time they
// want.
void CClipObject::FlushVideo() {}

void CClipObject::FlushAudio() {
  // Drops what the decoder holds; the sound goes on from the same sample.
  ClipState& st = *state_;
  std::lock_guard<std::recursive_mutex> g(st.lock);
  if (st.audioLoaded) st.audio.SeekTo(st.audioBegin + av_rescale(st.audioPos, 10000000, st.rate));
}

// Applies volume, mute and fades to the block in place. The settings are read anew for each block,
// so a change is heard in the next one. The frame must have the loaded format, and its start must
// be in clip time.
bool CClipObject::DoAudioEffect(tagAudioFrame& frame) {
  ClipState& st = *state_;
  std::lock_guard<std::recursive_mutex> g(st.lock);
  if (st.rate <= 0 || st.channels <= 0 || frame.valid <= 0) return false;
  const ClipSettings& c = st.settings;
  const int block = st.channels * st.bits / 8;
  const int frames = std::min(frame.valid, kAudioFrameDataSize) / block;
  GainCurve curve;
  curve.volume = c.mute ? 0.0 : c.volume / 100.0;
  curve.fadeIn = av_rescale(std::max<int64_t>(c.fadeIn, 0), st.rate, 10000000);
  curve.fadeOut = av_rescale(std::max<int64_t>(c.fadeOut, 0), st.rate, 10000000);
  // The fade-out is measured back from the end of the cropped sound, so it ends with the clip.
  curve.end = st.audioEnd;
  const int64_t first = av_rescale(frame.start, st.rate, 10000000);
  switch (st.bits) {
    case 8:
      ApplyGain<uint8_t>(frame.data, frames, st.channels, first, curve, 0, 255, 128);
      return true;
    case 16:
      ApplyGain<int16_t>(frame.data, frames, st.channels, first, curve, -32768, 32767, 0);
      return true;
    case 32:
      ApplyGain<int32_t>(frame.data, frames, st.channels, first, curve, -2147483648.0, 2147483647.0, 0);
      return true;
  }
  return false;
}

// ---- settings ---------------------------------------------------------------

void CClipObject::SetCropValidate(int valid) {
  Locked(*state_, [&](ClipState& st) { return st.settings.cropValid = valid; });
  MarkThumbnailStale(*state_);
}
int CClipObject::GetCropValidate() {
  return Locked(*state_, [](ClipState& st) { return st.settings.cropValid; });
}

void CClipObject::SetCropTime(int64_t start, int64_t end) {
  // An empty or reversed range is refused and the old crop stays.
  if (end <= start) return;
  Locked(*state_, [&](ClipState& st) {
    st.settings.cropStart = start;
    return st.settings.cropEnd = end;
  });
  MarkThumbnailStale(*state_);
  // Called with the clip lock released, for the reason given in Initialize.
  SetTrackLength(end - start);
}

void CClipObject::GetCropTime(int64_t& start, int64_t& end) {
  Locked(*state_, [&](ClipState& st) {
    start = st.settings.cropStart;
    return end = st.settings.cropEnd;
  });
}

// Changes one end alone: the track length is left as it is and the order of start and end is not
// checked. A start at or past the end makes the crop count as none.
void CClipObject::SetCropStart(int64_t start) {
  Locked(*state_, [&](ClipState& st) { return st.settings.cropStart = start; });
  MarkThumbnailStale(*state_);
}
int64_t CClipObject::GetCropStart() {
  return Locked(*state_, [](ClipState& st) { return st.settings.cropStart; });
}
void CClipObject::SetCropEnd(int64_t end) {
  Locked(*state_, [&](ClipState& st) { return st.settings.cropEnd = end; });
}
int64_t CClipObject::GetCropEnd() {
  return Locked(*state_, [](ClipState& st) { return st.settings.cropEnd; });
}

// Stills and colours have no length of their own and report a default one; a sound reports 0.
int64_t CClipObject::GetVideoLength() {
  return Locked(*state_, [](ClipState& st) -> int64_t {
    if (st.kind == Kind::Color || st.kind == Kind::Still) return kDefaultStillLength;
    return st.kind == Kind::Video ? st.probe.videoLength : 0;
  });
}

int64_t CClipObject::GetAudioLength() {
  return Locked(*state_, [](ClipState& st) { return st.probe.hasAudio ? st.probe.audioLength : 0; });
}

// A crop from 2 s to 5 s gives 3 s; without a usable crop it is the longer of pictures and sound,
// so neither is cut short.
int64_t CClipObject::GetActualLength() {
  const ClipSettings c = Locked(*state_, [](ClipState& st) { return st.settings; });
  if (c.cropValid && c.cropEnd > c.cropStart) return c.cropEnd - c.cropStart;
  return std::max(GetVideoLength(), GetAudioLength());
}

bool CClipObject::VideoStreamExist() {
  return Locked(*state_, [](ClipState& st) {
    return st.kind == Kind::Color || st.kind == Kind::Still || st.kind == Kind::Video;
  });
}

bool CClipObject::AudioStreamExist() {
  return Locked(*state_, [](ClipState& st) { return st.kind != Kind::Unknown && st.probe.hasAudio; });
}

bool CClipObject::VideoValidate() {
  return VideoStreamExist() && Locked(*state_, [](ClipState& st) { return st.settings.needVideo; });
}

// Mute counts as having no sound here, while LoadData still opens the sound of a muted clip.
bool CClipObject::AudioValidate() {
  return AudioStreamExist() && !Locked(*state_, [](ClipState& st) { return st.settings.mute; });
}

int CClipObject::GetVolume() {
  return Locked(*state_, [](ClipState& st) { return st.settings.volume; });
}
void CClipObject::SetVolume(int volume) {
  Locked(*state_, [&](ClipState& st) { return st.settings.volume = std::max(volume, 0); });
}
void CClipObject::SetMuteAudio(bool mute) {
  Locked(*state_, [&](ClipState& st) { return st.settings.mute = mute; });
}
void CClipObject::SetNeedVideo(bool need) {
  Locked(*state_, [&](ClipState& st) { return st.settings.needVideo = need; });
}

int64_t CClipObject::GetAudioFadeInDuration() {
  return Locked(*state_, [](ClipState& st) { return st.settings.fadeIn; });
}
int64_t CClipObject::GetAudioFadeOutDuration() {
  return Locked(*state_, [](ClipState& st) { return st.settings.fadeOut; });
}
void CClipObject::SetAudioFadeInDuration(int64_t d) {
  Locked(*state_, [&](ClipState& st) { return st.settings.fadeIn = std::max<int64_t>(d, 0); });
}
void CClipObject::SetAudioFadeOutDuration(int64_t d) {
  Locked(*state_, [&](ClipState& st) { return st.settings.fadeOut = std::max<int64_t>(d, 0); });
}

unsigned CClipObject::GetColor() {
  return Locked(*state_, [](ClipState& st) { return st.argb; });
}

// The three format getters tell the format of the pulled PCM while the sound is loaded, and what
// the probe found before that.
int CClipObject::GetSampleRate() {
  return Locked(*state_, [](ClipState& st) { return st.audioLoaded ? st.rate : st.probe.sampleRate; });
}
int CClipObject::GetChannels() {
  return Locked(*state_, [](ClipState& st) { return st.audioLoaded ? st.channels : st.probe.channels; });
}
int CClipObject::GetBitsPerSample() {
  // Before loading, 16 is reported for whatever sound the source has.
  return Locked(*state_, [](ClipState& st) { return st.audioLoaded ? st.bits : (st.probe.hasAudio ? 16 : 0); });
}
// 44,100 Hz with 2 channels of 16 bits gives 176,400.
int CClipObject::GetBytesPerSecond() { return GetSampleRate() * GetChannels() * GetBitsPerSample() / 8; }

// The stored pixel width, without crop, edits or sample aspect; DisplaySize takes those into
// account.
int CClipObject::GetVideoWidth() {
  return Locked(*state_, [](ClipState& st) { return st.kind == Kind::Color ? kColorClipWidth : st.probe.width; });
}
int CClipObject::GetVideoHeight() {
  return Locked(*state_, [](ClipState& st) { return st.kind == Kind::Color ? kColorClipHeight : st.probe.height; });
}

// Hands out a copy that the caller frees with MBFreeVideoEditContext; changes to it reach the clip
// through SetEditData. Null when the clip has no edits.
void* CClipObject::GetEditData() {
  return Locked(*state_, [](ClipState& st) -> void* {
    if (st.edit) return MBCloneEditData(st.edit.get());
    return st.stillEdit ? MBCloneEditData(st.stillEdit.get()) : nullptr;
  });
}

void CClipObject::SetEditData(void* context) {
  // Colours and stills keep the image editor's still edit, any clip a video
  // edit context (whose effects and watermark draw over any picture); a
  // still edit for a video, or an unknown block, is refused, not misread.
  const EditKind kind = KindOf(context);
  const Kind clip = state_->kind;
  // A clip whose kind is still Unknown accepts a still edit, as it may yet turn out to be a
  // picture.
  if (context && (kind == EditKind::Freed || (kind == EditKind::Still && (clip == Kind::Video || clip == Kind::Audio)))) {
    OrvoPrintfTextA("Edit data refused: its kind does not suit %s", Utf8Path(this).c_str());
    return;
  }
  std::unique_ptr<VideoEditContext> video;
  std::unique_ptr<StillEditData> still;
  if (kind == EditKind::Video) {
    video = std::make_unique<VideoEditContext>();
    // The settings are copied, so the caller keeps the handle and still has to free it.
    video->settings = static_cast<VideoEditContext*>(context)->Snapshot();
  } else if (kind == EditKind::Still) {
    still = std::make_unique<StillEditData>();
    still->edit = static_cast<StillEditData*>(context)->Snapshot();
  }
  Locked(*state_, [&](ClipState& st) {
    // Both are assigned, so setting one kind of edit also removes an earlier one of the other
    // kind.
    st.edit = std::move(video);
    st.stillEdit = std::move(still);
    PictureChanged(st);
    // Pictures already prepared for a size are prepared again with the edits.
    if (st.videoLoaded && (st.kind == Kind::Still || st.kind == Kind::Color)) {
      if (st.stillEdit) {
        st.videoLoaded = LoadEditedStill(st, Utf8Path(this));
      } else if (st.kind == Kind::Still) {
        const FitRect r = FitPicture(st.outW, st.outH, st.probe.width, st.probe.height);
        st.videoLoaded = DecodeStill(Utf8Path(this), r.w, r.h, st.still, nullptr, nullptr);
      } else {
        // Back to a plain colour: the empty still makes the pulls fill the frame with argb again.
        st.still = Picture{};
      }
    }
    return 0;
  });
  // Comes after the clip lock is released and the new edits are in place, as MarkThumbnailStale
  // requires.
  MarkThumbnailStale(*state_);
}
