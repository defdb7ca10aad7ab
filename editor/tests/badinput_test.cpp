// Broken media met through the main window's own commands: each broken file
// is named, the good ones are kept, and the project file is left as it was.
#include <QFile>
#include <fstream>

#include "pavonex_fixture.h"

namespace {

// Damages media on disk, then sends it through the open and add commands, comparing the notices,
// the number of clips kept and the bytes of the saved project. Contents reads those bytes and
// gives an empty array when the file cannot be opened. Texts lists what the prompts said. Each
// command gets a PromptScript in a scope of its own, so the texts checked belong to that command.
QByteArray Contents(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList Texts(const kit::PromptScript& script) {
  QStringList texts;
  for (const auto& c : script.Calls()) texts << c.text;
  return texts;
}

TEST_F(PavonexTest, BrokenMediaIsNamedOneByOneAndTheGoodOnesStay) {
  auto* w = Show();
  CTimeLineInstance* timeline = w->GetTimeLineInstance();
  AddPictures({Picture("pics/a.png"), Picture("pics/b.png", 0xFFC03020), Picture("pics/c.png", 0xFF20A040)});
  {
    kit::PromptScript script;
    script.AnswerFile(Path("three.pxs"));
    ASSERT_TRUE(w->SaveProjectAs());
  }
  const QByteArray saved = Contents(Path("three.pxs"));
  // Empties the timeline, so the clips counted later come from the reopened project alone.
  w->NewProject();

  // A project naming a photo that is gone and one cut short.
  std::filesystem::remove(dir / "pics/b.png");
  // Leaves six bytes of the eight-byte PNG signature. The temporary stream closes at the end of
  // the statement, so the file is complete on disk before the project is opened.
  std::ofstream(dir / "pics/c.png", std::ios::trunc) << "\x89PNG\r\n";
  {
    kit::PromptScript script;
    script.AnswerFile(Path("three.pxs"));
    w->OpenProjectCommand();
    ASSERT_TRUE(script.WaitForNotices(2, kWait)) << Texts(script).join(" | ").toStdString();
    EXPECT_TRUE(Texts(script).contains("Failed to load file b.png"));
    EXPECT_TRUE(Texts(script).contains("Failed to load file c.png"));
    // Of the three pictures only a.png is intact, hence a count of 1. The count is polled because
    // loads run on the tracks' threads.
    ASSERT_TRUE(ui.PumpUntil([&] { return KTGetElementCount(ListMedia, timeline) == 1; }, kWait));
  }
  EXPECT_EQ(Contents(Path("three.pxs")), saved);

  // Broken pictures among good ones, then music that does not decode.
  std::ofstream(dir / "pics/cut.jpg") << "\xff\xd8\xff\xe0 the rest is missing";
  std::ofstream(dir / "pics/text.jpg") << "not a picture";
  std::ofstream(dir / "bad.wav") << "RIFF\x10\0\0\0WAVEfmt ";
  std::ofstream(dir / "bad.mp3") << "ID3";
  struct Case {
    TPictureButton* button;
    QStringList files;
    QStringList told;
    ListType track;
    int count;
  };
  // The media count of 3 is a.png from the reopened project plus d.png and e.png. Both music files
  // fail, so that track stays at 0.
  const Case cases[] = {
      {w->btnAddMedia,
       {Picture("pics/d.png"), Path("pics/cut.jpg"), Path("pics/text.jpg"), Picture("pics/e.png")},
       {"Failed to load file cut.jpg", "Failed to load file text.jpg"},
       ListMedia,
       3},
      {w->btnAddMusic, {Path("bad.wav"), Path("bad.mp3")}, {"Failed to load file bad.wav", "Failed to load file bad.mp3"},
       ListMusic, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button->objectName().toStdString());
    kit::PromptScript script;
    script.AnswerFiles(c.files);
    c.button->click();
    // Waits for as many notices as there are broken files, since they can arrive after the click
    // has returned. On failure the message lists what was actually said.
    ASSERT_TRUE(script.WaitForNotices(c.told.size(), kWait)) << Texts(script).join(" | ").toStdString();
    for (const QString& t : c.told) EXPECT_TRUE(Texts(script).contains(t)) << t.toStdString();
    ASSERT_TRUE(ui.PumpUntil([&] { return KTGetElementCount(c.track, timeline) == c.count; }, kWait));
  }
  kit::testing::SaveGrab(w, "pavonex-after-broken-media");
}

}  // namespace
