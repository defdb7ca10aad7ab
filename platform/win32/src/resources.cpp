/*
 * Keeps typed, numbered binary records in store files and serves them, along with tables built
 * into libraries, through the resource calls. LoadLibraryExW parses a store into a table of the
 * registry and uses the table's address as the handle, while built-in tables are registered under
 * their library's load address. An update session reads a store under its lock, edits the records
 * in memory and replaces the file at the end. Stores are written through WriteFileAtomically,
 * which fills a locked temporary and renames it into place.
 */
#include "win32/resources.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "win32/module.h"
#include "win32/wstring.h"

namespace {

constexpr char kMagic[4] = {'Q', 'V', 'R', 'S'};
constexpr uint32_t kVersion = 1;
// A store is the magic, version and count in 12 bytes, then 16 bytes per entry (type, id,
// language, offset, size), then the data. Numbers are little-endian and offsets count from the
// start of the file.
constexpr size_t kHeaderSize = 12;
constexpr size_t kEntrySize = 16;
constexpr uint32_t kRcData = 10;
// Stores are small catalogues and pictures; anything larger is not ours.
constexpr size_t kMaxStoreSize = size_t(1) << 30;

// Owns nothing: data points into the bytes of a table or at a built-in array.
struct Entry {
  uint32_t type = 0;
  uint16_t id = 0;
  uint16_t language = 0;
  const uint8_t* data = nullptr;
  uint32_t size = 0;
};

// Entries are allocated one by one because their addresses are handed out as HRSRC and must not
// move when the vector grows. bytes must not be resized once it has been parsed, since the entries
// point into it.
struct ResourceTable {
  std::vector<uint8_t> bytes;  // a store's whole file; empty for built-ins
  std::vector<std::unique_ptr<Entry>> entries;
};

// A local static is built on first use, so the registry also works from constructors that run
// before main.
std::mutex& RegistryMutex() {
  static std::mutex m;
  return m;
}

// Loaded libraries (by load address) and open stores (by table address).
std::map<HMODULE, std::unique_ptr<ResourceTable>>& Registry() {
  static std::map<HMODULE, std::unique_ptr<ResourceTable>> r;
  return r;
}

uint32_t TypeNumber(std::u16string_view name) {
  // The name and the number 10 have to lead to the same records.
  if (win32::StrCompareNoCase(name, u"RCDATA") == 0) return kRcData;
  uint32_t h = 2166136261u;  // FNV-1a over the upper-cased name
  for (char16_t c : name) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    h = (h ^ (c & 0xFF)) * 16777619u;
    h = (h ^ (c >> 8)) * 16777619u;
  }
  // The top bit keeps hashed names apart from the integer types, which fit in 16 bits.
  return h | 0x80000000u;
}

uint32_t TypeNumber(const WCHAR* type) {
  // A small integer is carried in the pointer itself and must not be read as text.
  if (IS_INTRESOURCE(type)) return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(type));
  return TypeNumber(std::u16string_view(type));
}

// Put together byte by byte, so p needs no alignment and the byte order of the machine does not
// matter.
uint32_t Get32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void Put16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  f.seekg(0, std::ios::end);
  const std::streamoff len = f.tellg();
  // Checked before the buffer is allocated.
  if (len < 0 || static_cast<uint64_t>(len) > kMaxStoreSize) return false;
  f.seekg(0, std::ios::beg);
  out.resize(static_cast<size_t>(len));
  return len == 0 || static_cast<bool>(f.read(reinterpret_cast<char*>(out.data()), len));
}

// Parses a store image; entries point into table.bytes.
bool ParseStore(ResourceTable& table) {
  const std::vector<uint8_t>& b = table.bytes;
  if (b.size() < kHeaderSize || std::memcmp(b.data(), kMagic, 4) != 0) return false;
  if (Get32(&b[4]) != kVersion) return false;
  const uint64_t count = Get32(&b[8]);
  // Bounds the count by what the file can hold: 44 bytes leave (44 - 12) / 16 = 2 entries.
  if (count > (b.size() - kHeaderSize) / kEntrySize) return false;
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* p = &b[kHeaderSize + i * kEntrySize];
    auto e = std::make_unique<Entry>();
    e->type = Get32(p);
    e->id = Get16(p + 4);
    e->language = Get16(p + 6);
    const uint64_t offset = Get32(p + 8);
    e->size = Get32(p + 12);
    // The first test keeps the subtraction from wrapping. An empty record may sit exactly at the
    // end of the file.
    if (offset > b.size() || e->size > b.size() - offset) return false;
    e->data = b.data() + offset;
    table.entries.push_back(std::move(e));
  }
  return true;
}

