// The document: frame and audio production. Video frames are black, then
// the media clip (or two clips through the transition), then the text
// effects and decorations at that time; audio is the mix of the clips' own
// sound and the music at that time. Only the clips near the two positions
// are open.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <system_error>
#include <tuple>
#include <typeinfo>
#include <utility>
#include <vector>

#include "DecorateObject.h"
#include "MultiClipObject.h"
#include "OverBlack.h"
#include "QVTransition.h"
#include "RowSlices.h"
#include "TextEffect.h"
#include "TimeLineDoc.h"
#include "qvlog.h"
#include "win32/regularfile.h"
#include "win32/wstring.h"

namespace {

constexpr unsigned kOpaqueBlack = 0xFF000000;
// What a frame shows, besides held pictures (whose numbers never reach it).
constexpr uint64_t kBlackFrame = ~uint64_t{0};
// What every clip is asked for at a time, and what silence delivers.
constexpr int kAudioFrameBytes = 8192;

bool FrameUsable(const tagVideoFrame& f) { return f.bits && f.width > 0 && f.height > 0 && f.pitch >= f.width * 4; }

// Full-frame passes work in bands of rows on the shared pool.
template <typename Rows>
void ForEachBand(const tagVideoFrame& f, Rows rows) {
  rowslices::ForEachBand(f.height, size_t(f.width) * 4, [&](int first, int end) {
    for (int y = first; y < end; ++y) rows(reinterpret_cast<uint32_t*>(f.bits + static_cast<ptrdiff_t>(y) * f.pitch), y);
  });
}

void FillRows(const tagVideoFrame& f, uint32_t argb) {
  ForEachBand(f, [&](uint32_t* row, int) { std::fill(row, row + f.width, argb); });
}

void ClearFrame(const tagVideoFrame& f) { FillRows(f, 0u); }

void Silence(tagAudioFrame& frame) {
  std::memset(frame.data, 0, sizeof frame.data);
  frame.valid = kAudioFrameBytes;
}

const WCHAR* PathOf(CClipObject* clip) { return clip->GetFilePath(); }

// Waits until the slot's clip, opening on a worker, is ready for use.
void Settle(VideoStreamFrame& slot) {
  if (slot.opening.valid()) slot.opening.get();
}

// Empties the slot; its clip is unloaded unless another user still has it.
// An opening still under way for a clip unloaded anyway gives up its decode;
// given aside, such an opening goes there instead of being waited for, and
// its clip is unloaded once it has ended.
void FreeSlot(VideoStreamFrame& slot, bool unload, std::vector<GivenUpOpening>* aside = nullptr) {
  if (slot.giveUp && unload) *slot.giveUp = true;
  if (aside && slot.giveUp && unload && slot.opening.valid() &&
      slot.opening.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    aside->push_back({slot.clip, std::move(slot.opening)});
  } else {
    Settle(slot);
    if (slot.clip && unload) slot.clip->UnloadData();
  }
  slot.giveUp.reset();
  slot.opened.reset();
  slot.index = 0;
  slot.clip = nullptr;
  slot.start = slot.end = 0;
  slot.failed = false;
  slot.framePicture = 0;
}

template <typename Holders, typename Get>
bool Holds(const Holders& holders, CClipObject* clip, Get get) {
  for (const auto& h : holders)
    if (get(h) == clip) return true;
  return false;
}

bool HeldBySlot(const VideoStreamFrame (&slots)[2], CClipObject* clip) {
  return Holds(slots, clip, [](const VideoStreamFrame& s) { return s.clip; });
}

bool HeldByItem(const std::vector<std::unique_ptr<AudioStreamItem>>& items, CClipObject* clip) {
  return Holds(items, clip, [](const std::unique_ptr<AudioStreamItem>& item) { return item->clip; });
}

// The slot's clip draws time v of its span into a frame: the whole frame,
// transparent black where it shows nothing. A clip that fails leaves the
// frame transparent black and is not asked again until it is reopened.
void PullPicture(VideoStreamFrame& slot, const tagVideoFrame& into, int64_t v) {
  Settle(slot);
  tagVideoFrame frame = into;  // the clip stamps its own times on it
  if (!slot.failed && slot.clip->GetNextVideoFrame(frame, v - slot.start, slot.end - slot.start)) return;
  ClearFrame(into);
  if (slot.failed) return;
  slot.failed = true;
  OrvoPrintfTextA("Failed to Get Next Video Frame(%ls)", PathOf(slot.clip));
}

// Whether a clip covering v is still opening on a worker. Awaited is set
// before looking and stays set when one is, so that its end is told.
bool StillOpening(const VideoStreamFrame (&slots)[2], int64_t v, OpeningNotice& notice) {
  notice.awaited = true;
  for (const VideoStreamFrame& s : slots)
    if (s.clip && s.start <= v && v <= s.end && s.opened && !s.opened->load()) return true;
  notice.awaited = false;
  return false;
}

// The held picture the slot's clip draws at v (see GetHeldPicture), or 0.
// Only for the clip kinds whose drawing that describes: a subclass may
// draw otherwise.
uint64_t HeldPicture(VideoStreamFrame& slot, int64_t v) {
  if (slot.failed || !slot.clip) return 0;
  const std::type_info& kind = typeid(*slot.clip);
  if (kind != typeid(CMultiTransitionObject) && kind != typeid(CMultiClipObject) && kind != typeid(CMotionClipObject))
    return 0;
  Settle(slot);
  return static_cast<CMotionClipObject*>(slot.clip)->GetHeldPicture(v - slot.start);
}

// A picture drawn over opaque black, in place: what filling a frame black
// and blending the picture over it gives, in one pass.
void ShowOverBlack(const tagVideoFrame& f) {
  ForEachBand(f, [&](uint32_t* row, int) { timeline::RowOverBlack(row, f.width); });
}

// The same for a frame whose picture is known: opaque inside the rectangle,
// transparent black around it. Only the surround changes, to opaque black.
void ShowOverBlack(const tagVideoFrame& f, int x, int y, int w, int h) {
  ForEachBand(f, [&](uint32_t* row, int r) {
    if (r < y || r >= y + h) {
      std::fill(row, row + f.width, kOpaqueBlack);
      return;
    }
    std::fill(row, row + x, kOpaqueBlack);
    std::fill(row + x + w, row + f.width, kOpaqueBlack);
  });
}

// The media part of the frame at v: black, then the one clip covering v,
// or the outgoing and incoming clips through their transition. The clip or
// the transition draws straight into the caller's frame, which then goes
// over black. Gives what the frame then shows when that is black or a held
// picture over black (0 for anything else); a frame that shows that
// already (shown) is left as it is.
uint64_t ComposeMedia(VideoStreamFrame (&slots)[2], const tagVideoFrame& frame, int64_t v, uint64_t shown) {
  VideoStreamFrame* covering[2] = {};
  int n = 0;
  for (VideoStreamFrame& slot : slots)
    if (slot.clip && slot.start <= v && v <= slot.end) covering[n++] = &slot;
  if (n == 0) {
    if (shown != kBlackFrame) FillRows(frame, kOpaqueBlack);
    return kBlackFrame;
  }
  if (n == 1) {
    VideoStreamFrame& slot = *covering[0];
    const uint64_t held = HeldPicture(slot, v);
    if (held != 0 && held == shown) return held;
    PullPicture(slot, frame, v);
    // A picture the clip knows to be opaque needs only its surround.
    int x = 0, y = 0, w = 0, h = 0;
    if (!slot.failed && slot.clip->GetOpaqueRect(frame, x, y, w, h))
      ShowOverBlack(frame, x, y, w, h);
    else
      ShowOverBlack(frame);
    return slot.failed ? 0 : held;
  }
  if (covering[0]->index > covering[1]->index) std::swap(covering[0], covering[1]);
  VideoStreamFrame& out = *covering[0];
  VideoStreamFrame& in = *covering[1];
  // The slots' own frames are kept from frame to frame, reallocated only
  // when the size changes; a held picture is pulled into one only once.
  bool ready = true;
  for (VideoStreamFrame* slot : covering) {
    if (slot->frame.width != frame.width || slot->frame.height != frame.height) slot->framePicture = 0;
    ready = ready && reallocFrame(slot->frame, frame.width, frame.height);
    if (!ready) break;
    const uint64_t held = HeldPicture(*slot, v);
    if (held != 0 && held == slot->framePicture) continue;
    PullPicture(*slot, slot->frame, v);
    slot->framePicture = slot->failed ? 0 : held;
  }
  auto* outgoing = dynamic_cast<CMultiTransitionObject*>(out.clip);
  tagVideoFrame result = frame;
  tagTransitionFrames frames{&out.frame, &in.frame, &result};
  tagTransitionParam param{};
  param.id = outgoing ? static_cast<int32_t>(outgoing->GetTransitionID()) : 0;
  param.duration = outgoing ? outgoing->GetTransitionOutTime() : 0;
  param.position = v - in.start;
  // A transition that succeeds writes every pixel of the frame. One that
  // fails may have written part of it: the nearer picture shows instead.
  if (!ready) {
    ClearFrame(frame);
  } else if (!OrvoDoTransition(&frames, &param)) {
    OrvoPrintfTextA("Failed to do Transition(%d)", param.id);
    param.id = 0;
    if (!OrvoDoTransition(&frames, &param)) ClearFrame(frame);
  }
  ShowOverBlack(frame);
  return 0;
}

}  // namespace

