// The still-image editor: turns and their restore, the history, saved edits
// drawn the same by a clip, and the canvas's crop, effect and text tools.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QWidget>
#include <climits>
#include <cstring>
#include <filesystem>
#include <vector>

#include "ClipObject.h"
#include "QVMemoryStream.h"
#include "QVImageProcessing.h"
#include "StillEdit.h"
#include "media_fixtures.h"
#include "test_paths.h"
#include "win32/uiharness.h"

namespace {

// Drives the still-image editor through its flat calls and checks sizes, saved edits, rendered
// pixels and notifications. A generated four-colour picture makes each turn, crop or inversion
// visible at a few sample points. The base fixture opens an editor whose callback records what it
// is told, and the canvas fixture adds a host window and simulated mouse and key input. Tests
// mostly compare the saved edit record before and after an action. The handle is released in
// TearDown, while the recorder and the application object still exist.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

// A 160 x 80 picture in quadrants: red top left, green top right, blue
// bottom left, white bottom right.
std::filesystem::path WriteQuadrants(const std::filesystem::path& dir) {
  QImage img(160, 80, QImage::Format_ARGB32);
  // The four corners differ, so a turn or flip in the wrong direction shows up as a wrong colour.
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 160; ++x) img.setPixel(x, y, y < 40 ? (x < 80 ? kRed : kGreen) : (x < 80 ? kBlue : kWhite));
  const auto path = dir / "quadrants.png";
  img.save(QString::fromStdString(path.string()));
  return path;
}

struct Notices {
  std::vector<std::pair<unsigned, int64_t>> seen;
  tagImageEffectChoice lastChoice{};
  tagVideoEffectEntry lastEntry{};
  static void QV_STDCALL On(unsigned code, int64_t value, void* user) {
    auto* self = static_cast<Notices*>(user);
    self->seen.emplace_back(code, value);
    // For this code the value carries a pointer, except INT64_MIN, which must not be dereferenced.
    // The choice and its entry are copied so that tests can look at them after the callback has
    // returned.
    if (code == ImageNotifyEffect && value != INT64_MIN) {
      self->lastChoice = *reinterpret_cast<const tagImageEffectChoice*>(static_cast<intptr_t>(value));
      if (self->lastChoice.entry) self->lastEntry = *self->lastChoice.entry;
    }
  }
  // Searches from the newest notice back; -1 means that the code was never reported.
  int64_t Last(unsigned code) const {
    for (auto it = seen.rbegin(); it != seen.rend(); ++it)
      if (it->first == code) return it->second;
    return -1;
  }
};

struct EditorTest : ::testing::Test {
  win32::testing::UiHarness ui;  // first: the application object
  std::filesystem::path dir = testsupport::ScratchDir();
  std::filesystem::path picture = WriteQuadrants(dir);
  Notices notices;
  ImageHandle editor = nullptr;

  // Also runs when a test never opened an editor; deinit then gets null, which it accepts.
  void TearDown() override { OrvoDeinitImageProcessing(editor); }
  void Open(HWND canvas = nullptr) {
    editor = OrvoInitImageProcessing(&Notices::On, &notices, canvas, 0);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(OrvoLoadFromData(fixtures::U16(picture).c_str(), nullptr, editor));
  }
  std::pair<int, int> Size() {
    int w = 0, h = 0;
    OrvoGetImageSize(&w, &h, editor);
    return {w, h};
  }
  tagStillEdit Saved() {
    tagStillEdit e;
    // EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value.
    EXPECT_TRUE(MBGetStillEdit(OrvoSaveDataToStream(editor), e));
    return e;
  }
  // A typical session: crop, turn, an effect and a text.
  void EditALittle() {
    OrvoBeginCrop(editor);
    OrvoClipRect used{};
    OrvoSetCrop({0.25, 0, 0.75, 1}, &used, editor);
    OrvoEndCrop(-1, editor);
    OrvoRotateImage(1, editor);
    OrvoBeginEffect(editor);
    OrvoExcuteEffect(PixfxInvert, nullptr, 0, editor);
    OrvoEndEffect(-1, editor);
    AddText(6, 0xFF000000);
    OrvoEndText(editor);
  }
  void AddText(int size, uint32_t color) {
    tagOrvoFont font{};
    // Eleven characters and the terminator make 12 UTF-16 units, which is 24 bytes.
    std::memcpy(font.face, u"DejaVu Sans", 24);
    font.size = size;
    font.color = color;
    OrvoBeginText(font, editor);
    OrvoNewText(editor);
  }
};

