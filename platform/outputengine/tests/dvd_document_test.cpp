// A DVD document through the engine's flat calls and through the front
// end: its titles, pages and settings become the disc.
#include <gtest/gtest.h>

#include <fstream>

#include "DVDDocument.h"
#include "QVDVDMenu.h"
#include "dvd_fixtures.h"
#include "engine_fixtures.h"
#include "media_fixtures.h"
#include "test_paths.h"
#include "win32/module.h"
#include "win32/wstring.h"

namespace {

using namespace enginetest;

// Projects of 3 and 2 colour clips, 1 s each.
void WriteProjects(const std::filesystem::path& dir) {
  // Each clip should come out as one chapter, which gives the 3 chapters in 3 s and 2 in 2 s that
  // ExpectThreeAndTwoChapters looks for.
  CTimeLineDoc a, b;
  AddColorShow(a, {{0xFFC03020, kSecond}, {0xFF30A040, kSecond}, {0xFF2040C0, kSecond}});
  AddColorShow(b, {{0xFFE0E020, kSecond}, {0xFF20E0E0, kSecond}});
  // A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_TRUE(a.WriteToFile(win32::FromUtf8((dir / "three.pxs").string()).c_str()));
  ASSERT_TRUE(b.WriteToFile(win32::FromUtf8((dir / "two.pxs").string()).c_str()));
}

// Takes a document from its settings to a playable disc, then checks that the job left the
// document's frame durations as they were and that documents with nothing to write are refused.
TEST(DvdDocumentJob, TheDocumentsDiscAndItsSettingsPutBack) {
  const auto dir = testsupport::ScratchDir();
  WriteProjects(dir);
  CDVDDocument* doc = DMCreateDVDDocument(nullptr, nullptr);
  ASSERT_NE(doc, nullptr);
  doc->SetDVDStandard(0);
  doc->SetDVDAspect(1);
  doc->SetDVDLanguage(29);  // English
  doc->SetDVDFilePath(win32::FromUtf8((dir / "disc").string()).c_str());
  // list holds bare pointers into these strings, so they are kept in a named array that outlives
  // the AddTitles call.
  std::u16string paths[] = {win32::FromUtf8((dir / "three.pxs").string()), win32::FromUtf8((dir / "two.pxs").string())};
  WCHAR* list[] = {paths[0].data(), paths[1].data()};
  doc->AddTitles(list, 2);
  // The counts below mean something only once loading has completed.
  doc->GetTitleList()->WaitForCompleteLoad();
  ASSERT_EQ(doc->GetTitleCount(), 2);
  ASSERT_GT(doc->GetMenuCount(), 0);
  // Noted before the job, for one menu document and one title, and compared after the job is
  // destroyed.
  const int64_t pageDuration = doc->GetFrameDuration();
  const int64_t titleDuration = doc->GetTitleDocument(1)->GetFrameDuration();

  JobRecorder recorder;
  // Set before the job is created, so that the recorder knows which code ends the wait.
  recorder.endCode = 10005;
  PXJobHandle job = PXCreateDVDOut(doc, JobRecorder::Callback, &recorder);
  ASSERT_NE(job, nullptr);
  ASSERT_TRUE(PXStartDVDOut(job));
  EXPECT_EQ(recorder.WaitForEnd(), 0);
  PXDestroyDVDOut(job);
  // Players offer the sound in the disc's language.
  for (const auto& t : ExpectThreeAndTwoChapters(dir / "disc").titles)
    EXPECT_EQ(t.audioLanguages, std::vector<std::string>{"en"});
  // Presses button 1 on the first menu and stops as soon as a title starts; it must be the first
  // title.
  EXPECT_EQ(VisitDisc(dir / "disc", {1}, false).title, 1);
  EXPECT_EQ(doc->GetFrameDuration(), pageDuration);
  EXPECT_EQ(doc->GetTitleDocument(1)->GetFrameDuration(), titleDuration);

  // Nothing to make: no titles.
  CDVDDocument* empty = DMCreateDVDDocument(nullptr, nullptr);
  empty->SetDVDFilePath(win32::FromUtf8((dir / "never").string()).c_str());
  // The refusal comes from the create call itself, so there is no job to start or destroy, and the
  // folder must not appear.
  EXPECT_EQ(PXCreateDVDOut(empty, JobRecorder::Callback, &recorder), nullptr);
  EXPECT_EQ(PXCreateDVDOut(nullptr, JobRecorder::Callback, &recorder), nullptr);
  DMDestroyDVDDocument(empty);
  DMDestroyDVDDocument(doc);
  EXPECT_FALSE(std::filesystem::exists(dir / "never"));
}

TEST(DvdDocumentJob, FrontEndMakesTheFolderAndTheImage) {
  const auto dir = testsupport::ScratchDir();
  WriteProjects(dir);
  std::string trace;
  // The options differ from the first test's settings, so NTSC, 4:3 and MP2 are covered through
  // the front end too.
  ASSERT_EQ(RunProgram({win32::ModuleFolder(nullptr) + "outputjob", "dvd", (dir / "disc").string(), "--iso",
                        (dir / "show.iso").string(), "--label", "Summer 2026", "--ntsc", "--4:3", "--mp2", "--trace",
                        (dir / "three.pxs").string(), (dir / "two.pxs").string()},
                       &trace),
            0)
      << trace;
  ExpectThreeAndTwoChapters(dir / "disc");
  ExpectThreeAndTwoChapters(dir / "show.iso");
  EXPECT_EQ(ListDisc(dir / "show.iso").titles[0].format, "NTSC");
  std::string info;
  ASSERT_EQ(RunProgram({"isoinfo", "-d", "-i", (dir / "show.iso").string()}, &info), 0);
  // The label is upper-cased and its space becomes an underscore: "Summer 2026" gives SUMMER_2026.
  EXPECT_NE(info.find("Volume id: SUMMER_2026"), std::string::npos);
  // A title whose photo is gone: the DVD is made without it, the photo is
  // named and the status says the DVD is incomplete.
  {
    CTimeLineDoc gone;
    AddColorShow(gone, {{0xFFC03020, kSecond}});
    // The photo has to exist while it is added and saved; deleting it afterwards leaves a project
    // that names a missing file.
    fixtures::WritePng(dir / "gone.png", 320, 240);
    ASSERT_GE(gone.AddMedia(fixtures::U16(dir / "gone.png").c_str(), true), 0);
    ASSERT_TRUE(gone.WriteToFile(win32::FromUtf8((dir / "gone.pxs").string()).c_str()));
    std::filesystem::remove(dir / "gone.png");
  }
  std::string output;
  // Status 3 sets an incomplete DVD apart from 0 for a complete one and 1 for a failure.
  EXPECT_EQ(RunOutputJob({"dvd", (dir / "disc3").string(), (dir / "gone.pxs").string()}, output), 3);
  EXPECT_NE(output.find("could not be loaded: gone.png"), std::string::npos) << output;
  // The colour clip alone still makes a title.
  EXPECT_EQ(ListDisc(dir / "disc3").titles.size(), 1u);
  // A title that fails to load: nothing written.
  std::ofstream(dir / "broken.pxs") << "not a project";
  // The load failure must come before the output folder is made, hence the check that disc2 does
  // not exist.
  EXPECT_EQ(RunProgram({win32::ModuleFolder(nullptr) + "outputjob", "dvd", (dir / "disc2").string(),
                        (dir / "broken.pxs").string()}),
            1);
  EXPECT_FALSE(std::filesystem::exists(dir / "disc2"));
}

}  // namespace
