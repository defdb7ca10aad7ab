// The motion templates the library comes with, and the store that holds
// them with the user's own.
#include "MotionTemplates.h"
#include "win32/module.h"

namespace motiondef {

namespace {

struct BuiltinMotion {
  unsigned id;
  const char16_t* name;
  const char16_t* description;
  MotionState from, to;
  int style;
};

// Panning views a picture zoomed by 1.3 from one side to the other: its
// centre moves by the 0.15 frame it reaches beyond each edge.
constexpr double kPanZoom = 1.3, kPanReach = 0.15;

const BuiltinMotion kBuiltinMotions[] = {
    {1, u"Zoom In", u"Moves slowly closer to the centre of the picture.", {0, 0, 1, 0}, {0, 0, 1.5, 0},
     MotionStyleSmooth},
    {2, u"Zoom Out", u"Starts close to the centre and draws back to the whole picture.", {0, 0, 1.5, 0},
     {0, 0, 1, 0}, MotionStyleSmooth},
    {3, u"Pan Left to Right", u"Looks across the picture from its left side to its right side.",
     {kPanReach, 0, kPanZoom, 0}, {-kPanReach, 0, kPanZoom, 0}, MotionStyleLinear},
    {4, u"Pan Right to Left", u"Looks across the picture from its right side to its left side.",
     {-kPanReach, 0, kPanZoom, 0}, {kPanReach, 0, kPanZoom, 0}, MotionStyleLinear},
    {5, u"Pan Top to Bottom", u"Looks down the picture from its top to its bottom.", {0, kPanReach, kPanZoom, 0},
     {0, -kPanReach, kPanZoom, 0}, MotionStyleLinear},
    {6, u"Pan Bottom to Top", u"Looks up the picture from its bottom to its top.", {0, -kPanReach, kPanZoom, 0},
     {0, kPanReach, kPanZoom, 0}, MotionStyleLinear},
    {7, u"Spin In", u"The picture turns in from the centre and grows to fill the frame.", {0, 0, 0.2, -360},
     {0, 0, 1, 0}, MotionStyleDecelerate},
};

std::vector<MotionTemplate> MakeBuiltinMotions() {
  std::vector<MotionTemplate> list;
  for (const BuiltinMotion& b : kBuiltinMotions) {
    ObjectMotion m;
    m.states = {b.from, b.to};
    m.changes[0].pathStyle = m.changes[0].zoomStyle = m.changes[0].rotateStyle = b.style;
    MotionTemplate t;
    t.id = b.id;
    t.name = b.name;
    t.description = b.description;
    t.body = {m};
    t.icon = DrawTemplateIcon(t.body);
    list.push_back(std::move(t));
  }
  return list;
}

}  // namespace

CMotionTemplateStore& MotionTemplates() {
  static CMotionTemplateStore store(MakeBuiltinMotions, "MotionTemplates.dat", QV_THIS_MODULE());
  return store;
}

}  // namespace motiondef