OwnedVideoFrame::~OwnedVideoFrame() { freeFrame(*this); }

// ---- opening and releasing clips ----------------------------------------------

namespace {

struct ClipFormat {
  int width, height, rate, channels, bits;
  int64_t frameDuration;
};

// Opens a clip for production; span >= 0 for a media clip, whose styles
// and motion then run over exactly its span on the time axis (transitions
// included). A clip that cannot load fails on its first pull.
void OpenClip(CClipObject* clip, const ClipFormat& f, int64_t span) {
  clip->UnloadData();  // never open twice
  if (span >= 0) {
    if (auto* motion = dynamic_cast<CMotionClipObject*>(clip)) {
      motion->SetFrameDuration(f.frameDuration);
      motion->SetTotalDuration(span);
    }
  }
  int w = f.width, h = f.height, rate = f.rate, channels = f.channels, bits = f.bits;
  clip->LoadData(&w, &h, &rate, &channels, &bits);
}

// Whether a clip at the position may open on a worker, its first pull
// waiting for it: a silent still or colour, whose seek only says whether it
// loaded. One whose file cannot even be opened stays on the caller's
// thread, so that a seek onto it fails at once and starts again at its start.
bool OpensAhead(CClipObject* clip, bool sounding) {
  if (sounding) return false;
  switch (clip->GetElementType()) {
    case ElementColor:
      return true;
    case ElementImage:
      return win32::IsReadableRegularFile(win32::ToUtf8(clip->GetFilePath()));
    default:
      return false;
  }
}

}  // namespace

