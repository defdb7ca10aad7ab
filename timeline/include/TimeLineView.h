#pragma once
// The timeline view: the child window in the editor's timeline panel that
// shows one document either as a storyboard (a row of media cells over the
// music list) or as a timeline (four tracks under a ruler), follows the
// play cursor, and lets the user select, move, trim and edit elements.
//
// CTimeLineView is the portable part: it observes the four tracks and holds
// the host binding. CWin32TimeLineView owns the window, the back buffer the
// tracks are drawn into, and the pictures whose sizes set the layout.
//
// Threads. Everything runs on the GUI thread except the load notices (the
// tracks' decode threads), which only post to the window and call the host,
// and what the preview's player thread asks (PlayPositionChanged,
// EnableViewLater), which is posted too: the player's thread never touches
// the window nor waits on the GUI thread.
//
// A view made without a panel window has no window, pictures or buffer; it
// still observes the tracks and sends every notice that needs no window.
#include <atomic>
#include <cstdint>
#include <vector>

#include "ClipList.h"
#include "TimeLineTypes.h"
#include "VideoFrame.h"
#include "win32/notify.h"
#include "win32/window.h"

class CTimeLineDoc;
class CTimeLineInstance;
struct CWin32TimeLineViewPictures;
struct tagTimeLineCreateInfo;

namespace Gdiplus {
class Bitmap;
class Font;
class Graphics;
}  // namespace Gdiplus

enum TimeLineViewMode : int {
  TimeLineViewStoryboard = 0,
  TimeLineViewTimeline = 1,
};

// What a client point of the view lies on. Zones 0 to 10 belong to the
// media track, 20 to 25 to music, 50 and 51 to text, 60 and 61 to
// decorations.
enum TimeLineHitZone : int {
  HitMediaBody = 0,          // storyboard thumbnail; timeline media box or empty media row
  HitStayTime = 1,           // storyboard stay time text
  HitTransitionBox = 2,      // storyboard transition picture
  HitTransitionTime = 3,     // storyboard transition time text
  HitMediaRightEdge = 4,     // timeline: within a pixel of a media box's end
  HitTransitionHandle = 5,   // timeline: within two pixels of the end minus the out time
  HitEditIcon = 7,
  HitDeleteIcon = 8,
  HitClipFrame = 9,
  HitTransitionFrame = 10,
  HitMusicBody = 20,         // music item, storyboard music row, or the empty music row
  HitHeaderName = 21,        // storyboard music list header columns
  HitHeaderStart = 22,
  HitHeaderLength = 23,
  HitMusicRightEdge = 24,
  HitMusicLeftEdge = 25,
  HitRuler = 40,
  HitCursorBox = 41,
  HitTextBody = 50,
  HitTextRightEdge = 51,
  HitDecorateBody = 60,      // also everything below the decoration row
  HitDecorateRightEdge = 61,
  HitNothing = 62,           // a storyboard cell point outside every part
};

// Private messages of the view's window.
constexpr UINT kTimeLineElementLoadedMessage = 2024;  // wParam element index, lParam track
constexpr UINT kTimeLineFollowCursorMessage = 2025;
constexpr UINT kTimeLineEnableMessage = 2026;  // wParam: enable

class QV_API CTimeLineView : public CListObserver {
 public:
  // Registers with the document's media track; the instance adds the rest.
  CTimeLineView(CTimeLineInstance* instance, const tagTimeLineCreateInfo* info);
  ~CTimeLineView() override;

  // Only stores the mode here; the window class lays itself out again.
  virtual void SetViewMode(int mode);
  virtual void ResizeView(int width, int height) = 0;
  // The timeline zoom: step x 100 pixels per second more (or fewer).
  virtual void ScaleView(double step) = 0;
  // The play position moved (any thread): the cursor follows.
  virtual void PlayPositionChanged() = 0;
  // Editing is off while the preview plays or records.
  virtual void EnableView(bool enable) = 0;
  virtual void RefreshTrack(int index, ListType track) = 0;
  virtual void SetCaptureState(bool capturing);

  int GetViewMode() const { return mode_.load(); }
  bool GetCaptureState() const { return capture_; }

 protected:
  // The instance's document; null, logged, without an instance.
  CTimeLineDoc* Document() const;
  void Tell(unsigned code, intptr_t param, int64_t value) const;
  // The track number of a list of the document (its ListType), or -1.
  int TrackOf(CClipList* list) const;

  HWND previewPanel_ = nullptr;
  HWND timelinePanel_ = nullptr;
  NotifyCallback callback_ = nullptr;
  void* user_ = nullptr;
  std::atomic<int> mode_{TimeLineViewStoryboard};
  bool capture_ = false;
  CTimeLineInstance* instance_ = nullptr;
};

