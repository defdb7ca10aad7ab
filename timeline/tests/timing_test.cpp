// Where media elements lie on the time axis, and how transitions are kept
// within the lengths of the elements they join.
#include <gtest/gtest.h>

#include "QVTransition.h"
#include "TimeLineDoc.h"
#include "timeline_fixtures.h"

using tlt::kSecond;

TEST(Timing, TwoClipsOverlapByTheirTransition) {
  CTimeLineDoc doc;
  tlt::AddColorClips(doc, {5 * kSecond, 5 * kSecond});
  doc.SetMediaTransitionOut(2 * kSecond, 0);
  // 5 s + 5 s less the shared 2 s is 8 s, and the second clip therefore starts at 5 - 2 = 3 s.
  EXPECT_EQ(doc.GetMediaTrackLength(-1), 8 * kSecond);
  // The argument is a number of leading elements: 1 measures the first clip alone, 0 measures
  // nothing, and -1 takes the whole track.
  EXPECT_EQ(doc.GetMediaTrackLength(1), 5 * kSecond);
  EXPECT_EQ(doc.GetMediaTrackLength(0), 0);
  EXPECT_EQ(doc.GetStartTime(1, ListMedia), 3 * kSecond);
  EXPECT_EQ(doc.GetEndTime(1, ListMedia), 8 * kSecond);
  EXPECT_EQ(doc.GetElementIndex(3 * kSecond, ListMedia), 0);
  // 5 s is exactly where element 0 ends, and it still answers there; a tenth later only element 1
  // covers the time.
  EXPECT_EQ(doc.GetElementIndex(5 * kSecond, ListMedia), 0);  // the earlier element wins in the overlap
  EXPECT_EQ(doc.GetElementIndex(5 * kSecond + kSecond / 10, ListMedia), 1);
  EXPECT_EQ(doc.GetElementIndex(9 * kSecond, ListMedia), -1);
  EXPECT_EQ(doc.GetMediaTransitionInTime(1), 2 * kSecond);
  // Stay time is the length without the transitions on both sides: 5 - 0 - 2 for the first clip
  // and 5 - 2 - 0 for the second.
  EXPECT_EQ(doc.GetMediaStayTime(0), 3 * kSecond);
  EXPECT_EQ(doc.GetMediaStayTime(1), 3 * kSecond);
  EXPECT_EQ(doc.GetTimeLineLength(), 8 * kSecond);
  EXPECT_TRUE(doc.VideoValidate());
  EXPECT_TRUE(doc.AudioValidate());
  tlt::ExpectConsistent(doc);
}

TEST(Timing, ATransitionIdGivesTwoSecondsClampedToTheNextClip) {
  CTimeLineDoc doc;
  tlt::AddColorClips(doc, {5 * kSecond, 15 * kSecond / 10, 5 * kSecond});
  EXPECT_TRUE(doc.SetTransitionID(7, 0));
  EXPECT_EQ(doc.GetTransitionID(0), 7u);
  // The default of 2 s is longer than the 1.5 s clip that follows, so it is cut to 1.5 s.
  EXPECT_EQ(doc.GetMediaTransitionOutTime(0), 15 * kSecond / 10);
  EXPECT_TRUE(doc.SetTransitionID(9, 2));
  EXPECT_EQ(doc.GetMediaTransitionOutTime(2), 2 * kSecond);  // the last element: only its own length bounds it
  // Sets a time other than the 2 s default, so that the checks below can tell a kept time from a
  // newly given one.
  doc.SetMediaTransitionOut(kSecond, 2);
  EXPECT_TRUE(doc.SetTransitionID(0, 2));
  EXPECT_EQ(doc.GetMediaTransitionOutTime(2), kSecond);  // id 0 leaves the time
  EXPECT_TRUE(doc.SetTransitionID(3, 2));
  EXPECT_EQ(doc.GetMediaTransitionOutTime(2), kSecond);  // an existing time is kept
  // With three elements, 3 is the first index past the end and -1 lies before the start; both are
  // refused by the return value.
  EXPECT_FALSE(doc.SetTransitionID(3, 3));
  EXPECT_FALSE(doc.SetTransitionLength(kSecond, -1));
  tlt::ExpectConsistent(doc);
}

