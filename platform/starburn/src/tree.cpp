// Image trees over libisofs: folders keep their names, a name that is
// already taken under the root asks the callback for another, and the
// built image is read back through a 64 KiB head so that a caller may
// peek at its start and seek back without the image being made twice.
#include <libburn/libburn.h>
#include <stdint.h>
#include <libisofs/libisofs.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

#include "internal.h"
#include "win32/wstring.h"

namespace starburn {

// Holds one image from its first node to its reading or writing. TreeAdd fills it, TreeBuild makes
// opts and lays it out, and then TreeRead or TreeTrack takes the bytes. A null opts means there is
// no layout, and reading, seeking and writing are refused. While a reader is open, head holds the
// first bytes it delivered, up to kHead, and position is not above pulled.
class Tree {
 public:
  IsoImage* image = nullptr;
  IsoWriteOpts* opts = nullptr;
  PCALLBACK callback;
  void* context;
  bool joliet;
  // Running count over all TreeAdd calls, passed along with the node events.
  LONG nodes = 0;
  ULONGLONG size = 0;
  // Reading the built image.
  burn::burn_source* reader = nullptr;
  std::vector<unsigned char> head;  // the first bytes pulled from reader
  ULONGLONG position = 0;           // what the caller has read
  ULONGLONG pulled = 0;             // what reader has delivered
  std::vector<uint64_t> hashes;     // of the last write

  ~Tree() {
    DropReader();
    if (opts) iso_write_opts_free(opts);
    if (image) iso_image_unref(image);
  }

  // A null callback is allowed and the event is dropped. The callers pass pointers to locals,
  // which are valid only until the callback returns.
  void Raise(LONG event, void* s1 = nullptr, void* s2 = nullptr) {
    if (callback) callback(event, context, s1, s2);
  }