namespace {
// Where the clip at index runs for its slot: from the start of its
// in-transition to the start of the next clip.
std::pair<int64_t, int64_t> SlotSpan(CTimeLineDoc& doc, int index) {
  return {doc.GetMediaTrackLength(index) - doc.GetMediaTransitionInTime(index), doc.GetMediaTrackLength(index + 1)};
}

// Opens the slot's clip on a worker (seeked to at when that is > 0), which
// every use of the clip then waits for; on the caller's thread when no
// worker can start. Openings of the clip given up earlier end first.
void OpenOnWorker(VideoStreamFrame& slot, const ClipFormat& format, int64_t span, int64_t at,
                  const std::shared_ptr<OpeningNotice>& notice, std::vector<std::future<void>> after = {}) {
  CClipObject* clip = slot.clip;
  auto giveUp = std::make_shared<std::atomic<bool>>(false);
  auto opened = std::make_shared<std::atomic<bool>>(false);
  auto earlier = std::make_shared<std::vector<std::future<void>>>(std::move(after));
  slot.giveUp = giveUp;
  slot.opened = opened;
  auto open = [clip, format, span, at, giveUp, opened, notice, earlier] {
    for (std::future<void>& f : *earlier) f.get();
    notice->BeforeOpening();
    {
      auto given = [](const void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load(); };
      CDecodeCancelScope scope(given, giveUp.get());
      OpenClip(clip, format, span);
      if (at > 0) clip->Seek(at, 0);
    }
    *opened = true;
    notice->Opened();
  };
  try {
    slot.opening = std::async(std::launch::async, open);
  } catch (const std::system_error&) {
    open();
  }
}
}  // namespace

