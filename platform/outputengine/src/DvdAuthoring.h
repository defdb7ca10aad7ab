#pragma once
// The files the DVD tools read: the subpicture description and button
// pictures of a menu page for spumux, the disc layout for dvdauthor, and
// the volume label for genisoimage. Every value is escaped by the XML
// writer; file names are the engine's own.
#include <filesystem>
#include <string>
#include <vector>

#include "DiscPlan.h"

namespace outputengine {

// Writes the highlight and select pictures of a page (three colours and
// transparent, no smoothing) and the spumux description naming them.
bool WriteMenuSubpictures(const DiscPlan& plan, const DiscPage& page, const std::filesystem::path& folder,
                          const std::string& stem, std::filesystem::path& xml, std::string& error);

// The dvdauthor description: the pages as menus of one titleset (the first
// shown at first play), the titles with one chapter per clip, each title
// returning to its page.
bool WriteAuthorXml(const DiscPlan& plan, const std::vector<std::filesystem::path>& titleFiles,
                    const std::vector<std::filesystem::path>& menuFiles, const std::filesystem::path& dest,
                    const std::filesystem::path& xml, std::string& error);

// At most 32 ISO 9660 d-characters (A-Z, 0-9, _).
std::string IsoVolumeLabel(const std::u16string& label);

}  // namespace outputengine
