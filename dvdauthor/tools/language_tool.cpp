// Writes the program's language table from its forms.
#include "About.h"
#include "Countries.h"
#include "CreateProgress.h"
#include "LoadProcess.h"
#include "MainForm.h"
#include "MenuText.h"
#include "ResourceSel.h"
#include "kit/MultiLanguage.h"

// Hands kit::LanguageTableMain the command line and one factory for each of seven forms, and
// returns its result as the exit code. The lambdas construct a form only when called, so none
// exists before LanguageTableMain starts.
int main(int argc, char** argv) {
  return kit::LanguageTableMain(argc, argv,
                                {[] { return new TfrmDiscwright(nullptr); },
                                 [] { return new TfrmCreateProgress(nullptr, nullptr); },
                                 [] { return new TfrmLoadProcess(nullptr); }, [] { return new TfrmAbout(nullptr); },
                                 [] { return new TfrmCountries(nullptr); }, [] { return new TfrmMenuText(nullptr); },
                                 [] { return new TfrmResourceSel(nullptr, 0); }});
}