std::vector<uint8_t> SerializeStore(const std::vector<std::pair<Entry, std::vector<uint8_t>>>& records) {
  std::vector<uint8_t> out(kMagic, kMagic + 4);
  Put32(out, kVersion);
  Put32(out, static_cast<uint32_t>(records.size()));
  // Data follows the last entry. With two records of 5 and 7 bytes the offsets are 12 + 2 * 16 =
  // 44 and then 49.
  uint32_t offset = static_cast<uint32_t>(kHeaderSize + records.size() * kEntrySize);
  for (const auto& [e, bytes] : records) {
    Put32(out, e.type);
    Put16(out, e.id);
    Put16(out, e.language);
    Put32(out, offset);
    // The length comes from the bytes themselves, not from e.size, so it agrees with the data
    // written below.
    Put32(out, static_cast<uint32_t>(bytes.size()));
    offset += static_cast<uint32_t>(bytes.size());
  }
  for (const auto& r : records) out.insert(out.end(), r.second.begin(), r.second.end());
  return out;
}

// The state behind an update handle. The lock lives as long as the session, so other holders of
// the store's lock wait until the update ends.
struct UpdateSession {
  std::string path;
  std::unique_ptr<win32::StoreLock> lock;  // from the read to the rename
  std::vector<std::pair<Entry, std::vector<uint8_t>>> records;  // sorted by type, id
};

}  // namespace

HMODULE LoadLibraryExW(const WCHAR* path, HANDLE, DWORD) {
  if (!path) return nullptr;
  auto table = std::make_unique<ResourceTable>();
  if (!ReadWholeFile(win32::ToUtf8(path), table->bytes) || !ParseStore(*table)) return nullptr;
  // Taken before the move; the table stays at this address when its ownership passes to the
  // registry.
  auto handle = reinterpret_cast<HMODULE>(table.get());
  std::lock_guard<std::mutex> lk(RegistryMutex());
  Registry()[handle] = std::move(table);
  return handle;
}

BOOL FreeLibrary(HMODULE module) {
  std::lock_guard<std::mutex> lk(RegistryMutex());
  auto it = Registry().find(module);
  // Only a store has its table's address as its key, so the handle of a library with built-in
  // records is refused.
  if (it == Registry().end() || reinterpret_cast<HMODULE>(it->second.get()) != module) return FALSE;
  Registry().erase(it);
  return TRUE;
}

// Finds the first record of the type and id, whatever its language. The result points into the
// table and is good only until that table is removed.
HRSRC FindResourceW(HMODULE module, const WCHAR* name, const WCHAR* type) {
  if (!module || !name || !type || !IS_INTRESOURCE(name)) return nullptr;
  const uint16_t id = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name) & 0xFFFF);
  const uint32_t t = TypeNumber(type);
  std::lock_guard<std::mutex> lk(RegistryMutex());
  auto it = Registry().find(module);
  if (it == Registry().end()) return nullptr;
  for (const auto& e : it->second->entries)
    if (e->type == t && e->id == id) return reinterpret_cast<HRSRC>(e.get());
  return nullptr;
}

DWORD SizeofResource(HMODULE, HRSRC res) { return res ? reinterpret_cast<Entry*>(res)->size : 0; }

HGLOBAL LoadResource(HMODULE, HRSRC res) {
  // The const is dropped only to fit HGLOBAL; the memory is the table's own or a built-in array
  // and must not be written to or freed.
  return res ? const_cast<uint8_t*>(reinterpret_cast<Entry*>(res)->data) : nullptr;
}

void* LockResource(HGLOBAL data) { return data; }

