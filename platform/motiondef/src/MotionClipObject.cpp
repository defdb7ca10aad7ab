// A clip of moving objects: loading, drawing, sound, seeking, the objects
// themselves and the record.
#include <algorithm>
#include <cmath>

#include "MotionInternal.h"
#include "MotionRecord.h"
#include "MotionTemplates.h"
#include "QVMemoryStream.h"
#include "qvlog.h"
#include "win32/wstring.h"

using motiondef::Clear;
using motiondef::MotionData;
using motiondef::MotionObject;
using Lock = std::lock_guard<std::recursive_mutex>;

namespace {

constexpr char16_t kMotionTag[] = u"Motion Clip Object";
// ReadFromStream accepts this version alone, so changing the number makes records already written
// unreadable.
constexpr uint32_t kMotionRecordVersion = 1;
constexpr double kMaxRenderScale = 4;
constexpr int kDefaultAudioRequest = 8192;
constexpr double kMaxOwnWidth = 1920, kMaxOwnHeight = 1080;

// A pixel takes four bytes, so a row may be longer than width * 4 but not shorter; a negative
// pitch is refused as well.
bool FrameUsable(const tagVideoFrame& f) { return f.bits && f.width > 0 && f.height > 0 && f.pitch >= f.width * 4; }

// A new object's clip, opened; null when the file cannot be used.
std::unique_ptr<CClipObject> OpenClip(std::unique_ptr<CClipObject> clip) {
  if (!clip->Initialize()) return nullptr;
  return clip;
}

}  // namespace

// The operations on object i. Object 0 is the motion clip's own clip part,
// reached past the operations the motion clip overrides; the others are
// plain clips, for which the qualified calls are their own.
namespace motiondef {
// It only refers to the clip and its data and takes no lock, so callers hold the clip's lock for
// as long as they use it.
struct ObjectAccess {
  CMotionClipObject& self;
  MotionData& d;

  // Assignment and reading leave objects[0]->clip unset, so code that needs object i's clip has to
  // come through here rather than follow the pointer itself.
  CClipObject& Clip(size_t i) const { return i == 0 ? self : *d.objects[i]->clip; }

  // The span set by SetTotalDuration wins, then the track length, then the source's own length.
  // The result can be 0 when none is known; Progress then stays at 0 and ClipTime passes its time
  // through.
  int64_t Length() const {
    if (d.totalDuration > 0) return d.totalDuration;
    if (self.GetTrackLength() > 0) return self.GetTrackLength();
    return self.GetActualLength();
  }

  // 0..1 over the span; the last frame asked for shows the end.
  double Progress(int64_t t) const {
    const int64_t span = Length();
    // With a span of 3000000 and frames of 1000000 the last frame starts at 2000000, and dividing
    // by that makes its progress 1. Times after it give more than 1, which ObjectMotion::At
    // clamps. A frame duration not shorter than the span is left out of the sum.
    const int64_t last = d.frameDuration > 0 && d.frameDuration < span ? span - d.frameDuration : span;
    return last > 0 ? double(t) / double(last) : 0.0;
  }

  // Time in object i's own clip at time t of the span.
  int64_t ClipTime(size_t i, int64_t t) const {
    const int64_t length = Clip(i).GetActualLength();
    if (length <= 0) return t;
    // For a clip of length 4 in a span of 8, time 6 becomes 2 when looping and 3 when stretched.
    // The default case holds at length - 1, the last instant still inside the clip.
    switch (d.objects[i]->motion.synchronous) {
      case SynchronousLoop:
        return t % length;
      case SynchronousStretch: {
        const int64_t span = Length();
        return span > 0 ? int64_t(double(t) * double(length) / double(span)) : t;
      }
      default:
        return std::min(t, length - 1);
    }
  }

  // Decoding size: as large as the object's largest zoom needs, but not
  // beyond the source's own detail nor four times the frame.
  void ChooseScale(size_t i) const {
    MotionObject& o = *d.objects[i];
    CClipObject& c = Clip(i);
    double scale = 1;
    // A plain colour has no detail to gain, and without a frame size there is nothing to compare
    // with, so both stay at scale 1.
    if (d.width > 0 && d.height > 0 && c.GetElementType() != ElementColor) {
      const double detail = std::max(double(c.GetVideoWidth()) / d.width, double(c.GetVideoHeight()) / d.height);
      // A 3840x2160 source in a 1920x1080 frame has detail 2, so a largest zoom of 3 gives scale
      // 2. The lower bound of 1 means a small source or a zoom below 1 still gets a scratch as
      // large as the frame.
      scale = std::clamp(std::min(o.motion.MaxZoom(), detail), 1.0, kMaxRenderScale);
    }
    o.renderScale = scale;
  }

