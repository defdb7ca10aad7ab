// The flat calls of the motion library: argument checks and forwarding to
// the edit session and the motion templates.
#include <functional>

#include "MotionEdit.h"
#include "MotionTemplates.h"

using motiondef::CMotionEditSession;
using motiondef::SessionOf;

namespace {

// Checked only when a point is added: a list of 63 can still grow to 64, a list of 64 takes no
// more.
constexpr size_t kMaxControlPoints = 64;

// Looks up the session behind the opaque handle and runs f on it. When SessionOf gives null, f
// never runs and none is returned, so each caller picks its own failure value. Callers must spell
// out R, because a lambda does not let the compiler deduce the signature of std::function.
template <typename R>
R WithSession(void* edit, R none, const std::function<R(CMotionEditSession&)>& f) {
  CMotionEditSession* s = SessionOf(edit);
  return s ? f(*s) : none;
}

// One helper serves all four state getters through a pointer to member. A result of 0.0 is
// ambiguous: it is a stored zero, a handle without a session or a state that could not be read.
double StateValue(void* edit, double MotionState::*field) {
  return WithSession<double>(edit, 0.0, [&](CMotionEditSession& s) {
    MotionState st;
    return s.GetState(st) ? st.*field : 0.0;
  });
}

// Reads the whole state, replaces one field and writes the whole state back, so the other values
// survive. If the read fails, nothing is written.
BOOL SetStateValue(void* edit, double MotionState::*field, double value) {
  return WithSession<BOOL>(edit, FALSE, [&](CMotionEditSession& s) {
    MotionState st;
    if (!s.GetState(st)) return FALSE;
    st.*field = value;
    // The cast gives both returns the same type, which a lambda without a declared return type
    // needs.
    return BOOL(s.SetState(st));
  });
}

// Here -1 means failure, so a field holding 0 can be told apart from a missing session or change.
int ChangeValue(void* edit, int MotionChange::*field) {
  return WithSession<int>(edit, -1, [&](CMotionEditSession& s) {
    MotionChange c;
    return s.GetChange(c) ? c.*field : -1;
  });
}

// Edits the chosen change (its path included) through f.
BOOL EditChange(void* edit, const std::function<bool(MotionChange&)>& f) {
  return WithSession<BOOL>(edit, FALSE, [&](CMotionEditSession& s) {
    MotionChange c;
    // The order matters: f sees only a change that was really fetched, and SetChange runs only
    // when f agrees. All edits are made on the local copy, so an f that returns false leaves the
    // session as it was.
    return BOOL(s.GetChange(c) && f(c) && s.SetChange(c));
  });
}

// The value goes into the copy as given, so whether it is accepted rests with SetChange.
BOOL SetChangeValue(void* edit, int MotionChange::*field, int value) {
  return EditChange(edit, [&](MotionChange& c) {
    c.*field = value;
    return true;
  });
}

}  // namespace

// Both pointers are needed, as host is dereferenced for the session. The caller owns the result
// and gives it back through OrvoDeinitEditMotion.
void* OrvoInitEditMotionEx(const tagMotionEditHost* host, CMotionClipObject* element) {
  if (!host || !element) return nullptr;
  auto* s = new CMotionEditSession(*host, element);
  s->Open();
  return s;
}

// Deleting null does nothing, so a handle without a session is harmless here. After a real delete
// the handle must not be used again.
void OrvoDeinitEditMotion(void* edit) { delete SessionOf(edit); }

BOOL OrvoPlayMotion(void* edit) {
  return WithSession<BOOL>(edit, FALSE, [](CMotionEditSession& s) { return BOOL(s.Play()); });
}

BOOL OrvoStopMotion(void* edit) {
  return WithSession<BOOL>(edit, FALSE, [](CMotionEditSession& s) { return BOOL(s.Stop()); });
}

