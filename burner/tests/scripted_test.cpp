// The burner library over the scripted kit: discovery, the burner list and
// its filter, readiness of each disc state, speed labels, write modes,
// verification, and the ISO job's free-space check.
#include <fstream>

#include "BurnerNames.h"
#include "burner_fixture.h"
#include "starburn/ScriptedKit.h"
#include "test_paths.h"

namespace fs = std::filesystem;
using namespace burnertest;

namespace {

// A drive that can write DVDs in all three ways, which tests then narrow by switching flags off.
// The free space is set for a blank disc alone; otherwise the script's default stays.
starburn::ScriptedDrive DvdWriter(const std::string& name, LONG disc, bool blank, bool erasable) {
  starburn::ScriptedDrive d;
  d.name = name;
  d.discType = disc;
  d.blank = blank;
  d.erasable = erasable;
  d.media.dvdMinusR = d.media.dvdMinusRW = d.media.dvdPlusR = d.media.dvdPlusRW = d.media.dvdRAM = 1;
  d.sao = d.daoPQ = d.tao = true;
  d.maxWriteKBps = 22160;
  d.maxReadKBps = 22160;
  if (blank) d.freeBytes = kPseudoDiscBytes;
  return d;
}

class ScriptedBurner : public ::testing::Test {
 protected:
  void TearDown() override {
    // The library is shut down before the kit is taken away, so its threads no longer use the
    // script.
    DeinitializeBurner();
    starburn::UseScriptedKit(nullptr);
  }
  // Starts the library over the script and waits for the complete list.
  void Start() {
    // The kit has to be in place before InitializeBurner, as discovery starts there; drives a test
    // expects in the list are added before this call.
    starburn::UseScriptedKit(kit_);
    ASSERT_EQ(InitializeBurner(Notices::Callback, &notices_), 1);
    notices_.WaitListComplete();
  }
  starburn::ScriptedDrive& Drive(const std::string& name) {
    return *kit_->Find(name);
  }
  // Puts a single file into the scratch folder, which the free-space test relies on when it counts
  // what is left there.
  fs::path SmallFile() {
    fs::path dir = testsupport::ScratchDir();
    std::ofstream(dir / "a.txt") << "some content";
    return dir / "a.txt";
  }