  void ScratchSize(size_t i, int w, int h, int& sw, int& sh) const {
    const double s = d.objects[i]->renderScale;
    // At scale 1.5 a 1920x1080 frame gets a 2880x1620 scratch. The bound of 1 keeps a tiny frame
    // from rounding down to an empty picture.
    sw = std::max(1, int(std::lround(w * s)));
    sh = std::max(1, int(std::lround(h * s)));
  }

  bool Load(size_t i) const {
    MotionObject& o = *d.objects[i];
    // This must come before ScratchSize, which reads the renderScale stored here.
    ChooseScale(i);
    int sw = 0, sh = 0;
    if (d.withVideo) ScratchSize(i, d.width, d.height, sw, sh);
    int rate = d.rate, channels = d.channels, bits = d.bits;
    // The qualified name matters for object 0: Clip(0) is the motion clip itself, and a virtual
    // call would enter CMotionClipObject::LoadData again and recurse without end. The other
    // qualified calls in this struct are there for the same reason.
    const bool ok = Clip(i).CClipObject::LoadData(d.withVideo ? &sw : nullptr, d.withVideo ? &sh : nullptr,
                                                  d.withAudio ? &rate : nullptr, d.withAudio ? &channels : nullptr,
                                                  d.withAudio ? &bits : nullptr);
    // The sizes are stored after the call, so that if LoadData changes them through the pointers,
    // Prepare sees the difference and asks for its own size.
    o.preparedW = sw;
    o.preparedH = sh;
    return ok;
  }

  bool SoundOn(size_t i) const { return Clip(i).CClipObject::AudioValidate(); }

  // Readies object i's picture for time t in its scratch, at the size a
  // frame of this size needs (a still only when it changed), and gives the
  // state it is drawn in; false when there is nothing to draw.
  bool Prepare(size_t i, const tagVideoFrame& frame, int64_t t, MotionState& s) const {
    MotionObject& o = *d.objects[i];
    s = o.motion.At(Progress(t));
    int sw = 0, sh = 0;
    ScratchSize(i, frame.width, frame.height, sw, sh);
    if (o.scratch.width != sw || o.scratch.height != sh) {
      // A resized scratch no longer holds the still it was marked with, so the mark goes before
      // the allocation, which may also fail.
      o.scratchSerial = 0;
      if (!(o.scratch.bits ? reallocFrame(o.scratch, sw, sh) : mallocFrame(o.scratch, sw, sh))) return false;
    }
    // This is also where a new renderScale takes effect: SetMotionContext only stores the scale,
    // and the next picture drawn finds that the prepared size differs.
    if (o.preparedW != sw || o.preparedH != sh) {
      // The frame is not the size loaded: pictures are decoded again for it.
      Clip(i).ResizeVideo(sw, sh);
      o.preparedW = sw;
      o.preparedH = sh;
    }
    // A still already in the scratch is not drawn into it again.
    const uint64_t serial = Clip(i).GetStillSerial();
    // Serial 0 means there is no still to reuse, so such a picture is fetched again for each call.
    // The state s was already set above, so a still can move while its scratch stays the same.
    if (serial != 0 && serial == o.scratchSerial) return true;
    // The mark is dropped before the scratch is wiped and set again only after a successful draw.
    // Otherwise a failed decode would leave an empty scratch that passes for the finished still.
    o.scratchSerial = 0;
    Clear(o.scratch);
    if (!Clip(i).CClipObject::GetNextVideoFrame(o.scratch, ClipTime(i, t), Clip(i).GetActualLength())) return false;
    o.scratchSerial = serial;
    return true;
  }

  // Draws object i at time t; replace allows drawing straight into a frame
  // that holds nothing yet.
  bool Draw(size_t i, const tagVideoFrame& frame, int64_t t, bool replace) const {
    // The default state means no transform, so the clip can draw without the scratch. When replace
    // is false the frame may already hold something, and the picture has to go through
    // DrawTransformed instead.
    if (replace && d.objects[i]->motion.At(Progress(t)) == MotionState{}) {
      // The copy shares the frame's pixels but has its own fields, so what the clip writes into
      // those does not reach the caller's frame.
      tagVideoFrame target = frame;
      return Clip(i).CClipObject::GetNextVideoFrame(target, ClipTime(i, t), Clip(i).GetActualLength());
    }
    MotionState s;
    return Prepare(i, frame, t, s) && DrawTransformed(frame, d.objects[i]->scratch, s);
  }

};
}  // namespace motiondef