void OpeningNotice::BeforeOpening() {
  std::function<void()> h;
  {
    std::lock_guard<std::mutex> g(mutex);
    h = hook;
  }
  if (h) h();
}

// After the opening has published itself: a pull either saw it opened or
// left awaited set before looking, so no placeholder goes without a notice.
void OpeningNotice::Opened() {
  if (!awaited.exchange(false)) return;
  std::lock_guard<std::mutex> g(mutex);
  if (follows) follows();
}

void CTimeLineDoc::SetPictureFollows(std::function<void()> handler) {
  std::lock_guard<std::mutex> g(notice_->mutex);
  notice_->follows = std::move(handler);
}

void CTimeLineDoc::SetOpeningHook(std::function<void()> hook) {
  std::lock_guard<std::mutex> g(notice_->mutex);
  notice_->hook = std::move(hook);
}

std::array<int64_t, 6> CTimeLineDoc::OpenFormat() const {
  return {frameWidth_, frameHeight_, sampleRate_, channels_, bitsPerSample_, frameDuration_};
}

void CTimeLineDoc::LoadVideoStream(int index, VideoStreamFrame* slot) {
  CClipObject* clip = MediaClip(index);
  if (!clip || !slot) return;
  const auto [start, end] = SlotSpan(*this, index);
  if (ahead_.clip == clip && ahead_.index == index && ahead_.start == start && ahead_.end == end &&
      ahead_.format == OpenFormat() && videoPosition_ <= start) {
    // Opened ahead of its turn, for this place and format.
    slot->index = index;
    slot->clip = clip;
    slot->start = start;
    slot->end = end;
    slot->failed = false;
    slot->opening = std::move(ahead_.opening);
    slot->giveUp = std::move(ahead_.giveUp);
    slot->opened = std::move(ahead_.opened);
    slot->format = ahead_.format;
    ahead_.clip = nullptr;
    ahead_.index = 0;
    return;
  }
  if (ahead_.clip == clip) FreeAhead(true);
  slot->index = index;
  slot->clip = clip;
  slot->start = start;
  slot->end = end;
  slot->failed = false;
  slot->format = OpenFormat();
  const ClipFormat format{frameWidth_, frameHeight_, sampleRate_, channels_, bitsPerSample_, frameDuration_};
  const int64_t span = slot->end - slot->start;
  const int64_t at = videoPosition_ - slot->start;  // > 0: the clip is seeked there
  if (GivenUpUnderWay(clip) && OpensAhead(clip, false)) {
    // A seek gave up its opening, which holds the clip's locks until it
    // ends: only a silent still or colour opens so, and it opens again
    // after that one on a worker instead of the caller waiting for it.
    std::vector<std::future<void>> after;
    std::erase_if(givenUp_, [&](GivenUpOpening& g) {
      if (g.clip != clip) return false;
      after.push_back(std::move(g.opening));
      return true;
    });
    OpenOnWorker(*slot, format, span, at, notice_, std::move(after));
    return;
  }
  EndGivenUp(clip);  // before anything waits on the clip's own locks
  const bool sounding = clip->AudioValidate();
  if (sounding) LoadAudioStream(-1, slot->start, slot->end, clip);
  if (at >= 0 && !OpensAhead(clip, sounding)) {
    OpenClip(clip, format, span);
    return;
  }
  // A clip that starts later opens (decodes its pictures) on a worker while
  // the frames before it are made; so does a silent picture at the position,
  // which its first pull then waits for instead of the seeking caller.
  OpenOnWorker(*slot, format, span, at, notice_);
}