  std::shared_ptr<starburn::ScriptedKit> kit_ = std::make_shared<starburn::ScriptedKit>();
  Notices notices_;
  LogCapture log_;
};

TEST_F(ScriptedBurner, NoDriveGivesAnEmptyListAndOneNoticeFromTheDiscoveryThread) {
  Start();
  EXPECT_TRUE(log_.Has("Find 0 Writable Burner."));
  auto done = notices_.Of(BURNER_NOTIFY_LIST_COMPLETE);
  ASSERT_EQ(done.size(), 1u);
  // Shows that the host is called back from a thread other than the one that initialized the
  // library, so a callback must do its own locking.
  EXPECT_NE(done[0].thread, std::this_thread::get_id());
  EXPECT_EQ(KBGetBurnerCount(), 0);
  EXPECT_EQ(KBCheckBurnerReady(0), BURNER_NO_SUCH_BURNER);
  EXPECT_TRUE(log_.Has("Error burner index."));
  EXPECT_EQ(KBGetBurnerName(0), nullptr);
  // An index outside the list also answers 1, so this result alone does not prove that a disc
  // needs erasing; the log line tells the cases apart.
  EXPECT_EQ(KBNeedEraseDisc(0), 1);
  EXPECT_TRUE(log_.Has("IsDiscBlank(): Error burner index."));
  // A second start keeps the running one.
  EXPECT_EQ(InitializeBurner(Notices::Callback, &notices_), 1);
  EXPECT_EQ(DeinitializeBurner(), 0);
  // One notice after two starts shows that the second start began no further discovery.
  EXPECT_EQ(notices_.CountCode(BURNER_NOTIFY_LIST_COMPLETE), 1);
}

TEST_F(ScriptedBurner, AKitThatDoesNotStartGivesZeroAndNoNotice) {
  kit_->startFails = true;
  // With a drive in the script, the count of 0 below comes from the failed start and not from an
  // empty script.
  kit_->drives.push_back(DvdWriter("/dev/sr0", DISC_TYPE_DVDR, true, false));
  starburn::UseScriptedKit(kit_);
  // Start is not used here: it expects 1 and would then wait without limit for a notice that does
  // not come.
  EXPECT_EQ(InitializeBurner(Notices::Callback, &notices_), 0);
  EXPECT_EQ(DeinitializeBurner(), 0);
  EXPECT_EQ(notices_.CountCode(BURNER_NOTIFY_LIST_COMPLETE), 0);
  EXPECT_EQ(KBGetBurnerCount(), 0);
}

TEST_F(ScriptedBurner, ReadinessFollowsTheDiscAndReadOnlyOrClosedDrivesAreLeftOut) {
  struct Case {
    const char* name;
    LONG disc;
    bool blank, erasable;
    int ready;
  } cases[] = {
      {"/dev/empty", DISC_TYPE_NO_MEDIA, false, false, BURNER_NO_DISC},
      {"/dev/pressed", DISC_TYPE_DVDROM, false, false, BURNER_READ_ONLY_DISC},
      {"/dev/usedrw", DISC_TYPE_DVDRW_SR, false, true, BURNER_DISC_NEEDS_ERASE},
      {"/dev/usedr", DISC_TYPE_DVDR, false, false, BURNER_DISC_NOT_BLANK},
      {"/dev/blankplusr", DISC_TYPE_DVDPLUSR, true, false, BURNER_READY},
      {"/dev/bdr", DISC_TYPE_BDR, true, false, BURNER_CANNOT_WRITE_DISC},
  };
  for (const auto& c : cases) kit_->drives.push_back(DvdWriter(c.name, c.disc, c.blank, c.erasable));
  auto reader = DvdWriter("/dev/reader", DISC_TYPE_DVDROM, false, false);
  // Replaces the write abilities set by DvdWriter with a set that is zero after its first field,
  // so the drive counts as a reader.
  reader.media = {46, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, {}};
  // With the closed drive put in front as well, the script reads closed, empty, pressed, reader,
  // usedrw and so on. Both extras must be filtered out, in place, for list index i to match
  // cases[i].
  kit_->drives.insert(kit_->drives.begin() + 2, reader);
  auto closed = DvdWriter("/dev/closed", DISC_TYPE_DVDR, true, false);
  closed.opens = false;
  kit_->drives.insert(kit_->drives.begin(), closed);
  kit_->Find("/dev/usedr")->volumeLabel = u"Backup";
  Start();

  ASSERT_EQ(KBGetBurnerCount(), static_cast<int>(std::size(cases)));
  for (int i = 0; i < KBGetBurnerCount(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const std::u16string drive = fs::path(cases[i].name).u16string();
    EXPECT_EQ(std::u16string(KBGetBurnerName(i)),
              (drive == u"/dev/usedr" ? u"Backup (" : u"New Volume (") + drive + u")");
    EXPECT_EQ(KBCheckBurnerReady(i), cases[i].ready);
    // Follows the blank flag alone: the used DVD-R answers 1 though it cannot be erased, and the
    // blank BD-R answers 0 though this drive cannot write it.
    EXPECT_EQ(KBNeedEraseDisc(i), cases[i].blank ? 0 : 1);
  }
  EXPECT_TRUE(log_.Has("DVD burner can't supported write disc type(BD-R (Blu-Ray Disc Recordable))"));
  EXPECT_TRUE(log_.Has("Disc Type: DVD-RW SR (Sequential Recording)"));
  // An index equal to the count is the first one past the end.
  EXPECT_EQ(KBCheckBurnerReady(KBGetBurnerCount()), BURNER_NO_SUCH_BURNER);
}

TEST_F(ScriptedBurner, SpeedLabelsComeFromTheSpeedsTheDriveReportsBack) {
  auto cdWriter = [](const std::string& name, ULONG max, std::function<ULONG(ULONG)> after) {
    starburn::ScriptedDrive d;
    d.name = name;
    d.discType = DISC_TYPE_CDR;
    d.media.cdR = d.media.cdRW = 1;
    d.tao = true;
    d.maxWriteKBps = max;
    d.writeSpeedAfter = std::move(after);
    return d;
  };
  // This drive reports 2500 whatever speed is asked for and ends up with the single label 16.0x,
  // while the next one, at 2456, gets 12.0x. The label is thus the speed step matched to the
  // report, not the request, and repeated matches collapse into one.
  kit_->drives.push_back(cdWriter("/dev/near16", 9152, [](ULONG) { return 2500; }));
  kit_->drives.push_back(cdWriter("/dev/tie12", 9152, [](ULONG) { return 2456; }));
  // Reports each request unchanged, so the list shows all the steps accepted up to its maximum of
  // 5632, twelve from 1.0x to 32.0x.
  kit_->drives.push_back(cdWriter("/dev/max32", 5632, [](ULONG r) { return r; }));
  Start();
  using Labels = std::vector<std::string>;
  EXPECT_EQ(burner::BurnerSpeedLabels(0, true), Labels({"16.0x"}));
  EXPECT_EQ(burner::BurnerSpeedLabels(1, true), Labels({"12.0x"}));
  EXPECT_EQ(burner::BurnerSpeedLabels(2, true), Labels({"1.0x", "2.0x", "2.2x", "3.0x", "4.0x", "8.0x", "10.0x",
                                                        "12.0x", "16.0x", "20.0x", "24.0x", "32.0x"}));
  EXPECT_TRUE(burner::BurnerSpeedLabels(3, true).empty());
}

TEST_F(ScriptedBurner, TheWriterFollowsTheRequestAndWhatTheDriveSupports) {
  // A mode is a wish: asking for Disc At Once on a drive with just Track At Once logs a warning
  // and still succeeds with TAO, and asking for Track At Once without it falls to SAO. Where Disc
  // At Once is chosen, the script records the SAO writer. An unknown mode such as 7 fails even on
  // a drive that supports everything.
  struct Case {
    int mode;
    bool tao, sao, pq;
    int result;
    const char* writes;  // the writer used, empty when none
    const char* line;
  } cases[] = {
      {BURN_MODE_DEFAULT, true, false, false, 1, "TAO", "Use Track At Once Burn Mode."},
      {BURN_MODE_DISC_AT_ONCE, true, false, false, 1, "TAO", "Warning: Can't supported Disc At Once Burn Mode."},
      {BURN_MODE_TRACK_AT_ONCE, false, true, false, 1, "SAO", "Use Session At Once Burn Mode."},
      {BURN_MODE_DEFAULT, true, true, true, 1, "SAO", "Use Disc At Once Burn Mode."},
      {BURN_MODE_DEFAULT, false, false, false, 0, "", "None Burn Mode Supported."},
      {7, true, true, true, 0, "", "Burn Data: Error Parameter."},
  };
  const fs::path file = SmallFile();
  for (const auto& c : cases) {
    // The case's position in the array names its drive and later serves as its list index. One
    // drive per case keeps the recorded writes apart.
    auto d = DvdWriter("/dev/sr" + std::to_string(&c - cases), DISC_TYPE_DVDR, true, false);
    d.tao = c.tao;
    d.sao = c.sao;
    d.daoPQ = c.pq;
    kit_->drives.push_back(d);
  }
  Start();
  for (const auto& c : cases) {
    const int index = static_cast<int>(&c - cases);
    SCOPED_TRACE(c.line);
    // Each round sees its own lines; after the loop the log therefore holds just those of the last
    // case, mode 7, which the final check depends on.
    log_.Clear();
    notices_.Clear();
    PathList paths{file};
    EXPECT_EQ(KBBurnData(index, paths.data(), 1, nullptr, nullptr, c.mode, u"LBL"), c.result);
    EXPECT_TRUE(log_.Has(c.line));
    // Taken after the burn has returned, and held while the script's record is read.
    std::lock_guard<std::mutex> hold(kit_->lock);
    const auto& writes = kit_->drives[static_cast<size_t>(index)].writes;
    // Calling back() on an empty vector is undefined, so a refused burn is turned into the empty
    // text that the table expects.
    EXPECT_EQ(writes.empty() ? std::string() : writes.back(), c.writes);
    // The burn was given no callback of its own, so this progress reached the one registered with
    // InitializeBurner.
    if (c.result) ExpectRisingProgress(notices_.Of(BURNER_NOTIFY_PROGRESS));
  }
  // The refused mode did not even open the drive.
  EXPECT_FALSE(log_.Has("Begin to Burn Data to Disc."));
}

TEST_F(ScriptedBurner, ABadBlockOnReadingBackFailsDiscAndTrackAtOnce) {
  auto dao = DvdWriter("/dev/dao", DISC_TYPE_DVDR, true, false);
  // An ISO 9660 image has its descriptors from block 16 on, so block 20 lies inside even the image
  // of one tiny file.
  dao.verifyBadLba = 20;
  auto tao = DvdWriter("/dev/tao", DISC_TYPE_DVDR, true, false);
  // Leaves Track At Once as the drive's one write mode.
  tao.sao = tao.daoPQ = false;
  tao.verifyBadLba = 20;
  // The script gets copies; what the library does shows up in kit_->drives, not in dao or tao.
  kit_->drives = {dao, tao};
  Start();
  const fs::path file = SmallFile();
  PathList paths{file};
  EXPECT_EQ(KBBurnData(0, paths.data(), 1, nullptr, nullptr, BURN_MODE_DISC_AT_ONCE, nullptr), 0);
  EXPECT_TRUE(log_.Has("failed at LBA 20"));
  EXPECT_TRUE(log_.Has("Failed to Burn Disc At Once"));
  EXPECT_EQ(KBBurnData(1, paths.data(), 1, nullptr, nullptr, BURN_MODE_TRACK_AT_ONCE, nullptr), 0);
  EXPECT_TRUE(log_.Has("Failed to Burn Track At Once"));
  std::lock_guard<std::mutex> hold(kit_->lock);
  // Verification reads the disc where it is: no eject and load on the way.
  EXPECT_EQ(kit_->drives[0].loads, 0);
  EXPECT_EQ(kit_->drives[0].ejects, 0);
}

TEST_F(ScriptedBurner, ErasingAUsedDiscBlanksAndEjectsIt) {
  kit_->drives = {DvdWriter("/dev/rw", DISC_TYPE_DVDRW_SR, false, true)};
  Start();
  EXPECT_EQ(KBBurnerEraseDisc(0, Notices::Callback, &notices_), 1);
  EXPECT_TRUE(log_.Has("End Erase Disc."));
  // Readiness is asked after the erase has ejected the disc and must still report it as ready.
  EXPECT_EQ(KBCheckBurnerReady(0), BURNER_READY);
  std::lock_guard<std::mutex> hold(kit_->lock);
  EXPECT_EQ(kit_->drives[0].blanks, 1);
  EXPECT_EQ(kit_->drives[0].ejects, 1);
}

TEST_F(ScriptedBurner, AnImageLargerThanTheFreeSpaceLeavesNoFile) {
  Start();
  const fs::path file = SmallFile();
  const fs::path iso = file.parent_path() / "out.iso";
  PathList paths{file};
  int result;
  std::string out;
  {
    // 4096 bytes is less than the 16 * 2048 = 32768 bytes an ISO 9660 image reserves before its
    // first descriptor, so no image can fit. The setting lasts to the end of this block.
    const testsupport::ScopedEnv fullDisk("QV_FREE_SPACE_BYTES", "4096");
    // The disk-full message is looked for on standard output rather than in the log lines, and the
    // capture ends before the checks so that their own output is not swallowed.
    testing::internal::CaptureStdout();
    result = KBCreateISOImage(iso.u16string().c_str(), paths.data(), 1, nullptr, nullptr, 1, nullptr);
    out = testing::internal::GetCapturedStdout();
  }
  EXPECT_EQ(result, 0);
  EXPECT_NE(out.find("ERROR: Disk Full, "), std::string::npos);
  // The one entry left is the source file, so neither the image nor a temporary file remains.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

// The image is compared with the disc before anything is written.
TEST_F(ScriptedBurner, AnImageLargerThanTheDiscIsRefusedBeforeWriting) {
  auto small = DvdWriter("/dev/small", DISC_TYPE_DVDR, true, false);
  // Room for 32768 bytes, while big.bin alone takes 64 * 2048 = 131072.
  small.freeBytes = 16 * 2048;
  kit_->drives = {small};
  Start();
  const fs::path file = SmallFile();
  std::ofstream(file.parent_path() / "big.bin", std::ios::binary) << std::string(64 * 2048, 'x');
  PathList paths{file, file.parent_path() / "big.bin"};
  testing::internal::CaptureStdout();
  const int result = KBBurnData(0, paths.data(), 2, nullptr, nullptr, BURN_MODE_DEFAULT, nullptr);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(result, 0);
  EXPECT_NE(out.find("ERROR: Disk Full, "), std::string::npos) << out;
  EXPECT_NE(out.find("'/dev/small'"), std::string::npos) << out;
  std::lock_guard<std::mutex> hold(kit_->lock);
  // No writer was started and no byte counted, so the refusal came ahead of the write step and the
  // disc stays usable.
  EXPECT_TRUE(kit_->drives[0].writes.empty());
  EXPECT_EQ(kit_->drives[0].bytesWritten, 0u);
}

TEST_F(ScriptedBurner, CallersReadTheListWhileDiscoveryRuns) {
  for (int i = 0; i < 8; ++i)
    kit_->drives.push_back(DvdWriter("/dev/sr" + std::to_string(i), DISC_TYPE_DVDR, true, false));
  starburn::UseScriptedKit(kit_);
  // Start would wait for the complete list and leave nothing running beside the calls below.
  ASSERT_EQ(InitializeBurner(Notices::Callback, &notices_), 1);
  // Read until the list is complete; every answer is one of the list's own.
  while (notices_.CountCode(BURNER_NOTIFY_LIST_COMPLETE) == 0) {
    const int count = KBGetBurnerCount();
    // Going one past the count asks for an index that is out of range or, if the list has grown
    // since, has just been added.
    for (int i = 0; i <= count; ++i) {
      const int ready = KBCheckBurnerReady(i);
      // The list can change between two calls, so several answers are valid; what matters is that
      // no other value appears.
      EXPECT_TRUE(ready == BURNER_READY || ready == BURNER_NO_SUCH_BURNER || ready == BURNER_OPEN_FAILED) << ready;
      // The result is dropped, as the call is made just to read names while discovery adds drives.
      KBGetBurnerName(i);
    }
  }
  EXPECT_EQ(KBGetBurnerCount(), 8);
}

}  // namespace