using motiondef::ObjectAccess;

// ---- construction -----------------------------------------------------------

CMotionClipObject::CMotionClipObject() : m_(std::make_unique<MotionData>()) {}
CMotionClipObject::CMotionClipObject(const WCHAR* path) : CClipObject(path), m_(std::make_unique<MotionData>()) {}
CMotionClipObject::CMotionClipObject(unsigned argb) : CClipObject(argb), m_(std::make_unique<MotionData>()) {}

// The scratch frames and the clips have to be released here, while m_ still exists; the base
// destructor runs after m_ is gone. The qualified name states that this class's version runs, as
// it would in a destructor anyway.
CMotionClipObject::~CMotionClipObject() { CMotionClipObject::UnloadData(); }

CElementObject& CMotionClipObject::operator=(const CElementObject& other) {
  if (this == &other) return *this;
  CClipObject::operator=(other);
  const auto* motion = dynamic_cast<const CMotionClipObject*>(&other);
  // Assigning a plain clip replaces the clip part alone; the added objects, the motions and the
  // durations stay.
  if (!motion) return *this;
  // Taking both locks in one step avoids a deadlock when two threads assign two clips to each
  // other at the same time.
  std::scoped_lock g(m_->lock, motion->m_->lock);
  std::vector<std::unique_ptr<MotionObject>> objects;
  for (size_t i = 0; i < motion->m_->objects.size(); ++i) {
    auto o = std::make_unique<MotionObject>();
    // Only the motion and the clip are carried over. Scratch, sound buffer and prepared size start
    // empty, since they belong to the other object's decoding.
    o->motion = motion->m_->objects[i]->motion;
    if (i > 0) o->clip = std::make_unique<CClipObject>(*motion->m_->objects[i]->clip);
    // The new list is filled completely before it replaces the old one, so a copy that throws does
    // not leave m_->objects half filled.
    objects.push_back(std::move(o));
  }
  m_->objects = std::move(objects);
  m_->frameDuration = motion->m_->frameDuration;
  m_->totalDuration = motion->m_->totalDuration;
  return *this;
}

// ---- record -------------------------------------------------------------------

bool CMotionClipObject::WriteToStream(CQVMemoryStream* stream) {
  // The base clip goes first and stands for object 0, so the loop below writes a clip only from
  // object 1 on. ReadFromStream depends on this order: base clip, tag, version, the two durations,
  // count, then clip and motion per object.
  if (!stream || !CClipObject::WriteToStream(stream)) return false;
  Lock g(m_->lock);
  motiondef::RecordWriter w(stream);
  w.Tag(kMotionTag).U32(kMotionRecordVersion).I64(m_->frameDuration).I64(m_->totalDuration);
  w.U32(static_cast<uint32_t>(m_->objects.size()));
  for (size_t i = 0; i < m_->objects.size() && w.ok(); ++i) {
    if (i > 0 && !m_->objects[i]->clip->WriteToStream(stream)) return false;
    w.Motion(m_->objects[i]->motion);
  }
  return w.ok();
}

bool CMotionClipObject::ReadFromStream(CQVMemoryStream* stream) {
  if (!stream) return false;
  // The position is kept so that a motion record that does not fit can be handed back unread.
  const int start = stream->Tell();
  // A record that breaks off leaves the whole clip as it was.
  const CClipObject backup(*this);
  if (!CClipObject::ReadFromStream(stream)) return false;
  motiondef::RecordReader r(stream);
  uint32_t version = 0, count = 0;
  int64_t frameDuration = 0, totalDuration = 0;
  r.Tag(kMotionTag).U32(version).I64(frameDuration).I64(totalDuration).U32(count);
  // The count is checked before the loop, so a damaged one cannot start a huge run of allocations.
  // It must be at least 1 because object 0 is the clip itself.
  bool ok = r.ok() && version == kMotionRecordVersion && count >= 1 && count <= motiondef::kMaxMotionObjects;
  std::vector<std::unique_ptr<MotionObject>> objects;
  for (uint32_t i = 0; ok && i < count; ++i) {
    auto o = std::make_unique<MotionObject>();
    if (i > 0) {
      o->clip = std::make_unique<CClipObject>();
      ok = o->clip->ReadFromStream(stream);
    }
    // Once a clip has failed its motion is not read, since the stream position can no longer be
    // relied on.
    ok = ok && r.Motion(o->motion).ok();
    objects.push_back(std::move(o));
  }
  if (!ok) {
    // The new objects are still in the local list, so only the base part has changed and needs
    // putting back.
    CClipObject::operator=(backup);
    stream->Seek(start, QVSeekBegin);
    return false;
  }
  Lock g(m_->lock);
  m_->objects = std::move(objects);
  // Negative values become 0, which Length and Progress take as not set.
  m_->frameDuration = std::max<int64_t>(frameDuration, 0);
  m_->totalDuration = std::max<int64_t>(totalDuration, 0);
  return true;
}