void CTimeLineDoc::OpenAhead(int index) {
  CClipObject* clip = index < GetMediaCount() ? MediaClip(index) : nullptr;
  if (clip && ahead_.clip == clip && ahead_.index == index) return;
  FreeAhead(true);
  // Only a silent still or colour, whose opening is its decode; not while a
  // given-up opening still holds it (its locks would be waited for).
  if (!clip || HeldBySlot(videoStreams_, clip) || GivenUpUnderWay(clip) || clip->AudioValidate() ||
      !OpensAhead(clip, false))
    return;
  EndGivenUp(clip);
  ahead_.index = index;
  ahead_.clip = clip;
  std::tie(ahead_.start, ahead_.end) = SlotSpan(*this, index);
  ahead_.format = OpenFormat();
  const ClipFormat format{frameWidth_, frameHeight_, sampleRate_, channels_, bitsPerSample_, frameDuration_};
  OpenOnWorker(ahead_, format, ahead_.end - ahead_.start, 0, notice_);
  DecodeAfter(index);
}

namespace {
// Pictures decoded beyond the one opening ahead. A photo decodes in about
// the time a few seconds of its frames take to make; with one decode at a
// time the frames waited for each in turn.
constexpr int kDecodedAfterAhead = 2;

// Whether the clip loads its picture at the frame's size: a motion that
// zooms in decodes it larger.
bool LoadsAtFrameSize(CClipObject* clip) {
  auto* motion = dynamic_cast<CMotionClipObject*>(clip);
  ObjectMotion m;
  return !motion || (motion->GetObjectMotion(0, m) && m.MaxZoom() <= 1);
}
}  // namespace

void CTimeLineDoc::DecodeAfter(int index) {
  for (int i = index + 1; i <= index + kDecodedAfterAhead && i < GetMediaCount(); ++i) {
    CClipObject* clip = MediaClip(i);
    if (clip && LoadsAtFrameSize(clip)) clip->PrefetchPicture(frameWidth_, frameHeight_);
  }
}

void CTimeLineDoc::FreeAhead(bool keepAside) {
  if (!ahead_.clip) return;
  FreeSlot(ahead_,
           !HeldBySlot(videoStreams_, ahead_.clip) && !HeldByItem(audioStreams_, ahead_.clip) &&
               media_.CheckItemExist(ahead_.clip),
           keepAside ? &givenUp_ : nullptr);
}

int CTimeLineDoc::FirstRunning(int64_t position) {
  const int count = GetMediaCount();
  int first = GetElementIndex(position, ListMedia);
  while (first >= 0 && first < count && GetEndTime(first, ListMedia) <= position) ++first;
  return first >= 0 && first < count ? first : -1;
}

void CTimeLineDoc::LoadVideoStream(int64_t position) {
  // The first element still running at the position, then the next one,
  // each into a free slot unless a slot kept it.
  const int first = FirstRunning(position);
  if (first < 0) return;
  for (int index : {first, first + 1}) {
    if (index >= GetMediaCount()) break;
    VideoStreamFrame* free = nullptr;
    bool held = false;
    for (VideoStreamFrame& slot : videoStreams_) {
      held = held || (slot.clip && slot.index == index);
      if (!slot.clip && !free) free = &slot;
    }
    if (!held) LoadVideoStream(index, free);
  }
}

void CTimeLineDoc::LoadAudioStream(int index, int64_t start, int64_t end, CClipObject* clip) {
  auto item = std::make_unique<AudioStreamItem>();
  item->index = index;
  item->clip = clip;
  item->start = start;
  item->end = end;
  audioStreams_.push_back(std::move(item));
}

void CTimeLineDoc::LoadAudioStream(int64_t position) {
  struct Covering {
    int index;
    CClipObject* clip;
    int64_t start, end;
  };
  std::vector<Covering> opening;
  music_.BeginUpdateItem();
  for (int i = 0, n = music_.GetCount(); i < n; ++i) {
    auto* clip = dynamic_cast<CClipObject*>(music_.GetObjectW(i));
    if (!clip) continue;
    const int64_t start = clip->GetTrackStart(), end = start + clip->GetTrackLength();
    if (start > position || position >= end) continue;
    bool open = false;
    for (const auto& item : audioStreams_) open = open || item->clip == clip;
    if (!open) opening.push_back({i, clip, start, end});
  }
  music_.EndUpdateItem();
  // Opened outside the track's lock: deletes wait for the document lock,
  // which the caller holds, so the items stay.
  for (const Covering& c : opening) {
    OpenClip(c.clip, {0, 0, sampleRate_, channels_, bitsPerSample_, frameDuration_}, -1);
    LoadAudioStream(c.index, c.start, c.end, c.clip);
  }
}

