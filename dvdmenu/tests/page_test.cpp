// Menu pages: layout, frames, buttons, texts, aspect, production, the
// highlight and encode positions.
#include <gtest/gtest.h>

#include <memory>

#include "DVDDocument.h"
#include "MenuDocument.h"
#include "menu_fixture.h"
#include "menu_test_support.h"

using namespace menutest;

namespace {

// Drives single CMenuDocument pages through their public calls and checks positions, counts,
// pixels and times. Aspect 1 means a canvas of 1024 x 576 and aspect 2 one of 768 x 576, and
// layout keeps a margin of 10, so the limits 1014 and 566 recur in the expected numbers. A page
// built with a null document stands alone; given a CDVDDocument it encodes by that document's
// standard and safe mode. Pulling frames moves the page's position on, so the order of seek, pull
// and music calls matters.
class MenuPage : public MenuLibrary {};

TEST_F(MenuPage, BuiltInLayout) {
  for (int aspect : {1, 2}) {
    CMenuDocument page(aspect, CMenuDocument::kBuiltInTemplate, nullptr);
    const int W = GetMenuWidth(aspect);
    EXPECT_EQ(page.GetWidth(), W);
    EXPECT_EQ(page.GetHeight(), 576);
    EXPECT_EQ(page.GetBgImageId(), aspect == 1 ? -3 : -4);
    EXPECT_EQ(page.GetBgColor(), 0xFF000000u);
    ASSERT_EQ(page.GetTitleCount(), 1);
    // The frame is centred and odd remainders round down: (1024 - 227) >> 1 is 398, (768 - 227) >>
    // 1 is 270.
    EXPECT_EQ(page.GetTitlePos(0), (SpumuxButton{(W - 227) >> 1, (576 - 188) >> 1, 227, 188}));
    // The buttons share a bottom line at 566, not a top: Next is 23 high and starts at 543, the
    // other two at 542.
    EXPECT_EQ(page.GetPlayBtnPos(), (SpumuxButton{(W - 40) >> 1, 566 - 24, 40, 24}));
    EXPECT_EQ(page.GetPreviousBtnPos(), (SpumuxButton{10, 566 - 24, 127, 24}));
    EXPECT_EQ(page.GetNextBtnPos(), (SpumuxButton{W - 90 - 10, 566 - 23, 90, 23}));
    EXPECT_TRUE(page.GetPreviousValidate() && page.GetNextValidate());
    EXPECT_EQ(page.GetMenuTextCount(), 0);
    EXPECT_EQ(page.GetTitleCaps(), 1);
    EXPECT_EQ(page.GetLength(), 10 * kSecond);
  }
  // A template the library does not hold: laid out as built-in, id kept.
  CMenuDocument missing(1, 4242, nullptr);
  EXPECT_EQ(missing.GetTemplateID(), 4242u);
  EXPECT_EQ(missing.GetTitleCount(), 1);
  EXPECT_EQ(missing.GetTitleCaps(), 1);
  EXPECT_EQ(LogCount("Error Menu Template ID."), 1);
}

TEST_F(MenuPage, FramesButtonsAndTexts) {
  CMenuDocument page(1, CMenuDocument::kBuiltInTemplate, nullptr);
  const int big = AddPicture(MenuTitleFrame, 1200, 700);
  EXPECT_EQ(page.AddFrame(unsigned(big)), 1);
  // The 1200 x 700 picture is cut to the canvas less both margins, 1024 - 20 by 576 - 20. Each
  // side is limited by itself, so the proportions change.
  EXPECT_EQ(page.GetTitlePos(1), (SpumuxButton{10, 10, 1004, 556}));
  while (page.GetTitleCount() < 16) page.AddFrame(unsigned(kMenuTitleFrameId));
  EXPECT_EQ(page.AddFrame(unsigned(kMenuTitleFrameId)), -1);
  EXPECT_EQ(LogCount("Each Menu can support max title count(16)"), 1);
  EXPECT_FALSE(page.CanDelFrame(16));
  page.DelFrame(1);
  EXPECT_EQ(page.GetTitleCount(), 15);
  // Later frames move down by one: index 1 now names a built-in frame, and index 15 has fallen out
  // of range.
  EXPECT_EQ(page.GetTitlePos(1), (SpumuxButton{10, 10, 227, 188}));
  // Reading a bad index yields the place of frame 0 and a log line instead of an error.
  EXPECT_EQ(page.GetTitlePos(99), page.GetTitlePos(0));
  EXPECT_EQ(LogCount("warning title index(99) out of range(0-15)."), 1);
  // Bad indexes change nothing.
  page.SetFrame(unsigned(big), 15);
  // With 15 frames left, clamping 15 to the last frame would show up at index 14.
  page.SetTitlePos({1, 2, 3, 4}, -1);
  page.SetTitlePos({1, 2, 3, 4}, 15);
  EXPECT_EQ(page.GetTitlePos(14), (SpumuxButton{10, 10, 227, 188}));

  const int wide = AddPicture(MenuPlayButton, 100, 50);
  page.SetPlayBtnPos({1000, 10, 40, 24});
  page.SetPlayButton(unsigned(wide));
  // The button takes the picture's size and is then cut at the right margin: 1014 - 1000 leaves 14
  // of the 100. The height of 50 fits.
  EXPECT_EQ(page.GetPlayBtnPos(), (SpumuxButton{1000, 10, 14, 50}));
  page.SetNextBtnPos({3, 560, 1, 1});
  page.SetNextButton(unsigned(wide));
  // x is pushed from 3 to the margin at 10, and 566 - 560 leaves 6 of the height of 50.
  EXPECT_EQ(page.GetNextBtnPos(), (SpumuxButton{10, 560, 100, 6}));

  MenuText text = Text("Hello", 100.0, 50.0);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(page.AddMenuText(&text), i);
  // The list is full at 64. The null text refused next must not log the full-list message a second
  // time.
  EXPECT_EQ(page.AddMenuText(&text), -1);
  EXPECT_EQ(page.AddMenuText(nullptr), -1);
  EXPECT_EQ(LogCount("Too many text on single menu.."), 1);
  page.DeleteMenuText(64);
  page.DeleteMenuText(-1);
  page.SetMenuTextPos({1, 1}, 64);
  EXPECT_EQ(page.GetMenuTextCount(), 64);
  page.DeleteMenuText(0);
  EXPECT_EQ(page.GetMenuTextCount(), 63);
  // Index 63 was valid before the deletion and is now one past the end. A caption out of range is
  // null, while a position falls back to text 0.
  EXPECT_EQ(page.GetMenuTextCaption(63), nullptr);
  EXPECT_EQ(LogCount("Out(63) of menu text range(0-63)"), 1);
  EXPECT_EQ(page.GetMenuTextPos(70), page.GetMenuTextPos(0));
}

TEST_F(MenuPage, AspectChangeScalesAcross) {
  CMenuDocument page(1, CMenuDocument::kBuiltInTemplate, nullptr);
  page.SetTitlePos({100, 40, 300, 200}, 0);
  MenuText text = Text("x", 100.0, 33.0);
  page.AddMenuText(&text);
  // Setting the aspect the page already has must not scale anything.
  page.SetAspect(1);
  EXPECT_EQ(page.GetTitlePos(0).x, 100);
  page.SetAspect(2);
  // Just x and width scale, by 768 / 1024 = 0.75. Both canvases are 576 high, so y and height
  // stay.
  EXPECT_EQ(page.GetTitlePos(0), (SpumuxButton{75, 40, 225, 200}));
  EXPECT_EQ(page.GetMenuTextPos(0)->x, 75.0);
  EXPECT_EQ(page.GetMenuTextPos(0)->y, 33.0);
  EXPECT_EQ(page.GetWidth(), 768);
}

TEST_F(MenuPage, EncodePositions) {
  const SpumuxButton r{100, 200, 64, 32};
  // Pages map to 720 pixels across and 480 (NTSC) or 576 lines down: 100 * 720 / 1024 gives 70 and
  // 200 * 480 / 576 gives 167. In these rows safe mode has an effect for PAL and SECAM at aspect
  // 2, where y and height shrink by 0.9375: 200 to 187, 32 to 30. Fractions differ as well: 93.75
  // becomes 93 for PAL but 94 for NTSC.
  const struct {
    int standard, aspect, safe;
    SpumuxButton out;
  } cases[] = {
      {DVDStandardNTSC, 1, 0, {70, 167, 45, 27}}, {DVDStandardPAL, 1, 0, {70, 200, 45, 32}},
      {DVDStandardPAL, 2, 0, {93, 200, 60, 32}},  {DVDStandardPAL, 2, 1, {93, 187, 60, 30}},
      {DVDStandardSECAM, 2, 1, {93, 187, 60, 30}}, {DVDStandardPAL, 1, 1, {70, 200, 45, 32}},
      {DVDStandardNTSC, 2, 1, {94, 167, 60, 27}},
  };
  CDVDDocument doc(nullptr, nullptr);
  for (const auto& c : cases) {
    doc.SetDVDStandard(c.standard);
    doc.SetDVDSafeMode(c.safe);
    CMenuDocument page(c.aspect, CMenuDocument::kBuiltInTemplate, &doc);
    page.SetTitlePos(r, 0);
    page.SetPlayBtnPos(r);
    EXPECT_EQ(page.GetTitleEncodePos(0), c.out) << c.standard << " " << c.aspect << " " << c.safe;
    EXPECT_EQ(page.GetPlayBtnEncodePos(), c.out);
  }
  // Without a document the page encodes as NTSC, with the same result as the first row.
  CMenuDocument alone(1, CMenuDocument::kBuiltInTemplate, nullptr);
  alone.SetNextBtnPos(r);
  EXPECT_EQ(alone.GetNextBtnEncodePos(), (SpumuxButton{70, 167, 45, 27}));
}

TEST_F(MenuPage, ProductionFollowsTheMusic) {
  // The samples run from 4000 to 4099 and are never zero, so silence found later is the page's own
  // and not the file's.
  fixtures::WriteWav(dir_ / "eight.wav", 8000, 1, 8 * 8000, [](int i, int) { return int16_t(4000 + i % 100); });
  fixtures::WriteWav(dir_ / "long.wav", 8000, 1, 25 * 8000, [](int i, int) { return int16_t(i % 50); });
  CMenuDocument page(1, CMenuDocument::kBuiltInTemplate, nullptr);
  EXPECT_FALSE(page.SetMenuMusic(u"/no/such.wav"));
  ASSERT_TRUE(page.SetMenuMusic(fixtures::U16(dir_ / "eight.wav").c_str()));
  // Music of 8 s does not shorten the page below its 10 s.
  EXPECT_EQ(page.GetLength(), 10 * kSecond);
  fixtures::OwnedFrame frame(360, 240);
  int frames = 0;
  int64_t last = -1;
  while (page.GetNextVideoFrame(frame.frame)) {
    last = frame.frame.start;
    ++frames;
    // Ends the loop should the page fail to report its end.
    ASSERT_LT(frames, 200);
  }
  // Ten frames a second from 0 to 10 s, both ends included, make 101; the last one starts at the
  // page length itself.
  EXPECT_EQ(frames, 101);
  EXPECT_EQ(last, 10 * kSecond);

  // Sound up to the page length; silence once the music has ended.
  auto audio = std::make_unique<tagAudioFrame>();
  int64_t heardUntil = 0;
  while (true) {
    audio->valid = 0;
    if (!page.GetNextAudioFrame(*audio)) break;
    bool loud = false;
    for (int i = 0; i < audio->valid; ++i) loud |= audio->data[i] != 0;
    if (loud) heardUntil = audio->start;
    ASSERT_LE(audio->start, 10 * kSecond);
    if (audio->start > 9 * kSecond) {
      EXPECT_FALSE(loud);
    }
  }
  // heardUntil is the start of the last block with sound, not the moment the sound stops, so the
  // check is a range around 8 s.
  EXPECT_GT(heardUntil, 7 * kSecond);
  EXPECT_LT(heardUntil, 8 * kSecond + kSecond / 10);

  // Seeking wraps into the page: page and music at 2 s.
  EXPECT_TRUE(page.Seek(12 * kSecond));
  ASSERT_TRUE(page.GetNextVideoFrame(frame.frame));
  EXPECT_EQ(frame.frame.start, 2 * kSecond);
  audio->valid = 0;
  ASSERT_TRUE(page.GetNextAudioFrame(*audio));
  EXPECT_EQ(audio->start, 2 * kSecond);

  ASSERT_TRUE(page.SetMenuMusic(fixtures::U16(dir_ / "long.wav").c_str()));
  // Music longer than 10 s stretches the page to its own length, and deleting it brings the 10 s
  // back.
  EXPECT_NEAR(double(page.GetLength()), 25.0 * kSecond, kSecond / 100.0);
  page.DeleteMusic();
  EXPECT_EQ(page.GetLength(), 10 * kSecond);

  // Without music: 8192 silent bytes, the position advancing by their time.
  page.Seek(0);
  audio->valid = 0;
  // A stray value that must be overwritten: silence is written as zeros, the buffer is not just
  // left alone.
  audio->data[5] = 7;
  ASSERT_TRUE(page.GetNextAudioFrame(*audio));
  EXPECT_EQ(audio->valid, 8192);
  EXPECT_EQ(audio->data[5], 0);
  ASSERT_TRUE(page.GetNextAudioFrame(*audio));
  // 8192 bytes of 48000 Hz, 16 bit stereo, at 192000 bytes a second, last 426666 units of 100 ns,
  // rounded down.
  EXPECT_EQ(audio->start, 426666);
}

TEST_F(MenuPage, FrameFitsWithBandsAndTitlesShowBlackWhenMissing) {
  // The document has no titles, so there is no picture to put behind frame 0.
  CDVDDocument doc(nullptr, nullptr);
  CMenuDocument page(1, CMenuDocument::kBuiltInTemplate, &doc);
  fixtures::OwnedFrame frame(720, 480);
  // Scaled to 720 wide, 576 lines become 405, and (480 - 405) / 2 rounds down to 37. The picture
  // covers rows 37 to 441.
  ASSERT_TRUE(page.GetNextVideoFrame(frame.frame));
  // 720 x 405 at y = 37, black above and below.
  for (int x : {0, 360, 719}) {
    EXPECT_EQ(frame.At(x, 36), 0xFF000000u);
    EXPECT_NE(frame.At(x, 37), 0xFF000000u);
    EXPECT_NE(frame.At(x, 441), 0xFF000000u);
    EXPECT_EQ(frame.At(x, 442), 0xFF000000u);
  }
  // The title behind the frame's window cannot be had: black, logged.
  const SpumuxButton t = page.GetTitlePos(0);
  const float s = 720.0f / 1024;
  // The middle of the title frame in output pixels: page point (511, 288) times 0.703125 gives
  // (359, 202), and the upper band moves it down to 239.
  EXPECT_EQ(frame.At(int((t.x + t.width / 2) * s), int((t.y + t.height / 2) * s) + 37), 0xFF000000u);
  EXPECT_EQ(LogCount("Failed to Get Title frame."), 1);
}

TEST_F(MenuPage, HighlightRingAndOutline) {
  CMenuDocument page(1, CMenuDocument::kBuiltInTemplate, nullptr);
  page.AddFrame(unsigned(kMenuTitleFrameId));
  page.AddFrame(unsigned(kMenuTitleFrameId));
  // With Previous switched off the ring runs through frames 0 to 2, Play and Next, then round
  // again.
  page.SetPreviousValidate(false);
  page.NextSelected();
  page.NextSelected();
  ASSERT_EQ(page.GetSelectedIndex(), 2);
  const int expected[][2] = {{FocusPlay, 0}, {FocusNext, 0}, {FocusTitleFrame, 0}, {FocusTitleFrame, 1}};
  for (const auto& e : expected) {
    EXPECT_TRUE(page.NextSelected());
    EXPECT_EQ(page.GetSelected(), e[0]);
    EXPECT_EQ(page.GetSelectedIndex(), e[1]);
  }
  const int back[][2] = {{FocusTitleFrame, 0}, {FocusNext, 0}, {FocusPlay, 0}, {FocusTitleFrame, 2}};
  for (const auto& e : back) {
    EXPECT_TRUE(page.PreSelected());
    EXPECT_EQ(page.GetSelected(), e[0]);
    EXPECT_EQ(page.GetSelectedIndex(), e[1]);
  }
  // The walk left the highlight on frame 2; the outline checked below lies around frame 0.
  page.ResetSelected();
  page.SetTitlePos({100, 100, 200, 150}, 0);
  fixtures::OwnedFrame frame(1024, 576, 0xFF000000);
  page.DrawSelectFrame(frame.frame);
  const uint32_t blue = 0xFF005BB7;
  EXPECT_EQ(frame.At(97, 150), blue);   // left edge around x = 98
  EXPECT_EQ(frame.At(303, 150), blue);  // right edge around x = 98 + 206
  EXPECT_EQ(frame.At(200, 97), blue);   // top edge around y = 98
  EXPECT_EQ(frame.At(200, 251), blue);  // bottom edge around y = 98 + 154
  // Two pixels inside the frame's left edge at 100, then a point near its centre: the outline must
  // stay outside the frame and not fill it.
  EXPECT_EQ(frame.At(102, 150), 0xFF000000u);
  EXPECT_EQ(frame.At(200, 200), 0xFF000000u);
}

}  // namespace