// ---- loading and pulling ----------------------------------------------------

bool CMotionClipObject::Initialize() {
  // The result speaks for object 0 alone. An added clip that fails to open is passed over here and
  // tried again on the next call, because InitializeOK still says no.
  const bool ok = CClipObject::Initialize();
  Lock g(m_->lock);
  for (size_t i = 1; i < m_->objects.size(); ++i) {
    CClipObject& clip = *m_->objects[i]->clip;
    if (!clip.InitializeOK()) clip.Initialize();
  }
  return ok;
}

bool CMotionClipObject::LoadData(int* width, int* height, int* rate, int* channels, int* bits) {
  Lock g(m_->lock);
  MotionData& d = *m_;
  // Missing or non-positive sizes do not turn video off; they select the clip's own size below.
  // Video ends up off only when that size is not known either.
  if (width && height && *width > 0 && *height > 0) {
    d.withVideo = true;
    d.width = *width;
    d.height = *height;
  } else {
    // The clip's own size, bounded so a large photo does not decode whole.
    if (!InitializeOK()) CClipObject::Initialize();
    const double w = GetVideoWidth(), h = GetVideoHeight();
    // A 4000x3000 photo gives the factors 1, 0.48 and 0.36, so it is loaded at 1440x1080. The 1.0
    // in the list keeps small pictures from being enlarged, and an unknown size gives 0.
    const double scale = w > 0 && h > 0 ? std::min({1.0, kMaxOwnWidth / w, kMaxOwnHeight / h}) : 0;
    d.width = int(std::lround(w * scale));
    d.height = int(std::lround(h * scale));
    d.withVideo = d.width > 0 && d.height > 0;
  }
  // Sound is wanted only when all three pointers are given; a missing one leaves rate, channels
  // and bits at 0.
  d.withAudio = rate && channels && bits;
  d.rate = d.withAudio ? *rate : 0;
  d.channels = d.withAudio ? *channels : 0;
  d.bits = d.withAudio ? *bits : 0;
  const ObjectAccess a{*this, d};
  bool any = false;
  // Load stands on the left of the || so that it runs for each object, also after one has
  // succeeded. One loaded object is enough for success.
  for (size_t i = 0; i < d.objects.size(); ++i) any = a.Load(i) || any;
  // This is set even when nothing could be loaded. From here on, objects added or replaced are
  // loaded at once, and SetMotionContext chooses their scales anew.
  d.loaded = true;
  return any;
}

void CMotionClipObject::UnloadData() {
  Lock g(m_->lock);
  const ObjectAccess a{*this, *m_};
  for (size_t i = 0; i < m_->objects.size(); ++i) {
    a.Clip(i).CClipObject::UnloadData();
    MotionObject& o = *m_->objects[i];
    freeFrame(o.scratch);
    // With bits cleared, Prepare allocates a fresh scratch next time instead of resizing one that
    // has been freed.
    o.scratch = tagVideoFrame{};
    o.scratchSerial = 0;
    o.preparedW = o.preparedH = 0;
    o.audio.reset();
  }
  m_->loaded = false;
}

bool CMotionClipObject::GetNextVideoFrame(tagVideoFrame& frame, int64_t t, int64_t span) {
  if (!FrameUsable(frame)) return false;
  Lock g(m_->lock);
  const ObjectAccess a{*this, *m_};
  const int64_t length = a.Length();
  // The span ends before length itself. A length of 0 means no known end, so the time is not
  // checked.
  if (length > 0 && t >= length) return false;
  // Times before the start show the first picture, while frame.start below keeps the time that was
  // asked for.
  const int64_t at = std::max<int64_t>(t, 0);
  // Only the still path below leaves the clip's own picture as it drew it.
  ForgetOpaqueRect();
  bool ok;
  // A single object that does not move is the clip's own fitted picture.
  if (m_->objects.size() == 1 && m_->objects[0]->motion.IsStill()) {
    ok = a.Draw(0, frame, at, true);
  } else {
    ok = Compose(frame, at, true);
  }
  frame.start = t;
  frame.end = t + m_->frameDuration;
  return ok;
}

