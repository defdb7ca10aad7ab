// The styles the library comes with: side-by-side pictures, a picture in
// the picture, a slow zoom and a pan.
#include "StyleTemplates.h"

#include "win32/module.h"

namespace multistyles {

namespace {

using motiondef::MotionTemplate;

// One object standing still at a place and size.
ObjectMotion Placed(double x, double y, double zoom) {
  ObjectMotion m;
  // Two equal states make a motion that has a start and an end but stands still, so MotionValidate
  // is false for it.
  m.states.assign(2, MotionState{x, y, zoom, 0});
  return m;
}

ObjectMotion Moving(MotionState from, MotionState to, int style) {
  ObjectMotion m;
  m.states = {from, to};
  // Relies on a new ObjectMotion already having the one change that lies between two states.
  m.changes[0].pathStyle = m.changes[0].zoomStyle = m.changes[0].rotateStyle = style;
  return m;
}

struct BuiltinStyle {
  unsigned id;
  const char16_t* name;
  const char16_t* description;
  CMotionContext body;
};

// Ids are stored in clip records, so an existing style must keep its number.
std::vector<MotionTemplate> MakeBuiltinStyles() {
  // Places are offsets from the middle in parts of the frame. Pictures a third wide at -1/3, 0 and
  // 1/3 therefore meet edge to edge. In the pan, zoom 1.3 leaves (1.3 - 1) / 2 = 0.15 spare on
  // each side, just what the move from 0.15 to -0.15 uses up.
  const double third = 1.0 / 3;
  const BuiltinStyle styles[] = {
      {1, u"Two Pictures", u"Two pictures side by side.", {Placed(-0.25, 0, 0.5), Placed(0.25, 0, 0.5)}},
      {2, u"Three Pictures", u"Three pictures side by side.",
       {Placed(-third, 0, third), Placed(0, 0, third), Placed(third, 0, third)}},
      {3, u"Four Pictures", u"Four pictures in two rows.",
       {Placed(-0.25, -0.25, 0.5), Placed(0.25, -0.25, 0.5), Placed(-0.25, 0.25, 0.5), Placed(0.25, 0.25, 0.5)}},
      {4, u"Picture in Picture", u"A small picture in the lower right corner of the clip.",
       {Placed(0, 0, 1), Placed(0.28, 0.28, 0.35)}},
      {5, u"Slow Zoom In", u"Moves slowly closer to the middle of the clip.",
       {Moving({0, 0, 1, 0}, {0, 0, 1.25, 0}, MotionStyleSmooth)}},
      {6, u"Pan Across", u"Looks across the clip from its left side to its right side.",
       {Moving({0.15, 0, 1.3, 0}, {-0.15, 0, 1.3, 0}, MotionStyleLinear)}},
  };
  std::vector<MotionTemplate> list;
  for (const BuiltinStyle& s : styles) {
    MotionTemplate t;
    t.id = s.id;
    t.name = s.name;
    t.description = s.description;
    t.body = s.body;
    t.icon = motiondef::DrawTemplateIcon(t.body);
    list.push_back(std::move(t));
  }
  return list;
}

}  // namespace

motiondef::CMotionTemplateStore& StyleTemplates() {
  // Built on the first call, which C++ runs once even with several threads. The store gets the
  // function itself, not a finished list.
  static motiondef::CMotionTemplateStore store(MakeBuiltinStyles, "StyleTemplates.dat", QV_THIS_MODULE());
  return store;
}

}  // namespace multistyles
