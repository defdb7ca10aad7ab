// The burner library over libburn with regular-file pseudo-drives: burning
// two files and a folder, the disc equal to the image job's file and read
// back by isoinfo, erasing, a drive whose folder went away, and the ISO
// image job's parameters, deep trees, duplicate names and failures.
#include <fstream>

#include "burner_fixture.h"
#include "starburn/StarBurn.h"
#include "test_paths.h"

namespace fs = std::filesystem;
using namespace burnertest;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& p, size_t size, unsigned seed) {
  std::string data(size, '\0');
  // Repeatable content that depends on the seed: byte 2 is 263 >> 3 = 32 for seed 1 and 264 >> 3 =
  // 33 for seed 2. The cast keeps the low eight bits.
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 131 + seed) >> 3);
  std::ofstream(p, std::ios::binary) << data;
}

// With -J isoinfo looks the path up in the Joliet tree, so long and mixed-case names are given as
// they are on disk, without a version suffix.
std::optional<std::string> Extract(const fs::path& image, const std::string& isoPath) {
  return RunProgram({"isoinfo", "-i", image.string(), "-J", "-x", isoPath});
}

class PseudoDriveBurner : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::ScratchDir();
    drive_ = dir_ / "drive.img";
    goneDrive_ = dir_ / "gone" / "drive.img";
    fs::create_directories(dir_ / "gone");
    fs::create_directories(dir_ / "src" / "album" / "inner");
    WriteBytes(dir_ / "src" / "one.bin", 700000, 1);
    WriteBytes(dir_ / "src" / "two.txt", 1234, 2);
    WriteBytes(dir_ / "src" / "album" / "photo.jpg", 90000, 3);
    WriteBytes(dir_ / "src" / "album" / "inner" / "clip.dat", 40000, 4);
    // Set before Start, because discovery begins there and changing the environment while another
    // thread reads it is not safe.
    setenv("QVBURNER_TEST_DRIVES", (drive_.string() + ":" + goneDrive_.string()).c_str(), 1);
    // Disc and image file are written at different moments; one fixed time lets them match byte
    // for byte and makes the names of renamed duplicates predictable.
    starburn::SetFixedTime(FixedTestTime());
    Start();
  }
  void TearDown() override {
    // The library stops first, while the notices and the log capture it reports to still exist.
    DeinitializeBurner();
    unsetenv("QVBURNER_TEST_DRIVES");
    starburn::SetFixedTime(std::nullopt);
  }
  void Start() {
    // One test starts the library twice; a completion notice left from the first run would make
    // the wait return at once. If initialization fails, the ASSERT leaves Start before the wait.
    notices_.Clear();
    ASSERT_EQ(InitializeBurner(Notices::Callback, &notices_), 1);
    notices_.WaitListComplete();
  }
  // The burner showing this drive, by name (a computer may have real drives first).
  int IndexOf(const fs::path& drive) {
    // The text before the bracket changes with the disc's label, "New Volume (" or "LBL (", so
    // just the end of the name is compared. A null name becomes empty, which is shorter than the
    // suffix and is skipped. Zero is a valid result, hence -1 for no match.
    const std::u16string suffix = u"(" + drive.u16string() + u")";
    for (int i = 0; i < KBGetBurnerCount(); ++i) {
      const WCHAR* text = KBGetBurnerName(i);
      std::u16string name = text ? text : u"";
      if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        return i;
    }
    return -1;
  }
  // The default label equals the one the burn tests pass, which a byte comparison of disc and
  // image needs.
  int Image(const fs::path& iso, const std::vector<fs::path>& files, int joliet = 1, const WCHAR* label = u"LBL") {
    PathList paths(files);
    return KBCreateISOImage(iso.u16string().c_str(), paths.data(), paths.size(), nullptr, nullptr, joliet, label);
  }

  fs::path dir_, drive_, goneDrive_;
  Notices notices_;
  // Exists before SetUp runs, so the lines of the first initialization are caught too.
  LogCapture log_;
};