uint64_t CMotionClipObject::GetHeldPicture(int64_t t) {
  Lock g(m_->lock);
  const ObjectAccess a{*this, *m_};
  const int64_t length = a.Length();
  // A nonzero serial is given only for a single still object inside the span, where
  // GetNextVideoFrame hands out the clip's own picture. A moving object can keep the same still in
  // its scratch while its place in the frame changes, so its serial says nothing about the frame.
  if ((length > 0 && t >= length) || m_->objects.size() != 1 || !m_->objects[0]->motion.IsStill()) return 0;
  return GetStillSerial();
}

// Passing false keeps what the frame already holds, and the objects are drawn over it.
bool CMotionClipObject::DoMotion(tagVideoFrame& frame, int64_t t) { return Compose(frame, t, false); }

bool CMotionClipObject::Compose(tagVideoFrame& frame, int64_t t, bool clear) {
  if (!FrameUsable(frame)) return false;
  Lock g(m_->lock);
  ForgetOpaqueRect();
  const ObjectAccess a{*this, *m_};
  // Every picture is readied first, then all are drawn in one pass.
  std::vector<motiondef::Placed> pictures;
  for (size_t i = 0; i < m_->objects.size(); ++i) {
    MotionState s;
    // An object that cannot be readied is left out and the others are still drawn. The pointers
    // into m_->objects stay valid because the lock is held until DrawAll returns.
    if (a.Prepare(i, frame, t, s)) pictures.push_back({&m_->objects[i]->scratch, s});
  }
  return motiondef::DrawAll(frame, pictures, clear);
}

bool CMotionClipObject::DoMotion(tagVideoFrame& frame, int64_t t, int object) {
  if (!FrameUsable(frame)) return false;
  Lock g(m_->lock);
  if (object < 0 || size_t(object) >= m_->objects.size()) return false;
  ForgetOpaqueRect();
  // With replace false even an object in its default state goes through its scratch, so the
  // frame's present content is not simply overwritten.
  return ObjectAccess{*this, *m_}.Draw(size_t(object), frame, t, false);
}

bool CMotionClipObject::GetNextAudioFrame(tagAudioFrame& frame) {
  Lock g(m_->lock);
  MotionData& d = *m_;
  const ObjectAccess a{*this, d};
  std::vector<size_t> sounding;
  for (size_t i = 1; i < d.objects.size(); ++i)
    if (a.SoundOn(i)) sounding.push_back(i);
  // Object 0 alone keeps its own sound exactly.
  if (sounding.empty()) return CClipObject::GetNextAudioFrame(frame);
  // Object 0 goes to the front so that, when it delivers sound, the mixed frame takes its start
  // time below.
  if (a.SoundOn(0)) sounding.insert(sounding.begin(), 0);
  // On entry valid carries the amount asked for; it is capped at the buffer size, and 8192 is used
  // when nothing was asked.
  const int want = frame.valid > 0 ? std::min(frame.valid, kAudioFrameDataSize) : kDefaultAudioRequest;
  std::vector<tagAudioFrame*> inputs;
  for (size_t i : sounding) {
    MotionObject& o = *d.objects[i];
    if (!o.audio) o.audio = std::make_unique<tagAudioFrame>();
    o.audio->valid = want;
    bool ok = a.Clip(i).CClipObject::GetNextAudioFrame(*o.audio);
    // A looping clip that has run out is rewound and tried once more. A single retry means a clip
    // that gives nothing even from its start drops out of this frame instead of holding the loop
    // here. Object 0 is not rewound.
    if (!ok && i > 0 && o.motion.synchronous == SynchronousLoop && a.Clip(i).CClipObject::Seek(0, 0)) {
      // The failed call may have changed valid, so the request is set again.
      o.audio->valid = want;
      ok = a.Clip(i).CClipObject::GetNextAudioFrame(*o.audio);
    }
    if (ok) inputs.push_back(o.audio.get());
  }
  if (inputs.empty()) {
    frame.valid = 0;
    return false;
  }
  const int64_t start = inputs.front()->start;
  // Without a loaded sample depth the mix is made at 16 bits.
  if (!MuxerAudio(inputs.data(), int(inputs.size()), &frame, d.bits > 0 ? d.bits : 16)) return false;
  frame.start = start;
  return true;
}