HANDLE BeginUpdateResourceW(const WCHAR* path, BOOL deleteExisting) {
  if (!path) return nullptr;
  ResourceTable table;
  const std::string p = win32::ToUtf8(path);
  // Another program may rewrite the store between this read and the rename
  // at the end: the lock keeps its change and ours apart.
  auto lock = std::make_unique<win32::StoreLock>(p);
  // The store must exist and parse even when its records are to be dropped. On failure the lock
  // goes with its unique_ptr.
  if (!ReadWholeFile(p, table.bytes) || !ParseStore(table)) return nullptr;
  // The session holds a recursive mutex through its lock, so it has to be ended on the thread that
  // began it.
  auto* session = new UpdateSession;
  session->path = p;
  session->lock = std::move(lock);
  if (!deleteExisting) {
    for (const auto& e : table.entries) {
      Entry copy = *e;
      // The table dies with this function, so the session takes its own copy of the data and
      // clears the pointer.
      copy.data = nullptr;
      session->records.emplace_back(copy, std::vector<uint8_t>(e->data, e->data + e->size));
    }
  }
  return session;
}

BOOL UpdateResourceW(HANDLE update, const WCHAR* type, const WCHAR* name, WORD language, const void* data,
                     DWORD size) {
  auto* session = static_cast<UpdateSession*>(update);
  if (!session || !type || !name || !IS_INTRESOURCE(name)) return FALSE;
  // Null data with a size of 0 deletes the record, while a valid pointer with a size of 0 stores
  // an empty one.
  if (!data && size) return FALSE;
  Entry e;
  e.type = TypeNumber(type);
  e.id = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name) & 0xFFFF);
  e.language = language;
  e.size = size;
  auto& recs = session->records;
  // One record per type and id: a write under another language replaces it.
  auto it = std::find_if(recs.begin(), recs.end(),
                         [&](const auto& r) { return r.first.type == e.type && r.first.id == e.id; });
  if (!data) {  // null data deletes the record
    if (it != recs.end()) recs.erase(it);
    return TRUE;
  }
  std::vector<uint8_t> bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  if (it != recs.end()) {
    *it = {e, std::move(bytes)};
  } else {
    // Finds the first record that sorts after the new one: with ids 1 and 5 of one type present,
    // id 3 goes in front of 5.
    auto pos = std::find_if(recs.begin(), recs.end(), [&](const auto& r) {
      return r.first.type > e.type || (r.first.type == e.type && r.first.id > e.id);
    });
    recs.insert(pos, {e, std::move(bytes)});
  }
  return TRUE;
}

BOOL EndUpdateResourceW(HANDLE update, BOOL discard) {
  // Takes ownership at once, so the handle is dead after this call whether it saves, fails or
  // discards. The lock is released only after the write has returned.
  std::unique_ptr<UpdateSession> session(static_cast<UpdateSession*>(update));
  if (!session) return FALSE;
  if (discard) return TRUE;
  const std::vector<uint8_t> image = SerializeStore(session->records);
  return win32::WriteFileAtomically(session->path, image.data(), image.size()) ? TRUE : FALSE;
}

WORD GetUserDefaultLangID() { return 0x0409; }

namespace win32 {

bool CreateResourceStore(const std::string& path) {
  const std::vector<uint8_t> image = SerializeStore({});
  return WriteFileAtomically(path, image.data(), image.size());
}

bool CreateResourceStoreIfMissing(const std::string& path) {
  // Held over both the test and the creation, so that two programs cannot both find the store
  // missing and one replace what the other has begun to fill.
  StoreLock lock(path);
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) return true;
  return CreateResourceStore(path);
}

// The store is filled under another name and renamed only when fill succeeds, so path never shows
// a half-filled store. When fill or the rename fails, the unfinished file is removed and path is
// left alone.
bool BuildResourceStore(const std::string& path, const std::function<bool(const std::string& fresh)>& fill) {
  const std::string fresh = path + ".new";
  if (!CreateResourceStore(fresh)) return false;
  std::error_code error;
  if (fill(fresh)) {
    std::filesystem::rename(fresh, path, error);
    if (!error) return true;
  }
  std::filesystem::remove(fresh, error);
  return false;
}

