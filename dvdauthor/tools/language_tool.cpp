// Writes the program's language table from its forms.
#include "CreateProgress.h"
#include "LoadProcess.h"
#include "MainForm.h"
#include "kit/MultiLanguage.h"

int main(int argc, char** argv) {
  return kit::LanguageTableMain(argc, argv,
                                {[] { return new TfrmDiscwright(nullptr); },
                                 [] { return new TfrmCreateProgress(nullptr, nullptr); },
                                 [] { return new TfrmLoadProcess(nullptr); }});
}
