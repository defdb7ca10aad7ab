// The image edit dialog over the real still-image editor and a fake media
// track.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <vector>

#include "ImageProcessing.h"
#include "QVImageProcessing.h"
#include "StillEdit.h"
#include "TimeLineDoc.h"
#include "VideoFrame.h"
#include "kit/Prompts.h"
#include "kit/TestSupport.h"
#include "test_paths.h"
#include "win32/uiharness.h"

namespace {

// One clip of the fake track. The item owns edit: it stays null until the dialog first saves, then
// holds a clone that the fixture's TearDown frees.
struct FakeItem {
  int type;  // 0 photo, 1 colour, 2 video
  QString path;
  unsigned color = 0xFF336699;
  void* edit = nullptr;
};
// The calls below are lambdas without captures, passed as plain function pointers, so they can
// reach the running test's track only through this pointer. SetUp has to set it before a form uses
// them.
std::vector<FakeItem>* g_track;

// The table is static, so its address stays valid for as long as a form holds it. Its order is
// type, path, colour, track width, track height, read edit, write edit; 1024 and 768 come back in
// the colour clip's info line.
const TImageClipCalls& FakeTrack() {
  static const TImageClipCalls calls{
      [](int i, void*) { return (*g_track)[size_t(i)].type; },
      [](int i, void*) { return (*g_track)[size_t(i)].path; },
      [](int i, void*) { return (*g_track)[size_t(i)].color; },
      [](void*) { return 1024; },
      [](void*) { return 768; },
      [](int i, void*) { return MBCloneEditData((*g_track)[size_t(i)].edit); },
      [](int i, void* data, void*) {
        // The old edit is freed before the new one is cloned, so data must not be the stored
        // pointer itself. The read call above keeps to this by handing out a clone.
        MBFreeVideoEditContext((*g_track)[size_t(i)].edit);
        (*g_track)[size_t(i)].edit = MBCloneEditData(data);
      },
  };
  return calls;
}

// Forms are locals of the test bodies, so they are gone before TearDown frees the edits they
// worked on.
struct ImageDialogTest : ::testing::Test {
  win32::testing::UiHarness ui;
  std::filesystem::path dir = testsupport::ScratchDir();
  std::vector<FakeItem> track;
  QString photo, video;

