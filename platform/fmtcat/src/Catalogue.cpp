/*
 * Turns the catalogue's XML into the records that the format queries hand out. LoadCatalogue
 * parses the document and runs a Loader over it, which reads containers, codecs and shared lists
 * first because the formats refer to them. Malformed content throws Damaged, which discards the
 * whole catalogue, while a muxer or encoder this FFmpeg lacks only drops the codecs and formats
 * that need it. FillDefaultBlock later builds a project's format block from the default entries of
 * a loaded format.
 */
#include "Catalogue.h"
#include "Fmtcat.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <pugixml.hpp>
#include <set>
#include <sstream>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "qvlog.h"
#include "win32/wstring.h"

namespace fmtcat {
namespace {

// A damaged catalogue: the message names what is wrong.
struct Damaged {
  // Goes to the log from LoadCatalogue. The type does not derive from std::exception, so it needs
  // a handler of its own there.
  std::string what;
};

// Accepts only text that is a number from end to end: "12x", " 12", "+12" and values too big for
// an int all fail. out may have changed even on failure, so callers must look at the result first.
bool ParseInt(std::string_view text, int& out, int base = 10) {
  if (base == 16 && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  if (text.empty()) return false;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), out, base);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// A missing attribute, a malformed number and one outside lo..hi (both allowed) all damage the
// catalogue. pugixml gives "" as the value of a missing attribute, so the message can be built in
// each case.
int RequiredInt(const pugi::xml_node& node, const char* attr, int lo, int hi) {
  const pugi::xml_attribute a = node.attribute(attr);
  int v = 0;
  if (!a || !ParseInt(a.value(), v) || v < lo || v > hi)
    throw Damaged{std::string(node.name()) + " has no valid " + attr + " (" + a.value() + ")"};
  return v;
}

// Only an absent attribute gives the fallback; one that is present but malformed damages the
// catalogue.
int OptionalInt(const pugi::xml_node& node, const char* attr, int fallback) {
  const pugi::xml_attribute a = node.attribute(attr);
  if (!a) return fallback;
  int v = 0;
  if (!ParseInt(a.value(), v)) throw Damaged{std::string(node.name()) + " has a bad " + attr};
  return v;
}

std::u16string RequiredText(const pugi::xml_node& node, const char* attr) {
  const std::string s = node.attribute(attr).value();
  if (s.empty()) throw Damaged{std::string(node.name()) + " has no " + attr};
  return win32::FromUtf8(s);
}

// Gives no bytes for a name with a slash or "..", which keeps the lookup inside the icon folder. A
// file that cannot be read also gives an empty icon, so a missing picture does not stop the load.
std::vector<uint8_t> ReadIcon(const std::string& folder, const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) return {};
  std::ifstream in(folder + name + ".png", std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Decimal text of n / d with at most three decimals, in the C locale.
std::string RateText(int n, int d) {
  char buf[32];
  // 30000 / 1001 becomes "29.970" and is trimmed to "29.97"; 25 / 1 becomes "25.000" and then
  // "25". The fixed format always writes the point, so trimming zeros cannot run on into the whole
  // part of 30.
  const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(n) / d, std::chars_format::fixed, 3);
  std::string s(buf, r.ptr);
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// Kbps and Bps differ only in the display name; the value is kept in the unit it was written in.
enum class ListKind { Size, Rate, Kbps, Bps, Hz, Channels };

struct Token {
  int first = 0, second = 0;
  std::string name;
};

// Reads one list value and makes its display name. Anything malformed, zero or negative throws, so
// each entry in a finished list has a positive first value.
Token ParseToken(std::string_view t, ListKind kind) {
  Token tok;
  auto bad = [&] { return Damaged{"bad list value \"" + std::string(t) + "\""}; };
  switch (kind) {
    case ListKind::Size: {
      const size_t x = t.find('x');
      if (x == std::string_view::npos || !ParseInt(t.substr(0, x), tok.first) || !ParseInt(t.substr(x + 1), tok.second) ||
          tok.first <= 0 || tok.second <= 0)
        throw bad();
      tok.name = std::string(t);
      break;
    }
    case ListKind::Rate: {
      const size_t s = t.find('/');
      // A rate without a slash is a whole number: "25" means 25/1. With no slash, substr up to
      // npos takes the entire text.
      tok.second = 1;
      if (!ParseInt(t.substr(0, s), tok.first) ||
          (s != std::string_view::npos && !ParseInt(t.substr(s + 1), tok.second)) || tok.first <= 0 || tok.second <= 0)
        throw bad();
      tok.name = RateText(tok.first, tok.second) + " fps";
      break;
    }
    case ListKind::Kbps:
    case ListKind::Bps:
      if (!ParseInt(t, tok.first) || tok.first <= 0) throw bad();
      // A Bps value of 1411200 is shown as "1411 kbps", while first stays 1411200.
      tok.name = std::to_string(kind == ListKind::Bps ? tok.first / 1000 : tok.first) + " kbps";
      break;
    case ListKind::Hz:
      if (!ParseInt(t, tok.first) || tok.first <= 0) throw bad();
      tok.name = std::to_string(tok.first) + " Hz";
      break;
    case ListKind::Channels:
      if (!ParseInt(t, tok.first) || tok.first <= 0 || tok.first > 8) throw bad();
      tok.name = tok.first == 1 ? "Mono" : tok.first == 2 ? "Stereo" : std::to_string(tok.first) + " channels";
      break;
  }
  return tok;
}

// Serves for one Load call. Text and icon bytes are copied into the Catalogue, so the XML document
// is needed only until Load returns.
class Loader {
 public:
  Loader(const pugi::xml_node& root, std::string iconFolder) : root_(root), iconFolder_(std::move(iconFolder)) {}

  // The order matters: ReadFormat looks up muxers, codecs and shared lists, so all three must be
  // filled before the first profile. If anything throws, the half-built catalogue is freed here.
  std::unique_ptr<Catalogue> Load() {
    auto cat = std::make_unique<Catalogue>();
    cat_ = cat.get();
    for (pugi::xml_node c : root_.child("containers").children("container")) {
      const int type = RequiredInt(c, "type", 0, 28);
      const std::string muxer = c.attribute("muxer").value();
      if (cat->muxers.count(type)) throw Damaged{"container type " + std::to_string(type) + " given twice"};
      // With no file name or MIME type given, the muxer is looked up by its short name alone. A
      // type it cannot find stays out of the map, which is how ReadFormat later knows to drop the
      // format.
      if (av_guess_format(muxer.c_str(), nullptr, nullptr))
        cat->muxers[type] = muxer;
      else
        OrvoPrintfTextA("Fmtcat: this FFmpeg cannot write %s; its formats are left out", muxer.c_str());
    }
    ReadCodecs("video", cat->videoCodecs);
    ReadCodecs("audio", cat->audioCodecs);
    // A list name used twice keeps the later text.
    for (pugi::xml_node l : root_.child("lists").children("list")) lists_[l.attribute("name").value()] = l.text().get();

    std::set<int> profileIds;
    for (pugi::xml_node p : root_.children("profile")) {
      auto profile = std::make_unique<Profile>();
      profile->xmlId = RequiredInt(p, "id", 0, 0xFFFF);
      if (!profileIds.insert(profile->xmlId).second) throw Damaged{"profile id " + std::to_string(profile->xmlId) + " given twice"};
      const std::string sub = p.attribute("subid").value();
      unsigned long parsed = 0;
      if (sub.empty() || !ParseSubId(sub, parsed)) throw Damaged{"profile " + std::to_string(profile->xmlId) + " has a bad subid"};
      profile->subId = static_cast<uint32_t>(parsed);
      profile->property = OptionalInt(p, "property", 0);
      profile->name = RequiredText(p, "name");
      profile->icon = ReadIcon(iconFolder_, p.attribute("icon").value());
      std::set<int> formatIds;
      for (pugi::xml_node f : p.children("format")) {
        const int id = RequiredInt(f, "id", 0, 0xFFFF);
        // The id is recorded before the format is read, so a repeat is an error even when the
        // first one was left out.
        if (!formatIds.insert(id).second) throw Damaged{"format id " + std::to_string(id) + " given twice"};
        // A left-out format takes no position, so format indices can differ between FFmpeg builds
        // while the XML ids stay the same.
        if (auto format = ReadFormat(f, id, profile->xmlId)) profile->formats.push_back(std::move(format));
      }
      // A profile is kept even if none of its formats could be, so profile positions do not depend
      // on FFmpeg.
      cat->profiles.push_back(std::move(profile));
    }
    if (cat->profiles.empty()) throw Damaged{"no profiles"};
    return cat;
  }

 private:
  // Takes decimal or 0x hexadecimal: "0x10002" and "65538" both mean family 1, kind 2. A minus
  // sign is refused, and the upper bound matters where unsigned long has 64 bits, because the
  // caller narrows the result to 32.
  static bool ParseSubId(const std::string& s, unsigned long& out) {
    std::string_view t = s;
    int base = 10;
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
      t.remove_prefix(2);
      base = 16;
    }
    const auto r = std::from_chars(t.data(), t.data() + t.size(), out, base);
    return !t.empty() && r.ec == std::errc() && r.ptr == t.data() + t.size() && out <= 0xFFFFFFFFul;
  }

  void ReadCodecs(const char* kind, std::map<int, CodecInfo>& into) {
    for (pugi::xml_node c : root_.child("codecs").children(kind)) {
      const int id = RequiredInt(c, "id", 0, 0xFFFF);
      if (into.count(id)) throw Damaged{std::string(kind) + " codec " + std::to_string(id) + " given twice"};
      CodecInfo info{RequiredText(c, "name"), c.attribute("encoder").value()};
      if (!avcodec_find_encoder_by_name(info.encoder.c_str())) {
        OrvoPrintfTextA("Fmtcat: this FFmpeg has no encoder %s; it is left out", info.encoder.c_str());
        // The codec stays in the map with an empty encoder. ReadFormat can then tell a codec that
        // is merely unavailable, which it skips, from an id that was never declared, which is
        // damage.
        info.encoder.clear();
      }
      into[id] = std::move(info);
    }
  }

  // The tokens of a list attribute, "@name" naming a shared list.
  std::vector<std::string> Tokens(const pugi::xml_node& node, const char* attr) {
    std::string text = node.attribute(attr).value();
    if (!text.empty() && text[0] == '@') {
      // Looked up one level deep: a shared list cannot refer to another one.
      const auto it = lists_.find(text.substr(1));
      if (it == lists_.end()) throw Damaged{"unknown list " + text};
      text = it->second;
    }
    std::istringstream in(text);
    std::vector<std::string> tokens;
    for (std::string t; in >> t;) tokens.push_back(t);
    if (tokens.empty()) throw Damaged{std::string(node.name()) + " has an empty " + attr};
    return tokens;
  }

  void FillList(Format& f, tagFmtcatList& list, const pugi::xml_node& node, const char* attr, ListKind kind) {
    const std::vector<std::string> tokens = Tokens(node, attr);
    list.defaultIndex = 0;
    for (const std::string& raw : tokens) {
      // Values beyond the 32 slots are ignored without being parsed, as is a default mark on one
      // of them.
      if (list.count == kFmtcatListEntries) break;
      std::string_view t = raw;
      // A leading star marks the default: "128 *192 256" sets defaultIndex to 1. With several
      // stars the last one wins, and with none the first entry is the default. A star alone leaves
      // an empty value, which ParseToken refuses.
      if (t[0] == '*') {
        list.defaultIndex = list.count;
        t.remove_prefix(1);
      }
      const Token tok = ParseToken(t, kind);
      tagFmtcatEntry& e = f.entries.emplace_back();
      win32::StrCopy(e.name, kFmtcatNameUnits, win32::FromUtf8(tok.name));
      e.first = tok.first;
      e.second = tok.second;
      // The list keeps the entry's address, so f.entries must be a container that does not move
      // its elements as it grows; a vector would leave these pointers dangling.
      list.entries[list.count++] = &e;
    }
  }

  // Returns null for a sound format that this FFmpeg cannot write and throws for a damaged one;
  // Load skips the first and gives up on the second.
  std::unique_ptr<Format> ReadFormat(const pugi::xml_node& node, int id, int profileId) {
    auto f = std::make_unique<Format>();
    f->xmlId = id;
    f->property = OptionalInt(node, "property", 0);
    f->name = RequiredText(node, "name");
    f->description = win32::FromUtf8(node.attribute("description").value());
    f->icon = ReadIcon(iconFolder_, node.attribute("icon").value());
    const int container = RequiredInt(node, "container", 0, 28);

    tagFmtcatDescription& d = f->details;
    win32::StrCopy(d.name, kFmtcatNameUnits, f->name);
    win32::StrCopy(d.description, 4 * kFmtcatNameUnits, f->description);
    d.containerType = container;
    d.profileXmlId = profileId;
    d.formatXmlId = id;

    // One pass for video and one for audio. count and rows refer straight into the description, so
    // adding a row updates it in place.
    for (bool video : {true, false}) {
      const std::map<int, CodecInfo>& known = video ? cat_->videoCodecs : cat_->audioCodecs;
      int& count = video ? d.videoCodecCount : d.audioCodecCount;
      tagFmtcatCodec** rows = video ? d.videoCodecs : d.audioCodecs;
      for (pugi::xml_node c : node.children(video ? "video" : "audio")) {
        const int codecId = RequiredInt(c, "codec", 0, 0xFFFF);
        const auto it = known.find(codecId);
        if (it == known.end()) throw Damaged{"format " + std::to_string(id) + " uses unknown codec " + std::to_string(codecId)};
        // Skipped before its lists are read, so mistakes in the lists of an unavailable codec go
        // unnoticed.
        if (it->second.encoder.empty() || count == kFmtcatCodecs) continue;
        // The new row starts zeroed, so the list this kind of codec does not use has a count of 0.
        // Its address is stored in rows, which puts the same demand on f->codecs as on the
        // entries.
        tagFmtcatCodec& row = f->codecs.emplace_back();
        win32::StrCopy(row.name, kFmtcatNameUnits, it->second.name);
        row.id = codecId;
        if (video) {
          FillList(*f, row.listA, c, "sizes", ListKind::Size);
          FillList(*f, row.listB, c, "rates", ListKind::Rate);
          FillList(*f, row.listC, c, "kbps", ListKind::Kbps);
        } else {
          FillList(*f, row.listA, c, "rates", ListKind::Hz);
          FillList(*f, row.listB, c, "channels", ListKind::Channels);
          // For audio codecs 4 and 5 the "kbps" attribute holds bits per second, despite its name.
          FillList(*f, row.listD, c, "kbps", AudioBitrateIsBits(codecId) ? ListKind::Bps : ListKind::Kbps);
        }
        rows[count++] = &row;
      }
    }

    // Expects exactly five "video/audio" pairs in kbit/s: "8000/192" gives videoKbps 8000 and
    // audioKbps 192. Without a quality element the text is empty and the count check below throws.
    std::istringstream levels(node.child("quality").attribute("levels").value());
    int n = 0;
    for (std::string t; levels >> t; ++n) {
      const size_t s = t.find('/');
      // The n == 5 test comes first, so a sixth pair is refused before anything is stored for it.
      if (n == 5 || s == std::string::npos || !ParseInt(std::string_view(t).substr(0, s), f->levels[n].videoKbps) ||
          !ParseInt(std::string_view(t).substr(s + 1), f->levels[n].audioKbps))
        throw Damaged{"format " + std::to_string(id) + " has bad quality levels"};
    }
    if (n != 5) throw Damaged{"format " + std::to_string(id) + " needs five quality levels"};

    // Left out, not damaged: what this FFmpeg cannot write.
    if (!cat_->muxers.count(container) || d.videoCodecCount == 0 || d.audioCodecCount == 0) {
      // Decided only after everything has been read, so bad quality levels damage the catalogue
      // even in a format that would be left out.
      OrvoPrintfTextA("Fmtcat: format %d of profile %d cannot be written here; left out", id, profileId);
      return nullptr;
    }
    return f;
  }

  // A handle into the document owned by LoadCatalogue, not a copy of the tree.
  pugi::xml_node root_;
  std::string iconFolder_;
  // Borrowed from the unique_ptr in Load, for ReadFormat's lookups.
  Catalogue* cat_ = nullptr;
  std::map<std::string, std::string> lists_;
};

// Gives null for an empty list, and falls back to the first entry when the default index is out of
// range.
const tagFmtcatEntry* DefaultEntry(const tagFmtcatList& list) {
  if (list.count <= 0) return nullptr;
  const int i = list.defaultIndex >= 0 && list.defaultIndex < list.count ? list.defaultIndex : 0;
  return list.entries[i];
}

}  // namespace

// Returns null after logging the reason; neither Damaged nor a standard exception gets out to the
// caller.
std::unique_ptr<Catalogue> LoadCatalogue(const std::string& xmlPath) {
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_file(xmlPath.c_str());
  if (!parsed) {
    OrvoPrintfTextA("Fmtcat: cannot read the catalogue %s: %s", xmlPath.c_str(), parsed.description());
    return nullptr;
  }
  const pugi::xml_node root = doc.child("fmtcat");
  if (!root) {
    OrvoPrintfTextA("Fmtcat: %s is not a format catalogue", xmlPath.c_str());
    return nullptr;
  }
  const size_t slash = xmlPath.find_last_of('/');
  // "/opt/x/Fmtcat.xml" gives "/opt/x/", so the icons are sought in "/opt/x/FmtcatIcons/". A bare
  // file name gives "", which makes the icon folder relative to the working directory.
  const std::string folder = slash == std::string::npos ? std::string() : xmlPath.substr(0, slash + 1);
  try {
    return Loader(root, folder + "FmtcatIcons/").Load();
  } catch (const Damaged& d) {
    OrvoPrintfTextA("Fmtcat: the catalogue %s is damaged: %s", xmlPath.c_str(), d.what.c_str());
  } catch (const std::exception& e) {
    OrvoPrintfTextA("Fmtcat: cannot load the catalogue %s: %s", xmlPath.c_str(), e.what());
  }
  return nullptr;
}

void FillDefaultBlock(const Format& format, tagFileFormatContext& block) {
  // Clears the path and the unnamed catalogue bytes too, and leaves 0 in each field whose list
  // turns out empty.
  std::memset(&block, 0, sizeof block);
  const tagFmtcatDescription& d = format.details;
  block.containerType = d.containerType;
  if (d.videoCodecCount > 0) {
    const tagFmtcatCodec& v = *d.videoCodecs[d.defaultVideoCodec];
    // The block has room for 64 units, half of what the description's name holds.
    win32::StrCopy(block.videoCodecName, 64, v.name);
    block.videoCodecId = v.id;
    if (const tagFmtcatEntry* e = DefaultEntry(v.listA)) block.resolution[0] = e->first, block.resolution[1] = e->second;
    if (const tagFmtcatEntry* e = DefaultEntry(v.listB)) block.frameRate[0] = e->first, block.frameRate[1] = e->second;
    // The catalogue lists kbit/s and the block wants bits per second: 8000 becomes 8000000.
    if (const tagFmtcatEntry* e = DefaultEntry(v.listC)) block.videoBitrate = e->first * 1000;
  }
  if (d.audioCodecCount > 0) {
    const tagFmtcatCodec& a = *d.audioCodecs[d.defaultAudioCodec];
    win32::StrCopy(block.audioCodecName, 64, a.name);
    block.audioCodecId = a.id;
    if (const tagFmtcatEntry* e = DefaultEntry(a.listA)) block.sampleRate = e->first;
    if (const tagFmtcatEntry* e = DefaultEntry(a.listB)) block.channels = e->first;
    // Entries of codecs 4 and 5 are already bits per second and go in unchanged; for the others
    // 192 becomes 192000.
    if (const tagFmtcatEntry* e = DefaultEntry(a.listD))
      block.audioBitrate = AudioBitrateIsBits(a.id) ? e->first : e->first * 1000;
  }
}

}  // namespace fmtcat
