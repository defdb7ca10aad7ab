// Writes the editor's language table from its forms.
#include "About.h"
#include "EffectTemplateCustomize.h"
#include "FileLoading.h"
#include "Flash.h"
#include "MediaExplorer.h"
#include "Motion1.h"
#include "MusicEdt.h"
#include "PathEdit.h"
#include "Pavonex.h"
#include "RecordSetting.h"
#include "Styles1.h"
#include "TemplateInfo.h"
#include "TransitionSel.h"
#include "VideoOut.h"
#include "kit/MultiLanguage.h"

// Hands LanguageTableMain fourteen factories, one for each form, and returns its result as the
// exit code. The forms are built only when a factory is called, so making the list constructs no
// window. Every constructor argument is null, so a form made here has no parent to delete it, and
// the caller receives a plain pointer. A new form needs its own entry here to be handed over.
int main(int argc, char** argv) {
  return kit::LanguageTableMain(argc, argv,
                                {[] { return new TfrmPavonex(nullptr); }, [] { return new TfrmFileLoading(nullptr); },
                                 [] { return new TfrmRecordSetting(nullptr); }, [] { return new TfrmFlash(nullptr); },
                                 [] { return new TfrmAbout(nullptr); }, [] { return new TfrmMusicEdt(nullptr); },
                                 [] { return new TfrmMotion1(nullptr); }, [] { return new TfrmPathEdit(nullptr, nullptr); },
                                 [] { return new TfrmStyles1(nullptr); }, [] { return new TfrmTransition(nullptr); },
                                 [] { return new TfrmEffectTemplateCustomize(nullptr, nullptr); },
                                 [] { return new TfrmTemplateInfo(nullptr); },
                                 [] { return new TfrmVideoOut(nullptr, nullptr); },
                                 [] { return new TfrmMediaExplorer(nullptr); }});
}
