/*
 * Feeds a table of addresses to OpenAddress and compares both its answers and the addresses that
 * reach a recording hook.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "test_paths.h"
#include "win32/shellopen.h"
#include "win32/wstring.h"

TEST(ShellOpen, OpensOnlyWebAddressesAndExistingLocalPaths) {
  const auto dir = testsupport::ScratchDir();
  std::ofstream(dir / "Help.chm") << "help";
  const std::u16string help = win32::FromUtf8((dir / "Help.chm").string());

  std::vector<std::string> opened;
  // The hook holds a reference to the local vector, so it is cleared before the test returns.
  win32::SetOpenAddressHook([&](const std::string& a) {
    opened.push_back(a);
    return true;
  });
  const struct {
    std::u16string address;
    bool opens;
  } cases[] = {
      {u"https://example.invalid/support", true},
      {u"HTTP://example.invalid", true},
      {help, true},
      {u"https://", false},
      {u"javascript:alert(1)", false},
      {u"file:///etc/passwd", false},
      {u"ftp://example.invalid", false},
      {u"--help", false},
      {u"relative/Help.chm", false},
      {win32::FromUtf8((dir / "missing.chm").string()), false},
      {u"https://example.invalid/\nrm", false},
      {u"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(win32::ToUtf8(c.address));
    // EXPECT rather than ASSERT lets the loop go on after a failure and still reach the hook's
    // removal.
    EXPECT_EQ(win32::OpenAddress(c.address), c.opens);
  }
  win32::SetOpenAddressHook({});
  // The exact list shows that refused addresses never got to the hook and that "HTTP" kept its
  // case.
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.invalid/support", "HTTP://example.invalid",
                                              (dir / "Help.chm").string()}));
}
