#pragma once
// The settings of one animated caption: its text, font, how its effect time
// follows its track item, and the entrance, remain and exit phases, each
// naming an effect of its phase's catalogue. DoTextEffect draws the caption
// onto a frame at a time of the item.
#include <cstdint>

#include "ElementObject.h"
#include "OrvoTypes.h"
#include "win32/wintypes.h"

class CQVMemoryStream;
struct tagVideoFrame;

// All three are 32-bit in memory and in records; values outside the named
// ones are stored and copied as they are.
enum class TextPosition : int32_t { Near = 0, Center = 1, Far = 2, Custom = 3 };
enum class TextDirection : int32_t { None = 0, Left = 1, Top = 2, Right = 3, Bottom = 4 };
enum class SynchronousType : int32_t { Truncated = 0, Loop = 1, Stretch = 2 };

// Characters in a caption buffer, its terminator included.
constexpr int kTextEffectCaptionUnits = 1024;
// 1 s in the 100-ns units of every duration and time.
constexpr int64_t kTextEffectDefaultDuration = 10000000;

// One phase: the effect id of a row of the phase's catalogue, its duration,
// slide direction and anchor.
class QV_API CTextEffectBase : public CMBPersistence {
 public:
  CTextEffectBase();
  CTextEffectBase(const CTextEffectBase& other);
  // Copies src, or takes the defaults when src is null.
  explicit CTextEffectBase(const CTextEffectBase* src);
  ~CTextEffectBase() override;

  CTextEffectBase& operator=(const CTextEffectBase& other);

  // The "Text Effect Base" record, 74 bytes.
  bool ReadFromStream(CQVMemoryStream* stream) override;
  bool WriteToStream(CQVMemoryStream* stream) override;

  unsigned GetTextEffectID() const { return id_; }
  void SetTextEffectID(unsigned id) { id_ = id; }
  int64_t GetDuration() const { return duration_; }
  void SetDuration(int64_t duration) { duration_ = duration; }
  TextDirection GetTextDirection() const { return direction_; }
  void SetTextDirection(TextDirection direction) { direction_ = direction; }
  TextPosition GetAlignment() const { return alignment_; }
  void SetAlignment(TextPosition position) { alignment_ = position; }
  TextPosition GetLineAlignment() const { return lineAlignment_; }
  void SetLineAlignment(TextPosition position) { lineAlignment_ = position; }
  // Fractions of the frame's width and height, used by Custom positions.
  void SetCustomHPos(double x) { customX_ = x; }
  void SetCustomVPos(double y) { customY_ = y; }
  OrvoPoint GetCustomPosition() const { return {customX_, customY_}; }

 private:
  unsigned id_ = 0;
  int64_t duration_ = kTextEffectDefaultDuration;
  TextDirection direction_ = TextDirection::None;
  TextPosition alignment_ = TextPosition::Near;
  TextPosition lineAlignment_ = TextPosition::Near;
  double customX_ = 0;
  double customY_ = 0;
};

// One caption item of a text track. Virtual operations are declared in slot
// order after the element's.
class QV_API CTextEffectContext : public CElementObject {
 public:
  // "Input Text" in "Arial" 14, opaque black, Loop, phases at their defaults.
  CTextEffectContext();
  CTextEffectContext(const CTextEffectContext& other);
  // Copies src; with null, the defaults with the caption "Demo Text".
  explicit CTextEffectContext(const CTextEffectContext* src);
  ~CTextEffectContext() override;

  // The element record, then the "TEXT EFFECT CONTEXT" record (2394 bytes).
  // A read either takes the whole record or changes nothing and leaves the
  // stream where the element record began.
  bool ReadFromStream(CQVMemoryStream* stream) override;
  bool WriteToStream(CQVMemoryStream* stream) override;

  using CElementObject::operator=;
  // Replaces the element part too (track times and selection included).
  virtual CTextEffectContext& operator=(const CTextEffectContext& other);

  // Index: the position in the phase's catalogue of the stored id (-1 when
  // no row has it); setting a position out of range stores id 0 ("None").
  virtual int GetEntranceIndex();
  virtual int64_t GetEntranceDuration();
  virtual TextDirection GetEntranceDirection();
  virtual TextPosition GetEntranceHPosition();
  virtual double GetEntranceCustomHPos();
  virtual TextPosition GetEntranceVPosition();
  virtual double GetEntranceCustomVPos();
  virtual void SetEntranceIndex(int position);
  virtual void SetEntranceDuration(int64_t duration);
  virtual void SetEntranceDirection(TextDirection direction);
  virtual void SetEntranceHPosition(TextPosition position);
  virtual void SetEntranceCustomHPos(double x);
  virtual void SetEntranceVPosition(TextPosition position);
  virtual void SetEntranceCustomVPos(double y);

  virtual int GetRemainIndex();
  virtual int64_t GetRemainDuration();
  virtual TextDirection GetRemainDirection();
  virtual TextPosition GetRemainHPosition();
  virtual double GetRemainCustomHPos();
  virtual TextPosition GetRemainVPosition();
  virtual double GetRemainCustomVPos();
  virtual void SetRemainIndex(int position);
  virtual void SetRemainDuration(int64_t duration);
  virtual void SetRemainDirection(TextDirection direction);
  virtual void SetRemainHPosition(TextPosition position);
  virtual void SetRemainCustomHPos(double x);
  virtual void SetRemainVPosition(TextPosition position);
  virtual void SetRemainCustomVPos(double y);

  virtual int GetExitIndex();
  virtual int64_t GetExitDuration();
  virtual TextDirection GetExitDirection();
  virtual TextPosition GetExitHPosition();
  virtual double GetExitCustomHPos();
  virtual TextPosition GetExitVPosition();
  virtual double GetExitCustomVPos();
  virtual void SetExitIndex(int position);
  virtual void SetExitDuration(int64_t duration);
  virtual void SetExitDirection(TextDirection direction);
  virtual void SetExitHPosition(TextPosition position);
  virtual void SetExitCustomHPos(double x);
  virtual void SetExitVPosition(TextPosition position);
  virtual void SetExitCustomVPos(double y);

  virtual SynchronousType GetSynchronousType();
  virtual void SetSynchronousType(SynchronousType type);
  // Points into the context's own buffer: valid until the caption changes.
  virtual const WCHAR* GetEffectCaption();
  // Null does nothing; a text of 1024 characters or more keeps its first 1023.
  virtual void SetEffectCaption(const WCHAR* text);
  // Null does nothing.
  virtual void GetFont(tagOrvoFont* out);
  virtual void SetFont(const tagOrvoFont* font);

  // Draws the caption as it shows at time t (100-ns units since the item's
  // start) of an item trackLength long. Nonzero when the phase's renderer
  // reported success; 0 when nothing was drawn or drawing failed.
  virtual int DoTextEffect(const tagVideoFrame& frame, int64_t t, int64_t trackLength);
  // Entrance + remain + exit duration.
  virtual int64_t GetEffectLength();

  // A caption is drawn only within its track length, so one placed without
  // a length (0 or less) takes its whole effect time, at least 1 s.
  void EnsureTrackLength();

 private:
  void CopySettings(const CTextEffectContext& other);

  WCHAR caption_[kTextEffectCaptionUnits] = {};
  tagOrvoFont font_ = {};
  SynchronousType sync_ = SynchronousType::Loop;
  CTextEffectBase entrance_;
  CTextEffectBase remain_;
  CTextEffectBase exit_;
};