bool SeedResourceStore(const std::string& delivered, const std::string& own) {
  struct stat st {};
  // A quick answer without the lock; the test is repeated once the lock is held.
  if (stat(own.c_str(), &st) == 0) return true;
  StoreLock lock(own);  // another program may be making it too
  if (stat(own.c_str(), &st) == 0) return true;
  std::ifstream in(delivered, std::ios::binary);
  if (!in) return false;
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // An empty delivered file is refused, as it could not be parsed as a store.
  return !bytes.empty() && WriteFileAtomically(own, bytes.data(), bytes.size());
}

// Copies the store under a name with the local time and returns that name, or an empty string on
// failure. The damaged file itself stays in place.
std::string KeepDamagedCopy(const std::string& storePath) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(storePath, bytes)) return {};
  const time_t now = time(nullptr);
  tm t{};
  localtime_r(&now, &t);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &t);
  const std::string base = storePath + ".damaged-" + stamp;
  for (int n = 1; n < 100; ++n) {
    const std::string copy = n == 1 ? base : base + "-" + std::to_string(n);
    struct stat st {};
    // lstat also sees a dangling link, so such a name counts as taken. Further copies within one
    // second get -2 up to -99.
    if (lstat(copy.c_str(), &st) == 0 || errno != ENOENT) continue;
    return WriteFileAtomically(copy, bytes.data(), bytes.size()) ? copy : std::string();
  }
  return {};
}

// ---- store locks ----------------------------------------------------------

namespace {

// One per store path in this process: threads take turns on the mutex; the
// first level of a thread's holding takes the lock file.
struct LockSlot {
  // Also guards depth and fd, which may be touched only while it is held.
  std::recursive_mutex threads;
  int depth = 0;
  int fd = -1;
};

// Slots are never removed, so a path keeps the same mutex for the life of the process.
std::shared_ptr<LockSlot> SlotFor(const std::string& key) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<LockSlot>> slots;
  std::lock_guard<std::mutex> hold(mutex);
  auto& slot = slots[key];
  if (!slot) slot = std::make_shared<LockSlot>();
  return slot;
}

}  // namespace

StoreLock::StoreLock(const std::string& path) {
  // One slot for every spelling of the path: two descriptors of one lock
  // file in one process would wait for each other.
  std::error_code error;
  // Works for a store that does not exist yet, as only the leading part of the path has to be
  // there.
  std::string key = std::filesystem::weakly_canonical(path, error).string();
  if (error || key.empty()) key = path;
  auto slot = SlotFor(key);
  slot->threads.lock();
  // Only the step from 0 to 1 opens the lock file. A nested lock of the same thread just counts,
  // because flock on a second descriptor would wait for the first.
  if (slot->depth++ == 0) {
    // A separate file is locked because saving renames a new file over the store, and a lock on
    // the old one would no longer keep anyone out.
    const std::string name = key + ".lock";
    int fd = open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);  // another user's file
    while (fd >= 0 && flock(fd, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      close(fd);
      fd = -1;
    }
    slot->fd = fd;
  }
  // False when the lock file could not be opened or locked; threads of this process still take
  // turns on the mutex.
  held_ = slot->fd >= 0;
  slot_ = std::move(slot);
}

StoreLock::~StoreLock() {
  auto* slot = static_cast<LockSlot*>(slot_.get());
  // The mutex is released last, since depth and fd belong to whoever holds it. The lock file
  // itself stays on disk.
  if (--slot->depth == 0 && slot->fd >= 0) {
    close(slot->fd);  // releases the lock
    slot->fd = -1;
  }
  slot->threads.unlock();
}

// ---- atomic writes --------------------------------------------------------

namespace {

constexpr char kTemporaryMark[] = ".saving-";
constexpr size_t kTemporaryRandom = 6;  // mkstemp's XXXXXX

// The folder (with its '/', or empty) and the name of a path.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// Temporaries of the target left by a save that never finished (the
// program was killed): ours, and no longer locked by a living writer.
void RemoveStaleTemporaries(const std::string& folder, const std::string& name) {
  const std::string prefix = "." + name + kTemporaryMark;
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return;
  while (const dirent* entry = readdir(dir)) {
    const std::string file = entry->d_name;
    // For a.dat this matches ".a.dat.saving-" followed by exactly six characters, so the
    // temporaries of other targets are left alone.
    if (file.size() != prefix.size() + kTemporaryRandom || file.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string path = folder + file;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st {};
    // A lock granted at once shows that no writer is still at work on the file; LOCK_NB keeps the
    // cleaner from waiting for one that is.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && flock(fd, LOCK_EX | LOCK_NB) == 0)
      unlink(path.c_str());
    close(fd);
  }
  closedir(dir);
}

// A fresh temporary beside the target, locked for as long as it is being
// written (a cleaner may take it away between its creation and the lock:
// then another is made).
int CreateTemporary(const std::string& folder, const std::string& name, std::string& tmp) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    // Rebuilt on each attempt, because mkostemp writes the chosen letters over the X's.
    tmp = folder + "." + name + kTemporaryMark + std::string(kTemporaryRandom, 'X');
    const int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    // A link count of zero means the name was removed before the lock was obtained.
    if (flock(fd, LOCK_EX) == 0 && fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
    close(fd);
  }
  return -1;
}

}  // namespace

