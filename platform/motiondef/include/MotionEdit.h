#pragma once
// Edit sessions of the motion and styles dialogs. A session edits one
// element in place: it plays the element in the host's preview window,
// draws a storyboard into the host's storyboard window, takes drags, wheel
// turns and right-button drags on the preview as moves, zooms and turns,
// and tells the host through its callback:
//   101 the edited position changed (first x, second y)
//   102 the zoom changed (first value)
//   103 the rotation changed (first value)
//   104 the storyboard choice changed (motion: first 0 for a state, 1 for a
//       change; styles: first 0), second the item
//   110 the preview has played to its end (on the player's thread)
// Every call but the callback's 110 happens on the GUI thread. A session
// works without windows too (nothing drawn, the preview plays headless).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "MotionClipObject.h"

struct HWND__;
using HWND = HWND__*;
class CStreamPreview;
class CQVMemoryStream;

typedef void(QV_STDCALL* OrvoMotionEditCallback)(int code, double first, double second, void* user);

struct tagMotionEditHost {
  OrvoMotionEditCallback callback;  // may be null
  void* user;
  HWND preview;     // may be null
  HWND storyboard;  // may be null
};

constexpr int kMotionEditPosition = 101;
constexpr int kMotionEditZoom = 102;
constexpr int kMotionEditRotate = 103;
constexpr int kMotionEditChoice = 104;
constexpr int kMotionEditPlayEnd = 110;

namespace motiondef {

class PreviewFeed;
class EditWindows;

class QV_API CMotionEditSession {
 public:
  CMotionEditSession(const tagMotionEditHost& host, CMotionClipObject* element);
  virtual ~CMotionEditSession();
  CMotionEditSession(const CMotionEditSession&) = delete;
  CMotionEditSession& operator=(const CMotionEditSession&) = delete;

  // Makes the preview and the storyboard; call once after construction.
  void Open();
  CMotionClipObject* Element() const { return element_; }
  // The session's own windows inside the host's (null without them).
  HWND PreviewWindow() const;
  HWND StoryboardWindow() const;

  // The preview plays the element's span from its start; Stop goes back to
  // showing the chosen state.
  bool Play();
  bool Stop();
  bool Playing() const { return playing_; }

  // The storyboard: motion sessions show the states and, between them, the
  // changes; style sessions show the objects.
  virtual int ItemCount();
  virtual bool ItemIsWide(int item);  // a picture cell, or a narrow change cell
  virtual void DrawItem(int item, const tagVideoFrame& cell);
  int ChosenItem() const { return chosen_; }
  // As a click on the item does: choose it, tell the host (104), show it.
  virtual void ChooseItem(int item);
  void ResizeStoryboard(int width, int height);

  // The object whose motion is edited.
  virtual int EditedObject();
  // The state and the change the motion calls work on: the chosen state,
  // and the chosen change (with a state chosen, the change leaving it).
  virtual int ChosenState();
  int ChosenChange();

  // The edited object's motion; EditMotion changes it through f (false:
  // leave it) and the preview follows.
  bool GetMotion(ObjectMotion& motion);
  bool EditMotion(const std::function<bool(ObjectMotion&)>& f);
  bool GetState(MotionState& state);
  bool SetState(const MotionState& state);
  bool GetChange(MotionChange& change);
  bool SetChange(const MotionChange& change);
  int SynchronousType();

  // Templates and going back (QVCopyFromTemplateEx, QVSaveAsTemplate,
  // QVRestoreMotionContext): the motion session applies motion templates
  // to the edited object and saves its motion; SaveTemplate gives the new
  // template's index, -1 on failure.
  virtual bool ApplyTemplate(unsigned id);
  virtual int SaveTemplate(const WCHAR* name, const WCHAR* iconPath, int kind);
  virtual bool Restore();

  // Preview input, as fractions of the frame, a zoom factor and degrees.
  virtual void MoveBy(double dx, double dy);
  virtual void ZoomBy(double factor);
  virtual void TurnBy(double degrees);

  // From the player's thread when the preview reached its end.
  void PlayEnded();

 protected:
  void Notify(int code, double first, double second);
  // After an edit of the element, the preview and the storyboard follow:
  // motions only, or the objects themselves.
  void MotionEdited();
  void ObjectsEdited();
  // The time the preview shows while not playing.
  virtual int64_t ChosenTime();
  void ShowChosen();
  void RedrawStoryboard();
  void SetChosen(int item) { chosen_ = item; }
  // Ends the preview's thread; a derived session calls it first in its
  // destructor, as the thread calls back into the session.
  void ClosePlayer();
  CMotionClipObject* element_;

 private:
  tagMotionEditHost host_;
  CMotionContext opened_;  // the element's motion when the session began
  std::atomic<int> chosen_{0};  // read on the player's thread too
  std::atomic<bool> playing_{false};
  std::unique_ptr<PreviewFeed> feed_;
  std::unique_ptr<EditWindows> windows_;
  // Set once by Open and deleted by the destructor, while the player's
  // thread may still read it from a notice.
  CStreamPreview* player_ = nullptr;
};

// The session behind a handle, or null.
QV_API CMotionEditSession* SessionOf(void* edit);

}  // namespace motiondef

