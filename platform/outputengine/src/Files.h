#pragma once
// Files the engine makes for itself: names it chooses, never names taken
// from a project.
#include <filesystem>
#include <string>

namespace outputengine {

// Reserves a new empty file in folder, named by the engine; empty when the
// folder cannot take one.
std::filesystem::path ReserveTempFile(const std::filesystem::path& folder, const std::string& suffix);
// A fresh private folder under parent (mode 0700); empty on failure.
std::filesystem::path MakeWorkFolder(const std::filesystem::path& parent);
// Removes a file or folder tree, ignoring errors.
void RemoveQuietly(const std::filesystem::path& path);

}  // namespace outputengine