// A clip both sides use (a media clip with sound) is unloaded by whichever
// side lets go of it last.
void CTimeLineDoc::freeAudioStream() {
  CriticalSectionLock lk(&lock_);
  for (const auto& item : audioStreams_) {
    const bool media = item->index == -1;
    if (media && HeldBySlot(videoStreams_, item->clip)) continue;
    // A clip deleted from its track meanwhile is not touched.
    if ((media ? static_cast<CClipList&>(media_) : music_).CheckItemExist(item->clip)) item->clip->UnloadData();
  }
  audioStreams_.clear();
  audioStreams_.shrink_to_fit();
  audioStreams_.reserve(8);
}

void CTimeLineDoc::freeVideoStream() {
  CriticalSectionLock lk(&lock_);
  FreeVideoSlots(false);
}

void CTimeLineDoc::FreeVideoSlots(bool keepAside, int keep) {
  for (VideoStreamFrame& slot : videoStreams_) {
    // A picture opened for the same place stays: scrubbing within a photo,
    // or seeking again once its picture has followed, decodes nothing. One
    // whose file is gone is opened again, and fails as it would have.
    const bool kept = keep >= 0 && slot.clip && slot.opened && !slot.failed &&
                      (slot.index == keep || slot.index == keep + 1) && MediaClip(slot.index) == slot.clip &&
                      std::pair(slot.start, slot.end) == SlotSpan(*this, slot.index) && slot.format == OpenFormat() &&
                      OpensAhead(slot.clip, false);
    if (kept) continue;
    FreeSlot(slot, slot.clip && !HeldByItem(audioStreams_, slot.clip) && media_.CheckItemExist(slot.clip),
             keepAside ? &givenUp_ : nullptr);
  }
  FreeAhead(keepAside);
}

