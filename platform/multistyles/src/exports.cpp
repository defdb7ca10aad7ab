// The flat calls of the style library: start-up and the style templates.
#include <mutex>

#include "Medialib.h"
#include "MultiClipObject.h"
#include "StyleTemplates.h"
#include "qvlog.h"

namespace {
std::mutex g_startLock;
bool g_started = false;

const motiondef::MotionTemplate* StyleAt(int index) { return multistyles::StyleTemplates().At(index); }
}  // namespace

int OrvoInitializeMultiStyles() {
  std::lock_guard<std::mutex> g(g_startLock);
  if (g_started) return 1;
  if (!QVInitializeMedialib()) return 0;
  multistyles::StyleTemplates().Load();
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

const WCHAR* QVGetStyleTemplateName(int index) {
  const auto* t = StyleAt(index);
  return t ? t->name.c_str() : nullptr;
}

const WCHAR* QVGetStyleTemplateDesc(int index) {
  const auto* t = StyleAt(index);
  return t ? t->description.c_str() : nullptr;
}

CQVMemoryStream* QVGetStyleTemplateIconData(int index) { return motiondef::NewIconStream(StyleAt(index)); }

unsigned QVGetStyleTemplateID(int index) {
  const auto* t = StyleAt(index);
  return t ? t->id : 0;
}

int QVGetStyleTemplateObjectCount(int index) {
  const auto* t = StyleAt(index);
  return t ? int(t->body.size()) : -1;
}
