/*
 * Writes the input of the DVD tools from a disc plan: button pictures and a button list for each
 * menu page, and the layout that joins pages and titles into a disc. The two descriptions meet in
 * the button names b1, b2 and so on, which both take from a button's place in the page's list, so
 * that list must not change between the calls. Navigation rests on the register g0, which carries
 * the number of a page, counted from 1, from titles and page buttons to the first page's entry
 * commands.
 */
#include "DvdAuthoring.h"

#include <QImage>
#include <algorithm>
#include <cstdio>
#include <pugixml.hpp>

namespace outputengine {
namespace {

// The button pictures' colours: index 0 is transparent.
constexpr QRgb kHighlightColour = qRgba(255, 208, 0, 255);
constexpr QRgb kSelectColour = qRgba(255, 64, 64, 255);
// The width in pixels of a button's frame, drawn inwards from its edges; a button less than 9
// pixels wide or high is filled whole.
constexpr int kOutline = 4;

// A button rectangle inside the picture, its top and bottom lines even so
// that it covers whole pairs of interlaced lines.
DiscRect ButtonArea(const DiscRect& r, int width, int height) {
  // The corner is kept 2 pixels away from the right and bottom edges, which leaves room for a
  // button of at least 2 x 2 and keeps each clamp's lower bound from passing its upper one. With y
  // 101 and height 50, the top moves up to 100 and the bottom from 151 down the picture to 152, so
  // the height becomes 52.
  DiscRect a;
  a.x = std::clamp(r.x, 0, width - 2);
  a.y = std::clamp(r.y, 0, height - 2) & ~1;
  const int right = std::clamp(r.x + r.width, a.x + 2, width);
  const int bottom = std::min((std::clamp(r.y + r.height, a.y + 2, height) + 1) & ~1, height);
  a.width = right - a.x;
  a.height = bottom - a.y;
  return a;
}

bool WriteOutlines(const std::vector<DiscRect>& areas, int width, int height, QRgb colour,
                   const std::filesystem::path& file) {
  // Pixels are indexes into a table of two colours, so there are no blended shades at the edges.
  // The fill is needed because a new QImage holds undefined pixels.
  QImage image(width, height, QImage::Format_Indexed8);
  image.setColorTable({qRgba(0, 0, 0, 0), colour});
  image.fill(0);
  for (const DiscRect& a : areas)
    for (int y = a.y; y < a.y + a.height; ++y) {
      uchar* row = image.scanLine(y);
      for (int x = a.x; x < a.x + a.width; ++x) {
        const bool edge = x < a.x + kOutline || x >= a.x + a.width - kOutline || y < a.y + kOutline ||
                          y >= a.y + a.height - kOutline;
        if (edge) row[x] = 1;
      }
    }
  return image.save(QString::fromStdString(file.string()), "PNG");
}

// Takes units of 100 ns and drops what is below a millisecond: 37252500000 gives 3725250 ms and
// the text 1:02:05.250.
std::string ChapterTime(int64_t t) {
  const int64_t ms = t / 10000;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%03lld", static_cast<long long>(ms / 3600000),
                static_cast<long long>(ms / 60000 % 60), static_cast<long long>(ms / 1000 % 60),
                static_cast<long long>(ms % 1000));
  return text;
}

void AddFormat(pugi::xml_node parent, const DiscPlan& plan) {
  pugi::xml_node video = parent.append_child("video");
  video.append_attribute("format") = plan.pal ? "pal" : "ntsc";
  video.append_attribute("aspect") = plan.wide ? "16:9" : "4:3";
  // Wide pictures are marked as not to be cropped by pan and scan on a 4:3 screen; dvdauthor takes
  // this only with 16:9.
  if (plan.wide) video.append_attribute("widescreen") = "nopanscan";
  pugi::xml_node audio = parent.append_child("audio");
  audio.append_attribute("format") = plan.ac3 ? "ac3" : "mp2";
  if (!plan.language.empty()) audio.append_attribute("lang") = plan.language.c_str();
}

}  // namespace

bool WriteMenuSubpictures(const DiscPlan& plan, const DiscPage& page, const std::filesystem::path& folder,
                          const std::string& stem, std::filesystem::path& xml, std::string& error) {
  const int width = 720, height = DiscHeight(plan);
  std::vector<DiscRect> areas;
  // One area per button in list order, used for both pictures and for the coordinates below, so
  // the outlines and the selectable areas agree.
  for (const DiscButton& b : page.buttons) areas.push_back(ButtonArea(b.rect, width, height));
  const auto highlight = folder / (stem + "_highlight.png"), select = folder / (stem + "_select.png");
  if (!WriteOutlines(areas, width, height, kHighlightColour, highlight) ||
      !WriteOutlines(areas, width, height, kSelectColour, select))
    return error = "cannot write the menu's button pictures", false;

  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("subpictures");
  root.append_attribute("format") = plan.pal ? "PAL" : "NTSC";
  pugi::xml_node spu = root.append_child("stream").append_child("spu");
  spu.append_attribute("start") = "00:00:00.00";
  // Forced subpictures show even when the viewer has subtitles turned off; without this the
  // buttons could stay unseen.
  spu.append_attribute("force") = "yes";
  spu.append_attribute("highlight") = highlight.string().c_str();
  spu.append_attribute("select") = select.string().c_str();
  for (size_t i = 0; i < areas.size(); ++i) {
    pugi::xml_node b = spu.append_child("button");
    b.append_attribute("name") = ("b" + std::to_string(i + 1)).c_str();
    b.append_attribute("x0") = areas[i].x;
    b.append_attribute("y0") = areas[i].y;
    // The second corner lies just past the area, as x + width and y + height.
    b.append_attribute("x1") = areas[i].x + areas[i].width;
    b.append_attribute("y1") = areas[i].y + areas[i].height;
  }
  xml = folder / (stem + "_spumux.xml");
  if (!doc.save_file(xml.c_str())) return error = "cannot write " + xml.string(), false;
  return true;
}

