#pragma once
// The motion library: a clip made of one or more objects (object 0 is the
// clip itself, the others are further pictures, videos or colours), each
// moving along a path, zooming and turning over the clip's whole span.
//
// A motion is a row of states spread evenly over the span; between two
// states a change says how each value gets from one to the next (linear,
// smooth, accelerating or decelerating) and which path the position takes
// (a straight line, or a Bezier curve through control points). Positions
// are the picture's centre relative to the frame's centre in frame widths
// and heights, zoom 1 is the picture fitted into the frame and rotation is
// in degrees clockwise. The default motion keeps the fitted picture still.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ClipObject.h"
#include "OrvoTypes.h"

enum MotionStyle {
  MotionStyleLinear = 0,
  MotionStyleSmooth = 1,
  MotionStyleAccelerate = 2,
  MotionStyleDecelerate = 3,
};

enum MotionPathType {
  MotionPathNormal = 0,
  MotionPathBezier = 1,
};

// How an object's own clip time follows the span: it plays at its own pace
// and holds its last picture, starts again from its beginning, or is
// stretched or squeezed to the span.
enum MotionSynchronousType {
  SynchronousTruncated = 0,
  SynchronousLoop = 1,
  SynchronousStretch = 2,
};

// What a template holds: the motion of one object, or a whole style.
enum MotionTemplateKind {
  TemplateKindStyle = 0,
  TemplateKindMotion = 1,
};

// User templates have ids from here on; lower ids are built in.
constexpr unsigned kFirstUserTemplateId = 0x80000000u;

struct MotionState {
  double x = 0;
  double y = 0;
  double zoom = 1;
  double rotate = 0;
  bool operator==(const MotionState&) const = default;
};

struct MotionChange {
  int pathStyle = MotionStyleLinear;
  int zoomStyle = MotionStyleLinear;
  int rotateStyle = MotionStyleLinear;
  int effectStyle = MotionStyleLinear;  // kept and carried; it changes no picture
  int pathType = MotionPathNormal;
  std::vector<OrvoPoint> controlPoints;
  bool operator==(const MotionChange&) const = default;
};

struct QV_API ObjectMotion {
  int synchronous = SynchronousTruncated;
  std::vector<MotionState> states = std::vector<MotionState>(2);  // at least 2
  std::vector<MotionChange> changes = std::vector<MotionChange>(1);  // states - 1

  // Where the object is at progress 0..1 of the span.
  MotionState At(double progress) const;
  // Every state is the fitted picture.
  bool IsStill() const;
  double MaxZoom() const;
  // Two or more states, one change fewer, known styles and path types,
  // values within the float range and a zoom above 0.
  bool IsWellFormed() const;
  // The time of a state within a span.
  static int64_t StateTime(int state, int stateCount, int64_t span);
  bool operator==(const ObjectMotion&) const = default;
};

// The motion of every object, object 0 first.
using CMotionContext = std::vector<ObjectMotion>;

namespace motiondef {
struct MotionData;
}

class QV_API CMotionClipObject : public CClipObject {
 public:
  CMotionClipObject();
  explicit CMotionClipObject(const WCHAR* path);
  explicit CMotionClipObject(unsigned argb);
  ~CMotionClipObject() override;
  CMotionClipObject(const CMotionClipObject&) = delete;
  CMotionClipObject& operator=(const CMotionClipObject&) = delete;

  // The clip record, then the "Motion Clip Object" record: durations and
  // every object with its clip record (objects above 0) and its motion. A
  // record that cannot be read whole leaves the clip as it was.
  bool ReadFromStream(CQVMemoryStream* stream) override;
  bool WriteToStream(CQVMemoryStream* stream) override;
  // Also copies the objects and their motion from another motion clip.
  CElementObject& operator=(const CElementObject& other) override;

  // Opens the clip itself and every further object that is not open yet;
  // the result is the clip's own (an object whose file is gone draws
  // nothing).
  bool Initialize() override;
  // Loads every object; each object's pictures are decoded as large as its
  // largest zoom needs (at most four times the frame). Without a frame size
  // the clip's own size is used, at most 1920 x 1080.
  bool LoadData(int* width, int* height, int* rate, int* channels, int* bits) override;
  void UnloadData() override;
  // Draws every object at time t of the motion span into the frame, on a
  // transparent black background; false from the end of the span on.
  bool GetNextVideoFrame(tagVideoFrame& frame, int64_t t, int64_t span) override;
  // Object 0's sound, mixed with the sound of the other objects whose sound
  // is on; false when no object has sound left.
  bool GetNextAudioFrame(tagAudioFrame& frame) override;
  bool Seek(int64_t t, int flags) override;
  bool VideoValidate() override;
  bool AudioValidate() override;