bool CTimeLineDoc::GivenUpUnderWay(CClipObject* clip) {
  for (GivenUpOpening& g : givenUp_)
    if (g.clip == clip && g.opening.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return true;
  return false;
}

void CTimeLineDoc::EndGivenUp(CClipObject* clip) {
  std::erase_if(givenUp_, [&](GivenUpOpening& g) {
    if (clip && g.clip != clip && g.opening.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
      return false;
    g.opening.get();
    if (!HeldBySlot(videoStreams_, g.clip) && g.clip != ahead_.clip && !HeldByItem(audioStreams_, g.clip) &&
        media_.CheckItemExist(g.clip))
      g.clip->UnloadData();
    return true;
  });
}

void CTimeLineDoc::FlushAudio() {}
void CTimeLineDoc::FlushVideo() {}

// ---- seeking -------------------------------------------------------------------

bool CTimeLineDoc::Seek(int64_t& position) {
  int64_t p = position;
  for (;;) {
    const int64_t length = GetTimeLineLength();
    p = length != 0 ? p % length : 0;
    if (p < 0) p = 0;  // before the start is the start
    CriticalSectionLock lk(&lock_);
    // A decode under way for the slots is given up, not waited for: the
    // caller may be the one waiting to see the new position.
    freeAudioStream();
    FreeVideoSlots(true, FirstRunning(p));
    shown_.clear();
    videoPosition_ = p;
    audioPosition_ = p;
    LoadVideoStream(p);
    const VideoStreamFrame* unseekable = nullptr;
    for (VideoStreamFrame& slot : videoStreams_) {
      // A clip still opening on a worker seeks there (see LoadVideoStream).
      if (!slot.clip || p <= slot.start || slot.opening.valid()) continue;
      if (slot.clip->Seek(p - slot.start, 0)) continue;
      OrvoPrintfTextA("Failed to Seek File(%ls)", PathOf(slot.clip));
      unseekable = &slot;
      break;
    }
    if (unseekable) {
      // Again from the start of the clip that could not seek.
      p = unseekable->start;
      continue;
    }
    LoadAudioStream(p);
    for (const auto& item : audioStreams_)
      if (item->index != -1 && p > item->start) item->clip->Seek(p - item->start, 0);
    break;
  }
  position = p;
  return true;
}

// ---- video ---------------------------------------------------------------------

bool CTimeLineDoc::GetFirstFrame(tagVideoFrame& frame) {
  CriticalSectionLock lk(&lock_);  // keeps element 0 from being deleted meanwhile
  CMultiTransitionObject* first = GetMediaObject(0);
  return first && first->GetFirstFrame(frame);
}

bool CTimeLineDoc::GetNextVideoFrame(tagVideoFrame& frame) { return ProduceVideoFrame(frame, false, true); }
bool CTimeLineDoc::GetNextVideoFrameInPlace(tagVideoFrame& frame) { return ProduceVideoFrame(frame, true, true); }
bool CTimeLineDoc::GetNextPreviewFrame(tagVideoFrame& frame, bool* placeholder) {
  return ProduceVideoFrame(frame, false, false, placeholder);
}

CTimeLineDoc::ShownFrame& CTimeLineDoc::Shown(const tagVideoFrame& f) {
  for (ShownFrame& s : shown_)
    if (s.bits == f.bits && s.width == f.width && s.height == f.height && s.pitch == f.pitch) return s;
  // A puller cycles through a few buffers; older ones are forgotten.
  constexpr size_t kKept = 8;
  const ShownFrame fresh{f.bits, f.width, f.height, f.pitch, 0};
  if (shown_.size() < kKept) return shown_.emplace_back(fresh);
  ShownFrame& s = shown_[nextShown_++ % kKept];
  s = fresh;
  return s;
}

bool CTimeLineDoc::ProduceVideoFrame(tagVideoFrame& frame, bool inPlace, bool wait, bool* placeholder) {
  if (placeholder) *placeholder = false;
  if (!FrameUsable(frame)) return false;
  int64_t v = videoPosition_;
  const int64_t step = Settings().frameDuration;
  const int64_t length = GetTimeLineLength();
  const int64_t mediaLength = GetMediaTrackLength(-1);
  if (v > length && !captureSound_) return false;
  uint64_t shows = 0;
  {
    CriticalSectionLock lk(&lock_);
    ShownFrame& record = Shown(frame);
    const uint64_t shown = inPlace ? record.shows : 0;
    record.shows = 0;  // until this frame is done
    if (v > length || v > mediaLength) {
      if (shown != kBlackFrame) fillFrame(frame, kOpaqueBlack);
      shows = kBlackFrame;
    }
    if (v <= length) {
      // Clips that have ended close at once, also past the last clip.
      int highest = -1;
      for (VideoStreamFrame& slot : videoStreams_) {
        if (!slot.clip) continue;
        highest = std::max(highest, slot.index);
        if (slot.end > v) continue;
        // Its own sound still playing: the audio side unloads it.
        const bool sounding = HeldByItem(audioStreams_, slot.clip);
        if (sounding) OrvoPrintfTextA("unload in audio stream, because of audio stream don't end.");
        FreeSlot(slot, !sounding, wait ? nullptr : &givenUp_);
      }
      if (v <= mediaLength) {
        // Free slots take the following clips that have not ended yet.
        const int count = GetMediaCount();
        for (VideoStreamFrame& slot : videoStreams_) {
          while (!slot.clip && highest + 1 < count) {
            ++highest;
            if (GetEndTime(highest, ListMedia) > v) LoadVideoStream(highest, &slot);
          }
        }
        // The next picture decodes meanwhile: frames that cost little, such
        // as a held still's, do not then wait for each decode in turn.
        if (videoStreams_[0].clip && videoStreams_[1].clip) OpenAhead(highest + 1);
        if (!wait && StillOpening(videoStreams_, v, *notice_)) {
          // On this thread: the pool's threads may be slow to wake on a busy machine.
          for (int y = 0; y < frame.height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(frame.bits + static_cast<ptrdiff_t>(y) * frame.pitch);
            std::fill(row, row + frame.width, kOpaqueBlack);
          }
          shows = 0;
          if (placeholder) *placeholder = true;
        } else {
          shows = ComposeMedia(videoStreams_, frame, v, shown);
        }
      }
    }
  }
  if (v <= length && DoTextAndDecorate(frame, v)) shows = 0;
  {
    CriticalSectionLock lk(&lock_);
    Shown(frame).shows = shows;
  }
  frame.start = v;
  frame.end = v + step;
  // A seek from another thread meanwhile wins over this step.
  videoPosition_.compare_exchange_strong(v, v + step);
  return true;
}

bool CTimeLineDoc::DoTextAndDecorate(tagVideoFrame& frame, int64_t time) {
  // Deletes and replacements of these items wait for the overlay lock, so
  // the items found stay alive while they draw; the track's own lock is
  // held only while they are found.
  CriticalSectionLock lk(&overlayLock_);
  struct Active {
    CElementObject* item;
    int64_t start, length;
  };
  auto activeOn = [time](CClipList& track) {
    std::vector<Active> active;
    track.BeginUpdateItem();
    for (int i = 0, n = track.GetCount(); i < n; ++i) {
      CElementObject* item = track.GetObjectW(i);
      const int64_t start = item->GetTrackStart(), length = item->GetTrackLength();
      if (start <= time && time <= start + length) active.push_back({item, start, length});
    }
    track.EndUpdateItem();
    return active;
  };
  const std::vector<Active> texts = activeOn(text_), decorations = activeOn(decorate_);
  for (const Active& a : texts) {
    auto* text = dynamic_cast<CTextEffectContext*>(a.item);
    if (!text || text->DoTextEffect(frame, time - a.start, a.length)) continue;
    OrvoPrintfTextA("Warning: Failed do Text Effect(%ls), Entrance id: %d, Remain ID: %d, Exit ID: %d",
                    text->GetEffectCaption(), text->GetEntranceIndex(), text->GetRemainIndex(), text->GetExitIndex());
  }
  // Decorations lie above the text, later items above earlier ones.
  for (const Active& a : decorations)
    if (auto* decoration = dynamic_cast<CDecorateObject*>(a.item)) decoration->DecorateFrame(frame, time - a.start);
  return !texts.empty() || !decorations.empty();
}

// ---- audio -----------------------------------------------------------------------

bool CTimeLineDoc::GetNextAudioFrame(tagAudioFrame& frame) {
  int64_t a = audioPosition_;
  const ProductionSettings settings = Settings();
  const int64_t length = GetTimeLineLength();
  if (a > length) {
    if (!captureSound_) return false;
    Silence(frame);
  } else {
    CriticalSectionLock lk(&lock_);
    // Sounds that have ended close; a media clip whose picture still shows
    // is left to the video side.
    std::erase_if(audioStreams_, [&](const std::unique_ptr<AudioStreamItem>& item) {
      if (item->end > a) return false;
      if (item->index == -1 && HeldBySlot(videoStreams_, item->clip))
        OrvoPrintfTextA("unload in video stream, because video stream don't end.");
      else
        item->clip->UnloadData();
      return true;
    });
    LoadAudioStream(a);
    mixerInputs_.clear();
    for (const auto& item : audioStreams_) {
      if (item->start > a || a > item->end) continue;
      item->frame.valid = kAudioFrameBytes;
      if (item->failed) continue;
      for (VideoStreamFrame& slot : videoStreams_)
        if (slot.clip == item->clip) Settle(slot);
      if (item->clip->GetNextAudioFrame(item->frame)) {
        mixerInputs_.push_back(&item->frame);
        continue;
      }
      item->failed = true;
      item->frame.valid = 0;
      OrvoPrintfTextA("Failed to Get Next Audio Frame(%ls)", PathOf(item->clip));
    }
    if (mixerInputs_.empty() ||
        !MuxerAudio(mixerInputs_.data(), static_cast<int>(mixerInputs_.size()), &frame, settings.bits))
      Silence(frame);
  }
  frame.start = a;
  const int64_t step = static_cast<int64_t>(frame.valid) * 10000000 / settings.byteRate;
  audioPosition_.compare_exchange_strong(a, a + step);
  return true;
}