  void DropReader() {
    if (!reader) return;
    // The cancel member belongs to sources of version 1 and up, hence the version test. It comes
    // before the free so that the source can still be told to stop.
    if (reader->version > 0 && reader->cancel) reader->cancel(reader);
    burn::burn_source_free(reader);
    reader = nullptr;
  }
};

namespace {

constexpr size_t kHead = 65536;

[[noreturn]] void FailIso(int code, const std::string& what) {
  Fail(EN_TREE_FAILED, what + ": " + iso_error_to_msg(code), code);
}

// Each call starts a new run of the image from its beginning, and the caller owns the source
// returned.
burn::burn_source* NewImageSource(Tree* t) {
  if (!t->opts) Fail(EN_TREE_FAILED, "The image is not built.");
  burn::burn_source* bs = nullptr;
  // libisofs names the same structure outside libburn's namespace.
  int r = iso_image_create_burn_source(t->image, t->opts, reinterpret_cast<::burn_source**>(&bs));
  if (r < 0) FailIso(r, "Cannot lay out the image");
  return bs;
}

// Reports a node before its children, numbering as it goes: a folder with two files in an empty
// tree gives counts 1, 2 and 3. The callback gets a copy of the count, so it cannot change the
// tree's own.
void Announce(Tree* t, IsoNode* node) {
  ++t->nodes;
  std::string name = iso_node_get_name(node);
  LONG count = t->nodes;
  t->Raise(CN_ISO9660_TREE_NODE_ADD, const_cast<char*>(name.c_str()), &count);
  if (iso_node_get_type(node) != LIBISO_DIR) return;
  IsoDirIter* it = nullptr;
  if (iso_dir_get_children(reinterpret_cast<IsoDir*>(node), &it) < 0) return;
  IsoNode* child = nullptr;
  while (iso_dir_iter_next(it, &child) == 1) Announce(t, child);
  iso_dir_iter_free(it);
}

// Counts levels of folders, not files: a root holding only files gives 1, and a root with a/b
// below it gives 3. A folder that cannot be listed counts as one level.
ULONG Depth(IsoDir* dir) {
  ULONG deepest = 0;
  IsoDirIter* it = nullptr;
  if (iso_dir_get_children(dir, &it) < 0) return 1;
  IsoNode* child = nullptr;
  while (iso_dir_iter_next(it, &child) == 1)
    if (iso_node_get_type(child) == LIBISO_DIR) deepest = std::max(deepest, Depth(reinterpret_cast<IsoDir*>(child)));
  iso_dir_iter_free(it);
  return deepest + 1;
}

// Asks the callback for a free name; empty when the path is to be skipped.
std::string ResolveCollision(Tree* t, const std::string& name) {
  IsoDir* root = iso_image_get_root(t->image);
  std::string current = name;
  // Each name the callback offers is tested in turn: if "docs" is taken and the answer is "docs2",
  // the next round returns "docs2" when it is free. The limit stops a callback that keeps offering
  // taken names.
  for (int round = 0; round < 64; ++round) {
    if (iso_dir_get_node(root, current.c_str(), nullptr) != 1) return current;
    STARBURN_NAME_COLLISION c{};
    c.isJoliet = t->joliet;
    if (t->joliet)
      win32::StrCopy(c.wname, MAX_PATH, win32::FromUtf8(current));
    else
      std::snprintf(c.name, sizeof(c.name), "%s", current.c_str());
    // Set beforehand so that a missing callback, or one that leaves the answer alone, ends in
    // failure.
    c.answer = NAME_COLLISION_FAIL;
    t->Raise(CN_ISO9660_NAME_COLLISION, &c);
    if (c.answer == NAME_COLLISION_SKIP) return {};
    if (c.answer != NAME_COLLISION_USE_NEW_NAME) Fail(EN_TREE_FAILED, "The name '" + name + "' is already in the tree.");
    current = t->joliet ? win32::ToUtf8(c.wname) : std::string(c.name);
    // An empty result tells TreeAdd to skip the path, so an empty new name must not be returned.
    if (current.empty()) Fail(EN_TREE_FAILED, "An empty name for '" + name + "'.");
  }
  Fail(EN_TREE_FAILED, "No free name for '" + name + "'.");
}

}  // namespace

// With init false, iso_init is left out and just the settings are applied. Messages of libisofs
// are silenced, since errors are reported from its return codes, and file names are taken as UTF-8
// whatever the locale is.
void TreeLibraryStart(bool init) {
  if (init && iso_init() < 0) Fail(EN_NOT_STARTED, "Cannot start the image library.");
  iso_set_msgs_severities(const_cast<char*>("NEVER"), const_cast<char*>("NEVER"), const_cast<char*>("starburn"));
  iso_set_local_charset(const_cast<char*>("UTF-8"), 0);
}

void TreeLibraryStop() { iso_finish(); }

Tree* NewTree(PCALLBACK callback, void* context, bool joliet) {
  // The unique_ptr frees the half-made tree if the image cannot be created.
  auto t = std::make_unique<Tree>();
  t->callback = callback;
  t->context = context;
  t->joliet = joliet;
  int r = iso_image_new("", &t->image);
  if (r < 0) FailIso(r, "Cannot create the image");
  // Leaves ACLs and extended attributes of the source files out of the image.
  iso_image_set_ignore_aclea(t->image, 3);
  // Links met inside an added folder are stored as links, so a link back to a parent folder cannot
  // cause endless recursion.
  iso_tree_set_follow_symlinks(t->image, 0);
  return t.release();
}

void DeleteTree(Tree* tree) { delete tree; }

void TreeAdd(Tree* t, const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path abs = fs::absolute(fs::path(path), ec).lexically_normal();
  if (ec) Fail(EN_FILE_FAILED, "Cannot resolve '" + path + "': " + ec.message(), ec.value());
  // After normalising, "/data/docs/" still ends in a slash and has no file name; its parent path
  // "/data/docs" gives the name "docs". For "/" the name stays empty and is refused below.
  if (!abs.has_filename()) abs = abs.parent_path();  // a trailing '/'
  struct stat st;
  if (::stat(abs.c_str(), &st) != 0) Fail(EN_FILE_FAILED, "'" + abs.string() + "': " + std::strerror(errno), errno);
  std::string name = abs.filename().string();
  if (name.empty() || abs == abs.root_path()) Fail(EN_INVALID_PARAMETER, "The root folder cannot be added.");
  // Devices, sockets and the like are reported and passed over without an error, and the node
  // count stays as it was.
  if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) {
    LONG count = t->nodes;
    t->Raise(CN_ISO9660_TREE_NODE_IGNORE, const_cast<char*>(name.c_str()), &count);
    return;
  }
  // Done before the layout is dropped, so a skipped or refused name leaves a built image usable.
  name = ResolveCollision(t, name);
  if (name.empty()) return;
  // A new node invalidates any layout made before.
  t->DropReader();
  if (t->opts) {
    iso_write_opts_free(t->opts);
    t->opts = nullptr;
  }
  IsoDir* root = iso_image_get_root(t->image);
  IsoNode* node = nullptr;
  // Adds a folder as an empty node under the resolved name; its contents come from the recursive
  // call below.
  int r = iso_tree_add_new_node(t->image, root, name.c_str(), abs.c_str(), &node);
  if (r < 0) FailIso(r, "Cannot add '" + abs.string() + "'");
  if (S_ISDIR(st.st_mode)) {
    r = iso_tree_add_dir_rec(t->image, reinterpret_cast<IsoDir*>(node), abs.c_str());
    if (r < 0) {
      // Taking the node out of the tree and releasing it removes a partly filled folder, so a
      // failed add leaves nothing behind.
      iso_node_take(node);
      iso_node_unref(node);
      FailIso(r, "Cannot add the folder '" + abs.string() + "'");
    }
  }
  // Comes last, so the callback hears of nodes only once the whole path has been added.
  Announce(t, node);
}

