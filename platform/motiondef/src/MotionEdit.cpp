// The motion edit session: the element edited in place, a copy of it played
// in the preview, the storyboard choice and the motion calls.
#include "MotionEdit.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>

#include "EditWindows.h"
#include "MotionInternal.h"
#include "MotionTemplates.h"
#include "QVMemoryStream.h"
#include "StreamPreview.h"
#include "VideoFrame.h"

namespace motiondef {

namespace {

// One second is 10000000 units. PreviewFeed::GetFrameRate must agree with this value, as the clock
// moves by it per picture.
constexpr int64_t kPreviewFrame = 1000000;  // 10 frames per second
// The lower zoom bound stays above 0 because IsWellFormed refuses a zoom of 0, and the edit would
// then be dropped.
constexpr double kMinZoom = 0.001, kMaxZoom = 32, kMaxTurn = 360;

// Live sessions, so a stale handle is refused rather than followed.
std::mutex g_sessionsLock;
// Being listed only says that the session exists at the moment of asking; it does not keep it
// alive afterwards.
std::set<const void*> g_sessions;

// A copy of the element for the preview, so playing never disturbs the
// element's own decoding (the timeline may have it open).
std::unique_ptr<CMotionClipObject> CopyOf(CMotionClipObject& element) {
  CQVMemoryStream s;
  auto copy = std::make_unique<CMotionClipObject>();
  // The comma expression rewinds the stream between writing and reading. If either fails, the
  // preview plays a plain black clip, so the result is not null.
  if (!element.WriteToStream(&s) || (s.Seek(0, QVSeekBegin), !copy->ReadFromStream(&s)))
    copy = std::make_unique<CMotionClipObject>(0xFF000000u);
  copy->SetFrameDuration(kPreviewFrame);
  return copy;
}

}  // namespace

// Plays the copy: frames at 10 per second over the element's span, its sound.
class PreviewFeed : public CStreamSource {
 public:
  explicit PreviewFeed(CMotionEditSession& session) : session_(session) {}

  void Reset(std::unique_ptr<CMotionClipObject> copy) {
    std::lock_guard<std::mutex> g(lock_);
    copy_ = std::move(copy);
    // A loaded size of 0 makes the next picture load the new copy and seek it to the current
    // clock.
    loadedW_ = loadedH_ = 0;
  }

  bool SetMotion(const CMotionContext& context) {
    std::lock_guard<std::mutex> g(lock_);
    // This is false when the copy has another number of objects than the context; MotionEdited
    // then makes a new copy.
    return copy_ && copy_->SetMotionContext(context);
  }

  int64_t Length() {
    std::lock_guard<std::mutex> g(lock_);
    return copy_ ? copy_->GetMotionLength() : 0;
  }

  bool VideoValidate() override { return true; }
  bool AudioValidate() override {
    std::lock_guard<std::mutex> g(lock_);
    return copy_ && copy_->AudioValidate();
  }
  int GetFrameRate() override { return 10; }

  bool GetNextVideoFrame(tagVideoFrame& f) override {
    std::lock_guard<std::mutex> g(lock_);
    if (!copy_) return false;
    if (f.width != loadedW_ || f.height != loadedH_) {
      int w = f.width, h = f.height, rate = kPreviewSampleRate, channels = kPreviewChannels, bits = kPreviewBits;
      // Loading waits for the first picture because only then is the size known. The locals
      // protect f, whose size is compared and stored here, from changes made through the pointers.
      copy_->LoadData(&w, &h, &rate, &channels, &bits);
      // A freshly loaded copy has to be brought to the clock, which may have been set by SeekProc
      // before anything was loaded.
      copy_->Seek(clock_, 0);
      loadedW_ = f.width;
      loadedH_ = f.height;
    }
    const int64_t length = copy_->GetMotionLength();
    // This ends the preview. With frames of 1000000, a length of 2500000 gives pictures at 0,
    // 1000000 and 2000000.
    if (clock_ >= length) return false;
    // A picture that fails to decode shows black; the preview goes on.
    if (!copy_->GetNextVideoFrame(f, clock_, length)) fillFrame(f, 0xFF000000u);
    f.start = clock_;
    clock_ += kPreviewFrame;
    return true;
  }