TEST(Timing, LengthsAndTrimsNeverGoBelowTheIncomingTransition) {
  CTimeLineDoc doc;
  tlt::AddColorClips(doc, {5 * kSecond, 5 * kSecond, 5 * kSecond});
  doc.SetMediaTransitionOut(2 * kSecond, 0);
  doc.SetMediaTransitionOut(kSecond, 1);
  CMultiTransitionObject* b = doc.GetMediaObject(1);
  b->SetTrackLength(25 * kSecond / 10);
  // Of the 2.5 s, the incoming transition keeps its 2 s, so the outgoing one shrinks from 1 s to
  // 0.5 s.
  EXPECT_EQ(b->GetTransitionOutTime(), 5 * kSecond / 10);
  EXPECT_EQ(b->GetTrackLength(), 25 * kSecond / 10);
  b->SetTrackLength(kSecond);
  EXPECT_EQ(b->GetTransitionOutTime(), 0);
  // The requested 1 s is less than the 2 s coming in. The length stops at 2 s, which leaves 0 for
  // the way out.
  EXPECT_EQ(b->GetTrackLength(), 2 * kSecond);
  tlt::ExpectConsistent(doc);

  // An empty range and one that ends before it starts are both ignored: the length stays at 2 s
  // and the crop end at 0.
  b->SetCropTime(kSecond, kSecond);
  b->SetCropTime(kSecond, kSecond - 1);
  EXPECT_EQ(b->GetTrackLength(), 2 * kSecond);
  EXPECT_EQ(b->GetCropEnd(), 0);
  b->SetCropTime(kSecond, 2 * kSecond);  // 1 s is less than the 2 s coming in
  EXPECT_EQ(b->GetTrackLength(), 2 * kSecond);
  EXPECT_EQ(b->GetCropStart(), kSecond);
  // The start is kept and the end gives way: 1 s + the 2 s needed = 3 s, although 2 s was passed.
  EXPECT_EQ(b->GetCropEnd(), 3 * kSecond);

  b->SetTransitionOutTime(-5);
  EXPECT_EQ(b->GetTransitionOutTime(), 0);
  tlt::ExpectConsistent(doc);
}

TEST(Timing, StayTimeSetsTheLengthAroundBothTransitions) {
  CTimeLineDoc doc;
  tlt::AddColorClips(doc, {5 * kSecond, 5 * kSecond, 5 * kSecond});
  doc.SetMediaTransitionOut(kSecond, 0);
  doc.SetMediaTransitionOut(2 * kSecond, 1);
  doc.SetMediaStayTime(-1, 1);
  // A negative stay time changes nothing.
  EXPECT_EQ(doc.GetElementTrackLength(1, ListMedia), 5 * kSecond);
  doc.SetMediaStayTime(3 * kSecond, 1);
  // The length is rebuilt from its parts: 1 s in + 3 s stay + 2 s out = 6 s.
  EXPECT_EQ(doc.GetElementTrackLength(1, ListMedia), 6 * kSecond);
  EXPECT_EQ(doc.GetMediaStayTime(1), 3 * kSecond);
  doc.SetMediaStayTime(kSecond, 0);
  // The first element has nothing coming in, so 1 s stay + 1 s out = 2 s.
  EXPECT_EQ(doc.GetElementTrackLength(0, ListMedia), 2 * kSecond);
  tlt::ExpectConsistent(doc);
}

// Removing or moving an element gives transitions new neighbours; each is
// clamped again so that a short new neighbour cannot end before the clip it
// joins.
TEST(Timing, DeletesAndMovesClampTheNewNeighbours) {
  CTimeLineDoc doc;
  tlt::AddColorClips(doc, {5 * kSecond, 5 * kSecond, kSecond, 5 * kSecond});
  doc.SetMediaTransitionOut(3 * kSecond, 0);
  doc.DeleteMedia(1);
  // The 1 s clip moves up next to element 0 and cuts its 3 s transition to 1 s.
  EXPECT_EQ(doc.GetMediaTransitionOutTime(0), kSecond);
  tlt::ExpectConsistent(doc);

  doc.SetMediaTransitionOut(4 * kSecond, 1);  // the 1-s clip now at index 1 caps this at 1 s
  // The transition from element 0 already fills the whole second of this clip, so 1 - 1 = 0 is
  // left for its own.
  EXPECT_EQ(doc.GetMediaTransitionOutTime(1), 0);
  // As the last element it has no follower to limit its 4 s; the move below changes its
  // neighbours, so the limit has to be worked out again.
  doc.SetMediaTransitionOut(4 * kSecond, 2);
  doc.SetElementSelected(2, true, ListMedia);
  doc.MoveSelectedElement(1, ListMedia);
  tlt::ExpectConsistent(doc);

  tlt::AddColorClips(doc, {kSecond / 2 + kSecond});
  doc.SetMediaTransitionOut(5 * kSecond, 2);
  doc.SetElementSelected(3, true, ListMedia);
  // Swaps the two ends of the four-element track directly on the list, so the clamping has to hold
  // there too and not only in the document's own edit calls.
  doc.GetMediaList()->ExchangeObject(0, 3);
  tlt::ExpectConsistent(doc);
  // Sorting may change many neighbours at once, so one pass has to leave each pair of clips
  // consistent.
  doc.SortElementObjects(CompareTrackLength, SortAscending, ListMedia);
  tlt::ExpectConsistent(doc);
  doc.DeleteSelMedia();
  tlt::ExpectConsistent(doc);
}

