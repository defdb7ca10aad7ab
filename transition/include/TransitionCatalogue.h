#pragma once
// The fixed catalogue of the library's 219 transitions and the dispatcher
// that renders one result frame by id.
//
// The table (ids and names) is data; each renderer family fills in the
// render functions of its own rows from its own file with a
// TransitionFamily object, so adding a family is one new file. A row whose
// family is not built renders by the unknown-id rule.
#include <cstdint>
#include <initializer_list>
#include <span>

#include "TransitionTypes.h"
#include "win32/wintypes.h"

struct TransitionEntry {
  int32_t id;
  const WCHAR* name;  // static English text, shown to the user
  TransitionProc render;
};

inline constexpr int kTransitionCount = 219;

// The catalogue in its fixed order (the order of the default favourites).
std::span<const TransitionEntry> TransitionTable();
// The first row with the id; null when there is none.
const TransitionEntry* FindTransition(int32_t id);

// Renders one result frame by id on the caller's thread. Positions outside
// 0..duration are taken as the nearer end (a negative duration as 0). An id
// without a renderer gets what "None" would show and the result false, so
// the caller still has a frame but learns the id was not rendered; null
// frames give false and write nothing.
bool DispatchTransition(const tagTransitionFrames* frames, const tagTransitionParam* param);

// "None": A while 2 x position < duration, B from then on.
bool QV_STDCALL RenderNone(const tagTransitionFrames* frames, int64_t duration, int64_t position);

// One row a renderer family supplies.
struct FamilyRow {
  int32_t id;
  TransitionProc render;
};

// Sets the render function of a catalogue row; false (and nothing changes)
// when the id is not in the catalogue or the row already has one.
bool RegisterTransitionRenderer(int32_t id, TransitionProc render);

// A family's rows, registered while the library loads: a namespace-scope
// object in the family's file. Any list of rows with id and render serves.
class TransitionFamily {
 public:
  TransitionFamily(std::initializer_list<FamilyRow> rows) { Register(rows); }
  template <class Rows>
  explicit TransitionFamily(const Rows& rows) {
    Register(rows);
  }
  TransitionFamily(const TransitionFamily&) = delete;
  TransitionFamily& operator=(const TransitionFamily&) = delete;

 private:
  template <class Rows>
  static void Register(const Rows& rows) {
    for (const auto& row : rows) RegisterTransitionRenderer(row.id, row.render);
  }
};
