// The style edit session and its flat calls.
#include "StyleEdit.h"

#include <functional>

#include "QVMemoryStream.h"
#include "StyleTemplates.h"
#include "VideoFrame.h"

namespace {

// Recasts the motion session so that a storyboard item is a whole object and not a state or a
// change. The base class supplies the windows, the player and the callbacks; the overrides tell it
// what the items are and turn a drag into an edit of all the states of the chosen object.
class CStyleEditSession : public motiondef::CMotionEditSession {
 public:
  CStyleEditSession(const tagMotionEditHost& host, CMultiClipObject* element)
      : CMotionEditSession(host, element), multi_(element) {
    // The record is taken before any edit, so Restore has the element as it was at the opening.
    if (!multi_->WriteToStream(&opened_)) opened_.Seek(0, QVSeekBegin);
  }
  // The player is closed while this class's members and overrides still exist; once the base
  // destructor runs, virtual calls no longer reach them.
  ~CStyleEditSession() override { ClosePlayer(); }

  CMultiClipObject& Multi() { return *multi_; }
  int ActiveObject() { return Playing() ? -1 : ChosenItem(); }

  int ItemCount() override { return multi_->GetMotionObjectCount(); }
  // Objects have no narrow change cells between them, so each gets a full cell.
  bool ItemIsWide(int) override { return true; }

  void DrawItem(int item, const tagVideoFrame& cell) override {
    CClipObject* clip = multi_->GetMotionClipObject(item);
    tagVideoFrame picture{};
    if (!clip || !mallocFrame(picture, cell.width, cell.height)) return;
    // Zero is fully transparent, so the cell's background shows wherever the object's first frame
    // draws nothing.
    fillFrame(picture, 0);
    if (clip->GetFirstFrame(picture)) blendFrame(cell, picture);
    // Freed whether or not a frame was drawn; the return above leaves before there is anything to
    // free.
    freeFrame(picture);
  }

  void ChooseItem(int item) override {
    if (item < 0 || item >= ItemCount()) return;
    // The choice is stored before the host is told, so a host that asks for the active object
    // inside the callback gets the new one.
    SetChosen(item);
    Notify(kMotionEditChoice, 0, item);
    ShowChosen();
    RedrawStoryboard();
  }

  int EditedObject() override { return ChosenItem(); }
  int ChosenState() override { return 0; }

  // The active object moves, zooms and turns as a whole: every state alike.
  void MoveBy(double dx, double dy) override {
    // The same offset goes to each state, so the path keeps its shape: x from 0.15 to -0.15 moved
    // by 0.1 becomes 0.25 to -0.05.
    EditAll(
        [&](MotionState& s) {
          s.x += dx;
          s.y += dy;
        },
        kMotionEditPosition);
  }
  void ZoomBy(double factor) override {
    // A factor of zero or less would collapse or flip the object and is ignored. Zooms of 1 and
    // 1.25 times 1.1 become 1.1 and 1.375, still in the same ratio.
    if (factor > 0) EditAll([&](MotionState& s) { s.zoom *= factor; }, kMotionEditZoom);
  }
  void TurnBy(double degrees) override {
    EditAll([&](MotionState& s) { s.rotate += degrees; }, kMotionEditRotate);
  }

  bool ApplyTemplate(unsigned id) override {
    if (!multi_->ApplyTemplate(id)) return false;
    // The new style may have fewer objects than the old one, so a choice of object 3 could lie
    // outside it; object 0 always exists.
    SetChosen(0);
    ObjectsEdited();
    return true;
  }

  int SaveTemplate(const WCHAR* name, const WCHAR* iconPath, int kind) override {
    if (kind != TemplateKindStyle) return CMotionEditSession::SaveTemplate(name, iconPath, kind);
    const unsigned id = multi_->SaveAsTemplate(name, iconPath, kind);
    // The store gives ids, but callers expect an index, with -1 for a failed save.
    return id ? multistyles::StyleTemplates().IndexOf(id) : -1;
  }

  bool Restore() override {
    // Writing, or an earlier restore, left the stream at its end; rewinding lets the session be
    // restored more than once.
    opened_.Seek(0, QVSeekBegin);
    if (!multi_->ReadFromStream(&opened_)) return false;
    SetChosen(0);
    ObjectsEdited();
    return true;
  }

  // An edit of the objects' files or sound; the preview follows.
  bool Objects(bool changed) {
    if (changed) ObjectsEdited();
    return changed;
  }
  // Like Objects, but for edits of timing and movement, which leave the files and the sound alone.
  bool Motions(bool changed) {
    if (changed) MotionEdited();
    return changed;
  }