TEST_F(PseudoDriveBurner, BurnsTheImageTheIsoJobWritesAndErasesItAgain) {
  const int index = IndexOf(drive_);
  ASSERT_GE(index, 0);
  EXPECT_EQ(std::u16string(KBGetBurnerName(index)), u"New Volume (" + drive_.u16string() + u")");
  EXPECT_EQ(KBCheckBurnerReady(index), BURNER_READY);
  EXPECT_EQ(KBBurnerEraseDisc(index, nullptr, nullptr), 1);
  EXPECT_TRUE(log_.Has("Disc is allready blank."));
  // Erasing a blank disc may leave no backing file or an empty one; both count as blank.
  EXPECT_FALSE(fs::exists(drive_) && fs::file_size(drive_) > 0);

  const std::vector<fs::path> files = {dir_ / "src" / "one.bin", dir_ / "src" / "two.txt", dir_ / "src" / "album"};
  PathList paths(files);
  // Drops what discovery sent, so the progress examined below belongs to this burn.
  notices_.Clear();
  EXPECT_EQ(KBBurnData(index, paths.data(), 3, Notices::Callback, &notices_, BURN_MODE_DEFAULT, u"LBL"), 1);
  EXPECT_TRUE(log_.Has("Use Disc At Once Burn Mode."));
  EXPECT_TRUE(log_.Has("End Burn Data...."));
  ExpectRisingProgress(notices_.Of(BURNER_NOTIFY_PROGRESS));

  const fs::path iso = dir_ / "same.iso";
  ASSERT_EQ(Image(iso, files), 1);
  ASSERT_GT(fs::file_size(iso), 0u);
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing hundreds of kilobytes of binary
  // data.
  EXPECT_TRUE(ReadAll(drive_) == ReadAll(iso)) << "the disc differs from the image";
  for (const auto& [inIso, source] : std::vector<std::pair<std::string, fs::path>>{
           {"/one.bin", files[0]}, {"/two.txt", files[1]}, {"/album/photo.jpg", dir_ / "src/album/photo.jpg"},
           {"/album/inner/clip.dat", dir_ / "src/album/inner/clip.dat"}}) {
    auto extracted = Extract(drive_, inIso);
    ASSERT_TRUE(extracted) << inIso;
    EXPECT_TRUE(*extracted == ReadAll(source)) << inIso;
  }
  auto info = RunProgram({"isoinfo", "-d", "-i", drive_.string()});
  ASSERT_TRUE(info);
  EXPECT_NE(info->find("Volume id: LBL"), std::string::npos);
  // The primary descriptor holds the texts in ISO 9660's upper case, the
  // Joliet one (block 17) as given.
  EXPECT_NE(info->find("Publisher id: BRENTIAX DISCWRIGHT STUDIO"), std::string::npos);
  EXPECT_NE(info->find("Application id: BRENTIAX DISCWRIGHT"), std::string::npos);
  const std::string disc = ReadAll(drive_);
  auto jolietText = [&](size_t offset) {
    std::string text;
    // Joliet text is big-endian UTF-16, so the low byte of a character is at i + 1. For offset 318
    // the loop runs from 17 * 2048 + 318 = 35134 over 128 bytes, which gives 64 characters.
    for (size_t i = 17 * 2048 + offset; i < 17 * 2048 + offset + 128; i += 2) text.push_back(disc[i + 1]);
    // Fields are padded with blanks. In an all-blank field find_last_not_of gives npos, and npos +
    // 1 wraps to 0, so the result is empty.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  };
  EXPECT_EQ(jolietText(318), "Brentiax Discwright Studio");
  EXPECT_EQ(jolietText(574), "Brentiax Discwright");

  EXPECT_EQ(KBCheckBurnerReady(index), BURNER_DISC_NEEDS_ERASE);
  EXPECT_EQ(KBNeedEraseDisc(index), 1);
  // A new discovery rebuilds the list, and the name then carries the label burned above. The index
  // is looked up again because the old one belonged to the former list.
  DeinitializeBurner();
  Start();
  const int again = IndexOf(drive_);
  ASSERT_GE(again, 0);
  EXPECT_EQ(std::u16string(KBGetBurnerName(again)), u"LBL (" + drive_.u16string() + u")");
  EXPECT_EQ(KBBurnerEraseDisc(again, nullptr, nullptr), 1);
  EXPECT_TRUE(log_.Has("End Erase Disc."));
  EXPECT_EQ(KBCheckBurnerReady(again), BURNER_READY);
  EXPECT_EQ(KBNeedEraseDisc(again), 0);
}

TEST_F(PseudoDriveBurner, EveryModeWritesTheSameImage) {
  const int index = IndexOf(drive_);
  ASSERT_GE(index, 0);
  const fs::path iso = dir_ / "small.iso";
  ASSERT_EQ(Image(iso, {dir_ / "src" / "two.txt"}), 1);
  PathList paths{dir_ / "src" / "two.txt"};
  for (int mode : {BURN_MODE_TRACK_AT_ONCE, BURN_MODE_SESSION_AT_ONCE, BURN_MODE_DISC_AT_ONCE}) {
    SCOPED_TRACE(mode);
    // The first round finds a blank disc; later ones remove the image of the mode before, since a
    // written disc reports that it needs erasing.
    ASSERT_EQ(KBBurnerEraseDisc(index, nullptr, nullptr), 1);
    ASSERT_EQ(KBCheckBurnerReady(index), BURNER_READY);
    EXPECT_EQ(KBBurnData(index, paths.data(), paths.size(), nullptr, nullptr, mode, u"LBL"), 1);
    EXPECT_TRUE(ReadAll(drive_) == ReadAll(iso));
  }
}

TEST_F(PseudoDriveBurner, ADriveWhoseFolderWentAwayFailsToOpen) {
  const int index = IndexOf(goneDrive_);
  ASSERT_GE(index, 0);
  // The folder goes after discovery, so the drive keeps its place in the list and the failure
  // comes from opening it.
  fs::remove_all(dir_ / "gone");
  EXPECT_EQ(KBCheckBurnerReady(index), BURNER_OPEN_FAILED);
  EXPECT_TRUE(log_.Has("() failed, exception"));
  PathList paths{dir_ / "src" / "two.txt"};
  EXPECT_EQ(KBBurnData(index, paths.data(), 1, nullptr, nullptr, BURN_MODE_DEFAULT, nullptr), 0);
  // The refused burn must not bring the folder back either.
  EXPECT_FALSE(fs::exists(dir_ / "gone"));
}

TEST_F(PseudoDriveBurner, TheIsoJobRefusesBadParametersAndMissingFolders) {
  PathList paths{dir_ / "src" / "two.txt"};
  const fs::path iso = dir_ / "none.iso";
  // The path array is valid here; the count of 0 is what makes the call wrong.
  EXPECT_EQ(KBCreateISOImage(iso.u16string().c_str(), paths.data(), 0, nullptr, nullptr, 1, nullptr), 0);
  EXPECT_TRUE(log_.Has("Create ISO Image Error Parameter."));
  EXPECT_FALSE(fs::exists(iso));
  EXPECT_EQ(Image(dir_ / "missing" / "x.iso", {dir_ / "src" / "two.txt"}), 0);
  EXPECT_TRUE(log_.Has("may be dir not exist."));

  // A failed job leaves an image that was there as it was, and no leftovers.
  std::ofstream(dir_ / "keep.iso") << "old image";
  // The source is missing while the target exists, so this shows that the old image is not touched
  // before the new one is complete.
  EXPECT_EQ(Image(dir_ / "keep.iso", {dir_ / "src" / "no-such-file"}), 0);
  EXPECT_EQ(ReadAll(dir_ / "keep.iso"), "old image");
  for (const auto& e : fs::directory_iterator(dir_))
    EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos) << e.path();
}