bool CMotionClipObject::Seek(int64_t t, int flags) {
  Lock g(m_->lock);
  const ObjectAccess a{*this, *m_};
  // The result is object 0's; an added clip that cannot seek does not make the call fail. ClipTime
  // gives each clip its own position, so a looping clip goes to its place within the current
  // round.
  const bool ok = a.Clip(0).CClipObject::Seek(a.ClipTime(0, t), flags);
  for (size_t i = 1; i < m_->objects.size(); ++i) a.Clip(i).CClipObject::Seek(a.ClipTime(i, t), flags);
  return ok;
}

bool CMotionClipObject::VideoValidate() {
  Lock g(m_->lock);
  const ObjectAccess a{*this, *m_};
  // One object with a picture is enough, so an added clip can supply video when object 0 has none.
  for (size_t i = 0; i < m_->objects.size(); ++i)
    if (a.Clip(i).CClipObject::VideoValidate()) return true;
  return false;
}

bool CMotionClipObject::AudioValidate() {
  Lock g(m_->lock);
  const ObjectAccess a{*this, *m_};
  for (size_t i = 0; i < m_->objects.size(); ++i)
    if (a.SoundOn(i)) return true;
  return false;
}

bool CMotionClipObject::ClipAudioValidate(int object) {
  Lock g(m_->lock);
  return object >= 0 && size_t(object) < m_->objects.size() && ObjectAccess{*this, *m_}.SoundOn(size_t(object));
}

// ---- objects ----------------------------------------------------------------

int CMotionClipObject::GetMotionObjectCount() {
  Lock g(m_->lock);
  return int(m_->objects.size());
}

CClipObject* CMotionClipObject::GetMotionClipObject(int index) {
  Lock g(m_->lock);
  if (index < 0 || size_t(index) >= m_->objects.size()) return nullptr;
  // The pointer still belongs to this clip, and index 0 gives the motion clip itself. The lock
  // covers the lookup only: a pointer to an added object dies when that object is deleted or
  // replaced.
  return &ObjectAccess{*this, *m_}.Clip(size_t(index));
}

bool CMotionClipObject::GetMotionContext(CMotionContext& context) {
  Lock g(m_->lock);
  context.clear();
  for (const auto& o : m_->objects) context.push_back(o->motion);
  return true;
}

bool CMotionClipObject::SetMotionContext(const CMotionContext& context) {
  Lock g(m_->lock);
  // Motions are matched to objects by index, so the counts must agree. The checks are finished
  // before the first motion is stored, and a refused context therefore changes nothing.
  if (context.size() != m_->objects.size()) return false;
  for (const ObjectMotion& m : context)
    if (!m.IsWellFormed()) return false;
  for (size_t i = 0; i < context.size(); ++i) m_->objects[i]->motion = context[i];
  if (m_->loaded) {
    // A larger zoom may want the pictures decoded larger.
    const ObjectAccess a{*this, *m_};
    // Only the scale is chosen here; Prepare has the pictures decoded at the new size when they
    // are next drawn.
    for (size_t i = 0; i < m_->objects.size(); ++i) a.ChooseScale(i);
  }
  return true;
}

bool CMotionClipObject::GetMotionBgFrame(tagVideoFrame& frame) {
  if (!FrameUsable(frame)) return false;
  // The background is an empty picture: no object is drawn into it.
  Clear(frame);
  return true;
}

namespace {
// Places a new object at index (1..count) with a still motion, loaded like
// the others; index -1 on failure.
int PlaceObject(CMotionClipObject& self, MotionData& d, std::unique_ptr<CClipObject> clip, int index) {
  // An index equal to the count appends. Index 0 is refused because that place belongs to the clip
  // itself.
  if (!clip || index < 1 || size_t(index) > d.objects.size() || d.objects.size() >= motiondef::kMaxMotionObjects)
    return -1;
  auto o = std::make_unique<MotionObject>();
  o->clip = std::move(clip);
  d.objects.insert(d.objects.begin() + index, std::move(o));
  // The result of loading is not looked at: the object keeps its place even when its clip could
  // not be loaded.
  if (d.loaded) ObjectAccess{self, d}.Load(size_t(index));
  return index;
}

bool ReplaceObject(CMotionClipObject& self, MotionData& d, std::unique_ptr<CClipObject> clip, int index) {
  if (!clip || index < 1 || size_t(index) >= d.objects.size()) return false;
  MotionObject& o = *d.objects[size_t(index)];
  o.clip = std::move(clip);
  // Scratch, serial, prepared size and sound buffer all describe the old clip. A serial left
  // behind could match the new clip's and show the old picture. The object's motion is kept.
  freeFrame(o.scratch);
  o.scratch = tagVideoFrame{};
  o.scratchSerial = 0;
  o.preparedW = o.preparedH = 0;
  o.audio.reset();
  if (d.loaded) ObjectAccess{self, d}.Load(size_t(index));
  return true;
}
}  // namespace

