// The KT layer: every call on a null instance gives its fixed result and
// touches nothing; on a live instance each family reaches the document and
// refreshes where the host's edit needs it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "DecorateObject.h"
#include "QVTimeLine.h"
#include "TextEffect.h"
#include "test_paths.h"
#include "timeline_fixtures.h"
#include "win32/wstring.h"

using tlt::kSecond;

namespace {

// Calls with a result are compared with their fallback, and calls without one pass by returning at
// all. The fallback follows the kind of result: -1 where 0 would be a real index, null for
// pointers, 0 for times, counts and failed actions.
TEST(TimeLineExports, NullInstanceGivesTheFixedResults) {
  constexpr TimeLineInstance none = nullptr;
  EXPECT_EQ(KTCreateTimeLineInstance(nullptr), nullptr);
  KTDestroyTimeLineInstance(none);
  KTSetPlayerBackground(u"x.png", 0, 0, none);
  KTPlay(none);
  KTPause(none);
  KTStop(none);
  KTSeek(5, TRUE, none);
  EXPECT_EQ(KTGetCurPlayTime(none), 0);
  EXPECT_EQ(KTGetTimelineDoc(none), nullptr);
  EXPECT_EQ(KTGetMediaList(none), nullptr);
  // No document counts as an empty one, so this gives 1 and not the 0 of the failed actions.
  EXPECT_EQ(KTDocumentEmpty(none), 1);
  EXPECT_EQ(KTGetElementCount(ListMedia, none), 0);
  EXPECT_EQ(KTGetSelectIndex(ListMusic, none), -1);
  KTUpdateObject(0, ListMedia, none);
  KTDeleteSelected(none);
  KTClearAll(none);
  EXPECT_EQ(KTSaveToFile(u"a.pxs", none), 0);
  EXPECT_EQ(KTLoadFromFile(u"a.pxs", none), 0);
  char data[4] = {1, 2, 3, 4};
  EXPECT_EQ(KTSetDocumentExternData(data, 4, none), 0);
  EXPECT_EQ(KTGetDocumentExternData(data, 4, none), 0);
  WCHAR path[] = u"a.jpg";
  WCHAR* paths[] = {path};
  // -1 and not 0, because 0 is the index a first element gets on a live instance.
  EXPECT_EQ(KTAddMedia(path, none), -1);
  EXPECT_EQ(KTAddMedias(paths, 1, none), -1);
  EXPECT_EQ(KTInsertMedia(0, path, none), -1);
  EXPECT_EQ(KTInsertMedias(0, paths, 1, none), -1);
  EXPECT_EQ(KTAddColor(0xFFFF0000, none), -1);
  EXPECT_EQ(KTInsertColor(0, 0xFFFF0000, none), -1);
  KTDeleteMedia(0, none);
  KTDeleteSelMedia(none);
  KTClearMedia(none);
  EXPECT_EQ(KTGetMediaObject(0, none), nullptr);
  EXPECT_EQ(KTGetMediaType(0, none), -1);
  EXPECT_EQ(KTGetMediaFileName(0, none), nullptr);
  // Opaque black: full alpha with no red, green or blue.
  EXPECT_EQ(KTGetMediaColor(0, none), 0xFF000000u);
  EXPECT_EQ(KTGetMediaDefaultWidth(none), 0);
  EXPECT_EQ(KTGetMediaDefaultHeight(none), 0);
  EXPECT_EQ(KTGetMediaEditData(0, none), nullptr);
  KTSetMediaEditData(0, data, none);
  KTSetMediaClipValidate(0, 1, none);
  EXPECT_EQ(KTGetMediaClipStart(0, none), 0);
  EXPECT_EQ(KTGetMediaClipEnd(0, none), 0);
  KTSetMediaClipStart(0, 1, none);
  KTSetMediaClipEnd(0, 1, none);
  EXPECT_EQ(KTGetMediaOriginalLength(0, none), 0);
  EXPECT_EQ(KTMediaAudioExist(0, none), 0);
  EXPECT_EQ(KTMediaAudioValidate(0, none), 0);
  KTSetMediaAudioValidate(TRUE, 0, none);
  KTSetMediaAudioVolume(50, 0, none);
  EXPECT_EQ(KTGetMediaAudioVolume(0, none), 0);
  unsigned id = 7;
  void* ptr = data;
  EXPECT_EQ(KTGetMediaReservedData(0, &id, &ptr, none), 0);
  KTSetMediaReservedData(0, 1, data, none);
  EXPECT_EQ(KTGetMediaExternData(0, data, 4, none), 0);
  EXPECT_EQ(KTSetMediaExternData(0, data, 4, none), 0);
  KTSetTransitionID(0, 3, none);
  KTRandomMediaTransition(none);
  KTApplyToAll(0, 3, none);
  EXPECT_EQ(KTAddMusic(path, none), -1);
  EXPECT_EQ(KTAddMusics(paths, 1, none), -1);
  EXPECT_EQ(KTInsertMusic(0, path, none), -1);
  EXPECT_EQ(KTInsertMusics(0, paths, 1, none), -1);
  KTDeleteMusic(0, none);
  KTDeleteSelMusic(none);
  KTClearMusic(none);
  EXPECT_EQ(KTGetMusicObject(0, none), nullptr);
  EXPECT_EQ(KTGetMusicFileName(0, none), nullptr);
  EXPECT_EQ(KTGetFadeInTime(0, none), 0);
  EXPECT_EQ(KTGetFadeOutTime(0, none), 0);
  KTSetFadeInTime(0, 1, none);
  KTSetFadeOutTime(0, 1, none);
  EXPECT_EQ(KTGetMusicClipStart(0, none), 0);
  EXPECT_EQ(KTGetMusicClipEnd(0, none), 0);
  KTSetMusicClipValidate(0, 1, none);
  KTSetMusicClipStart(0, 1, none);
  KTSetMusicClipEnd(0, 1, none);
  EXPECT_EQ(KTGetMusicOriginalLength(0, none), 0);
  KTSetMusicVolume(50, 0, none);
  EXPECT_EQ(KTGetMusicVolume(0, none), 0);
  CTextEffectContext text;
  EXPECT_EQ(KTAddTextEffect(&text, none), -1);
  KTUpdateTextEffect(0, &text, none);
  EXPECT_EQ(KTGetTextEffect(0, none), nullptr);
  EXPECT_EQ(KTGetTextEffectObject(0, none), nullptr);
  KTDelTextEffect(0, none);
  KTDeleteSelTextEffect(none);
  KTClearTextEffect(none);
  // The test keeps ownership throughout. If a call on the null instance took the decoration over
  // or freed it, the unique_ptr would delete it a second time.
  std::unique_ptr<CDecorateObject> decoration(CDecorateFactory::GetDecorateObject(DecorateFilter));
  // A live instance also returns 0 for its first decoration, so this result alone does not tell a
  // caller whether the object was taken.
  EXPECT_EQ(KTAddDecorate(decoration.get(), none), 0);  // not taken
  KTUpdateDecorate(0, decoration.get(), none);
  EXPECT_EQ(KTGetDecorateObject(0, none), nullptr);
  KTDelDecorate(0, none);
  KTDeleteSelDecorate(none);
  KTClearDecorate(none);
  EXPECT_EQ(KTGetOutType(none), -1);
  KTSetOutType(2, none);
  // The ids are unsigned, so "none" is the largest value, the bit pattern of -1.
  EXPECT_EQ(KTGetOutProfileXmlID(none), 0xFFFFFFFFu);
  EXPECT_EQ(KTGetOutFormatXmlID(none), 0xFFFFFFFFu);
  KTSetOutXmlID(1, 2, none);
  EXPECT_EQ(KTGetOutFileFormat(none), nullptr);
  EXPECT_EQ(KTGetOutFilePathName(none), nullptr);
  tagFileFormatContext block{};
  KTSetOutFileFormat(&block, none, 1, 2, 0);
  EXPECT_EQ(KTSetOutFilePathName(path, none), 0);
  // Takes the document and not the instance, so the null here is a null document.
  EXPECT_EQ(KTEstimateVideoSize(nullptr), 0);
  EXPECT_EQ(KTStartCaptureSound(u"n.wav", none), 0);
  EXPECT_EQ(KTStopCaptureSound(none), 0);
}

// Gives each test a fresh live instance and records the TimeLineChanged notifications it sends, as
// pairs of the callback's param and value.
class ExportsTest : public ::testing::Test {
 protected:
  // A plain function pointer is needed, so the method is static and finds its fixture through
  // user. Other codes are ignored, and the lock lets a notification arrive on a thread other than
  // the test's.
  static void QV_STDCALL Callback(unsigned code, intptr_t param, int64_t value, void* user) {
    auto* self = static_cast<ExportsTest*>(user);
    std::lock_guard<std::mutex> g(self->mutex_);
    if (code == TimeLineChanged) self->changes_.push_back({param, value});
  }
  void SetUp() override {
    tagTimeLineCreateInfo info{nullptr, nullptr, &Callback, this};
    instance_ = KTCreateTimeLineInstance(&info);
    // A fatal failure here skips the test body, which uses the instance without checking it.
    ASSERT_NE(instance_, nullptr);
  }
  // The instance goes before the fixture's members do, so a notification sent during the shutdown
  // still finds the mutex and the vector. It also runs when SetUp failed, where destroying null
  // does nothing.
  void TearDown() override { KTDestroyTimeLineInstance(instance_); }
  std::vector<std::pair<intptr_t, int64_t>> Changes() {
    std::lock_guard<std::mutex> g(mutex_);
    // Returns what came since the last call and leaves the vector empty, so each comparison sees
    // only its own notifications.
    return std::exchange(changes_, {});
  }