  bool GetNextAudioFrame(tagAudioFrame& a) override {
    std::lock_guard<std::mutex> g(lock_);
    // No sound is given until a picture has been pulled, since that is what loads the copy.
    return copy_ && loadedW_ > 0 && copy_->GetNextAudioFrame(a);
  }

  void Notify(int code, int64_t) override {
    // The lock is not held here: PlayEnded asks for the feed's Length, which takes it, and a
    // std::mutex must not be locked twice by one thread.
    if (code == kStreamNoticeEnd) session_.PlayEnded();
  }

  int SeekProc(int64_t t) override {
    std::lock_guard<std::mutex> g(lock_);
    // The clock is kept even when the copy is not loaded yet; the first picture then seeks to it.
    clock_ = std::max<int64_t>(t, 0);
    if (copy_ && loadedW_ > 0) copy_->Seek(clock_, 0);
    return 1;
  }

 private:
  CMotionEditSession& session_;
  std::mutex lock_;
  std::unique_ptr<CMotionClipObject> copy_;
  int loadedW_ = 0, loadedH_ = 0;
  int64_t clock_ = 0;
};

CMotionEditSession::CMotionEditSession(const tagMotionEditHost& host, CMotionClipObject* element)
    : element_(element), host_(host) {
  // These motions are what Restore goes back to.
  if (element_) element_->GetMotionContext(opened_);
  std::lock_guard<std::mutex> g(g_sessionsLock);
  g_sessions.insert(this);
}

CMotionEditSession::~CMotionEditSession() {
  {
    std::lock_guard<std::mutex> g(g_sessionsLock);
    // The session leaves the list first, so SessionOf refuses the handle while the rest is taken
    // down. The player goes before the windows and the feed because it uses both.
    g_sessions.erase(this);
  }
  ClosePlayer();
  windows_.reset();
  feed_.reset();
}

void CMotionEditSession::Open() {
  // The order follows the pointers: the player is given the feed and the pane, so both are made
  // before it.
  feed_ = std::make_unique<PreviewFeed>(*this);
  if (element_) feed_->Reset(CopyOf(*element_));
  windows_ = EditWindows::Create(*this, host_.preview, host_.storyboard);
  player_ = new CStreamPreview(feed_.get(), windows_ ? windows_->PreviewPane() : nullptr);
  ShowChosen();
}

HWND CMotionEditSession::PreviewWindow() const { return windows_ ? windows_->PreviewPane() : nullptr; }
HWND CMotionEditSession::StoryboardWindow() const { return windows_ ? windows_->Storyboard() : nullptr; }

void CMotionEditSession::ClosePlayer() {
  // Once the player is gone no frame is pulled and no notice comes.
  delete player_;
  player_ = nullptr;
}

CMotionEditSession* SessionOf(void* edit) {
  std::lock_guard<std::mutex> g(g_sessionsLock);
  return g_sessions.count(edit) ? static_cast<CMotionEditSession*>(edit) : nullptr;
}

void CMotionEditSession::Notify(int code, double first, double second) {
  if (host_.callback) host_.callback(code, first, second, host_.user);
}

// ---- playing ------------------------------------------------------------------

bool CMotionEditSession::Play() {
  if (!element_ || !player_) return false;
  // While this is set ShowChosen does not seek, so edits made during playing do not move the
  // player.
  playing_ = true;
  player_->Seek(0);
  player_->Play();
  if (windows_) windows_->Redraw();
  return true;
}

bool CMotionEditSession::Stop() {
  if (!player_) return false;
  // This has to be cleared before ShowChosen, which would otherwise do nothing.
  playing_ = false;
  player_->Stop();
  ShowChosen();
  if (windows_) windows_->Redraw();
  return true;
}

void CMotionEditSession::PlayEnded() {
  playing_ = false;
  Notify(kMotionEditPlayEnd, 0, 0);
  player_->Seek(ChosenTime());
  // PostRedraw is used because it is the one redraw allowed off the GUI thread.
  if (windows_) windows_->PostRedraw();
}

void CMotionEditSession::RedrawStoryboard() {
  if (windows_) windows_->Redraw();
}

void CMotionEditSession::ShowChosen() {
  if (player_ && !playing_) player_->Seek(ChosenTime());
}

int64_t CMotionEditSession::ChosenTime() {
  ObjectMotion m;
  if (!feed_ || !GetMotion(m)) return 0;
  // The last state is shown on the last frame rather than at the end of the span, where no picture
  // is given. For a length of 50000000 and three states the times are 0, 24500000 and 49000000.
  const int64_t last = std::max<int64_t>(feed_->Length() - kPreviewFrame, 0);
  return ObjectMotion::StateTime(ChosenState(), int(m.states.size()), last);
}

void CMotionEditSession::MotionEdited() {
  CMotionContext context;
  if (!element_ || !element_->GetMotionContext(context)) return;
  if (!feed_->SetMotion(context)) feed_->Reset(CopyOf(*element_));
  ShowChosen();
  if (windows_) windows_->Redraw();
}

void CMotionEditSession::ObjectsEdited() {
  if (!element_) return;
  // New or changed clips cannot be passed on as motions, so the preview gets a whole new copy.
  feed_->Reset(CopyOf(*element_));
  ShowChosen();
  if (windows_) windows_->Redraw();
}

// ---- storyboard ---------------------------------------------------------------

int CMotionEditSession::ItemCount() {
  ObjectMotion m;
  if (!GetMotion(m)) return 0;
  // States and the changes between them alternate: three states make five items, with states at 0,
  // 2 and 4 and changes at 1 and 3.
  return int(m.states.size() * 2 - 1);
}

bool CMotionEditSession::ItemIsWide(int item) { return item % 2 == 0; }

void CMotionEditSession::DrawItem(int item, const tagVideoFrame& cell) {
  ObjectMotion m;
  if (!GetMotion(m) || item % 2 != 0) return;
  const size_t k = size_t(item / 2);
  if (k >= m.states.size()) return;
  // The clip's first picture, placed as the state says.
  tagVideoFrame picture{};
  if (mallocFrame(picture, cell.width, cell.height)) {
    // The cell-sized picture is cleared first, so parts that the clip does not cover hold zeros
    // rather than leftover memory.
    fillFrame(picture, 0);
    if (element_->GetFirstFrame(picture)) DrawTransformed(cell, picture, m.states[k]);
    freeFrame(picture);
  }
}

void CMotionEditSession::ChooseItem(int item) {
  if (item < 0 || item >= ItemCount()) return;
  chosen_ = item;
  // The callback gets 0 for a state or 1 for a change, followed by the item's index.
  Notify(kMotionEditChoice, item % 2 == 0 ? 0 : 1, item);
  ShowChosen();
  RedrawStoryboard();
}

void CMotionEditSession::ResizeStoryboard(int width, int height) {
  if (windows_) windows_->ResizeStoryboard(width, height);
}

// ---- the edited motion ----------------------------------------------------------

int CMotionEditSession::EditedObject() { return 0; }

// A change counts with the state before it: items 2 and 3 both give state 1.
int CMotionEditSession::ChosenState() { return chosen_ / 2; }

int CMotionEditSession::ChosenChange() {
  ObjectMotion m;
  if (!GetMotion(m)) return 0;
  // The last state has no change after it, so it uses the one before: with three states, item 4 is
  // state 2 and gives change 1.
  return std::min(ChosenState(), int(m.changes.size()) - 1);
}

bool CMotionEditSession::GetMotion(ObjectMotion& motion) {
  return element_ && element_->GetObjectMotion(EditedObject(), motion);
}

bool CMotionEditSession::EditMotion(const std::function<bool(ObjectMotion&)>& f) {
  ObjectMotion m;
  // The edit is made on a copy. If f declines or the element refuses the result, the element keeps
  // its motion and the preview is not touched.
  if (!GetMotion(m) || !f(m) || !element_->SetObjectMotion(EditedObject(), m)) return false;
  MotionEdited();
  return true;
}

bool CMotionEditSession::GetState(MotionState& state) {
  ObjectMotion m;
  const size_t k = size_t(ChosenState());
  if (!GetMotion(m) || k >= m.states.size()) return false;
  state = m.states[k];
  return true;
}

bool CMotionEditSession::SetState(const MotionState& state) {
  const size_t k = size_t(ChosenState());
  return EditMotion([&](ObjectMotion& m) {
    if (k >= m.states.size()) return false;
    m.states[k] = state;
    return true;
  });
}

bool CMotionEditSession::GetChange(MotionChange& change) {
  ObjectMotion m;
  if (!GetMotion(m)) return false;
  change = m.changes[size_t(ChosenChange())];
  return true;
}

bool CMotionEditSession::SetChange(const MotionChange& change) {
  const size_t k = size_t(ChosenChange());
  return EditMotion([&](ObjectMotion& m) {
    m.changes[k] = change;
    return true;
  });
}

int CMotionEditSession::SynchronousType() { return element_ ? element_->GetSynchronousType(EditedObject()) : -1; }

void CMotionEditSession::MoveBy(double dx, double dy) {
  MotionState s;
  if (!GetState(s)) return;
  s.x += dx;
  s.y += dy;
  // The host is told only about values the element has accepted.
  if (SetState(s)) Notify(kMotionEditPosition, s.x, s.y);
}

void CMotionEditSession::ZoomBy(double factor) {
  MotionState s;
  // Written this way the test also turns away a NaN, for which factor <= 0 would be false.
  if (!GetState(s) || !(factor > 0)) return;
  s.zoom = std::clamp(s.zoom * factor, kMinZoom, kMaxZoom);
  if (SetState(s)) Notify(kMotionEditZoom, s.zoom, 0);
}

void CMotionEditSession::TurnBy(double degrees) {
  MotionState s;
  if (!GetState(s)) return;
  // The angle stops at the limit instead of wrapping: 350 turned by 20 gives 360.
  s.rotate = std::clamp(s.rotate + degrees, -kMaxTurn, kMaxTurn);
  if (SetState(s)) Notify(kMotionEditRotate, s.rotate, 0);
}

// ---- templates and going back -------------------------------------------------

bool CMotionEditSession::ApplyTemplate(unsigned id) {
  if (!element_ || !element_->CopyFromTemplate(id, TemplateKindMotion, EditedObject())) return false;
  // The template may have fewer states than the old motion, so the choice goes back to the first,
  // which exists in both.
  chosen_ = 0;
  MotionEdited();
  return true;
}

int CMotionEditSession::SaveTemplate(const WCHAR* name, const WCHAR* iconPath, int kind) {
  if (!element_ || kind != TemplateKindMotion) return -1;
  const unsigned id = element_->SaveAsTemplate(name, iconPath, kind, EditedObject());
  return id ? MotionTemplates().IndexOf(id) : -1;
}

bool CMotionEditSession::Restore() {
  if (!element_ || !element_->SetMotionContext(opened_)) return false;
  // The motion has been put back by now, so ItemCount is the restored one. With item 6 chosen and
  // three items left, the choice becomes item 2.
  chosen_ = std::min(chosen_.load(), std::max(ItemCount() - 1, 0));
  MotionEdited();
  return true;
}

}  // namespace motiondef