  // Added operations, in slot order.
  // Draws every object, or only one, at time t (the frame is not cleared).
  virtual bool DoMotion(tagVideoFrame& frame, int64_t t);
  virtual bool DoMotion(tagVideoFrame& frame, int64_t t, int object);
  virtual int GetMotionObjectCount();
  // Object 0 is this clip; null outside the objects.
  virtual CClipObject* GetMotionClipObject(int index);
  virtual bool GetMotionContext(CMotionContext& context);
  // One well-formed motion per object; otherwise nothing changes.
  virtual bool SetMotionContext(const CMotionContext& context);
  // The background under the objects: transparent black.
  virtual bool GetMotionBgFrame(tagVideoFrame& frame);
  // Objects made from a file (which must decode) or a colour; each returns
  // the new object's index or -1. Object 0 is never replaced or deleted.
  virtual int AddClipObject(const WCHAR* path);
  virtual int AddClipObject(unsigned argb);
  virtual bool UpdateClipObject(int index, const WCHAR* path);
  virtual bool UpdateClipObject(int index, unsigned argb);
  virtual bool DeleteClipObject(int index);
  virtual bool InsertClipObject(int index, const WCHAR* path);
  virtual bool InsertClipObject(int index, unsigned argb);
  // Templates (see MotionTemplates.h). Motion templates take one object's
  // motion (object 0 without an index); this library keeps no style
  // templates, so the style kind fails here. Saving gives the new id, 0 on
  // failure; an icon path names a picture file, null draws the icon.
  virtual unsigned SaveAsTemplate(const WCHAR* name, const WCHAR* iconPath, int kind);
  virtual unsigned SaveAsTemplate(const WCHAR* name, const WCHAR* iconPath, int kind, int object);
  virtual bool UpdateToTemplate(unsigned id, int kind);
  virtual bool UpdateToTemplate(unsigned id, int kind, int object);
  virtual bool UpdateToTemplate(unsigned id, const WCHAR* name, const WCHAR* iconPath, int kind);
  virtual bool UpdateToTemplate(unsigned id, const WCHAR* name, const WCHAR* iconPath, int kind, int object);
  virtual bool CopyFromTemplate(unsigned id, int kind);
  virtual bool CopyFromTemplate(unsigned id, int kind, int object);
  // A whole context: the clip gets one object per motion (new objects show
  // object 0's file or colour, objects beyond are deleted).
  virtual bool CopyFromTemplate(const CMotionContext& body);
  // The first motion of body onto one object.
  virtual bool CopyFromTemplate(const CMotionContext& body, int object);
  // Spacing of the frames that will be asked for and the span they cover,
  // set before LoadData: the last frame of the span shows the end of the
  // motion. A span of 0 uses the clip's own length.
  virtual void SetFrameDuration(int64_t duration);
  virtual void SetTotalDuration(int64_t duration);
  virtual int64_t GetMotionLength();

  // Not virtual: one object's motion and synchronous type.
  bool GetObjectMotion(int object, ObjectMotion& motion);
  bool SetObjectMotion(int object, const ObjectMotion& motion);
  int GetSynchronousType(int object);
  bool SetSynchronousType(int type, int object);
  int64_t GetFrameDuration();
  int64_t GetTotalDuration();
  // Not virtual. When GetNextVideoFrame at time t draws what it draws at
  // every time of its span, a picture that does not move (one object
  // standing still, a loaded still or colour): a number that stays the same
  // as long as it draws the same pixels into a frame of the same size, and
  // that no other picture shares. 0 when the picture may change with time.
  uint64_t GetHeldPicture(int64_t t);

 protected:
  // What object 0's own clip says, bypassing the operations overridden here.
  bool ClipAudioValidate(int object);

 private:
  // Draws every object at time t, over transparent black first when clear.
  bool Compose(tagVideoFrame& frame, int64_t t, bool clear);

  std::unique_ptr<motiondef::MotionData> m_;
};
