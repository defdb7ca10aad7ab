#pragma once
// The three effect catalogues (entrance, remain, exit) and dispatch. A row
// joins an effect id (what contexts, project files and templates store), the
// English name the editor shows and the renderer that draws it; a row's
// position is what the editor's lists call an index. Renderer families
// register their rows from their own files (TextEffectFamily below), so a
// row whose family is not built has no renderer and dispatches to 0.
#include <cstddef>
#include <cstdint>

#include "TextEffect.h"

struct tagVideoFrame;

// Draws the caption for one phase at phase-local time t of dur (100-ns
// units). 1 when drawn or nothing to draw, 0 when an operation on the
// frame's graphics failed.
using TextEffectRenderer = int (*)(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption,
                                   tagOrvoFont* font, int64_t t, int64_t dur);

enum class TextEffectPhase { Entrance = 0, Remain = 1, Exit = 2 };

// A catalogue row's static part.
struct tagTextEffectRow {
  uint32_t id;
  const WCHAR* name;
};

// One catalogue: a static, read-only table of rows.
class CTextElementMgr {
 public:
  CTextElementMgr(TextEffectPhase phase, const tagTextEffectRow* rows, int count);
  virtual ~CTextElementMgr();
  CTextElementMgr(const CTextElementMgr&) = delete;
  CTextElementMgr& operator=(const CTextElementMgr&) = delete;

  TextEffectPhase GetPhase() const { return phase_; }
  int GetCount() const { return count_; }
  // Null and 0 out of range.
  const WCHAR* GetName(int position) const;
  uint32_t GetID(int position) const;
  // The first row with the id; null or -1 when none.
  const WCHAR* GetNameByID(uint32_t id) const;
  int FindPosition(uint32_t id) const;
  // The renderer a family registered for the row's id; null when its
  // family is not built (or the position is out of range).
  TextEffectRenderer GetRenderer(int position) const;

 private:
  TextEffectPhase phase_;
  const tagTextEffectRow* rows_;
  int count_;
};

// The catalogue of a phase, alive for the life of the library.
CTextElementMgr& TextEffectCatalogue(TextEffectPhase phase);

// Finds the first row with the base's effect id and runs its renderer. No
// such row, or no renderer, gives 0; so does an exception from a renderer
// (an allocation that failed), which never leaves this call.
int DispatchTextEffect(const CTextElementMgr& catalogue, CTextEffectBase* base, const tagVideoFrame& frame,
                       const WCHAR* caption, tagOrvoFont* font, int64_t t, int64_t dur);

// One registered renderer: the catalogue and id of the row it draws.
struct TextEffectRegistration {
  TextEffectPhase phase;
  uint32_t id;
  TextEffectRenderer renderer;
};

// A renderer family's rows. Each family file defines one object of this
// type at namespace scope; it links itself into the list the catalogues
// read while the library loads, before any caller can draw.
class TextEffectFamily {
 public:
  template <size_t N>
  explicit TextEffectFamily(const TextEffectRegistration (&rows)[N]) : TextEffectFamily(rows, N) {}
  TextEffectFamily(const TextEffectRegistration* rows, size_t count);
  TextEffectFamily(const TextEffectFamily&) = delete;
  TextEffectFamily& operator=(const TextEffectFamily&) = delete;

  const TextEffectRegistration* rows() const { return rows_; }
  size_t count() const { return count_; }
  const TextEffectFamily* next() const { return next_; }
  // The families linked so far, last registered first.
  static const TextEffectFamily* First();

 private:
  const TextEffectRegistration* rows_;
  size_t count_;
  const TextEffectFamily* next_;
};
