// Writes the editor's language table from its forms.
#include "About.h"
#include "FileLoading.h"
#include "Flash.h"
#include "MusicEdt.h"
#include "Pavonex.h"
#include "RecordSetting.h"
#include "kit/MultiLanguage.h"

int main(int argc, char** argv) {
  return kit::LanguageTableMain(argc, argv,
                                {[] { return new TfrmPavonex(nullptr); }, [] { return new TfrmFileLoading(nullptr); },
                                 [] { return new TfrmRecordSetting(nullptr); }, [] { return new TfrmFlash(nullptr); },
                                 [] { return new TfrmAbout(nullptr); }, [] { return new TfrmMusicEdt(nullptr); }});
}