class QV_API CWin32TimeLineView : public CTimeLineView {
 public:
  CWin32TimeLineView(CTimeLineInstance* instance, const tagTimeLineCreateInfo* info);
  ~CWin32TimeLineView() override;

  // ---- observer ----
  void ListNotify(int code, int index, int64_t param, CClipList* list) override;
  void SucceedLoad(const WCHAR* caption, int index, int percent, CClipList* list) override;
  void FailedLoad(const WCHAR* caption, CClipList* list) override;
  void BeginLoad(const WCHAR* caption, CClipList* list) override;
  void EndLoadAll(CClipList* list) override;

  // ---- view operations ----
  void SetViewMode(int mode) override;
  void ResizeView(int width, int height) override;
  void ScaleView(double step) override;
  void PlayPositionChanged() override;
  void EnableView(bool enable) override;
  void RefreshTrack(int index, ListType track) override;
  // From the player's thread: enabling is posted to the window's thread.
  void EnableViewLater(bool enable);
  // Selects element (index, track) alone and redraws its track; an index
  // naming no element only redraws.
  void SelectAndShow(int index, ListType track);
  // Moves the play position to t (clamped into the timeline) and seeks the
  // preview; no repaint.
  void SetPlayPosition(int64_t t);

  // ---- geometry ----
  // The element under a client point, or -1; zone is always set.
  int HitTest(int x, int y, TimeLineHitZone* zone);
  void GetMediaPosition(int i, int* x, int* y);
  void GetMusicPosition(int i, int* x, int* y);
  void GetTextPosition(int i, int* x, int* y);
  void GetDecoratePosition(int i, int* x, int* y);

  // ---- state, for the host and tests ----
  HWND GetWindow() const { return hwnd_; }
  Gdiplus::Bitmap* GetBackBuffer() const { return backBuffer_; }
  bool IsViewEnabled() const { return enabled_.load(); }
  int GetScale() const { return scale_; }
  int64_t GetTickStep() const { return tick_; }
  int GetContentWidth() const { return contentWidth_; }
  int GetContentHeight() const { return contentHeight_; }
  int GetHScroll() const { return hPos_; }
  int GetVScroll() const { return vPos_; }
  int GetClientWidth() const { return width_; }
  int GetClientHeight() const { return height_; }
  int GetHoveredCell() const { return hovered_; }
  bool IsDurationEditorActive() const { return editor_.active; }
  int GetDurationEditorCaret() const { return editor_.caret; }

  // Layout sizes, from the pictures (their designed sizes without them).
  struct Layout {
    int cellWidth = 203, cellHeight = 124;  // picture 103
    int musicHeader = 20;                   // picture 102
    int ruler = 19;                         // picture 105
    int mediaRow = 92;                      // picture 107
    int row = 31;                           // picture 106
    int headerColumn = 37;                  // picture 115
    int musicRow = 20;                      // fixed
  };
  const Layout& GetLayout() const { return layout_; }

 private:
  struct Editor {
    bool active = false;
    WCHAR text[13] = {};
    int index = -1;
    int caret = 3;
    bool transition = false;
  };

  static LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  bool Timeline() const { return mode_.load() == TimeLineViewTimeline; }
  int64_t PlayPosition() const;
  int64_t TimeLineLength() const;
  void Limit(int64_t length);
  void Repaint();
  void ReadLayout();
  void MakeBackBuffer();

  // ---- notices and scrolling (TimeLineView.cpp) ----
  void CommonTail(int track);
  void UpdateScrollRangeFor(int track);
  void OnElementLoaded(int index, int track);
  void OnScroll(bool horizontal, WPARAM wParam);
  void FollowPlayCursor();
  void UpdateHScrollRange();
  void UpdateVScrollRange();
  void SetHScroll(int position);
  // The last position: content - client + 1, or 0 when the content fits.
  int MaxHScroll() const { return contentWidth_ > width_ ? contentWidth_ - width_ + 1 : 0; }

  // ---- geometry helpers (TimeLineGeometry.cpp) ----
  // Places the media elements from their ends, taken once while it lives:
  // each element's place is otherwise a walk from the first, and a paint
  // places every element in view several times.
  class MediaPlaces {
   public:
    explicit MediaPlaces(CWin32TimeLineView& view);
    ~MediaPlaces();
    MediaPlaces(const MediaPlaces&) = delete;
    MediaPlaces& operator=(const MediaPlaces&) = delete;

