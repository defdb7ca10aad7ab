// One drag step of the menu edit view composed from its cached layers,
// beside a full redraw of the page (16 frames, 64 texts, 1280 x 720
// window), measured in one run; the layers should be at least 3x faster.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "Basekit.h"
#include "MenuDocument.h"
#include "MenuResMgr.h"
#include "MenuView.h"
#include "QVDVDMenu.h"
#include "bench_quick.h"
#include "win32/uiharness.h"

namespace {

double Microseconds(CWin32MenuView* view, bool layers, int steps) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < steps; ++i) {
    if (!layers) view->DropLayers();
    view->Compose();
  }
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / steps;
}

}  // namespace

int main() {
  win32::testing::UiHarness ui;
  InitializeBasekit();
  SetMenuStorePath((std::filesystem::temp_directory_path() / "view-bench-store.dll").string());
  CMenuDocument page(1, CMenuDocument::kBuiltInTemplate, nullptr);
  while (page.GetTitleCount() < 16) page.AddFrame(unsigned(kMenuTitleFrameId));
  for (int i = 0; i < 16; ++i) page.SetTitlePos({10 + (i % 4) * 250, 10 + (i / 4) * 135, 120, 100}, i);
  for (int i = 0; i < 64; ++i) {
    MenuText t{};
    const char16_t caption[] = u"Chapter title";
    std::memcpy(t.caption, caption, sizeof caption);
    std::memcpy(t.font.face, u"DejaVu Sans", 24);
    t.font.size = 12 + i % 8;
    t.font.color = 0xFFFFFFFF;
    t.pos = {140.0 + (i % 4) * 250, 20.0 + (i / 4) * 34};
    page.AddMenuText(&t);
  }
  MenuViewHost host{ui.Host(1280, 720), nullptr, nullptr, 0};
  CMenuInstance* inst = DMCreateMenuInstanceEx(&page, &host);
  ui.Pump();
  CWin32MenuView* view = inst->View();
  // Select frame 5 as a click would: the layers are built once.
  const SpumuxButton r = page.GetTitlePos(5);
  const Gdiplus::RectF p = view->PageRect();
  ui.Click(view->Window(), int(p.X + (r.x + 5) * p.Width / 1024), int(p.Y + (r.y + 5) * p.Height / 576));
  if (!view) {
    std::fprintf(stderr, "the menu edit view did not open\n");
    return 1;
  }
  const bool quick = qvbench::Quick();
  const double layered = Microseconds(view, true, quick ? 3 : 60);
  const double full = Microseconds(view, false, quick ? 2 : 15);
  std::printf("menu edit view, 16 frames, 64 texts, 1280 x 720: a drag step %.0f us from the layers, %.0f us "
              "redrawn in full: %.1fx (target at least 3x)\n",
              layered, full, full / layered);
  DMDestoryMenuInstance(inst);
  DeleteMenuResMgr();
  return 0;
}