  TimeLineInstance instance_ = nullptr;
  std::mutex mutex_;
  std::vector<std::pair<intptr_t, int64_t>> changes_;
};

TEST_F(ExportsTest, MediaCallsReachTheDocumentAndEditsRefresh) {
  CTimeLineDoc* doc = KTGetTimelineDoc(instance_);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(KTGetMediaList(instance_), doc->GetMediaList());
  EXPECT_EQ(KTDocumentEmpty(instance_), 1);
  EXPECT_EQ(KTAddMedia(u"", instance_), -1);  // nothing queued
  // The clips are added through the document, not the KT layer; the calls that follow must then
  // see the same two elements.
  tlt::AddColorClips(*doc, {3 * kSecond, 3 * kSecond});
  EXPECT_EQ(KTDocumentEmpty(instance_), 0);
  EXPECT_EQ(KTGetElementCount(ListMedia, instance_), 2);
  // A track number outside the known ones counts as empty.
  EXPECT_EQ(KTGetElementCount(ListType(9), instance_), 0);
  EXPECT_EQ(KTGetMediaType(0, instance_), 1);
  EXPECT_EQ(KTGetMediaType(5, instance_), -1);
  EXPECT_EQ(KTGetMediaColor(0, instance_), doc->GetMediaColor(0));
  EXPECT_EQ(KTGetMediaDefaultWidth(instance_), 1024);
  EXPECT_EQ(KTGetMediaDefaultHeight(instance_), 768);
  EXPECT_EQ(KTGetMediaObject(1, instance_), doc->GetMediaObject(1));
  // Throws away the notifications from the setup, as the comparison below expects exactly two.
  Changes();

  // Outside the track no element changes, yet the host still hears of it.
  const int64_t before = doc->GetTimeLineLength();
  KTSetTransitionID(7, 5, instance_);
  KTSetTransitionID(0, 5, instance_);
  EXPECT_EQ(doc->GetTransitionID(0), 5u);
  // The test sets only the id; the length of 2 s comes with it. Two clips of 3 s take 6 s end to
  // end and 4 s when they overlap by 2 s.
  EXPECT_EQ(doc->GetTransitionLength(0), 2 * kSecond);
  const int64_t after = doc->GetTimeLineLength();
  EXPECT_EQ(after, before - 2 * kSecond);  // the clips overlap by the transition
  // Each pair holds the element reference and the timeline's length at that moment: index 7
  // changes nothing and reports the old length, index 0 reports the shortened one. The order
  // counts as well.
  const std::vector<std::pair<intptr_t, int64_t>> expected = {
      {intptr_t(MakeTimeLineElementRef(7, ListMedia)), before}, {intptr_t(MakeTimeLineElementRef(0, ListMedia)), after}};
  EXPECT_EQ(Changes(), expected);
  EXPECT_EQ(KTGetSelectIndex(ListMedia, instance_), 0) << "the refresh shows the element selected";

  char extern1[3] = {9, 8, 7}, back[8] = {};
  EXPECT_EQ(KTSetMediaExternData(0, extern1, 3, instance_), 1);
  EXPECT_EQ(KTSetMediaExternData(9, extern1, 3, instance_), 0);
  // The result is the number of bytes copied: 3 stored bytes into room for 8 give 3.
  EXPECT_EQ(KTGetMediaExternData(0, back, 8, instance_), 3);
  EXPECT_EQ(std::memcmp(back, extern1, 3), 0);
  EXPECT_EQ(KTSetDocumentExternData(extern1, 3, instance_), 1);
  // Here the buffer is the smaller side: 3 bytes are stored, but with room for 2 only 2 are
  // copied.
  EXPECT_EQ(KTGetDocumentExternData(back, 2, instance_), 2);

  // The refresh left element 0 selected. Without this, the delete below could take both clips and
  // leave 0 instead of 1.
  doc->SelectedAll(false);
  doc->SetElementSelected(1, true, ListMedia);
  EXPECT_EQ(KTGetSelectIndex(ListMedia, instance_), 1);
  KTDeleteSelMedia(instance_);
  EXPECT_EQ(KTGetElementCount(ListMedia, instance_), 1);
  KTClearAll(instance_);
  EXPECT_EQ(KTDocumentEmpty(instance_), 1);
}

// Puts one element on each of three tracks, sets the output, then saves, clears and loads the
// project, so that the counts at the end can come only from the file.
TEST_F(ExportsTest, OverlaysOutputAndProjectFiles) {
  CTimeLineDoc* doc = KTGetTimelineDoc(instance_);
  tlt::AddColorClips(*doc, {3 * kSecond});
  CTextEffectContext text;
  EXPECT_EQ(KTAddTextEffect(&text, instance_), 0);
  // The add returns the index before the element is on its track, so the test waits before it
  // looks the element up.
  tlt::WaitForCount(doc->GetTextList(), 1);
  EXPECT_NE(KTGetTextEffect(0, instance_), &text);  // a copy
  EXPECT_EQ(KTGetTextEffectObject(0, instance_), KTGetTextEffect(0, instance_));
  // Handed over as a bare pointer: the live instance takes ownership, so the test must not delete
  // it.
  EXPECT_EQ(KTAddDecorate(CDecorateFactory::GetDecorateObject(DecorateFilter), instance_), 0);
  tlt::WaitForCount(doc->GetDecorateList(), 1);
  EXPECT_NE(KTGetDecorateObject(0, instance_), nullptr);

  KTSetOutType(3, instance_);
  EXPECT_EQ(KTGetOutType(instance_), 3);
  KTSetOutXmlID(11, 12, instance_);
  EXPECT_EQ(KTGetOutProfileXmlID(instance_), 11u);
  EXPECT_EQ(KTGetOutFormatXmlID(instance_), 12u);
  tagFileFormatContext block{};
  block.videoBitrate = 8000000;
  // The call also carries the two xml ids, which is why the format id read below is 22 and no
  // longer the 12 set before.
  KTSetOutFileFormat(&block, instance_, 21, 22, 0);
  EXPECT_EQ(KTGetOutFileFormat(instance_)->videoBitrate, 8000000);
  // Both calls give the same address, so the path text is read from the block's filePath.
  EXPECT_EQ(KTGetOutFilePathName(instance_), KTGetOutFileFormat(instance_));
  EXPECT_EQ(KTGetOutFormatXmlID(instance_), 22u);
  EXPECT_EQ(KTSetOutFilePathName(u"out.mp4", instance_), 1);
  EXPECT_EQ(std::u16string(KTGetOutFileFormat(instance_)->filePath), u"out.mp4");
  EXPECT_EQ(KTEstimateVideoSize(doc), doc->EstimateVideoSize());
  EXPECT_EQ(KTStartCaptureSound(u"", instance_), 0);
  // The empty file name above started no recording, so there is none to stop.
  EXPECT_EQ(KTStopCaptureSound(instance_), 0);

  const std::u16string file = win32::FromUtf8((testsupport::ScratchDir() / "show.pxs").string());
  ASSERT_EQ(KTSaveToFile(file.c_str(), instance_), 1);
  KTClearAll(instance_);
  ASSERT_EQ(KTLoadFromFile(file.c_str(), instance_), 1);
  // The load can return before its elements have arrived, and each track fills separately, so each
  // is waited for.
  tlt::WaitForCount(doc->GetMediaList(), 1);
  tlt::WaitForCount(doc->GetTextList(), 1);
  tlt::WaitForCount(doc->GetDecorateList(), 1);
  // A file that can't be opened gives 0, the same result as a null instance.
  EXPECT_EQ(KTLoadFromFile(u"/nonexistent/none.pxs", instance_), 0);
}

}  // namespace