ULONG TreeDepth(Tree* t) { return Depth(iso_image_get_root(t->image)); }

void TreeBuild(Tree* t, const std::string& label, const std::string& publisher, const std::string& application) {
  t->Raise(CN_BUILD_IMAGE_BEGIN);
  t->DropReader();
  if (t->opts) {
    iso_write_opts_free(t->opts);
    t->opts = nullptr;
  }
  iso_image_set_volume_id(t->image, label.c_str());
  iso_image_set_publisher_id(t->image, publisher.c_str());
  iso_image_set_application_id(t->image, application.c_str());
  // One time serves the root folder and the volume descriptor, so they agree. It is stored in the
  // options, so a source made again later carries the same volume times.
  time_t now = Now();
  IsoNode* root = reinterpret_cast<IsoNode*>(iso_image_get_root(t->image));
  iso_node_set_mtime(root, now);
  iso_node_set_atime(root, now);
  iso_node_set_ctime(root, now);
  IsoWriteOpts* opts = nullptr;
  int r = iso_write_opts_new(&opts, 0);
  if (r < 0) FailIso(r, "Cannot make the write options");
  // Level 1 keeps the plain ISO names to the short 8.3 form; longer names are carried by the
  // Joliet tree when it is on.
  iso_write_opts_set_iso_level(opts, 1);
  iso_write_opts_set_joliet(opts, t->joliet ? 1 : 0);
  iso_write_opts_set_allow_deep_paths(opts, 1);  // deep trees are warned about, not moved
  iso_write_opts_set_always_gmt(opts, 1);
  iso_write_opts_set_omit_version_numbers(opts, 2);  // Joliet names as the files are named
  iso_write_opts_set_relaxed_vol_atts(opts, 1);      // the label and texts as given
  iso_write_opts_set_fifo_size(opts, 8192);          // 16 MB between the image maker and its reader
  iso_write_opts_set_pvd_times(opts, now, now, 0, 0, const_cast<char*>(""));
  // Must be set before NewImageSource, which reads t->opts; from here the tree also frees them.
  t->opts = opts;
  t->reader = NewImageSource(t);
  // The size is known once the source exists. It later limits TreeRead and becomes the size of the
  // track. The reader stays open for the first read.
  off_t size = t->reader->get_size(t->reader);
  if (size <= 0) {
    t->DropReader();
    Fail(EN_TREE_FAILED, "The image has no size.");
  }
  t->size = static_cast<ULONGLONG>(size);
  t->head.clear();
  t->position = t->pulled = 0;
  t->Raise(CN_BUILD_IMAGE_END);
}