int CMotionClipObject::AddClipObject(const WCHAR* path) {
  // The file is opened before the lock is taken, so a slow open does not hold up a thread that is
  // drawing. If it cannot be opened clip is null, and PlaceObject answers -1.
  auto clip = OpenClip(std::make_unique<CClipObject>(path));
  Lock g(m_->lock);
  return PlaceObject(*this, *m_, std::move(clip), int(m_->objects.size()));
}

int CMotionClipObject::AddClipObject(unsigned argb) {
  auto clip = OpenClip(std::make_unique<CClipObject>(argb));
  Lock g(m_->lock);
  return PlaceObject(*this, *m_, std::move(clip), int(m_->objects.size()));
}

bool CMotionClipObject::UpdateClipObject(int index, const WCHAR* path) {
  auto clip = OpenClip(std::make_unique<CClipObject>(path));
  Lock g(m_->lock);
  return ReplaceObject(*this, *m_, std::move(clip), index);
}

bool CMotionClipObject::UpdateClipObject(int index, unsigned argb) {
  auto clip = OpenClip(std::make_unique<CClipObject>(argb));
  Lock g(m_->lock);
  return ReplaceObject(*this, *m_, std::move(clip), index);
}

bool CMotionClipObject::DeleteClipObject(int index) {
  Lock g(m_->lock);
  // Object 0 cannot be deleted. The objects after the deleted one move down by one index.
  if (index < 1 || size_t(index) >= m_->objects.size()) return false;
  m_->objects.erase(m_->objects.begin() + index);
  return true;
}

bool CMotionClipObject::InsertClipObject(int index, const WCHAR* path) {
  auto clip = OpenClip(std::make_unique<CClipObject>(path));
  Lock g(m_->lock);
  // Objects from this index on move up by one, so indexes held by the caller shift with them.
  return PlaceObject(*this, *m_, std::move(clip), index) >= 0;
}

bool CMotionClipObject::InsertClipObject(int index, unsigned argb) {
  auto clip = OpenClip(std::make_unique<CClipObject>(argb));
  Lock g(m_->lock);
  return PlaceObject(*this, *m_, std::move(clip), index) >= 0;
}

bool CMotionClipObject::GetObjectMotion(int object, ObjectMotion& motion) {
  Lock g(m_->lock);
  if (object < 0 || size_t(object) >= m_->objects.size()) return false;
  motion = m_->objects[size_t(object)]->motion;
  return true;
}

bool CMotionClipObject::SetObjectMotion(int object, const ObjectMotion& motion) {
  Lock g(m_->lock);
  if (object < 0 || size_t(object) >= m_->objects.size() || !motion.IsWellFormed()) return false;
  // Going through the whole context reuses the checks and the choice of scales in
  // SetMotionContext. The nested calls lock again, which works because the mutex is recursive.
  CMotionContext context;
  GetMotionContext(context);
  context[size_t(object)] = motion;
  return SetMotionContext(context);
}

int CMotionClipObject::GetSynchronousType(int object) {
  ObjectMotion m;
  return GetObjectMotion(object, m) ? m.synchronous : -1;
}

bool CMotionClipObject::SetSynchronousType(int type, int object) {
  Lock g(m_->lock);
  ObjectMotion m;
  if (!GetObjectMotion(object, m)) return false;
  // The value is not checked here; IsWellFormed refuses an unknown type inside SetObjectMotion.
  // Holding the lock from reading to storing keeps a change by another thread from being lost in
  // between.
  m.synchronous = type;
  return SetObjectMotion(object, m);
}

// ---- templates ----------------------------------------------------------------

namespace {
std::vector<unsigned char> IconFor(const WCHAR* iconPath, const CMotionContext& body) {
  std::vector<unsigned char> icon;
  // An unreadable icon file is logged but does not stop the save: the icon is then drawn from the
  // motion, as it is when no path is given.
  if (iconPath && *iconPath && motiondef::ReadIconFile(iconPath, icon)) return icon;
  if (iconPath && *iconPath) OrvoPrintfTextA("Template icon cannot be read: %s", win32::ToUtf8(iconPath).c_str());
  return motiondef::DrawTemplateIcon(body);
}
}  // namespace

unsigned CMotionClipObject::SaveAsTemplate(const WCHAR* name, const WCHAR* iconPath, int kind) {
  return SaveAsTemplate(name, iconPath, kind, 0);
}