TEST_F(EditorTest, QuarterTurnsSwapTheSidesAndRestoreBringsThemBack) {
  Open();
  EXPECT_EQ(Size(), std::make_pair(160, 80));
  EXPECT_FALSE(OrvoCanRestoreRotate(editor));
  OrvoRotateImage(1, editor);
  EXPECT_EQ(Size(), std::make_pair(80, 160));
  OrvoFlipImage(2, editor);
  // One turn and then twice three make seven quarter turns. An odd number leaves the sides
  // swapped, and the flip does not change them.
  OrvoRotateImage(3, editor);
  OrvoRotateImage(3, editor);
  EXPECT_EQ(Size(), std::make_pair(80, 160));
  EXPECT_TRUE(OrvoCanRestoreRotate(editor));
  OrvoRestoreRotate(editor);
  EXPECT_EQ(Size(), std::make_pair(160, 80));
  EXPECT_FALSE(OrvoCanRestoreRotate(editor));

  // What the turns draw: a clockwise turn puts the bottom-left quadrant
  // (blue) at the top left.
  OrvoRotateImage(1, editor);
  // The frame has exactly the turned size, so no bands appear and the sample points map straight
  // to the quadrants.
  fixtures::OwnedFrame f(80, 160);
  ASSERT_TRUE(OrvoRenderEditedImage(&f.frame, editor));
  EXPECT_EQ(f.At(10, 10), kBlue);
  EXPECT_EQ(f.At(70, 10), kRed);
  EXPECT_EQ(f.At(10, 150), kWhite);
}

TEST_F(EditorTest, UndoThenRedoEndsWhereItBeganAndTellsWhatIsLeft) {
  Open();
  EditALittle();
  const tagStillEdit edited = Saved();
  ASSERT_EQ(edited.texts.size(), 1u);
  EXPECT_TRUE(edited.cropValid);
  EXPECT_EQ(edited.turns, 1);
  const int64_t steps = notices.Last(ImageNotifyUndo);
  EXPECT_EQ(steps, 4);
  for (int i = 0; i < steps; ++i) OrvoUndo(editor);
  // With every step undone, the record must equal a default one, not merely have the same size.
  EXPECT_EQ(Saved(), tagStillEdit{});
  EXPECT_EQ(notices.Last(ImageNotifyUndo), 0);
  EXPECT_EQ(notices.Last(ImageNotifyRedo), steps);
  for (int i = 0; i < steps; ++i) OrvoRedo(editor);
  EXPECT_EQ(Saved(), edited);
  EXPECT_EQ(notices.Last(ImageNotifyRedo), 0);
}