BOOL QVRestoreMotionContext(void* edit) {
  return WithSession<BOOL>(edit, FALSE, [](CMotionEditSession& s) { return BOOL(s.Restore()); });
}

// TRUE means only that there was a session to pass the size to.
BOOL OrvoResizeStoryBoard(int width, int height, void* edit) {
  return WithSession<BOOL>(edit, FALSE, [&](CMotionEditSession& s) {
    s.ResizeStoryboard(width, height);
    return TRUE;
  });
}

double OrvoGetMotionPositionX(void* edit) { return StateValue(edit, &MotionState::x); }
double OrvoGetMotionPositionY(void* edit) { return StateValue(edit, &MotionState::y); }
double OrvoGetMotionZoom(void* edit) { return StateValue(edit, &MotionState::zoom); }
double OrvoGetMotionRotate(void* edit) { return StateValue(edit, &MotionState::rotate); }
BOOL OrvoSetMotionPositionX(double x, void* edit) { return SetStateValue(edit, &MotionState::x, x); }
BOOL OrvoSetMotionPositionY(double y, void* edit) { return SetStateValue(edit, &MotionState::y, y); }
BOOL OrvoSetMotionZoom(double zoom, void* edit) { return SetStateValue(edit, &MotionState::zoom, zoom); }
// The angle is forwarded as given; it is not brought into one turn here.
BOOL OrvoSetMotionRotate(double degrees, void* edit) { return SetStateValue(edit, &MotionState::rotate, degrees); }

int OrvoGetMotionPathStyle(void* edit) { return ChangeValue(edit, &MotionChange::pathStyle); }
int OrvoGetMotionRotateStyle(void* edit) { return ChangeValue(edit, &MotionChange::rotateStyle); }
int OrvoGetMotionZoomStyle(void* edit) { return ChangeValue(edit, &MotionChange::zoomStyle); }
int OrvoGetMotionEffectStyle(void* edit) { return ChangeValue(edit, &MotionChange::effectStyle); }
BOOL OrvoSetMotionPathStyle(int style, void* edit) { return SetChangeValue(edit, &MotionChange::pathStyle, style); }
BOOL OrvoSetMotionRotateStyle(int style, void* edit) {
  return SetChangeValue(edit, &MotionChange::rotateStyle, style);
}
BOOL OrvoSetMotionZoomStyle(int style, void* edit) { return SetChangeValue(edit, &MotionChange::zoomStyle, style); }
BOOL OrvoSetMotionEffectStyle(int style, void* edit) {
  return SetChangeValue(edit, &MotionChange::effectStyle, style);
}

// Change k leads from state k to state k + 1: with change 1 chosen, start is state 1 and end is
// state 2. On failure neither output is written.
BOOL OrvoGetPathEndPoint(OrvoPoint* start, OrvoPoint* end, void* edit) {
  return WithSession<BOOL>(edit, FALSE, [&](CMotionEditSession& s) {
    ObjectMotion m;
    if (!start || !end || !s.GetMotion(m)) return FALSE;
    const size_t k = size_t(s.ChosenChange());
    *start = {m.states[k].x, m.states[k].y};
    *end = {m.states[k + 1].x, m.states[k + 1].y};
    return TRUE;
  });
}

// Only x and y of the two states change; their zoom and rotation stay. Neighbouring changes share
// a state, so moving the end of change 0 also moves the start of change 1.
BOOL OrvoSetPathEndPoint(const OrvoPoint* start, const OrvoPoint* end, void* edit) {
  return WithSession<BOOL>(edit, FALSE, [&](CMotionEditSession& s) {
    const size_t k = size_t(s.ChosenChange());
    // The null checks come first, so the lambda never runs with a missing point.
    return BOOL(start && end && s.EditMotion([&](ObjectMotion& m) {
      m.states[k].x = start->x;
      m.states[k].y = start->y;
      m.states[k + 1].x = end->x;
      m.states[k + 1].y = end->y;
      return true;
    }));
  });
}