TEST(Timing, AppliedToAllInIndexOrderWithClamps) {
  CTimeLineDoc doc;
  tlt::AddColorClips(doc, {5 * kSecond, 5 * kSecond, kSecond, 5 * kSecond});
  doc.SetTransitionID(12, 0);
  doc.SetMediaTransitionOut(3 * kSecond, 0);
  doc.AppleToAll(0, 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(doc.GetTransitionID(i), 12u) << i;
  // Mode 1 hands on the id but not the 3 s of element 0; the others get their time from the
  // default.
  EXPECT_EQ(doc.GetMediaTransitionOutTime(1), kSecond);  // 2 s by default, the 1-s clip after it caps it
  doc.AppleToAll(0, 2);
  EXPECT_EQ(doc.GetMediaTransitionOutTime(1), kSecond);
  // Mode 2 copies the time as well. Element 1 is still held to 1 s by the short clip after it,
  // while the last element, with 5 s of its own and no follower, takes the full 3 s.
  EXPECT_EQ(doc.GetMediaTransitionOutTime(3), 3 * kSecond);
  tlt::ExpectConsistent(doc);
  doc.AppleToAll(9, 3);  // no element 9: nothing
  EXPECT_EQ(doc.GetMediaTransitionOutTime(3), 3 * kSecond);
}

TEST(Timing, PlacedTracksAndTheEmptyDocument) {
  CTimeLineDoc doc;
  EXPECT_EQ(doc.Empty(), 1);
  EXPECT_EQ(doc.GetTimeLineLength(), 0);
  EXPECT_FALSE(doc.VideoValidate());
  EXPECT_FALSE(doc.AudioValidate());
  EXPECT_EQ(doc.GetElementIndex(0, ListMedia), -1);
  EXPECT_EQ(doc.GetStartTime(0, ListMedia), 0);
  // A value that names no track counts as an empty one.
  EXPECT_EQ(doc.GetElementListCount(static_cast<ListType>(7)), 0);

  tlt::LogLines log;
  EXPECT_EQ(doc.GetElementTrackLength(0, ListText), 0);
  // The log names the track by its number, 2 for text here and 0 for media below, so renumbering
  // ListType would break these texts.
  EXPECT_TRUE(log.Contains("Error Get Element TrackLength(lt: 2, index: 0)"));
  doc.SetElementTrackLength(3, kSecond, ListMedia);
  EXPECT_TRUE(log.Contains("Error Set Element TrackLength(lt: 0, index: 3)"));
  EXPECT_FALSE(doc.VideoValidate(0, ListMedia));
  EXPECT_TRUE(log.Contains("index out of range(0->0)"));
  // A missing element reads as opaque black, so the log line is what tells it from a real black
  // clip.
  EXPECT_EQ(doc.GetMediaColor(2), 0xFF000000u);
  EXPECT_TRUE(log.Contains("Error Color Media Index(2)."));
  // The media track rejects index 0 when empty, but the text and music tracks answer here without
  // holding an element: text has picture, music has sound and no picture.
  EXPECT_TRUE(doc.VideoValidate(0, ListText));
  EXPECT_FALSE(doc.VideoValidate(0, ListMusic));
  EXPECT_TRUE(doc.AudioValidate(0, ListMusic));
  EXPECT_EQ(doc.GetMediaType(0), -1);
}

TEST(Timing, RandomTransitionsAreFavouritesAndNeverNone) {
  ASSERT_TRUE(OrvoInitializeTransition());  // the favourites come from the library's start
  CTimeLineDoc doc;
  tlt::AddColorClips(doc, {5 * kSecond, 5 * kSecond, 5 * kSecond, 5 * kSecond});
  doc.RandomMediaTransition();
  for (int i = 0; i < 4; ++i) {
    CMultiTransitionObject* m = doc.GetMediaObject(i);
    ASSERT_NE(m, nullptr);
    // Id 0 means no transition, which a random choice must not produce.
    EXPECT_NE(m->GetTransitionID(), 0u) << i;
    // Elements without an out time receive 2 s; the last one joins nothing.
    if (i < 3) {
      // 2 s in and 2 s out fit into a 5 s clip, so no clamp shortens the default here.
      EXPECT_EQ(m->GetTransitionOutTime(), 2 * kSecond) << i;
    }
  }
  tlt::ExpectConsistent(doc);
  // Balances the start at the top; the shared test environment does not start this library.
  OrvoDeinitializeTransition();
}
