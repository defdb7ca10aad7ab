/*
 * Builds the test program's UI harness during static initialisation and fills a fixture's project
 * with music, text and decoration items. Each helper ends by pumping the UI, so the view has
 * handled the new item before the test goes on.
 */
#include "view_fixture.h"

#include "DecorateObject.h"
#include "TextEffect.h"
#include "media_fixtures.h"
#include "test_paths.h"

namespace viewtest {

// Never deleted, so the harness is not torn down at exit; the first caller builds it, even from a
// static initialiser.
win32::testing::UiHarness& Harness() {
  static auto* harness = new win32::testing::UiHarness;
  return *harness;
}

namespace {
const bool g_harnessFirst = (Harness(), true);
}  // namespace

void ViewFixture::AddMusic(int64_t start, int64_t length, const char* name) {
  static const auto dir = testsupport::ScratchDir();
  const auto path = dir / name;
  // A name already on disk is reused. The sawtooth runs from -8000 to 7600 and repeats every 40
  // samples.
  if (!std::filesystem::exists(path))
    fixtures::WriteWav(path, 8000, 1, 8000 * 2, [](int i, int) { return int16_t((i % 40) * 400 - 8000); });
  const int index = Doc().GetMusicCount();
  ASSERT_EQ(Doc().AddMusic(fixtures::U16(path).c_str(), true), index);
  Doc().SetElementTrackStart(index, start, ListMusic);
  Doc().SetElementTrackLength(index, length, ListMusic);
  view_->RefreshTrack(-1, ListType(-1));
  Pump();
}

void ViewFixture::AddText(const char16_t* caption, int64_t start, int64_t length) {
  CTextEffectContext text;
  text.SetEffectCaption(caption);
  text.SetTrackStart(start);
  text.SetTrackLength(length);
  const int n = Doc().GetTextCount();
  Doc().AddTextEffect(&text);
  tlt::WaitForCount(Doc().GetTextList(), n + 1);
  Pump();
}

void ViewFixture::AddDecoration(int64_t start, int64_t length) {
  auto* d = new CFilterDecorate(1, 2);
  d->SetTrackStart(start);
  d->SetTrackLength(length);
  const int n = Doc().GetDecorateCount();
  Doc().AddDecorate(d);
  tlt::WaitForCount(Doc().GetDecorateList(), n + 1);
  Pump();
}

}  // namespace viewtest