TEST_F(PseudoDriveBurner, ADeepTreeIsWrittenWithAWarningAndReadsBack) {
  fs::path deep = dir_ / "deep";
  std::string inIso = "/deep";
  // Builds deep/d1/.../d7, eight nested folders below the image's root, for which the job is
  // expected to log level 9, one over the allowed 8. The folder path and the path inside the image
  // grow together.
  for (int level = 1; level <= 7; ++level) {
    deep /= "d" + std::to_string(level);
    inIso += "/d" + std::to_string(level);
  }
  fs::create_directories(deep);
  WriteBytes(deep / "bottom.txt", 3000, 7);
  const fs::path iso = dir_ / "deep.iso";
  notices_.Clear();
  PathList paths{dir_ / "deep"};
  // Called directly, because Image passes no callback and the progress is checked below.
  ASSERT_EQ(KBCreateISOImage(iso.u16string().c_str(), paths.data(), 1, Notices::Callback, &notices_, 1, nullptr), 1);
  EXPECT_TRUE(log_.Has("Tree Level: 9"));
  EXPECT_TRUE(log_.Has("Warning: Tree level exceeds allowed 8, image may be unusable!!!"));
  ExpectRisingProgress(notices_.Of(BURNER_NOTIFY_PROGRESS));
  auto bottom = Extract(iso, inIso + "/bottom.txt");
  ASSERT_TRUE(bottom);
  EXPECT_TRUE(*bottom == ReadAll(deep / "bottom.txt"));
}

TEST_F(PseudoDriveBurner, TwoFilesOfOneNameBothGoIntoAJolietImage) {
  fs::create_directories(dir_ / "a");
  fs::create_directories(dir_ / "b");
  WriteBytes(dir_ / "a" / "Holiday.jpg", 5000, 1);
  WriteBytes(dir_ / "b" / "Holiday.jpg", 6000, 2);
  const fs::path iso = dir_ / "dup.iso";
  // The order matters: the first path keeps its name and the second is renamed. Their different
  // sizes and seeds would show a swap.
  ASSERT_EQ(Image(iso, {dir_ / "a" / "Holiday.jpg", dir_ / "b" / "Holiday.jpg"}), 1);
  EXPECT_TRUE(log_.Has("Callback(): Name collision for "));
  auto first = Extract(iso, "/Holiday.jpg");
  // The underscore before .jpg stands for the newline that ends the time text.
  auto second = Extract(iso, "/Holiday_Wed_Dec_16_06_44_05_2026_.jpg");
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(*first == ReadAll(dir_ / "a" / "Holiday.jpg"));
  EXPECT_TRUE(*second == ReadAll(dir_ / "b" / "Holiday.jpg"));
}

}  // namespace
