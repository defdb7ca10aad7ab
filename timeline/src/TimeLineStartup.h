#pragma once
// The libraries the timeline starts and stops, in their order. Tests swap
// in their own calls to watch the order and to make a start fail.

struct TimeLineLibraryCalls {
  int (*startStyles)();
  int (*startTextEffect)();
  bool (*startTransition)();
  int (*startDecorate)();
  void (*stopDecorate)();
  void (*stopTransition)();
  void (*stopTextEffect)();
  void (*stopStyles)();
};

// The calls OrvoInitializeTimeLine and OrvoDeinitializeTimeLine make.
TimeLineLibraryCalls& TimeLineLibraries();
