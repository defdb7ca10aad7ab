/*
 * Tests multi-clip objects from start-up to saved styles, using small pictures, steady tones and
 * plain colours whose results can be worked out by hand. Clips are given styles, loaded at a small
 * frame size and asked for frames or sound, and single pixels and samples are compared. Other
 * tests write a clip to a memory stream and read it back, or save a style and fetch it again after
 * the store was released. The fixture puts both template stores under a scratch directory that
 * also holds the media files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Medialib.h"
#include "MultiClipObject.h"
#include "QVMemoryStream.h"
#include "StyleTemplates.h"
#include "media_fixtures.h"
#include "motion_fixtures.h"
#include "qvlog.h"

namespace fs = std::filesystem;
using fixtures::OwnedFrame;
using fixtures::U16;

namespace {

// Times count units of 100 nanoseconds.
constexpr int64_t kSecond = 10000000;

using motionfixtures::Load;

class MultiStylesTest : public ::testing::Test {
 protected:
  // One flat colour over 80 by 60, so any pixel inside the picture tells which file was drawn.
  fs::path Picture(const char* name, uint32_t argb) {
    const fs::path p = dir_ / name;
    fixtures::WritePng(p, 80, 60, argb);
    return p;
  }
  // The same level in every sample, so a mix is a plain sum wherever it is sampled.
  fs::path Tone(const char* name, int16_t level) {
    const fs::path p = dir_ / name;
    fixtures::WriteWav(p, 44100, 2, 44100, [level](int, int) { return level; });
    return p;
  }
  motionfixtures::ScratchTemplates scratch_{&multistyles::StyleTemplates(), &motiondef::MotionTemplates()};
  // Refers into scratch_, so it must be declared after it.
  const fs::path& dir_ = scratch_.dir;
};

TEST_F(MultiStylesTest, StartingSeveralTimesStartsOnce) {
  std::vector<std::string> lines;
  // The sink writes into a local vector, so it has to be cleared before the test returns.
  qvlog::SetLineSink([&](const std::string& line) { lines.push_back(line); });
  auto starts = [&] { return std::count(lines.begin(), lines.end(), "Multi styles started."); };
  EXPECT_EQ(OrvoInitializeMultiStyles(), 1);
  EXPECT_EQ(OrvoInitializeMultiStyles(), 1);
  EXPECT_EQ(OrvoInitializeMultiStyles(), 1);
  // Three starts log one line, because the later ones find the library running.
  EXPECT_EQ(starts(), 1);
  OrvoDeinitializeMultiStyles();
  OrvoDeinitializeMultiStyles();
  // The second stop finds nothing started and logs nothing, though three starts came before.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Multi styles stopped."), 1);
  EXPECT_EQ(OrvoInitializeMultiStyles(), 1);
  // After a stop, a start does its work again.
  EXPECT_EQ(starts(), 2);
  OrvoDeinitializeMultiStyles();
  qvlog::SetLineSink({});
}

TEST_F(MultiStylesTest, AColourClipIsThatColourOverItsWholeSpan) {
  CMultiClipObject clip(0xFFFF0000u);
  clip.SetTotalDuration(5 * kSecond);
  clip.SetFrameDuration(kSecond / 10);
  ASSERT_TRUE(Load(clip, 32, 24));
  OwnedFrame f(32, 24);
  // At ten frames a second, a clip of 5 seconds has its last frame at 4.9 seconds, which is 49
  // tenths.
  for (int64_t t : {int64_t(0), 49 * kSecond / 10}) {
    ASSERT_TRUE(clip.GetNextVideoFrame(f.frame, t, 5 * kSecond));
    EXPECT_EQ(f.At(0, 0), 0xFFFF0000u);
    EXPECT_EQ(f.At(31, 23), 0xFFFF0000u);
    EXPECT_EQ(f.frame.start, t);
  }
  // The end time is outside the span, so a request at exactly 5 seconds gets no frame.
  EXPECT_FALSE(clip.GetNextVideoFrame(f.frame, 5 * kSecond, 5 * kSecond));
  EXPECT_TRUE(clip.VideoValidate());
  EXPECT_FALSE(clip.AudioValidate());
}

TEST_F(MultiStylesTest, TheTwoPictureStylePutsBothPicturesInTheFrame) {
  CMultiClipObject clip(U16(Picture("red.png", 0xFFFF0000u)).c_str());
  ASSERT_TRUE(clip.Initialize());
  ASSERT_TRUE(clip.ApplyTemplate(1));
  ASSERT_EQ(clip.GetMotionObjectCount(), 2);
  EXPECT_TRUE(clip.StyleValidate());
  // The style's objects stand still, so there is a style but no motion.
  EXPECT_FALSE(clip.MotionValidate());
  // Object 1 gets a picture of its own, so the two halves can be told apart.
  ASSERT_TRUE(clip.UpdateClipObject(1, U16(Picture("blue.png", 0xFF0000FFu)).c_str()));
  ASSERT_TRUE(Load(clip, 200, 100));
  // An offset of -0.25 in a frame 200 wide puts the middle at 100 - 50 = 50, and 0.25 puts it at
  // 150. At zoom 0.5 each picture's box is 50 high, from y = 25 to 75, so the points at y = 5 and
  // 10 must be transparent.
  OwnedFrame f(200, 100);
  ASSERT_TRUE(clip.GetNextVideoFrame(f.frame, kSecond, 5 * kSecond));
  // Each picture fills a half-size fitted frame around x = 50 and x = 150.
  EXPECT_EQ(f.At(50, 50), 0xFFFF0000u);
  EXPECT_EQ(f.At(150, 50), 0xFF0000FFu);
  EXPECT_EQ(f.At(100, 10) >> 24, 0u);
  EXPECT_EQ(f.At(50, 5) >> 24, 0u);
}

TEST_F(MultiStylesTest, WithoutAFrameSizeTheClipLoadsAtItsOwnSize) {
  // As the text effect preview loads its background.
  CMultiClipObject clip(U16(Picture("green.png", 0xFF00FF00u)).c_str());
  int rate = 44100, channels = 2, bits = 16;
  // Null stands for a width and height that are not given; the sound format is still passed.
  ASSERT_TRUE(clip.LoadData(nullptr, nullptr, &rate, &channels, &bits));
  OwnedFrame f(64, 48);
  ASSERT_TRUE(clip.GetNextVideoFrame(f.frame, 0, 5 * kSecond));
  EXPECT_EQ(f.At(32, 24), 0xFF00FF00u);
}

TEST_F(MultiStylesTest, TheRecordRoundTripsEverySettingAndRefusesTruncation) {
  CMultiClipObject clip(U16(Tone("low.wav", 1000)).c_str());
  ASSERT_TRUE(clip.Initialize());
  // Four objects, so the settings below can go to different ones and a value read back into the
  // wrong object would show.
  ASSERT_TRUE(clip.ApplyTemplate(3));
  ASSERT_TRUE(clip.UpdateClipObject(2, 0xFF00FF00u));
  ASSERT_TRUE(clip.SetSynchronousType(SynchronousLoop, 1));
  ASSERT_TRUE(clip.SetObjectAudioValidate(false, 0));
  // 150 percent checks that a volume above 100 survives the record.
  ASSERT_TRUE(clip.SetObjectAudioVolume(150, 3));
  clip.SetTotalDuration(3 * kSecond);
  clip.SetFrameDuration(kSecond / 25);
  CQVMemoryStream s;
  ASSERT_TRUE(clip.WriteToStream(&s));

  CMultiClipObject copy;
  s.Seek(0, QVSeekBegin);
  ASSERT_TRUE(copy.ReadFromStream(&s));
  CMotionContext a, b;
  clip.GetMotionContext(a);
  copy.GetMotionContext(b);
  EXPECT_EQ(a, b);
  EXPECT_EQ(copy.GetStyleId(), 3u);
  EXPECT_EQ(copy.GetMotionObjectCount(), 4);
  EXPECT_EQ(copy.GetMotionClipObject(2)->GetColor(), 0xFF00FF00u);
  EXPECT_EQ(copy.GetSynchronousType(1), SynchronousLoop);
  ASSERT_TRUE(copy.Initialize());
  EXPECT_TRUE(copy.ObjectAudioExist(0));
  // Switching the sound off does not take it away: the object still has sound, but it is not on.
  EXPECT_FALSE(copy.ObjectAudioValidate(0));
  EXPECT_EQ(copy.GetObjectAudioVolume(3), 150);
  EXPECT_EQ(copy.GetTotalDuration(), 3 * kSecond);
  EXPECT_EQ(copy.GetFrameDuration(), kSecond / 25);

  // Cut inside the element part, the motion part and the style tail.
  CMultiClipObject target(0xFF0000FFu);
  // The last cut removes a single byte, so the style id could already be read when the tail breaks
  // off; it must still not be taken over. The same target serves each cut, so damage done by one
  // would show in the next.
  for (int cut : {10, s.GetLength() / 2, s.GetLength() - 20, s.GetLength() - 1}) {
    CQVMemoryStream part(static_cast<const unsigned char*>(s.GetData()), cut);
    part.Seek(0, QVSeekBegin);
    EXPECT_FALSE(target.ReadFromStream(&part)) << cut;
    EXPECT_EQ(target.GetMotionObjectCount(), 1) << cut;
    EXPECT_EQ(target.GetStyleId(), 0u) << cut;
    EXPECT_EQ(target.GetColor(), 0xFF0000FFu) << cut;
  }
}

TEST_F(MultiStylesTest, BuiltInStylesAreListedWithTheirFacts) {
  struct Row {
    const char16_t* name;
    int objects;
  } rows[] = {{u"Two Pictures", 2},       {u"Three Pictures", 3}, {u"Four Pictures", 4},
              {u"Picture in Picture", 2}, {u"Slow Zoom In", 1},   {u"Pan Across", 1}};
  ASSERT_EQ(QVGetStyleTemplateCount(), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(std::u16string(QVGetStyleTemplateName(i)), rows[i].name);
    EXPECT_NE(std::u16string(QVGetStyleTemplateDesc(i)), u"");
    // Built-in ids run from 1 in list order, so the id is the index plus one.
    EXPECT_EQ(QVGetStyleTemplateID(i), unsigned(i + 1));
    EXPECT_EQ(QVGetStyleTemplateObjectCount(i), rows[i].objects);
    CQVMemoryStream* icon = QVGetStyleTemplateIconData(i);
    ASSERT_NE(icon, nullptr);
    EXPECT_GT(icon->GetLength(), 8);
    BKFreeMemoryStream(icon);
  }
  // The two indexes just outside 0 to 5. Each getter has its own answer there: null, id 0 or a
  // count of -1.
  for (int outside : {-1, 6}) {
    EXPECT_EQ(QVGetStyleTemplateName(outside), nullptr);
    EXPECT_EQ(QVGetStyleTemplateDesc(outside), nullptr);
    EXPECT_EQ(QVGetStyleTemplateIconData(outside), nullptr);
    EXPECT_EQ(QVGetStyleTemplateID(outside), 0u);
    EXPECT_EQ(QVGetStyleTemplateObjectCount(outside), -1);
  }
}

TEST_F(MultiStylesTest, UserStylesAreSavedUpdatedAndApplied) {
  CMultiClipObject clip(0xFF202020u);
  ASSERT_TRUE(clip.ApplyTemplate(4));
  ObjectMotion corner;
  clip.GetObjectMotion(1, corner);
  // The corner picture started with zoom 0.35 in both states; enlarging the second makes it grow,
  // so the saved style differs from the built-in one.
  corner.states[1].zoom = 0.5;
  ASSERT_TRUE(clip.SetObjectMotion(1, corner));
  const unsigned id = clip.SaveAsTemplate(u"Growing Corner", nullptr, TemplateKindStyle);
  // The scratch store holds no user styles yet, so the first free id is given out.
  ASSERT_EQ(id, kFirstUserTemplateId);
  EXPECT_EQ(clip.GetStyleId(), id);
  EXPECT_TRUE(fs::exists(dir_ / "StyleTemplates.dat"));
  ASSERT_TRUE(clip.UpdateToTemplate(id, u"Corner", nullptr, TemplateKindStyle));

  // Drops the list held in memory. The next call has to get the user's style back from its file,
  // so a count of 6 + 1 = 7 and the new name show that both the save and the update were stored.
  multistyles::StyleTemplates().Release();
  ASSERT_EQ(QVGetStyleTemplateCount(), 7);
  EXPECT_EQ(std::u16string(QVGetStyleTemplateName(6)), u"Corner");
  EXPECT_EQ(QVGetStyleTemplateID(6), id);
  CMultiClipObject other(0xFF000000u);
  ASSERT_TRUE(other.CopyFromTemplate(id, TemplateKindStyle));
  CMotionContext a, b;
  clip.GetMotionContext(a);
  other.GetMotionContext(b);
  // A style applied to another clip brings the whole arrangement, including the changed zoom.
  EXPECT_EQ(a, b);
  EXPECT_FALSE(other.ApplyTemplate(999));
}

TEST_F(MultiStylesTest, ObjectSoundsAreSwitchedAndMixed) {
  CMultiClipObject clip(U16(Tone("low.wav", 1000)).c_str());
  ASSERT_TRUE(clip.Initialize());
  // The call returns the new object's index; object 0 is the clip itself.
  ASSERT_EQ(clip.AddClipObject(U16(Tone("high.wav", 2000)).c_str()), 1);
  ASSERT_EQ(clip.AddClipObject(U16(Picture("still.png", 0xFF808080u)).c_str()), 2);
  EXPECT_TRUE(clip.ObjectAudioExist(0));
  EXPECT_TRUE(clip.ObjectAudioExist(1));
  // A picture has no sound, and index 3 has no object at all; both answer false.
  EXPECT_FALSE(clip.ObjectAudioExist(2));
  EXPECT_FALSE(clip.ObjectAudioExist(3));
  ASSERT_TRUE(Load(clip, 0, 0));
  auto audio = std::make_unique<tagAudioFrame>();
  // Set before each request: it says how much is wanted on the way in and how much was filled on
  // the way out.
  audio->valid = 4096;
  ASSERT_TRUE(clip.GetNextAudioFrame(*audio));
  EXPECT_EQ(audio->valid, 4096);
  // Both tones are on at full volume: 1000 + 2000 = 3000.
  EXPECT_EQ(reinterpret_cast<const int16_t*>(audio->data)[100], 3000);

  ASSERT_TRUE(clip.SetObjectAudioValidate(false, 1));
  audio->valid = 4096;
  ASSERT_TRUE(clip.GetNextAudioFrame(*audio));
  // With object 1 off, only the clip's own 1000 is left.
  EXPECT_EQ(reinterpret_cast<const int16_t*>(audio->data)[100], 1000);
  ASSERT_TRUE(clip.SetObjectAudioValidate(false, 0));
  // Both tones are off and the picture is silent, so the clip as a whole has no sound.
  EXPECT_FALSE(clip.AudioValidate());
  ASSERT_TRUE(clip.SetObjectAudioValidate(true, 1));
  ASSERT_TRUE(clip.SetObjectAudioVolume(50, 1));
  EXPECT_EQ(clip.GetObjectAudioVolume(1), 50);
  EXPECT_TRUE(clip.AudioValidate());
  audio->valid = 4096;
  ASSERT_TRUE(clip.GetNextAudioFrame(*audio));
  // The same number as before but from the other tone: object 0 is off, and 2000 at 50 percent
  // gives 1000.
  EXPECT_EQ(reinterpret_cast<const int16_t*>(audio->data)[100], 1000);
}

TEST_F(MultiStylesTest, RestoringGivesThePlainClipBack) {
  CMultiClipObject clip(0xFF000000u);
  ASSERT_TRUE(clip.ApplyTemplate(5));
  // This style has one object that zooms from 1 to 1.25, so it counts as a motion, and as a style
  // through its id alone.
  EXPECT_TRUE(clip.MotionValidate());
  EXPECT_TRUE(clip.StyleValidate());
  ASSERT_TRUE(clip.ApplyTemplate(2));
  // A second style replaces the first instead of adding to it, so there are three objects and not
  // four.
  EXPECT_EQ(clip.GetMotionObjectCount(), 3);
  ASSERT_TRUE(clip.RestoreMotionClipObject());
  EXPECT_EQ(clip.GetMotionObjectCount(), 1);
  EXPECT_FALSE(clip.MotionValidate());
  // False needs both a cleared id and a single object.
  EXPECT_FALSE(clip.StyleValidate());
}

}  // namespace