 protected:
  // Goes with ChosenState: the object stands for itself at its first state, which is at time 0.
  int64_t ChosenTime() override { return 0; }

 private:
  // Runs f on each state of the edited object and reports the first state as it is after the edit.
  // When EditMotion refuses, the host hears nothing.
  void EditAll(const std::function<void(MotionState&)>& f, int code) {
    MotionState first;
    if (!EditMotion([&](ObjectMotion& m) {
          for (MotionState& s : m.states) f(s);
          first = m.states.front();
          return true;
        }))
      return;
    // A position needs both numbers; zoom and rotation send one value and a zero.
    if (code == kMotionEditPosition)
      Notify(code, first.x, first.y);
    else
      Notify(code, code == kMotionEditZoom ? first.zoom : first.rotate, 0);
  }

  // Not owned; the element must outlive the session.
  CMultiClipObject* multi_;
  CQVMemoryStream opened_;  // the element's record when the session began
};

// The cast fails for a plain motion session as well as for a null one, so the style calls answer
// none for both. R is named at each call, which lets a lambda convert to the std::function.
template <typename R>
R WithStyle(void* edit, R none, const std::function<R(CStyleEditSession&)>& f) {
  auto* s = dynamic_cast<CStyleEditSession*>(motiondef::SessionOf(edit));
  return s ? f(*s) : none;
}

}  // namespace

void* OrvoInitEditMultiObjectEx(const tagMotionEditHost* host, CMultiClipObject* element, int) {
  if (!host || !element) return nullptr;
  auto* s = new CStyleEditSession(*host, element);
  // Opened after construction, when virtual calls reach the overrides of this class.
  s->Open();
  // The handle travels as void*, so it is made from the base pointer, the type that the motion
  // library's calls work with.
  return static_cast<motiondef::CMotionEditSession*>(s);
}

void OrvoDeinitEditMultiObject(void* edit) { delete motiondef::SessionOf(edit); }

BOOL WYRestoreMultiStyles(void* edit) {
  return WithStyle<BOOL>(edit, FALSE, [](CStyleEditSession& s) { return BOOL(s.Restore()); });
}

int WYGetActiveObjectIndex(void* edit) {
  return WithStyle<int>(edit, -1, [](CStyleEditSession& s) { return s.ActiveObject(); });
}

int WYGetStyleObjectCount(void* edit) {
  return WithStyle<int>(edit, 0, [](CStyleEditSession& s) { return s.Multi().GetMotionObjectCount(); });
}

int WYGetStyleSynchronizeType(int object, void* edit) {
  return WithStyle<int>(edit, -1, [&](CStyleEditSession& s) { return s.Multi().GetSynchronousType(object); });
}

BOOL WYSetStyleSynchronizeType(int type, int object, void* edit) {
  return WithStyle<BOOL>(edit, FALSE, [&](CStyleEditSession& s) {
    // A refused type changes nothing and triggers no refresh; the same pattern serves the sound
    // calls below.
    return BOOL(s.Motions(s.Multi().SetSynchronousType(type, object)));
  });
}

BOOL WYObjectAudioExist(int object, void* edit) {
  return WithStyle<BOOL>(edit, FALSE, [&](CStyleEditSession& s) { return BOOL(s.Multi().ObjectAudioExist(object)); });
}

BOOL WYObjectAudioValidate(int object, void* edit) {
  return WithStyle<BOOL>(edit, FALSE,
                         [&](CStyleEditSession& s) { return BOOL(s.Multi().ObjectAudioValidate(object)); });
}

BOOL WYSetObjectAudioValidate(BOOL on, int object, void* edit) {
  return WithStyle<BOOL>(edit, FALSE, [&](CStyleEditSession& s) {
    // Any nonzero BOOL counts as on.
    return BOOL(s.Objects(s.Multi().SetObjectAudioValidate(on != FALSE, object)));
  });
}

int WYGetObjectAudioVolume(int object, void* edit) {
  return WithStyle<int>(edit, 0, [&](CStyleEditSession& s) { return s.Multi().GetObjectAudioVolume(object); });
}

BOOL WYSetObjectAudioVolume(int volume, int object, void* edit) {
  return WithStyle<BOOL>(edit, FALSE, [&](CStyleEditSession& s) {
    return BOOL(s.Objects(s.Multi().SetObjectAudioVolume(volume, object)));
  });
}

int OrvoUpdateMotionClipFile(int object, const WCHAR* path, void* edit) {
  return WithStyle<int>(edit, 0, [&](CStyleEditSession& s) {
    // The tests run from left to right, so a null path or object 0 is turned away before the
    // element is touched.
    return int(s.Objects(path && object > 0 && s.Multi().UpdateClipObject(object, path)));
  });
}
