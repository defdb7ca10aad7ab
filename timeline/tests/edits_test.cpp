// Text effects (copied), decorations (taken over), selection, and the locks
// that keep elements alive while frame production uses them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "DecorateObject.h"
#include "TextEffect.h"
#include "TimeLineDoc.h"
#include "timeline_fixtures.h"

using tlt::kSecond;

namespace {

// A filter that counts the live ones, to see what the document frees.
class CountedFilter : public CFilterDecorate {
 public:
  static inline std::atomic<int> alive{0};
  explicit CountedFilter(unsigned id) : CFilterDecorate(1, id) { ++alive; }
  ~CountedFilter() override { --alive; }
};

// The document as frame production sees it: its locks reachable.
class ProducingDoc : public CTimeLineDoc {
 public:
  using CTimeLineDoc::lock_;
  using CTimeLineDoc::overlayLock_;
};

CTextEffectContext Caption(const char16_t* text, int64_t start, int64_t length) {
  CTextEffectContext c;
  c.SetEffectCaption(text);
  c.SetTrackStart(start);
  c.SetTrackLength(length);
  return c;
}

}  // namespace

TEST(Edits, TextEffectsAreCopiedAndSelectedAlone) {
  CTimeLineDoc doc;
  tlt::AddColorClips(doc, {5 * kSecond});
  doc.SetElementSelected(0, true, ListMedia);
  CTextEffectContext mine = Caption(u"Title", kSecond, 2 * kSecond);
  EXPECT_EQ(doc.AddTextEffect(&mine), 0);
  EXPECT_EQ(doc.AddTextEffect(nullptr), -1);
  tlt::WaitForCount(doc.GetTextList(), 1);
  CTextEffectContext* kept = doc.GetTextObject(0);
  EXPECT_NE(kept, &mine);
  EXPECT_EQ(std::u16string(kept->GetEffectCaption()), u"Title");
  EXPECT_TRUE(doc.GetElementSelected(0, ListText));
  EXPECT_FALSE(doc.GetElementSelected(0, ListMedia));
  EXPECT_EQ(doc.GetTextEffectLength(), 3 * kSecond);
  EXPECT_EQ(doc.GetElementIndex(2 * kSecond, ListText), 0);

  CTextEffectContext other = Caption(u"Other", 4 * kSecond, kSecond);
  doc.UpdateTextEffect(0, &other);
  EXPECT_EQ(std::u16string(doc.GetTextObject(0)->GetEffectCaption()), u"Other");
  EXPECT_EQ(doc.GetStartTime(0, ListText), 4 * kSecond);
  EXPECT_TRUE(doc.GetElementSelected(0, ListText));  // the old item's selection carries over
  doc.UpdateTextEffect(3, &other);                    // outside the track: nothing, nothing kept
  EXPECT_EQ(doc.GetTextCount(), 1);
  EXPECT_EQ(std::u16string(mine.GetEffectCaption()), u"Title");
}

TEST(Edits, DecorationsAreTakenOverAndFreedWhenTheyCannotBeUsed) {
  CTimeLineDoc doc;
  {
    auto* first = new CountedFilter(11);
    first->SetTrackStart(kSecond);
    first->SetTrackLength(2 * kSecond);
    EXPECT_EQ(doc.AddDecorate(first), 0);
    tlt::WaitForCount(doc.GetDecorateList(), 1);
    EXPECT_EQ(doc.GetDecorateObject(0), first);

    auto* second = new CountedFilter(12);
    doc.UpdateDecorate(0, second);
    EXPECT_EQ(doc.GetDecorateObject(0), second);
    EXPECT_EQ(doc.GetStartTime(0, ListDecorate), kSecond);  // the replaced item's place
    EXPECT_EQ(doc.GetEndTime(0, ListDecorate), 3 * kSecond);
    EXPECT_EQ(CountedFilter::alive, 1);

    doc.UpdateDecorate(0, second);  // itself: no change, nothing freed
    EXPECT_EQ(doc.GetDecorateObject(0), second);
    doc.UpdateDecorate(4, new CountedFilter(13));
    EXPECT_EQ(CountedFilter::alive, 1);
    EXPECT_EQ(doc.GetDecorateCount(), 1);
  }
  doc.ClearDecorate();
  EXPECT_EQ(CountedFilter::alive, 0);
}

TEST(Edits, DeletesAndClearsAcrossTracks) {
  CTimeLineDoc doc;
  tlt::AddColorClips(doc, {5 * kSecond, 5 * kSecond});
  CTextEffectContext text = Caption(u"t", 0, kSecond);
  doc.AddTextEffect(&text);
  tlt::WaitForCount(doc.GetTextList(), 1);
  doc.AddTextEffect(&text);
  tlt::WaitForCount(doc.GetTextList(), 2);
  doc.AddDecorate(new CFilterDecorate(1, 2));
  tlt::WaitForCount(doc.GetDecorateList(), 1);
  // Adding the decoration selected only it.
  doc.SetElementSelected(1, true, ListMedia);
  doc.SetElementSelected(0, true, ListText);
  int first = 0, last = 0;
  doc.GetElementSelectedRange(first, last, ListText);
  EXPECT_EQ(first * 10 + last, 0);
  EXPECT_EQ(doc.GetSelectedIndex(ListDecorate), 0);
  doc.DeleteSelected();
  EXPECT_EQ(doc.GetMediaCount(), 1);
  EXPECT_EQ(doc.GetTextCount(), 1);
  EXPECT_EQ(doc.GetDecorateCount(), 0);

  doc.SetElementSelected(0, true, ListText);
  doc.MoveSelectedElement(0, ListText);  // moves nothing, on no track
  EXPECT_TRUE(doc.SelectedAll(true));
  EXPECT_FALSE(doc.SelectedAll(true));
  doc.GetElementSelectedRange(first, last, static_cast<ListType>(9));
  EXPECT_EQ(first + last, -2);

  doc.ClearAll();
  EXPECT_EQ(doc.Empty(), 1);
}

// Frame production holds the overlay lock while it draws text effects and
// decorations; deleting one of them waits until the drawing is done.
TEST(Edits, OverlayEditsWaitForTheDrawingPass) {
  ProducingDoc doc;
  auto* decoration = new CountedFilter(21);
  doc.AddDecorate(decoration);
  CTextEffectContext text = Caption(u"x", 0, kSecond);
  doc.AddTextEffect(&text);
  tlt::WaitForCount(doc.GetTextList(), 1);
  tlt::WaitForCount(doc.GetDecorateList(), 1);

  EnterCriticalSection(&doc.overlayLock_);  // the drawing pass runs
  std::atomic<bool> done{false};
  std::thread editor([&] {
    doc.DeleteDecorate(0);
    doc.ClearTextEffect();
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(done);
  EXPECT_EQ(CountedFilter::alive, 1);  // still drawable
  LeaveCriticalSection(&doc.overlayLock_);
  editor.join();
  EXPECT_EQ(CountedFilter::alive, 0);
  EXPECT_EQ(doc.GetTextCount(), 0);
}

// Media and music deletes wait for the document lock, which production
// holds while it reads clips.
TEST(Edits, MediaDeletesWaitForTheDocumentLock) {
  ProducingDoc doc;
  tlt::AddColorClips(doc, {5 * kSecond});
  EnterCriticalSection(&doc.lock_);
  std::atomic<bool> done{false};
  std::thread editor([&] {
    doc.DeleteMedia(0);
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(done);
  EXPECT_EQ(doc.GetMediaCount(), 1);
  LeaveCriticalSection(&doc.lock_);
  editor.join();
  EXPECT_EQ(doc.GetMediaCount(), 0);
}
