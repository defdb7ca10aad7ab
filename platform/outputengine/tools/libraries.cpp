/*
 * Brings up the drawing, format catalogue and DVD menu libraries one after another and shuts them
 * down in the opposite order. A start ends at the first library that fails, so later ones are not
 * tried.
 */
#include "libraries.h"

#include "Basekit.h"
#include "Fmtcat.h"
#include "Medialib.h"
#include "MultiClipObject.h"
#include "QVDecorate.h"
#include "QVTextEffect.h"
#include "QVTransition.h"
#include "gdiplus/flat.h"
#include "starburn/StarBurn.h"
#include "QVDVDMenu.h"

namespace outputjob {

bool StartLibraries() {
  Gdiplus::EnsureGuiApplication();  // captions are drawn with the desktop's fonts
  // Basekit reports success as 0, the others as 1 or, for transitions, as nonzero.
  return InitializeBasekit() == 0 && QVInitializeMedialib() == 1 && OrvoInitializeMultiStyles() == 1 &&
         QVInitializeDecorate() == 1 && OrvoInitializeTransition() && OrvoInitializeTextEffect() == 1 &&
         OrvoInitializeProfile(0) == 1 && OrvoInitializeDVDMenu() == 1;
}

void StopLibraries() {
  StarBurn_DownShut();  // started by a burn
  OrvoDeinitializeDVDMenu();
  OrvoDeInitializeProfile();
  OrvoDeinitializeTextEffect();
  OrvoDeinitializeTransition();
  QVDeinitializeDecorate();
  OrvoDeinitializeMultiStyles();
}

}  // namespace outputjob
