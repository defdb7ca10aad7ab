// The timeline view's drawing cost on a short and a long project: a full
// redraw of the back buffer, a paint that only moves the play cursor, and
// a one-page scroll, in both modes, with 10 and with 1000 clips. Drawing
// follows what is visible, so the long project may cost at most twice the
// short one; the ratios are printed beside the times of this one run.
//
//   timeline_view_bench [rounds]   (default 30, 1 with QV_BENCH_QUICK=1)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include "Basekit.h"
#include "MultiClipObject.h"
#include "TimeLineInstance.h"
#include "TimeLineView.h"
#include "bench_quick.h"
#include "win32/uiharness.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int64_t kSecond = 10000000;

struct Costs {
  double redraw = 0, cursor = 0, scroll = 0;  // microseconds, best of the rounds
};

double Best(int rounds, const std::function<void()>& step) {
  double best = 1e300;
  for (int i = 0; i < rounds; ++i) {
    const auto t0 = Clock::now();
    step();
    best = std::min(best, std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  return best;
}

Costs Measure(win32::testing::UiHarness& ui, int clips, int mode, int rounds) {
  HWND panel = ui.Host(1000, 260);
  tagTimeLineCreateInfo info{nullptr, panel, nullptr, nullptr};
  auto instance = std::make_unique<CTimeLineInstance>(info);
  CTimeLineDoc& doc = *instance->GetDocument();
  for (int i = 0; i < clips; ++i) {
    doc.AddColor(0xFF000000u | unsigned(i * 0x10305), false);
  }
  doc.GetMediaList()->WaitForCompleteLoad();
  for (int i = 0; i < clips; ++i) doc.SetElementTrackLength(i, 3 * kSecond, ListMedia);
  CWin32TimeLineView* view = instance->GetView();
  view->SetViewMode(mode);
  view->RefreshTrack(-1, ListType(-1));
  ui.Pump();
  HWND window = view->GetWindow();
  // Halfway through the project, as a user working in it would be.
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(window, SB_HORZ, &si);
  const int middle = (si.nMax - int(si.nPage)) / 2;
  for (int k = 0; k < middle / int(std::max(si.nPage, 1u)); ++k) SendMessageW(window, WM_HSCROLL, SB_PAGERIGHT, 0);
  Costs c;
  c.redraw = Best(rounds, [&] {
    view->RefreshTrack(-1, ListType(-1));
    UpdateWindow(window);
  });
  // What a position notice costs: the buffer copied, the overlays drawn.
  c.cursor = Best(rounds, [&] {
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
  });
  bool right = true;
  c.scroll = Best(rounds, [&] {
    SendMessageW(window, WM_HSCROLL, right ? SB_PAGERIGHT : SB_PAGELEFT, 0);
    right = !right;
    UpdateWindow(window);
  });
  instance.reset();
  DestroyWindow(panel);
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : qvbench::Quick() ? 1 : 30;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  win32::testing::UiHarness ui;
  if (InitializeBasekit() != 0 || OrvoInitializeMultiStyles() != 1) return 1;
  bool ok = true;
  for (int mode : {TimeLineViewStoryboard, TimeLineViewTimeline}) {
    const Costs small = Measure(ui, 10, mode, rounds), large = Measure(ui, 1000, mode, rounds);
    std::printf("%s mode (best of %d rounds, microseconds)\n", mode ? "timeline" : "storyboard", rounds);
    auto row = [&](const char* what, double a, double b) {
      const double ratio = b / a;
      std::printf("  %-13s 10 clips %9.0f   1000 clips %9.0f   ratio %.2f%s\n", what, a, b, ratio,
                  ratio > 2.0 ? "  (over 2)" : "");
      ok = ok && ratio <= 2.0;
    };
    row("full redraw", small.redraw, large.redraw);
    row("cursor paint", small.cursor, large.cursor);
    row("page scroll", small.scroll, large.scroll);
  }
  OrvoDeinitializeMultiStyles();
  return ok || qvbench::Quick() ? 0 : 1;
}