// The file lists run parallel to the plan's titles and pages, so each must have at least as many
// entries as its counterpart.
bool WriteAuthorXml(const DiscPlan& plan, const std::vector<std::filesystem::path>& titleFiles,
                    const std::vector<std::filesystem::path>& menuFiles, const std::filesystem::path& dest,
                    const std::filesystem::path& xml, std::string& error) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("dvdauthor");
  root.append_attribute("dest") = dest.string().c_str();
  // g0 holds the number of the page to show when the root menu is entered.
  root.append_child("vmgm").append_child("fpc").text() = "g0 = 1; jump titleset 1 menu;";
  pugi::xml_node titleset = root.append_child("titleset");
  pugi::xml_node menus = titleset.append_child("menus");
  if (!plan.language.empty()) menus.append_attribute("lang") = plan.language.c_str();
  AddFormat(menus, plan);
  for (size_t p = 0; p < plan.pages.size(); ++p) {
    pugi::xml_node pgc = menus.append_child("pgc");
    if (p == 0) {
      pgc.append_attribute("entry") = "root";
      std::string pre;
      // The first page is the root entry and sends the viewer on to the page in g0. With three
      // pages it tests for 2 and 3; a g0 of 1 matches neither and the first page itself plays.
      for (size_t q = 2; q <= plan.pages.size(); ++q)
        pre += "if (g0 eq " + std::to_string(q) + ") jump menu " + std::to_string(q) + "; ";
      if (!pre.empty()) pgc.append_child("pre").text() = pre.c_str();
    }
    pgc.append_child("vob").append_attribute("file") = menuFiles[p].string().c_str();
    const std::vector<DiscButton>& buttons = plan.pages[p].buttons;
    for (size_t i = 0; i < buttons.size(); ++i) {
      const DiscButton& b = buttons[i];
      std::string command;
      // g0 is set before the jump because going to page 1 runs its entry commands: with g0 still
      // 2, going back from page 2 would lead straight to page 2 again.
      if (b.kind == DiscButtonKind::Previous || b.kind == DiscButtonKind::Next)
        command = "g0 = " + std::to_string(b.target + 1) + "; jump menu " + std::to_string(b.target + 1) + ";";
      else
        command = "jump title " + std::to_string(b.target + 1) + ";";
      pugi::xml_node button = pgc.append_child("button");
      button.append_attribute("name") = ("b" + std::to_string(i + 1)).c_str();
      button.text() = command.c_str();
    }
    // Starts the page over at its end, so the menu stays up until a button is chosen.
    pgc.append_child("post").text() = "jump cell 1;";
  }
  pugi::xml_node titles = titleset.append_child("titles");
  AddFormat(titles, plan);
  for (size_t t = 0; t < plan.titles.size(); ++t) {
    pugi::xml_node pgc = titles.append_child("pgc");
    // Notes the title's page when the title starts, so that the menu call at its end comes back to
    // that page however the title was reached.
    pgc.append_child("pre").text() = ("g0 = " + std::to_string(plan.titles[t].page + 1) + ";").c_str();
    pugi::xml_node vob = pgc.append_child("vob");
    vob.append_attribute("file") = titleFiles[t].string().c_str();
    std::string chapters;
    // Times are joined with commas, as in 0:00:00.000,0:00:05.000; a title without chapters gets a
    // single one at 0.
    for (int64_t c : plan.titles[t].chapters) chapters += (chapters.empty() ? "" : ",") + ChapterTime(c);
    vob.append_attribute("chapters") = chapters.empty() ? "0" : chapters.c_str();
    pgc.append_child("post").text() = "call menu;";
  }
  if (!doc.save_file(xml.c_str())) return error = "cannot write " + xml.string(), false;
  return true;
}

// Works on UTF-16 units, turning each one that is not allowed into an underscore: "My trip 2"
// gives MY_TRIP_2, and a character stored as a surrogate pair gives two underscores. An empty
// label becomes DVD.
std::string IsoVolumeLabel(const std::u16string& label) {
  std::string out;
  for (char16_t c : label) {
    if (out.size() == 32) break;
    if (c >= u'a' && c <= u'z')
      out += static_cast<char>(c - u'a' + 'A');
    else if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_')
      out += static_cast<char>(c);
    else
      out += '_';
  }
  return out.empty() ? "DVD" : out;
}

}  // namespace outputengine
