// The flat calls of the style library: start-up and the style templates.
#include <mutex>

#include "Medialib.h"
#include "MultiClipObject.h"
#include "StyleTemplates.h"
#include "qvlog.h"

namespace {
// Held through the whole start or stop, so a second caller waits for the outcome instead of seeing
// it half done.
std::mutex g_startLock;
bool g_started = false;

}  // namespace

int OrvoInitializeMultiStyles() {
  std::lock_guard<std::mutex> g(g_startLock);
  // Starts are not counted: three starts are undone by a single stop.
  if (g_started) return 1;
  // On failure the flag stays false, so a later call tries again.
  if (!QVInitializeMedialib()) return 0;
  multistyles::StyleTemplates().Load();
  // Clips take both kinds of template, so the motion store is loaded and released together with
  // the style store.
  motiondef::MotionTemplates().Load();
  g_started = true;
  OrvoPrintfTextA("Multi styles started.");
  return 1;
}

void OrvoDeinitializeMultiStyles() {
  std::lock_guard<std::mutex> g(g_startLock);
  if (!g_started) return;
  multistyles::StyleTemplates().Release();
  motiondef::MotionTemplates().Release();
  g_started = false;
  OrvoPrintfTextA("Multi styles stopped.");
}

int QVGetStyleTemplateCount() { return multistyles::StyleTemplates().Count(); }
const WCHAR* QVGetStyleTemplateName(int index) { return multistyles::StyleTemplates().NameAt(index); }
const WCHAR* QVGetStyleTemplateDesc(int index) { return multistyles::StyleTemplates().DescriptionAt(index); }
CQVMemoryStream* QVGetStyleTemplateIconData(int index) { return multistyles::StyleTemplates().NewIconStreamAt(index); }
unsigned QVGetStyleTemplateID(int index) { return multistyles::StyleTemplates().IdAt(index); }
int QVGetStyleTemplateObjectCount(int index) { return multistyles::StyleTemplates().ObjectCountAt(index); }