   private:
    CWin32TimeLineView& view_;
    bool outer_;
  };
  const std::vector<int64_t>* HeldMediaEnds();  // null unless a MediaPlaces lives
  int64_t MediaStart(int i);                    // the end of media element i - 1
  int FirstMediaEndingFrom(int64_t t);          // as the document's GetElementIndex for media
  int64_t TimeAt(int x) const;  // client x to time
  int XOf(int64_t t) const;     // time to client x
  // Client x of the play cursor's time box; false while the cursor is out of view.
  bool CursorBox(int* left) const;
  int64_t RulerLabelStep(Gdiplus::Graphics& g) const;  // time between two ruler labels
  int WidthOf(int64_t length) const;
  int64_t PixelTime() const;
  void PlacedPosition(CClipList* track, int i, int y, int* x, int* yOut);
  void SetCursorFor(int index, TimeLineHitZone zone);

  // ---- painting (TimeLinePaint.cpp) ----
  void Paint();
  void RedrawTrack(int track, int from);
  void DrawRuler(Gdiplus::Graphics& g);
  void DrawMediaTrack(Gdiplus::Graphics& g, int from);
  void DrawEmptyCells(Gdiplus::Graphics& g);
  void DrawMusicTrack(Gdiplus::Graphics& g, int from);
  void DrawTextTrack(Gdiplus::Graphics& g, int from);
  void DrawDecorateTrack(Gdiplus::Graphics& g, int from);
  void DrawOverlayTrack(Gdiplus::Graphics& g, int track, int from);
  void DrawStoryboardCell(Gdiplus::Graphics& g, int i, int x, int y);
  bool DrawTimelineClip(Gdiplus::Graphics& g, int i);
  bool DrawTimelineClip(int i);
  bool DrawMusicItem(Gdiplus::Graphics& g, int i);
  void DrawOverlayItem(Gdiplus::Graphics& g, int track, int i);
  void DrawTrackHeader(Gdiplus::Graphics& g, int top, int height, int icon);
  void DrawTransitionPicture(Gdiplus::Graphics& g, unsigned id, int x, int y, int w, int h, bool fitOnly);
  bool DrawThumbnail(Gdiplus::Graphics& g, CElementObject* e, int x, int y, int w, int h);
  void DrawSelection(Gdiplus::Graphics& g);
  void DrawPlayCursor(Gdiplus::Graphics& g);
  void DrawCaptureBox(Gdiplus::Graphics& g);
  void DrawHoverIcons(Gdiplus::Graphics& g);

  // ---- editing (TimeLineInput.cpp) ----
  void OnLeftButtonDown(WPARAM keys, int x, int y);
  void OnMouseMove(int x, int y);
  void OnLeftButtonUp(int x, int y);
  void OnDoubleClick(int x, int y);
  void OnRightButtonDown(int x, int y);
  void OnKeyDown(int key);
  void ClickSelection(int index, TimeLineHitZone zone);
  void CtrlSelection(int index, TimeLineHitZone zone);
  void ShiftSelection(int index, TimeLineHitZone zone);
  void ClearSelection();
  void TimelineDragStep(int x, int y);
  void StoryboardDragStep(int x, int y);
  void RubberBandStep();
  void CollapseSelection();
  void CloseDurationEditor();
  void OpenDurationEditor(int index, bool transition);
  void MoveEditorCaret(int delta);
  void PlaceEditorCaret(int p);
  void TypeDigit(WCHAR digit);
  int64_t PackPoint(int x, int y) const;

  HWND parent_ = nullptr;
  HWND hwnd_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  Gdiplus::Bitmap* backBuffer_ = nullptr;
  CWin32TimeLineViewPictures* pictures_ = nullptr;
  Gdiplus::Font* font_ = nullptr;
  Layout layout_;
  std::atomic<bool> enabled_{true};

  int hPos_ = 0;
  int vPos_ = 0;
  int contentWidth_ = 0;
  int contentHeight_ = 0;
  int scale_ = 50;           // pixels per second
  int64_t tick_ = 1000000;   // ruler tick, 0.1 s
  tagVideoFrame scratch_{};
  std::vector<int64_t> mediaEnds_;  // taken at the first use while placesHeld_
  bool placesHeld_ = false, endsTaken_ = false;

  // Interaction.
  int hovered_ = -1;
  float pressX_ = 0, pressY_ = 0;
  int pressH_ = 0;
  int pressIndex_ = -1;
  TimeLineHitZone pressZone_ = HitNothing;
  bool pressed_ = false;
  bool moved_ = false;
  bool pressedOnSelected_ = false;
  int64_t dragStart_ = 0;
  int64_t trimStart_ = 0;
  float band_[4] = {};  // rubber band x, y, width, height
  bool dropTarget_ = false;
  int caretKind_ = 0;   // 1 media insertion line, 2 music insertion line, 3 duration editor
  bool sortFlag_ = true;
  Editor editor_;
  uint64_t lastDoubleClick_ = 0;
};