// A user may make a file read-only to keep it: a rename would replace it
// anyway, since that needs only the folder's permission.
bool TargetWritable(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return errno == ENOENT;
  // For an owner the mode bit decides, because access would grant root a file that is marked
  // read-only.
  if (st.st_uid == geteuid()) return (st.st_mode & S_IWUSR) != 0;
  return access(path.c_str(), W_OK) == 0;
}

// Replaces path with the given bytes or leaves it as it was. The temporary is made in the same
// folder, as rename cannot cross file systems. It takes no StoreLock itself, so a caller that
// reads, changes and writes must hold one around the whole sequence.
bool WriteFileAtomically(const std::string& path, const void* data, size_t size) {
  if ((!data && size) || path.empty() || !TargetWritable(path)) return false;
  const auto [folder, name] = SplitPath(path);
  if (name.empty()) return false;
  RemoveStaleTemporaries(folder, name);
  std::string tmp;
  const int fd = CreateTemporary(folder, name, tmp);
  if (fd < 0) return false;
  const auto* p = static_cast<const uint8_t*>(data);
  size_t left = size;
  bool ok = true;
  while (left > 0) {
    // write may take only part of the data, so p and left advance by what was accepted.
    const ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // Keep the permissions of the file being replaced; new files get the
  // usual 0644 less the umask.
  struct stat st {};
  // mkostemp creates the file for its owner alone, so the mode has to be set explicitly.
  if (ok) {
    if (stat(path.c_str(), &st) == 0) {
      fchmod(fd, st.st_mode & 07777);
    } else {
      // The mask can only be read by setting it, so it is put back at once. A mask of 077 turns
      // 0644 into 0600.
      const mode_t mask = umask(0);
      umask(mask);
      fchmod(fd, 0644 & ~mask);
    }
  }
  // Flushed before the rename, so that a crash cannot leave the final name on contents that never
  // reached the disk.
  ok = ok && fsync(fd) == 0;
  // Renamed while still open and locked, so no cleaner takes it first.
  ok = ok && rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) unlink(tmp.c_str());
  close(fd);
  return ok;
}

// The anchor is an address inside the library that holds the table; its load address becomes the
// key that FindResourceW looks up.
EmbeddedResourceRegistration::EmbeddedResourceRegistration(const void* anchor, const EmbeddedResource* table,
                                                           size_t count)
    : module_(ModuleFromAddress(anchor)) {
  if (!module_) return;
  std::lock_guard<std::mutex> lk(RegistryMutex());
  // Several registrations from one library add to the same table.
  auto& slot = Registry()[module_];
  if (!slot) slot = std::make_unique<ResourceTable>();
  for (size_t i = 0; i < count; ++i) {
    auto e = std::make_unique<Entry>();
    e->type = TypeNumber(std::u16string_view(table[i].type));
    e->id = static_cast<uint16_t>(table[i].id & 0xFFFF);
    e->language = GetUserDefaultLangID();
    // Not copied, so the array must stay in place while the registration exists.
    e->data = table[i].data;
    e->size = static_cast<uint32_t>(table[i].size);
    slot->entries.push_back(std::move(e));
  }
}

// Removes the library's whole table, after which HRSRC values found in it are no longer valid.
EmbeddedResourceRegistration::~EmbeddedResourceRegistration() {
  if (!module_) return;
  std::lock_guard<std::mutex> lk(RegistryMutex());
  Registry().erase(module_);
}

}  // namespace win32
