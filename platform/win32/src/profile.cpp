/*
 * Reads and edits INI files, holding each as a list of raw lines so that comments, blank lines and
 * unrelated entries survive an edit. Nothing is cached: a read loads the file and searches its
 * lines, and a write goes through Modify, which loads, changes one part and saves the whole file
 * under the store lock. The profile functions with Windows names share this path with IniFile.
 * Names match without regard to ASCII case, and the first match wins.
 */
#include "win32/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "win32/regularfile.h"
#include "win32/resources.h"  // WriteFileAtomically
#include "win32/wstring.h"

namespace {

// One line of the file as its raw bytes, without its line break.
struct Line {
  // Save writes only this text; kind, name and value serve the searches. A changed line therefore
  // has to be parsed again from its new text.
  std::string text;
  enum Kind { Other, Section, Key } kind = Other;
  std::u16string name;   // section or key name
  std::u16string value;  // key value
};

struct Ini {
  std::vector<Line> lines;
  std::string eol = "\n";  // the file's own line break, kept for new lines
};

// The result is a view into s and is valid only as long as the text behind it.
std::string_view Trim(std::string_view s) {
  const char* blanks = " \t\r\f\v";
  const size_t a = s.find_first_not_of(blanks);
  if (a == std::string_view::npos) return {};
  const size_t b = s.find_last_not_of(blanks);
  return s.substr(a, b - a + 1);
}

Line Parse(std::string text) {
  Line line;
  // Moved before trimming, because t has to view the string that line keeps.
  line.text = std::move(text);
  std::string_view t = Trim(line.text);
  // Blank lines and comments stay of kind Other: no search finds them, but Save writes them back.
  if (t.empty() || t[0] == ';' || t[0] == '#') return line;
  if (t[0] == '[') {
    // Text after the bracket is ignored for the name, so "[ Main ] x" is the section Main. Without
    // a closing bracket the line is Other and does not end the section before it.
    const size_t close = t.find(']');
    if (close == std::string_view::npos) return line;
    line.kind = Line::Section;
    line.name = win32::FromUtf8(Trim(t.substr(1, close - 1)));
    return line;
  }
  // Only the first equals sign separates, so "a = b=c" gives the name "a" and the value "b=c".
  const size_t eq = t.find('=');
  if (eq == std::string_view::npos || eq == 0) return line;
  line.kind = Line::Key;
  line.name = win32::FromUtf8(Trim(t.substr(0, eq)));
  line.value = win32::FromUtf8(Trim(t.substr(eq + 1)));
  return line;
}

// Missing and Unreadable are kept apart for Modify: a missing file is started afresh, while one
// that could not be read must not be overwritten with a nearly empty list.
enum class ReadResult { Ok, Missing, Unreadable };

// Settings files are small; a FIFO, a device or a huge file is not read.
constexpr int64_t kMaxProfileBytes = 16 << 20;

// The reason for a failure comes from errno, so no other call may come between the read and the
// test. An empty path counts as Missing.
ReadResult ReadFile(const std::string& path, std::string& bytes) {
  std::vector<unsigned char> raw;
  if (!win32::ReadRegularFile(path, kMaxProfileBytes, raw))
    return errno == ENOENT ? ReadResult::Missing : ReadResult::Unreadable;
  bytes.assign(raw.begin(), raw.end());
  return ReadResult::Ok;
}

ReadResult Load(const std::string& path, Ini& ini) {
  std::string bytes;
  const ReadResult r = ReadFile(path, bytes);
  if (r != ReadResult::Ok) return r;
  // A byte order mark left by another editor is not part of the first name.
  size_t pos = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  if (pos) ini.lines.push_back(Line{"\xEF\xBB\xBF"});  // kept as it was, on a line of its own
  bool sawCrLf = false;
  // A final line break adds no empty line, and a last line without one is still taken. For
  // "a=1\nb=2" the breaks are found at 3 and, by default, at the size 7, after which pos is 8 and
  // the loop ends.
  while (pos < bytes.size()) {
    size_t nl = bytes.find('\n', pos);
    if (nl == std::string::npos) nl = bytes.size();
    std::string text = bytes.substr(pos, nl - pos);
    if (!text.empty() && text.back() == '\r') {
      text.pop_back();
      sawCrLf = true;
    }
    ini.lines.push_back(Parse(std::move(text)));
    pos = nl + 1;
  }
  // One CR LF anywhere in the file makes Save end its lines that way.
  if (sawCrLf) ini.eol = "\r\n";
  return ReadResult::Ok;
}

bool Same(std::u16string_view a, std::u16string_view b) { return win32::StrCompareNoCase(a, b) == 0; }

// Index of the section's header line, or -1.
long FindSection(const Ini& ini, std::u16string_view section) {
  // When a section name occurs twice, the first is used for reading and writing alike.
  for (size_t i = 0; i < ini.lines.size(); ++i)
    if (ini.lines[i].kind == Line::Section && Same(ini.lines[i].name, section)) return static_cast<long>(i);
  return -1;
}

// One past the last line of the section that starts at header.
size_t SectionEnd(const Ini& ini, long header) {
  size_t i = static_cast<size_t>(header) + 1;
  while (i < ini.lines.size() && ini.lines[i].kind != Line::Section) ++i;
  return i;
}

long FindKey(const Ini& ini, long header, std::u16string_view key) {
  // Accepts the -1 of FindSection, so the two calls can be nested without a test between them.
  if (header < 0) return -1;
  for (size_t i = static_cast<size_t>(header) + 1, end = SectionEnd(ini, header); i < end; ++i)
    if (ini.lines[i].kind == Line::Key && Same(ini.lines[i].name, key)) return static_cast<long>(i);
  return -1;
}

// A file that is missing or cannot be read looks the same as an absent key, which makes the
// readers use their default.
std::optional<std::u16string> Lookup(const std::string& path, std::u16string_view section, std::u16string_view key) {
  Ini ini;
  if (Load(path, ini) != ReadResult::Ok) return std::nullopt;
  const long k = FindKey(ini, FindSection(ini, section), key);
  if (k < 0) return std::nullopt;
  return ini.lines[static_cast<size_t>(k)].value;
}

bool Save(const std::string& path, const Ini& ini) {
  std::string out;
  for (const Line& l : ini.lines) {
    out += l.text;
    // The byte order mark goes out without a break, so the first real line follows it directly, as
    // Load expects.
    if (&l != &ini.lines.front() || l.text != "\xEF\xBB\xBF") out += ini.eol;
  }
  return win32::WriteFileAtomically(path, out.data(), out.size());
}

// Sets, or with a null value deletes, a key; with a null key deletes the
// whole section.
bool Modify(const std::string& path, std::u16string_view section, const std::u16string* key,
            const std::u16string* value) {
  // A line break inside a name or value would come back as several lines on the next load.
  if (!win32::ProfileTextStorable(section) || (key && !win32::ProfileTextStorable(*key)) ||
      (value && !win32::ProfileTextStorable(*value)))
    return false;
  // Read and rewritten under the lock the stores use, so a write of another
  // program between our read and our rename is not lost.
  win32::StoreLock shared(path);
  Ini ini;
  if (Load(path, ini) == ReadResult::Unreadable) return false;
  const long header = FindSection(ini, section);
  if (!key) {
    // Deleting what is not there succeeds without touching the file.
    if (header < 0) return true;
    // Comments and blank lines up to the next header go with the section.
    ini.lines.erase(ini.lines.begin() + header, ini.lines.begin() + static_cast<long>(SectionEnd(ini, header)));
    return Save(path, ini);
  }
  const long k = FindKey(ini, header, *key);
  if (!value) {
    if (k < 0) return true;
    ini.lines.erase(ini.lines.begin() + k);
    return Save(path, ini);
  }
  const std::string text = win32::ToUtf8(*key) + "=" + win32::ToUtf8(*value);
  if (k >= 0) {
    // The whole line is replaced, including its spacing and the spelling of the key: "Size = 1"
    // set through "size" to 2 becomes "size=2".
    ini.lines[static_cast<size_t>(k)] = Parse(text);
  } else if (header >= 0) {
    // After the section's last non-blank line, so a blank separator stays
    // in front of the next section.
    size_t at = SectionEnd(ini, header);
    while (at > static_cast<size_t>(header) + 1 && Trim(ini.lines[at - 1].text).empty()) --at;
    // With the header at 0, keys at 1 and 2, a blank line at 3 and the next header at 4, at drops
    // from 4 to 3 and the new key lands before the blank.
    ini.lines.insert(ini.lines.begin() + static_cast<long>(at), Parse(text));
  } else {
    // Also the path for a file that does not exist yet, since Load then leaves the list empty.
    ini.lines.push_back(Parse("[" + win32::ToUtf8(section) + "]"));
    ini.lines.push_back(Parse(text));
  }
  return Save(path, ini);
}

std::u16string View(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }

DWORD CopyOut(const std::u16string& s, LPWSTR out, DWORD size) {
  if (!out || size == 0) return 0;
  return static_cast<DWORD>(win32::StrCopy(out, size, s));
}

// Names, each NUL-terminated, and a final NUL; cut to fit the buffer with
// two NULs at its end.
DWORD CopyList(const std::vector<std::u16string>& names, LPWSTR out, DWORD size) {
  if (!out || size == 0) return 0;
  if (size == 1) {
    out[0] = 0;
    return 0;
  }
  DWORD n = 0;
  for (const auto& name : names) {
    for (char16_t c : name) {
      // Keeps two units free for the closing NULs. With size 6 and the names "ab" and "cd", the
      // buffer receives a, b, NUL, c, NUL, NUL and the result is 4.
      if (n + 2 >= size) {
        out[n] = 0;
        out[n + 1] = 0;
        return size - 2;
      }
      out[n++] = c;
    }
    if (n + 2 >= size) {
      out[n] = 0;
      out[n + 1] = 0;
      return size - 2;
    }
    out[n++] = 0;
  }
  out[n] = 0;
  // The final NUL is not counted: "ab" alone in a large buffer gives 3, and no names at all give
  // 0.
  return n;
}

// Reads up to the first character that is not a digit, so "-12px" is -12. Text without a leading
// number gives 0, not the caller's default.
int ParseInt(std::u16string_view v) {
  size_t i = 0;
  while (i < v.size() && (v[i] == u' ' || v[i] == u'\t')) ++i;
  bool negative = false;
  if (i < v.size() && (v[i] == u'-' || v[i] == u'+')) negative = v[i++] == u'-';
  int64_t n = 0;
  for (; i < v.size() && v[i] >= u'0' && v[i] <= u'9'; ++i) {
    n = n * 10 + (v[i] - u'0');
    // Stops before n can overflow 64 bits, however many digits follow.
    if (n > 0xFFFFFFFFLL) break;
  }
  // Values up to 4294967295 keep their 32 bits, so that one comes out as -1.
  return static_cast<int>(static_cast<uint32_t>(negative ? -n : n));
}

}  // namespace

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR def, LPWSTR out, DWORD size, LPCWSTR file) {
  win32::IniFile ini(win32::ToUtf8(file));
  // A null section asks for the section names, and a null key for the key names of the section.
  if (!section) return CopyList(ini.ReadSections(), out, size);
  if (!key) return CopyList(ini.ReadSection(section), out, size);
  return CopyOut(ini.ReadString(section, key, View(def)), out, size);
}

UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, int def, LPCWSTR file) {
  if (!section || !key) return static_cast<UINT>(def);
  return static_cast<UINT>(win32::IniFile(win32::ToUtf8(file)).ReadInteger(section, key, def));
}

BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file) {
  if (!section || !file) return FALSE;
  // View turns null into an empty string, so the pointers passed on are chosen from the original
  // arguments. Null means delete, while an empty value is stored as "key=".
  const std::u16string k = View(key), v = View(value);
  return Modify(win32::ToUtf8(file), section, key ? &k : nullptr, value ? &v : nullptr) ? TRUE : FALSE;
}

namespace win32 {

bool ProfileTextStorable(std::u16string_view text) { return text.find_first_of(u"\r\n") == std::u16string_view::npos; }

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

std::u16string IniFile::ReadString(std::u16string_view section, std::u16string_view key,
                                   std::u16string_view def) const {
  auto v = Lookup(path_, section, key);
  return v ? *v : std::u16string(def);
}

int IniFile::ReadInteger(std::u16string_view section, std::u16string_view key, int def) const {
  auto v = Lookup(path_, section, key);
  return v ? ParseInt(*v) : def;
}

bool IniFile::ReadBool(std::u16string_view section, std::u16string_view key, bool def) const {
  // Any number but zero is true; text without a leading number, such as "yes", is false.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::WriteString(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
  // Modify takes pointers so that null can mean delete, hence the local copies of the views.
  const std::u16string k(key), v(value);
  return Modify(path_, section, &k, &v);
}

bool IniFile::WriteInteger(std::u16string_view section, std::u16string_view key, int value) {
  return WriteString(section, key, FromUtf8(std::to_string(value)));
}

bool IniFile::WriteBool(std::u16string_view section, std::u16string_view key, bool value) {
  return WriteString(section, key, value ? u"1" : u"0");
}

bool IniFile::SectionExists(std::u16string_view section) const {
  Ini ini;
  return Load(path_, ini) == ReadResult::Ok && FindSection(ini, section) >= 0;
}

bool IniFile::ValueExists(std::u16string_view section, std::u16string_view key) const {
  return Lookup(path_, section, key).has_value();
}

// Keys come in file order with the spelling they have there, and a repeated key is listed each
// time.
std::vector<std::u16string> IniFile::ReadSection(std::u16string_view section) const {
  std::vector<std::u16string> keys;
  Ini ini;
  if (Load(path_, ini) != ReadResult::Ok) return keys;
  const long header = FindSection(ini, section);
  if (header < 0) return keys;
  for (size_t i = static_cast<size_t>(header) + 1, end = SectionEnd(ini, header); i < end; ++i)
    if (ini.lines[i].kind == Line::Key) keys.push_back(ini.lines[i].name);
  return keys;
}

std::vector<std::u16string> IniFile::ReadSections() const {
  std::vector<std::u16string> names;
  Ini ini;
  if (Load(path_, ini) != ReadResult::Ok) return names;
  for (const Line& l : ini.lines)
    if (l.kind == Line::Section) names.push_back(l.name);
  return names;
}

bool IniFile::DeleteKey(std::u16string_view section, std::u16string_view key) {
  const std::u16string k(key);
  return Modify(path_, section, &k, nullptr);
}

bool IniFile::EraseSection(std::u16string_view section) { return Modify(path_, section, nullptr, nullptr); }

}  // namespace win32