unsigned CMotionClipObject::SaveAsTemplate(const WCHAR* name, const WCHAR* iconPath, int kind, int object) {
  ObjectMotion m;
  // The return value 0 stands for failure; CMotionEditSession::SaveTemplate relies on it.
  if (kind != TemplateKindMotion || !name || !*name || !GetObjectMotion(object, m)) return 0;
  const CMotionContext body{m};
  return motiondef::MotionTemplates().Add(name, u"", IconFor(iconPath, body), body);
}

bool CMotionClipObject::UpdateToTemplate(unsigned id, int kind) { return UpdateToTemplate(id, kind, 0); }

bool CMotionClipObject::UpdateToTemplate(unsigned id, int kind, int object) {
  ObjectMotion m;
  if (kind != TemplateKindMotion || !GetObjectMotion(object, m)) return false;
  const CMotionContext body{m};
  return motiondef::MotionTemplates().Update(id, nullptr, nullptr, &body);
}

bool CMotionClipObject::UpdateToTemplate(unsigned id, const WCHAR* name, const WCHAR* iconPath, int kind) {
  return UpdateToTemplate(id, name, iconPath, kind, 0);
}

bool CMotionClipObject::UpdateToTemplate(unsigned id, const WCHAR* name, const WCHAR* iconPath, int kind,
                                         int object) {
  ObjectMotion m;
  if (kind != TemplateKindMotion || !GetObjectMotion(object, m)) return false;
  const CMotionContext body{m};
  const std::u16string text = name ? std::u16string(name) : std::u16string();
  // Without a usable path the icon is drawn anew from the new motion, so the icon is handed over
  // even when the caller named none.
  const std::vector<unsigned char> icon = IconFor(iconPath, body);
  return motiondef::MotionTemplates().Update(id, name ? &text : nullptr, &icon, &body);
}

bool CMotionClipObject::CopyFromTemplate(unsigned id, int kind) { return CopyFromTemplate(id, kind, 0); }

bool CMotionClipObject::CopyFromTemplate(unsigned id, int kind, int object) {
  if (kind != TemplateKindMotion) return false;
  const motiondef::MotionTemplate* t = motiondef::MotionTemplates().Find(id);
  return t && CopyFromTemplate(t->body, object);
}

bool CMotionClipObject::CopyFromTemplate(const CMotionContext& body) {
  // The body is checked before the list is touched, so a template that does not fit leaves the
  // objects alone.
  if (body.empty() || body.size() > motiondef::kMaxMotionObjects) return false;
  for (const ObjectMotion& m : body)
    if (!m.IsWellFormed()) return false;
  Lock g(m_->lock);
  // Objects the template adds show object 0's file or colour until the user
  // gives them their own.
  while (m_->objects.size() < body.size()) {
    // The cast picks the plain clip part, so the copy does not bring this clip's own objects and
    // motions with it.
    auto copy = OpenClip(std::make_unique<CClipObject>(static_cast<const CClipObject&>(*this)));
    // When the copy cannot be opened, opaque black takes its place.
    if (!copy) copy = OpenClip(std::make_unique<CClipObject>(0xFF000000u));
    if (PlaceObject(*this, *m_, std::move(copy), int(m_->objects.size())) < 0) return false;
  }
  // The loop above has filled the list up, so this can only shorten it, dropping objects from the
  // end. The counts then agree, as SetMotionContext demands.
  m_->objects.resize(body.size());
  return SetMotionContext(body);
}

bool CMotionClipObject::CopyFromTemplate(const CMotionContext& body, int object) {
  // One object takes one motion, so the first of the body is used and the rest is ignored.
  return !body.empty() && SetObjectMotion(object, body.front());
}

// ---- span ---------------------------------------------------------------------

void CMotionClipObject::SetFrameDuration(int64_t duration) {
  Lock g(m_->lock);
  // With 0, Progress measures against the whole span and a frame's end equals its start.
  m_->frameDuration = std::max<int64_t>(duration, 0);
}

void CMotionClipObject::SetTotalDuration(int64_t duration) {
  Lock g(m_->lock);
  // With 0, Length falls back to the track length and then to the source's own length.
  m_->totalDuration = std::max<int64_t>(duration, 0);
}

int64_t CMotionClipObject::GetMotionLength() {
  Lock g(m_->lock);
  return ObjectAccess{*this, *m_}.Length();
}

int64_t CMotionClipObject::GetFrameDuration() {
  Lock g(m_->lock);
  return m_->frameDuration;
}

int64_t CMotionClipObject::GetTotalDuration() {
  Lock g(m_->lock);
  return m_->totalDuration;
}