TEST_F(EditorTest, SavedEditsLoadToTheSamePixelsAndAStillClipDrawsThem) {
  Open();
  EditALittle();
  void* saved = OrvoSaveDataToStream(editor);
  // The crop keeps 120 x 80 of the picture and the turn makes it 80 x 120. Fitted into 60 x 80
  // that is about 53 x 80, so narrow bands remain at the sides and the sample points below keep
  // clear of them.
  fixtures::OwnedFrame mine(60, 80), again(60, 80);
  ASSERT_TRUE(OrvoRenderEditedImage(&mine.frame, editor));

  Notices other;
  ImageHandle second = OrvoInitImageProcessing(&Notices::On, &other, nullptr, 0);
  ASSERT_TRUE(OrvoLoadFromData(fixtures::U16(picture).c_str(), saved, second));
  ASSERT_TRUE(OrvoRenderEditedImage(&again.frame, second));
  EXPECT_EQ(mine.pixels, again.pixels);
  // TearDown releases only the fixture's own editor, so this one is closed here, before the
  // recorder its callback writes to goes out of scope.
  OrvoDeinitImageProcessing(second);

  // The clip keeps its own copy, stores it, and draws it on its frames.
  CClipObject clip(fixtures::U16(picture).c_str());
  ASSERT_TRUE(clip.Initialize());
  clip.SetEditData(saved);
  CQVMemoryStream record;
  ASSERT_TRUE(clip.WriteToStream(&record));
  // Back to the start, so that the read begins at the record just written.
  record.Seek(0, QVSeekBegin);
  CClipObject stored;
  ASSERT_TRUE(stored.ReadFromStream(&record));
  ASSERT_TRUE(stored.Initialize());
  int w = 60, h = 80;
  ASSERT_TRUE(stored.LoadData(&w, &h, nullptr, nullptr, nullptr));
  fixtures::OwnedFrame out(60, 80);
  ASSERT_TRUE(stored.GetNextVideoFrame(out.frame, 0, 1000000));
  // Cropped to the right three quarters, turned clockwise, inverted: red
  // (now cyan) at the top right, green (magenta) below it, white (black) at
  // the bottom left.
  for (const auto* f : {&out, &mine}) {
    EXPECT_EQ(f->At(50, 10), 0xFF00FFFFu);
    EXPECT_EQ(f->At(50, 70), 0xFFFF00FFu);
    EXPECT_EQ(f->At(10, 70), 0xFF000000u);
  }
}

TEST_F(EditorTest, ForeignEditDataIsRefusedAndColoursEditAtTheirSize) {
  editor = OrvoInitImageProcessing(&Notices::On, &notices, nullptr, 0);
  void* video = MBMallocVideoEditContext();
  // A video edit context is not a still edit: the colour still loads, and the saved record below
  // shows that nothing was taken from the context.
  EXPECT_TRUE(OrvoLoadFromDataColor(0xFF336699, 1024, 768, video, editor));
  EXPECT_EQ(Size(), std::make_pair(1024, 768));
  EXPECT_EQ(Saved(), tagStillEdit{});
  MBFreeVideoEditContext(video);
  EXPECT_FALSE(OrvoLoadFromData(fixtures::U16(dir / "missing.png").c_str(), nullptr, editor));
}

// A plain TEST without the fixture, so these calls must return before they need an editor or an
// application object.
TEST(EditorNullHandle, CallsDoNothing) {
  OrvoClipRect out{};
  EXPECT_FALSE(OrvoLoadFromData(u"x.png", nullptr, nullptr));
  EXPECT_EQ(OrvoSaveDataToStream(nullptr), nullptr);
  EXPECT_EQ(OrvoScaleImage(2.0, nullptr), 0.0);
  OrvoSetCrop({0, 0, 1, 1}, &out, nullptr);
  OrvoRotateImage(1, nullptr);
  OrvoUndo(nullptr);
  OrvoNewText(nullptr);
  OrvoDeinitImageProcessing(nullptr);
  EXPECT_FALSE(OrvoCanRestoreRotate(nullptr));
}

struct CanvasTest : EditorTest {
  HWND panel = nullptr;
  HWND canvas = nullptr;
  void SetUp() override {
    panel = ui.Host(400, 300);
    Open(panel);
    canvas = OrvoGetImageCanvas(editor);
    ASSERT_NE(canvas, nullptr);
    ui.Pump();
  }
  void Shot(const char* name) { ui.Grab(panel).SavePng((std::filesystem::current_path() / name).string()); }
  // Sends a press, a move to the midpoint, a move to the end and a release, all in canvas
  // coordinates. From (140, 120) to (220, 170) the midpoint is (180, 145).
  void Drag(int x0, int y0, int x1, int y1) {
    ui.Mouse(canvas, WM_LBUTTONDOWN, x0, y0, MK_LBUTTON);
    ui.Mouse(canvas, WM_MOUSEMOVE, (x0 + x1) / 2, (y0 + y1) / 2, MK_LBUTTON);
    ui.Mouse(canvas, WM_MOUSEMOVE, x1, y1, MK_LBUTTON);
    ui.Mouse(canvas, WM_LBUTTONUP, x1, y1);
    ui.Pump();
  }
  void Type(const QString& text) {
    for (QChar c : text) {
      // The key code is the same for each character; the typed text travels in the event's string.
      // sendEvent delivers before it returns, so the event can live on the stack.
      QKeyEvent e(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(c));
      QCoreApplication::sendEvent(win32::WidgetOf(canvas), &e);
    }
  }
};