  void SetUp() override {
    setenv("QV_USER_DIR", dir.c_str(), 1);
    g_track = &track;
    QImage img(320, 240, QImage::Format_ARGB32);
    img.fill(QColor(200, 120, 40));
    photo = QString::fromStdString((dir / "photo.png").string());
    img.save(photo);
    // Only a name: no such file is written, so a video here is known by its type 2 and not by any
    // content.
    video = QString::fromStdString((dir / "clip.mkv").string());
  }
  void TearDown() override {
    for (auto& item : track) MBFreeVideoEditContext(item.edit);
    unsetenv("QV_USER_DIR");
  }
  // The track must be filled before this call, since its size goes to the form as the clip count.
  // SetCalls comes first so that loading the clip at index already reads the fake track; the null
  // timeline does no harm because the fake calls ignore that argument.
  std::unique_ptr<TfrmImageProcessing> Open(int index) {
    auto form = std::make_unique<TfrmImageProcessing>(nullptr);
    form->SetCalls(&FakeTrack());
    form->SetTimelineImages(nullptr, index, int(track.size()));
    form->show();
    ui.Pump();
    return form;
  }
  // Reads the edit back from the track and not from the dialog, so it shows just what was written
  // through the save call.
  tagStillEdit Stored(int i) {
    tagStillEdit e;
    MBGetStillEdit(track[size_t(i)].edit, e);
    return e;
  }
};

TEST_F(ImageDialogTest, OnAVideoEveryToolIsDisabled) {
  track = {{2, video}};
  auto form = Open(0);
  EXPECT_FALSE(form->Loaded());
  for (QWidget* w : {form->btnText, form->btnCrop, form->btnFilter, form->btnRotate, form->BtnSave})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
}

TEST_F(ImageDialogTest, NextSkipsWhatIsNotAStill) {
  track = {{0, photo}, {2, video}, {2, video}, {0, photo}};
  auto form = Open(0);
  // One click passes the videos at 1 and 2 and lands on the still at 3, the last clip, which
  // leaves Next with nowhere to go.
  form->btnNext->click();
  EXPECT_EQ(form->Index(), 3);
  EXPECT_TRUE(form->Loaded());
  EXPECT_FALSE(form->btnNext->isEnabled());
  EXPECT_TRUE(form->btnPrevious->isEnabled());

  // With no still further on, Next does not stay at 0: it ends on the last clip, index 2, which is
  // a video and so opens with nothing loaded.
  track = {{0, photo}, {2, video}, {2, video}};
  auto other = Open(0);
  other->btnNext->click();
  EXPECT_EQ(other->Index(), 2);
  EXPECT_FALSE(other->Loaded());
  EXPECT_FALSE(other->btnText->isEnabled());
}

TEST_F(ImageDialogTest, CancellingTheSaveQuestionOnNextStaysWithTheChanges) {
  track = {{0, photo}, {1, QString()}};
  auto form = Open(0);
  form->btnRotate->click();
  form->btn90->click();
  kit::PromptScript script;
  script.Answer(IDCANCEL);
  form->btnNext->click();
  ASSERT_EQ(script.Calls().size(), 1u);
  EXPECT_EQ(script.Calls()[0].text, "Do you want to save the changes?");
  // Cancel must drop neither the position nor the edit: the form stays on clip 0 and Save is still
  // offered.
  EXPECT_EQ(form->Index(), 0);
  EXPECT_TRUE(form->BtnSave->isEnabled());
  // The same question comes again, as the change is still pending. Yes stores it, one click on
  // btn90 giving turns 1, and only then moves to the colour clip.
  script.Answer(IDYES);
  form->btnNext->click();
  EXPECT_EQ(form->Index(), 1);
  EXPECT_EQ(Stored(0).turns, 1);
  EXPECT_EQ(form->lblInfo->text(), "Color size: 1024 x 768");
}

TEST_F(ImageDialogTest, ABigPictureIsFittedAndZoomInAddsTenPoints) {
  QImage big(4000, 3000, QImage::Format_RGB32);
  big.fill(Qt::darkGreen);
  const QString path = QString::fromStdString((dir / "big.png").string());
  big.save(path);
  track = {{0, path}};
  auto form = Open(0);
  ASSERT_TRUE(ui.PumpUntil([&] { return form->seScale->value() < 100; }));
  const double fitted = form->seScale->value();
  // The box holds percent and Zoom() a fraction, hence the factor of 100; the tolerance covers
  // rounding to a whole percent.
  EXPECT_NEAR(fitted, std::round(form->Zoom() * 100), 0.5);
  // The font size grows as the scale shrinks, so new text stays about 8 units high on screen: a
  // scale of 20 gives 800 / 20 = 40.
  EXPECT_EQ(form->seFontSize->value(), int(std::lround(800 / fitted)));
  form->btnZoomIn->click();
  // Ten points are added to the percentage, not ten percent of it: 20 would become 30, not 22.
  EXPECT_EQ(form->seScale->value(), fitted + 10);
  form->seScale->setValue(2);  // below the box's least
  EXPECT_EQ(form->seScale->value(), 8);
}

TEST_F(ImageDialogTest, ArrowsTypedOnAFocusedButtonReachTheCanvas) {
  track = {{0, photo}};
  auto form = Open(0);
  form->btnText->click();  // a new text, selected
  form->btnNewText->setFocus();
  for (int i = 0; i < 10; ++i) {
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    // Sent straight to the button, as a focused widget would get it, so the test passes only if
    // the key is handed on from there to the selected text.
    QCoreApplication::sendEvent(form->btnNewText, &right);
  }
  form->btnBack->click();
  form->BtnSave->click();
  ASSERT_EQ(Stored(0).texts.size(), 1u);
  EXPECT_GT(Stored(0).texts[0].x, 0.5);
}

TEST_F(ImageDialogTest, EveryToolPageShows) {
  // In a folder whose name alone is wider than the narrow window's line, so
  // that the file name must be shortened wherever the tests run.
  const std::filesystem::path folder = dir / ("photos of a long summer " + std::string(60, 'x'));
  std::filesystem::create_directories(folder);
  const QString longPhoto = QString::fromStdString((folder / "photo.png").string());
  ASSERT_TRUE(QFile::copy(photo, longPhoto));
  track = {{0, longPhoto}};
  auto form = Open(0);
  ui.Pump();
  kit::testing::SaveGrab(form.get(), "image_edit_home");
  struct Page {
    TPictureButton* open;
    TPictureButton* close;
    const char* name;
  } pages[] = {{form->btnText, form->btnBack, "image_edit_text"},
               {form->btnCrop, form->btnCancelCrop, "image_edit_crop"},
               {form->btnFilter, form->btnCancelFilter, "image_edit_effects"},
               {form->btnRotate, form->btnRotateOK, "image_edit_rotate"}};
  // Each page is left through its own closing button, and the home page must be back before the
  // next round, whose opening button belongs to it.
  for (const auto& p : pages) {
    p.open->click();
    ui.Pump();
    kit::testing::SaveGrab(form.get(), p.name);
    p.close->click();
    EXPECT_EQ(form->pgcToolBar->currentWidget(), form->tsHome);
  }
  // In a narrow window the file name loses its middle, not its end.
  form->resize(560, form->height());
  const QString info = form->lblInfo->text();
  EXPECT_TRUE(info.startsWith("Image size: 320 x 240, File Name: /")) << info.toStdString();
  EXPECT_TRUE(info.endsWith("/photo.png")) << info.toStdString();
  // U+2026 is the ellipsis standing for the part cut from the middle; start and end were checked
  // above, and the width below shows that the shortened text fits.
  EXPECT_TRUE(info.contains(QChar(0x2026))) << info.toStdString();
  EXPECT_LE(form->lblInfo->fontMetrics().horizontalAdvance(info), form->lblInfo->width());
}

// A track of one photo kept by a real timeline document.
CTimeLineDoc* g_doc;
QString g_photo;
// Unlike the fake track, reads and writes go to the document's own edit data, so a save can be
// seen in rendered frames. g_doc and g_photo must be set before a form uses these calls.
const TImageClipCalls& DocumentTrack() {
  static const TImageClipCalls calls{
      [](int, void*) { return 0; },
      [](int, void*) { return g_photo; },
      [](int, void*) { return 0u; },
      [](void*) { return 1024; },
      [](void*) { return 768; },
      [](int i, void*) { return g_doc->GetMediaEditData(i); },
      [](int i, void* data, void*) { g_doc->SetMediaEditData(i, data); },
  };
  return calls;
}

TEST_F(ImageDialogTest, SavedEditsShowInTheTimelinesOutputFrames) {
  QImage halves(40, 20, QImage::Format_ARGB32);
  halves.fill(Qt::red);
  for (int y = 0; y < 20; ++y)
    for (int x = 20; x < 40; ++x) halves.setPixel(x, y, 0xFF0000FF);
  g_photo = QString::fromStdString((dir / "halves.png").string());
  ASSERT_TRUE(halves.save(g_photo));
  CTimeLineDoc doc;
  g_doc = &doc;
  // The frame has the picture's own size, 40 x 20, so the halves fill it without scaling or
  // borders.
  doc.SetFrameSize(40, 20);
  ASSERT_EQ(doc.AddMedia(g_photo.toStdU16String().c_str(), true), 0);

  // Declared after doc and therefore destroyed before it, so g_doc points to a live document for
  // as long as the form exists.
  auto form = std::make_unique<TfrmImageProcessing>(nullptr);
  form->SetCalls(&DocumentTrack());
  form->SetTimelineImages(nullptr, 0, 1);
  form->show();
  ui.Pump();
  form->btnRotate->click();
  form->btn90->click();
  // A single quarter turn would make the picture 20 x 40, which no longer matches the frame; two
  // keep it at 40 x 20 and swap the halves.
  form->btn90->click();  // a half turn: blue on the left
  form->btnRotateOK->click();
  form->BtnSave->click();

  // One 32-bit ARGB value per pixel, so a row takes 40 * 4 = 160 bytes, the pitch set below.
  std::vector<uint32_t> pixels(40 * 20);
  tagVideoFrame f{};
  f.bits = reinterpret_cast<unsigned char*>(pixels.data());
  f.width = 40;
  f.height = 20;
  f.pitch = 160;
  f.size = 160 * 20;
  int64_t p = 0;
  ASSERT_TRUE(doc.Seek(p));
  ASSERT_TRUE(doc.GetNextVideoFrame(f));
  // Row 10, columns 5 and 35: both lie 15 pixels or so from the seam at column 20, so blending
  // there cannot change them.
  EXPECT_EQ(pixels[10 * 40 + 5], 0xFF0000FFu);
  EXPECT_EQ(pixels[10 * 40 + 35], 0xFFFF0000u);
}

}  // namespace
