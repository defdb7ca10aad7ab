// Start and stop of the libraries the timeline draws with: the style, text
// effect, transition and decoration libraries, once per start.
#include "TimeLineStartup.h"

#include "MultiClipObject.h"
#include "QVDecorate.h"
#include "QVTextEffect.h"
#include "QVTimeLine.h"
#include "QVTransition.h"
#include "qvlog.h"

namespace {
// Set by a start that went through; a stop forgets it, so the next start
// starts the libraries again.
bool g_started = false;
}  // namespace

TimeLineLibraryCalls& TimeLineLibraries() {
  static TimeLineLibraryCalls calls{
      &OrvoInitializeMultiStyles, &OrvoInitializeTextEffect, &OrvoInitializeTransition, &QVInitializeDecorate,
      &QVDeinitializeDecorate,    &OrvoDeinitializeTransition, &OrvoDeinitializeTextEffect,
      &OrvoDeinitializeMultiStyles,
  };
  return calls;
}

QV_EXTERN_C QV_API int QV_STDCALL OrvoInitializeTimeLine() {
  if (g_started) {
    OrvoPrintfTextA("Time Line: Already to Initialize.");
    return 1;
  }
  // A failure leaves the libraries started before it running; the next
  // call begins again from the first.
  const TimeLineLibraryCalls& calls = TimeLineLibraries();
  if (!calls.startStyles()) {
    OrvoPrintfTextA("Time Line: Failed to Initialize MultiStyles.");
    return 0;
  }
  OrvoPrintfTextA("Succeed to Initialize Multistyles.");
  if (!calls.startTextEffect()) return 0;
  OrvoPrintfTextA("Succeed to Initialize Text Effect.");
  if (!calls.startTransition()) {
    OrvoPrintfTextA("Time Line: Failed to Initialize Transition.");
    return 0;
  }
  OrvoPrintfTextA("Succeed to Initialize Transition.");
  if (!calls.startDecorate()) {
    OrvoPrintfTextA("Time Line: Failed to Initialize Decorate.");
    return 0;
  }
  OrvoPrintfTextA("Succeed to Initialize Decorate.");
  OrvoPrintfTextA("Time Line: Succeed to Initialize.");
  g_started = true;
  return 1;
}

QV_EXTERN_C QV_API void QV_STDCALL OrvoDeinitializeTimeLine() {
  const TimeLineLibraryCalls& calls = TimeLineLibraries();
  calls.stopDecorate();
  calls.stopTransition();
  calls.stopTextEffect();
  calls.stopStyles();
  g_started = false;
  OrvoPrintfTextA("Time Line: Succeed to Deinitialize.");
}