TEST_F(CanvasTest, ACropDraggedOnTheCanvasIsReportedInPixels) {
  // The 160 x 80 picture at 100 % lies centred: from (120, 110) to (280, 190).
  OrvoBeginCrop(editor);
  // Less the picture's corner at (120, 110), the drag starts at (20, 10) and spans 80 x 50 pixels.
  Drag(140, 120, 220, 170);
  int l, t, w, h;
  const uint64_t v = uint64_t(notices.Last(ImageNotifyCrop));
  // The notice packs four 16-bit fields into one value, from the top down: left, top, width and
  // height.
  l = int(v >> 48), t = int(v >> 32 & 0xFFFF), w = int(v >> 16 & 0xFFFF), h = int(v & 0xFFFF);
  EXPECT_NEAR(l, 20, 1);
  EXPECT_NEAR(t, 10, 1);
  EXPECT_NEAR(w, 80, 1);
  EXPECT_NEAR(h, 50, 1);
  Shot("imageproc_crop.png");
  OrvoEndCrop(-1, editor);
  EXPECT_EQ(Size(), std::make_pair(80, 50));
  EXPECT_TRUE(OrvoCanRestoreCrop(editor));
}

TEST_F(CanvasTest, AnEffectTileClickedReportsTheChoiceWithItsParameters) {
  OrvoBeginEffect(editor);
  ui.Pump();
  Shot("imageproc_effects.png");
  // Tiles in id order along the top, 64 + 8 apart: Brightness is the second.
  ui.Click(canvas, 8 + 72 + 30, 8 + 20);
  EXPECT_EQ(notices.lastEntry.id, unsigned(PixfxBrightness));
  EXPECT_EQ(notices.lastEntry.value1, 50);
  ASSERT_NE(notices.lastChoice.enumerator, nullptr);
  int names = 0;
  notices.lastChoice.enumerator(
      PixfxBrightness, [](const tagEffectParam*, void* n) { return ++*static_cast<int*>(n), 1; }, &names);
  EXPECT_EQ(names, 1);
  const int32_t values[1] = {80};
  OrvoExcuteEffect(PixfxBrightness, values, 1, editor);
  OrvoEndEffect(-1, editor);
  ASSERT_EQ(Saved().effects.size(), 1u);
  // The saved entry must carry the 80 given here, not the 50 that the tile reported.
  EXPECT_EQ(Saved().effects[0].value1, 80);
}

TEST_F(CanvasTest, TextsArePlacedTypedAndDraggedOnTheCanvas) {
  AddText(5, 0xFFFFFF00);
  EXPECT_NE(notices.Last(ImageNotifyText), INT64_MIN);
  Type("Hi!");
  ui.Pump();
  Shot("imageproc_text.png");
  tagStillEdit e = Saved();
  ASSERT_EQ(e.texts.size(), 1u);
  EXPECT_EQ(e.texts[0].text, u"Hi!");
  // Dragged 40 pixels right: a quarter of the picture's width.
  Drag(200, 150, 240, 150);
  // 40 of 160 pixels is 0.25, so ending at 0.75 means that the text began at the centre, 0.5.
  EXPECT_NEAR(Saved().texts[0].x, 0.75, 0.01);
  // This point is still on the picture, which reaches from (120, 110) to (280, 190), but away from
  // the text; the click must report that no text is chosen.
  ui.Click(canvas, 130, 180);  // off the text
  EXPECT_EQ(notices.Last(ImageNotifyText), INT64_MIN);
}

}  // namespace
