/*
 * Tests the profile functions and win32::IniFile on real files, comparing raw bytes as well as the
 * values read back. The fixture gives a scratch folder and a file path; Spit plants exact
 * contents, the calls under test read or change them, and Slurp shows what reached the disk. Both
 * interfaces work on the same file, so one can check what the other wrote. The tests cover name
 * matching, defaults, preservation of untouched lines, and files or text that must be refused.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fifo_guard.h"
#include "test_paths.h"
#include "win32/profile.h"
#include "win32/wstring.h"

namespace {

std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the whole file. Binary mode keeps the given line endings, and the temporary stream is
// closed by the end of the statement, so a following read sees all the bytes.
void Spit(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

class Profile : public ::testing::Test {
 protected:
  // Prepares only the path. No file is created, so a test's first write also covers creating it.
  void SetUp() override {
    dir_ = testsupport::ScratchDir();
    file_ = win32::FromUtf8((dir_ / "PXConfig.dat").string());
  }
  std::u16string ReadString(const char16_t* section, const char16_t* key, const char16_t* def = u"dflt") {
    // Room for 63 units and the terminator; a longer expected value would come back cut.
    WCHAR buf[64];
    GetPrivateProfileStringW(section, key, def, buf, 64, file_.c_str());
    return buf;
  }
  std::filesystem::path dir_;
  std::u16string file_;
};

}  // namespace

TEST_F(Profile, WritesNamesAsGivenAndFindsThemInAnyCase) {
  ASSERT_TRUE(WritePrivateProfileStringW(u"Record Setting", u"Default PXS Open Dir", u"/home/me/My Projects",
                                         file_.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Record Setting", u"DeviceIndex", u"3", file_.c_str()));
  EXPECT_EQ(Slurp(dir_ / "PXConfig.dat"), "[Record Setting]\nDefault PXS Open Dir=/home/me/My Projects\nDeviceIndex=3\n");

  // Sections and keys are matched without regard to case, though the file keeps the spelling it
  // was written with.
  EXPECT_EQ(GetPrivateProfileIntW(u"RECORD SETTING", u"deviceindex", 9, file_.c_str()), 3u);
  EXPECT_EQ(ReadString(u"record setting", u"DEFAULT PXS OPEN DIR"), u"/home/me/My Projects");
  // Rewriting in another case replaces the line, keeping its written name.
  ASSERT_TRUE(WritePrivateProfileStringW(u"RECORD SETTING", u"deviceindex", u"4", file_.c_str()));
  // The key takes the spelling of the latest write, while the section header keeps its first one
  // and the line stays in its place.
  EXPECT_EQ(Slurp(dir_ / "PXConfig.dat"), "[Record Setting]\nDefault PXS Open Dir=/home/me/My Projects\ndeviceindex=4\n");

  WCHAR small[5];
  // The size includes the terminator: a buffer of 5 holds the 4 units /hom, and the return value
  // counts just those.
  EXPECT_EQ(GetPrivateProfileStringW(u"Record Setting", u"Default PXS Open Dir", u"", small, 5, file_.c_str()), 4u);
  EXPECT_EQ(std::u16string(small), u"/hom");
  WCHAR list[64];
  // A null key asks for the names of all keys in the section, each ended by its own null.
  const DWORD n = GetPrivateProfileStringW(u"Record Setting", nullptr, u"", list, 64, file_.c_str());
  // The names take 20 + 1 and 11 + 1 units, 33 in all. The lengths are passed explicitly because a
  // plain string constructor would stop at the first null.
  EXPECT_EQ(std::u16string(list, n), std::u16string(u"Default PXS Open Dir\0deviceindex\0", 33));
}

TEST_F(Profile, MissingKeysReadAsTheCallersDefault) {
  EXPECT_EQ(ReadString(u"Record Setting", u"WavDirPath"), u"dflt");  // no file
  // The caller's default also applies to numbers when there is no file at all.
  EXPECT_EQ(GetPrivateProfileIntW(u"Record Setting", u"FormatIndex", 7, file_.c_str()), 7u);
  ASSERT_TRUE(WritePrivateProfileStringW(u"Record Setting", u"WavDirPath", u"/w", file_.c_str()));
  EXPECT_EQ(ReadString(u"Record Setting", u"WavDirPath"), u"/w");
  // The value just read does not leak into the next missing key.
  EXPECT_EQ(ReadString(u"Record Setting", u"Other"), u"dflt");
  EXPECT_EQ(ReadString(u"Other Section", u"WavDirPath", nullptr), u"");

  // A leading space and a sign are accepted and parsing stops at the first other character, so
  // 12abc gives 12. A key that exists without a number gives 0, not the default of 99.
  const struct {
    const char16_t* value;
    int expected;
  } numbers[] = {{u"42", 42}, {u" -7", -7}, {u"12abc", 12}, {u"abc", 0}, {u"", 0}, {u"+5", 5}};
  for (const auto& c : numbers) {
    ASSERT_TRUE(WritePrivateProfileStringW(u"N", u"v", c.value, file_.c_str()));
    // The cast back to int lets the unsigned result for -7 compare as a negative number.
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntW(u"N", u"v", 99, file_.c_str())), c.expected);
  }
}

TEST_F(Profile, RewritesKeepEveryOtherLine) {
  Spit(dir_ / "PXConfig.dat",
       "; written by hand\r\n[link]\r\nSupport = https://example.invalid/help \r\n\r\n[Record Setting]\r\nFormatIndex=1\r\n");
  // Spaces around the value are dropped when it is read, yet the line on disk keeps them, as the
  // comparison below shows.
  EXPECT_EQ(ReadString(u"link", u"support"), u"https://example.invalid/help");
  ASSERT_TRUE(WritePrivateProfileStringW(u"link", u"Product", u"p", file_.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Folders", u"Media", u"/m", file_.c_str()));
  // The new key goes after the section's last key and before the blank line, and the new section
  // goes at the end. Added lines take the file's \r\n endings.
  EXPECT_EQ(Slurp(dir_ / "PXConfig.dat"),
            "; written by hand\r\n[link]\r\nSupport = https://example.invalid/help \r\nProduct=p\r\n\r\n"
            "[Record Setting]\r\nFormatIndex=1\r\n[Folders]\r\nMedia=/m\r\n");

  win32::IniFile ini((dir_ / "PXConfig.dat").string());
  // Sections are listed in file order with their written spelling.
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::u16string>{u"link", u"Record Setting", u"Folders"}));
  EXPECT_TRUE(ini.DeleteKey(u"LINK", u"product"));
  // Erasing removes the header together with its keys. The blank line before it belongs to the
  // section above and stays.
  EXPECT_TRUE(ini.EraseSection(u"record setting"));
  EXPECT_FALSE(ini.SectionExists(u"Record Setting"));
  EXPECT_EQ(Slurp(dir_ / "PXConfig.dat"),
            "; written by hand\r\n[link]\r\nSupport = https://example.invalid/help \r\n\r\n[Folders]\r\nMedia=/m\r\n");
  EXPECT_TRUE(ini.WriteBool(u"Folders", u"Remember", true));
  EXPECT_TRUE(ini.ReadBool(u"Folders", u"Remember", false));
  EXPECT_EQ(ini.ReadInteger(u"Folders", u"Missing", -3), -3);
}

TEST_F(Profile, DamagedOrUnreadableFilesAreNeverCutShort) {
  using namespace std::string_literals;
  // The s suffix keeps the embedded nulls; without it the string would end at the first one. The
  // text ends in a line break, so an appended section starts on a line of its own.
  const std::string junk = "\x01\x02[unclosed\nnot a key line\n\0\0binary\xff\xfe=\n"s;
  Spit(dir_ / "PXConfig.dat", junk);
  // A header without its closing bracket opens no section.
  EXPECT_EQ(ReadString(u"unclosed", u"x"), u"dflt");
  ASSERT_TRUE(WritePrivateProfileStringW(u"Record Setting", u"DeviceIndex", u"0", file_.c_str()));
  const std::string after = Slurp(dir_ / "PXConfig.dat");
  // Every damaged byte must survive at its old place, with the new section only added behind it.
  EXPECT_EQ(after.substr(0, junk.size()), junk);
  EXPECT_EQ(after.substr(junk.size()), "[Record Setting]\nDeviceIndex=0\n");

  // A path that cannot be read as a file is not replaced by a new one.
  std::filesystem::create_directory(dir_ / "folder.ini");
  const std::u16string folder = win32::FromUtf8((dir_ / "folder.ini").string());
  // The write must report failure, and the check below makes sure the folder was not swapped for a
  // file.
  EXPECT_FALSE(WritePrivateProfileStringW(u"a", u"b", u"c", folder.c_str()));
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "folder.ini"));
}

TEST_F(Profile, OnlyRegularFilesOfSaneSizeAreRead) {
  ASSERT_TRUE(testsupport::MakeFifo(dir_ / "fifo.ini"));
  Spit(dir_ / "huge.ini", "[a]\nb=kept\n");
  // The file still starts with a valid b=kept, so reading the default from it below shows that its
  // size was refused, not that the key was missing.
  std::filesystem::resize_file(dir_ / "huge.ini", 1900ull << 20);  // sparse: costs no disk
  for (const std::filesystem::path& path : {dir_ / "fifo.ini", std::filesystem::path("/dev/zero"), dir_ / "huge.ini"}) {
    const std::u16string file = win32::FromUtf8(path.string());
    std::u16string value;
    // Never a write test on a device: a fault there would replace it.
    const bool device = path.string().rfind("/dev/", 0) == 0;
    bool written = false;
    // Opening a fifo that has no writer can block forever, so the calls run inside a helper that
    // is told the fifo's path. The results come back through captured references.
    ASSERT_TRUE(testsupport::EndsDespiteFifos({dir_ / "fifo.ini"}, [&] {
      WCHAR buf[64];
      GetPrivateProfileStringW(u"a", u"b", u"dflt", buf, 64, file.c_str());
      value = buf;
      if (!device) written = WritePrivateProfileStringW(u"a", u"c", u"d", file.c_str());
    })) << path;
    EXPECT_EQ(value, u"dflt") << path;
    EXPECT_FALSE(written) << path;
  }
  // An unchanged size shows that the refused write did not rewrite the file from a partial read.
  EXPECT_EQ(std::filesystem::file_size(dir_ / "huge.ini"), 1900ull << 20);
}

// A value, key or section with a line break would add lines of its own: a
// file name like this one would set the recording folder.
TEST_F(Profile, LineBreaksInNamesAndValuesAreRefusedAndAddNothing) {
  // One good entry gives the file known contents, so anything a refused write added or changed
  // would show.
  ASSERT_TRUE(WritePrivateProfileStringW(u"Pxs File Cookies", u"FilePath1", u"/p/kept.pxs", file_.c_str()));
  const std::string before = Slurp(dir_ / "PXConfig.dat");
  // The breaks come as \n, \r and \r\n in the value, then as \n in the key and in the section.
  const struct {
    const char16_t *section, *key, *value;
  } cases[] = {
      {u"Pxs File Cookies", u"FilePath1", u"a\n[Record Setting]\nWavDirPath=/etc/\nx.pxs"},
      {u"Pxs File Cookies", u"FilePath1", u"a\r[Record Setting]\rWavDirPath=/etc/"},
      {u"Pxs File Cookies", u"FilePath1", u"a\r\nWavDirPath=/etc/"},
      {u"Pxs File Cookies", u"FilePath1\nWavDirPath", u"/etc/"},
      {u"Pxs File Cookies]\n[Record Setting", u"WavDirPath", u"/etc/"},
  };
  for (const auto& c : cases) {
    // Joining the three parts is enough for one check, since a break in any of them makes the
    // whole text unstorable.
    EXPECT_FALSE(win32::ProfileTextStorable(std::u16string(c.section) + c.key + c.value));
    EXPECT_FALSE(WritePrivateProfileStringW(c.section, c.key, c.value, file_.c_str()));
    EXPECT_FALSE(win32::IniFile(win32::ToUtf8(file_)).WriteString(c.section, c.key, c.value));
  }
  EXPECT_EQ(Slurp(dir_ / "PXConfig.dat"), before);
  win32::IniFile ini(win32::ToUtf8(file_));
  EXPECT_EQ(ini.ReadSections(), std::vector<std::u16string>{u"Pxs File Cookies"});
  EXPECT_EQ(ini.ReadString(u"Pxs File Cookies", u"FilePath1", u""), u"/p/kept.pxs");
  // An equals sign or brackets inside a value are fine; they do not start a new line.
  EXPECT_TRUE(win32::ProfileTextStorable(u"/p/with = and [brackets].pxs"));

  // Reading never joins lines: a value ends at its line's break, whatever
  // the line after it holds.
  Spit(dir_ / "PXConfig.dat", "[Pxs File Cookies]\nFilePath1=a\\\nWavDirPath=/x\r\n");
  // A trailing backslash is ordinary text, not a continuation. The same ini object was made before
  // the file was replaced and still returns the new contents.
  EXPECT_EQ(ini.ReadString(u"Pxs File Cookies", u"FilePath1", u""), u"a\\");
  EXPECT_EQ(ini.ReadString(u"Pxs File Cookies", u"WavDirPath", u""), u"/x");
}