int OrvoGetPathType(void* edit) { return ChangeValue(edit, &MotionChange::pathType); }
BOOL OrvoSetPathType(int type, void* edit) { return SetChangeValue(edit, &MotionChange::pathType, type); }

// 0 is a change without control points, -1 a failure.
int OrvoGetPathControlPointCount(void* edit) {
  return WithSession<int>(edit, -1, [](CMotionEditSession& s) {
    MotionChange c;
    return s.GetChange(c) ? int(c.controlPoints.size()) : -1;
  });
}

BOOL OrvoGetPathControlPoint(OrvoPoint* point, int index, void* edit) {
  return WithSession<BOOL>(edit, FALSE, [&](CMotionEditSession& s) {
    MotionChange c;
    if (!point || !s.GetChange(c) || index < 0 || size_t(index) >= c.controlPoints.size()) return FALSE;
    *point = c.controlPoints[size_t(index)];
    return TRUE;
  });
}

// Replaces a point in place. An index equal to the count is refused, so the list grows only
// through OrvoAddPathControlPoint.
BOOL OrvoSetPathControlPoint(const OrvoPoint* point, int index, void* edit) {
  return EditChange(edit, [&](MotionChange& c) {
    if (!point || index < 0 || size_t(index) >= c.controlPoints.size()) return false;
    c.controlPoints[size_t(index)] = *point;
    return true;
  });
}

int OrvoAddPathControlPoint(const OrvoPoint* point, void* edit) {
  int added = -1;
  EditChange(edit, [&](MotionChange& c) {
    if (!point || c.controlPoints.size() >= kMaxControlPoints) return false;
    c.controlPoints.push_back(*point);
    added = int(c.controlPoints.size()) - 1;
    return true;
  });
  return added;
}

// Later points move down by one: after deleting index 0 of three, the former point 1 answers to
// index 0.
BOOL OrvoDeletePathControlPoint(int index, void* edit) {
  return EditChange(edit, [&](MotionChange& c) {
    if (index < 0 || size_t(index) >= c.controlPoints.size()) return false;
    c.controlPoints.erase(c.controlPoints.begin() + index);
    return true;
  });
}

int OrvoGetMotionSynchronousType(void* edit) {
  return WithSession<int>(edit, -1, [](CMotionEditSession& s) { return s.SynchronousType(); });
}

// The templates belong to the library and not to a session, so these calls take no edit handle.
// Index and id are different numbers: the built-in template at index 0 has id 1.
int QVGetMotionTemplateCount() { return motiondef::MotionTemplates().Count(); }
const WCHAR* QVGetMotionTemplateName(int index) { return motiondef::MotionTemplates().NameAt(index); }
const WCHAR* QVGetMotionTemplateDesc(int index) { return motiondef::MotionTemplates().DescriptionAt(index); }
CQVMemoryStream* QVGetMotionTemplateIconData(int index) { return motiondef::MotionTemplates().NewIconStreamAt(index); }
unsigned QVGetMotionTemplateID(int index) { return motiondef::MotionTemplates().IdAt(index); }
int QVGetMotionTemplateObjectCount(int index) { return motiondef::MotionTemplates().ObjectCountAt(index); }

// A null or empty name is refused with -1 before the handle is even looked at.
int QVSaveAsTemplate(const WCHAR* name, const WCHAR* iconPath, void* edit, int kind) {
  if (!name || !*name) return -1;
  return WithSession<int>(edit, -1, [&](CMotionEditSession& s) { return s.SaveTemplate(name, iconPath, kind); });
}

// Takes a template's id, not its index in the list.
BOOL QVCopyFromTemplateEx(unsigned id, void* edit) {
  return WithSession<BOOL>(edit, FALSE, [&](CMotionEditSession& s) { return BOOL(s.ApplyTemplate(id)); });
}

BOOL QVDeleteMotionTemplateEx(unsigned id) { return motiondef::MotionTemplates().Delete(id); }
