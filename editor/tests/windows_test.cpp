// The small windows: narration settings, the about box and the splash.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "About.h"
#include "Flash.h"
#include "RecordSetting.h"
#include "kit/Folders.h"
#include "kit/PXConst.h"
#include "pavonex_fixture.h"

namespace {

using WindowsTest = PavonexTest;

// Each row sets up the devices, opens the dialog on an empty configuration and checks both lists
// together with what was stored. An index of -1 stands for no choice.
TEST_F(WindowsTest, NarrationSettingsListTheDevicesOrSayThereIsNone) {
  struct Case {
    const char* what;
    int devices;
    // When opens is false the device is listed but offers no format, so the device index is stored
    // as 0 and the format index as -1.
    bool opens;
    int storedDevice, storedFormat;
    QString devicePlaceholder, formatPlaceholder;
  } cases[] = {
      {"no device", 0, true, -1, -1, editor::kNoCaptureDevice, ""},
      {"a device that cannot be opened", 1, false, 0, -1, "", "No recording format"},
      {"two devices", 2, true, 0, 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without the file Prepare stores its defaults. Left in place, it would carry the indexes of
    // one row into the next.
    QFile::remove(editor::ConfigPath());
    UseCaptureDevices(c.devices, c.opens);
    TfrmRecordSetting dlg(nullptr);
    dlg.Prepare();
    EXPECT_EQ(dlg.cmbDevice->count(), c.devices);
    EXPECT_EQ(dlg.cmbDevice->isEnabled(), c.devices > 0);
    // A stored format of 0 also means that there was a format to choose, so the same column
    // decides whether the list is enabled.
    EXPECT_EQ(dlg.cmbFormat->isEnabled(), c.storedFormat == 0);
    EXPECT_EQ(dlg.cmbDevice->placeholderText(), c.devicePlaceholder);
    EXPECT_EQ(dlg.cmbFormat->placeholderText(), c.formatPlaceholder);
    // The default 5 is none of the expected values, so an index that was never stored cannot pass
    // for a stored one.
    EXPECT_EQ(editor::ReadConfigInt("Record Setting", "DeviceIndex", 5), c.storedDevice);
    EXPECT_EQ(editor::ReadConfigInt("Record Setting", "FormatIndex", 5), c.storedFormat);
    if (c.devices == 0) {
      dlg.show();
      ui.Pump();
      kit::testing::SaveGrab(&dlg, "pavonex-record-setting-no-device");
      EXPECT_EQ(kit::testing::CaptionFaults(&dlg), "");
    }
  }
}

// Follows the folder from its default through a choice to a cancelled choice. Prepare not only
// stores the default but also creates it on disk.
TEST_F(WindowsTest, NarrationSettingsStoreTheDefaultFolderAndAChosenOne) {
  UseCaptureDevices(1);
  TfrmRecordSetting dlg(nullptr);
  dlg.Prepare();
  EXPECT_EQ(editor::ReadConfigString("Record Setting", "WavDirPath", ""), editor::DefaultRecordFolder());
  EXPECT_TRUE(QFileInfo(editor::DefaultRecordFolder()).isDir());
  dlg.show();
  ui.Pump();
  kit::testing::SaveGrab(&dlg, "pavonex-record-setting");
  EXPECT_EQ(kit::testing::CaptionFaults(&dlg), "");

  // A chosen folder gets the program's own folder inside it.
  std::filesystem::create_directories(dir / "d/Audio");
  kit::PromptScript script;
  // The chosen folder exists, but the program's own folder in it does not. ChooseFolder has to
  // create it, store it with a slash at its end and report success.
  script.AnswerFile(Path("d/Audio"));
  EXPECT_TRUE(dlg.ChooseFolder());
  EXPECT_EQ(dlg.CurrentFolder(), Path("d/Audio/Pavonex/"));
  EXPECT_TRUE(QFileInfo(Path("d/Audio/Pavonex")).isDir());
  EXPECT_EQ(editor::ReadConfigString("Record Setting", "WavDirPath", ""), Path("d/Audio/Pavonex/"));
  // A cancelled dialog returns false and leaves the folder from the previous choice in force.
  script.AnswerCancel();
  EXPECT_FALSE(dlg.ChooseFolder());
  EXPECT_EQ(dlg.CurrentFolder(), Path("d/Audio/Pavonex/"));
}

TEST_F(WindowsTest, AStoredIndexPastTheListSelectsNothing) {
  // The three stored values do not fit: a folder that does not exist and two indexes beyond the
  // lists. Since the file now exists, Prepare must cope with them without writing over them.
  editor::WriteConfigString("Record Setting", "WavDirPath", Path("gone/"));
  editor::WriteConfigInt("Record Setting", "DeviceIndex", 40);
  editor::WriteConfigInt("Record Setting", "FormatIndex", 40);
  TfrmRecordSetting dlg(nullptr);
  dlg.Prepare();
  EXPECT_EQ(dlg.cmbDevice->currentIndex(), -1);
  EXPECT_EQ(dlg.cmbFormat->currentIndex(), -1);
  EXPECT_EQ(dlg.CurrentFolder(), editor::DefaultRecordFolder());  // a missing folder falls back
  // Opening writes nothing when the file exists.
  EXPECT_EQ(editor::ReadConfigInt("Record Setting", "DeviceIndex", 0), 40);
}

TEST_F(WindowsTest, TheAboutBoxShowsTheVersionAndOnlyAWebLinkFromTheLinkFile) {
  // The link file lies in the data folder; the pictures stay where they are.
  const std::filesystem::path data = dir / "data";
  std::filesystem::create_directories(data);
  // The link to the pictures is made before QV_DATA_DIR changes, because DataFolder() must still
  // name the real data folder at this point.
  std::filesystem::create_symlink(std::filesystem::path(kit::DataFolder().toStdString()) / "res", data / "res");
  setenv("QV_DATA_DIR", data.c_str(), 1);
  const struct {
    const char* file;  // null: no link file
    QString shown;
  } cases[] = {
      {nullptr, kit::kDefaultLinkURL},
      {"[link]\nProduct=https://example.org/pavonex\n", "https://example.org/pavonex"},
      {"[link]\nProduct=file:///etc/passwd\n", kit::kDefaultLinkURL},
  };
  for (const auto& c : cases) {
    // Removing the file first gives each row a clean start, and the inner block closes the new
    // one, so its text is on disk before the box is made.
    QFile::remove(QString::fromStdString((data / "knilovro.dat").string()));
    if (c.file) {
      QFile f(QString::fromStdString((data / "knilovro.dat").string()));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.file);
    }
    QWidget owner;
    // The box takes the name of the program from its owner's title, which is how two programs can
    // share it.
    owner.setWindowTitle("Brentiax Pavonex Tessaly Edition");
    TfrmAbout about(&owner);
    about.show();
    ui.Pump();
    EXPECT_EQ(about.lblProduct->text(), owner.windowTitle());  // the banner names the program
    EXPECT_EQ(about.labelName->text(), "Version: " + GetFileVersionText());
    EXPECT_EQ(about.LinkAddress(), c.shown);
    EXPECT_TRUE(about.lblHomePage->text().contains(c.shown));
    if (c.file) kit::testing::SaveGrab(&about, "about-box");
  }
  // The longer name of the other program shows whole.
  QWidget owner;
  owner.setWindowTitle("Brentiax Discwright Tessaly Edition");
  TfrmAbout about(&owner);
  about.show();
  ui.Pump();
  EXPECT_EQ(about.lblProduct->text().toStdString(), owner.windowTitle().toStdString());
  kit::testing::SaveGrab(&about, "about-box-discwright");
  // The variable belongs to the whole process and would point later tests at the scratch folder.
  unsetenv("QV_DATA_DIR");
}

TEST_F(WindowsTest, TheSplashShowsEachStep) {
  TfrmFlash flash;
  flash.show();
  // No events are pumped before the label is read: ShowStep has to set the text itself, as a start
  // that is busy with its steps may not return to the event loop.
  flash.ShowStep("Initialize the sound device...");
  EXPECT_EQ(flash.labelStartInfo->text(), "Initialize the sound device...");
  EXPECT_EQ(flash.size(), QSize(360, 180));
  kit::testing::SaveGrab(&flash, "pavonex-splash");
}

}  // namespace
