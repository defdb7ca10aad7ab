#include "libraries.h"

#include "Basekit.h"
#include "Fmtcat.h"
#include "Medialib.h"
#include "MultiClipObject.h"
#include "QVDecorate.h"
#include "QVTextEffect.h"
#include "QVTransition.h"
#include "gdiplus/flat.h"
#if PAVONEX_WITH_DVDMENU
#include "QVDVDMenu.h"
#endif

namespace outputjob {

bool StartLibraries() {
  Gdiplus::EnsureGuiApplication();  // captions are drawn with the desktop's fonts
  return InitializeBasekit() == 0 && QVInitializeMedialib() == 1 && OrvoInitializeMultiStyles() == 1 &&
         QVInitializeDecorate() == 1 && OrvoInitializeTransition() && OrvoInitializeTextEffect() == 1 &&
         OrvoInitializeProfile(0) == 1
#if PAVONEX_WITH_DVDMENU
         && OrvoInitializeDVDMenu() == 1
#endif
      ;
}

void StopLibraries() {
#if PAVONEX_WITH_DVDMENU
  OrvoDeinitializeDVDMenu();
#endif
  OrvoDeInitializeProfile();
  OrvoDeinitializeTextEffect();
  OrvoDeinitializeTransition();
  QVDeinitializeDecorate();
  OrvoDeinitializeMultiStyles();
}

}  // namespace outputjob