// Motion edit sessions; every call takes the handle last and does nothing
// (0, false or -1) for a null one.
QV_EXTERN_C QV_API void* QV_STDCALL OrvoInitEditMotionEx(const tagMotionEditHost* host, CMotionClipObject* element);
QV_EXTERN_C QV_API void QV_STDCALL OrvoDeinitEditMotion(void* edit);
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoPlayMotion(void* edit);
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoStopMotion(void* edit);
QV_EXTERN_C QV_API BOOL QV_STDCALL QVRestoreMotionContext(void* edit);
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoResizeStoryBoard(int width, int height, void* edit);

QV_EXTERN_C QV_API double QV_STDCALL OrvoGetMotionPositionX(void* edit);
QV_EXTERN_C QV_API double QV_STDCALL OrvoGetMotionPositionY(void* edit);
QV_EXTERN_C QV_API double QV_STDCALL OrvoGetMotionZoom(void* edit);
QV_EXTERN_C QV_API double QV_STDCALL OrvoGetMotionRotate(void* edit);
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoSetMotionPositionX(double x, void* edit);
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoSetMotionPositionY(double y, void* edit);
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoSetMotionZoom(double zoom, void* edit);
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoSetMotionRotate(double degrees, void* edit);

// Styles of the chosen change, 0..3 (MotionStyle); -1 for a null handle.
QV_EXTERN_C QV_API int QV_STDCALL OrvoGetMotionPathStyle(void* edit);
QV_EXTERN_C QV_API int QV_STDCALL OrvoGetMotionRotateStyle(void* edit);
QV_EXTERN_C QV_API int QV_STDCALL OrvoGetMotionZoomStyle(void* edit);
QV_EXTERN_C QV_API int QV_STDCALL OrvoGetMotionEffectStyle(void* edit);
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoSetMotionPathStyle(int style, void* edit);
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoSetMotionRotateStyle(int style, void* edit);
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoSetMotionZoomStyle(int style, void* edit);
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoSetMotionEffectStyle(int style, void* edit);

// The path of the chosen change: its end points are the positions of the
// states on either side.
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoGetPathEndPoint(OrvoPoint* start, OrvoPoint* end, void* edit);
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoSetPathEndPoint(const OrvoPoint* start, const OrvoPoint* end, void* edit);
QV_EXTERN_C QV_API int QV_STDCALL OrvoGetPathType(void* edit);
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoSetPathType(int type, void* edit);
QV_EXTERN_C QV_API int QV_STDCALL OrvoGetPathControlPointCount(void* edit);
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoGetPathControlPoint(OrvoPoint* point, int index, void* edit);
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoSetPathControlPoint(const OrvoPoint* point, int index, void* edit);
// The index of the new point, -1 when it cannot be added.
QV_EXTERN_C QV_API int QV_STDCALL OrvoAddPathControlPoint(const OrvoPoint* point, void* edit);
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoDeletePathControlPoint(int index, void* edit);

// The synchronous type of the edited object; -1 for a null handle.
QV_EXTERN_C QV_API int QV_STDCALL OrvoGetMotionSynchronousType(void* edit);

// Motion templates by index (built-in ones first): 0, null or -1 outside
// them. Icon data is a new stream the caller frees with BKFreeMemoryStream.
QV_EXTERN_C QV_API int QV_STDCALL QVGetMotionTemplateCount();
QV_EXTERN_C QV_API const WCHAR* QV_STDCALL QVGetMotionTemplateName(int index);
QV_EXTERN_C QV_API const WCHAR* QV_STDCALL QVGetMotionTemplateDesc(int index);
QV_EXTERN_C QV_API CQVMemoryStream* QV_STDCALL QVGetMotionTemplateIconData(int index);
QV_EXTERN_C QV_API unsigned QV_STDCALL QVGetMotionTemplateID(int index);
QV_EXTERN_C QV_API int QV_STDCALL QVGetMotionTemplateObjectCount(int index);
// Saves what the session edits as a template (kind 1: the edited object's
// motion; 0: a style, in a style session); the new template's index in its
// list, or -1.
QV_EXTERN_C QV_API int QV_STDCALL QVSaveAsTemplate(const WCHAR* name, const WCHAR* iconPath, void* edit, int kind);
// Applies a template to what the session edits: a motion template in a
// motion session, a style template in a style session.
QV_EXTERN_C QV_API BOOL QV_STDCALL QVCopyFromTemplateEx(unsigned id, void* edit);
// Deletes a user motion template; built-in ones stay.
QV_EXTERN_C QV_API BOOL QV_STDCALL QVDeleteMotionTemplateEx(unsigned id);