ULONGLONG TreeSize(Tree* t) { return t->opts ? t->size : 0; }

// Fills the buffer from head first and then from the reader. Fewer bytes than asked for are
// returned only at the end of the image, and 0 once it has been reached.
ULONG TreeRead(Tree* t, void* buffer, ULONG size) {
  if (!t->opts) Fail(EN_TREE_FAILED, "The image is not built.");
  if (!t->reader) {  // a write took the image; start it again
    t->reader = NewImageSource(t);
    t->head.clear();
    t->position = t->pulled = 0;
  }
  auto* out = static_cast<unsigned char*>(buffer);
  ULONG done = 0;
  // Bytes of the head the caller has not read again since seeking back.
  if (t->position < t->head.size()) {
    // After a seek back with 65536 bytes pulled, a read of 100000 takes 65536 from head and 34464
    // from the reader, which stands exactly where head ends.
    size_t n = std::min<size_t>(size, t->head.size() - t->position);
    std::memcpy(out, t->head.data() + t->position, n);
    t->position += n;
    done += n;
  }
  while (done < size && t->position < t->size) {
    ULONG want = static_cast<ULONG>(std::min<ULONGLONG>(size - done, t->size - t->position));
    int n = ReadSource(t->reader, out + done, static_cast<int>(want));
    if (n < 0) Fail(EN_TREE_FAILED, "Reading the image failed.");
    if (n == 0) Fail(EN_TREE_FAILED, "The image ended early.");
    if (t->pulled < kHead) {
      // Keeps just the part that still fits: with 60000 pulled and 10000 arriving, 5536 bytes are
      // kept. It must run before done moves on, as out + done is where the new bytes start.
      size_t keep = std::min<size_t>(n, kHead - t->pulled);
      t->head.insert(t->head.end(), out + done, out + done + keep);
    }
    t->pulled += n;
    t->position += n;
    done += n;
  }
  return done;
}

void TreeSeekToBegin(Tree* t) {
  if (!t->opts) Fail(EN_TREE_FAILED, "The image is not built.");
  // True while everything the reader has delivered is still in head, so rewinding is just a change
  // of position. Once 70000 bytes are pulled, head holds 65536 and the image has to be started
  // again.
  if (t->reader && t->pulled <= t->head.size()) {
    t->position = 0;
    return;
  }
  t->DropReader();
  t->reader = NewImageSource(t);
  t->head.clear();
  t->position = t->pulled = 0;
}

// The track points into the tree's hashes, so the tree must outlive it. Its source belongs to
// whoever writes the track, and a later TreeRead starts the image again from the beginning.
Track TreeTrack(Tree* t) {
  // libisofs makes one image at a time: the writer's source replaces the reader.
  t->DropReader();
  t->head.clear();
  t->position = t->pulled = 0;
  burn::burn_source* src = NewImageSource(t);
  Track track;
  track.size = t->size;
  track.hashes = &t->hashes;
  track.source = NewHashingSource(src, &t->hashes);
  return track;
}

const std::vector<uint64_t>& TreeHashes(Tree* t) { return t->hashes; }

// Makes a track from a ready image file. Empty files and anything but regular files are refused,
// and no hashes are attached, unlike in TreeTrack.
Track FileTrack(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) Fail(EN_FILE_FAILED, "'" + path + "': " + std::strerror(errno), errno);
  if (!S_ISREG(st.st_mode) || st.st_size <= 0) Fail(EN_FILE_FAILED, "'" + path + "' is not an image file.");
  burn::burn_source* src = burn::burn_file_source_new(path.c_str(), nullptr);
  if (!src) Fail(EN_FILE_FAILED, "Cannot open '" + path + "'.");
  Track track;
  track.source = src;
  track.size = static_cast<ULONGLONG>(st.st_size);
  return track;
}

}  // namespace starburn
