#pragma once
// Writing a finished ISO image to the burner at an index of the burning
// kit's burner list.
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>

namespace outputengine {

// False with a reason; trayOpen tells that the drive has no disc in reach
// (its tray is open or empty).
bool BurnIsoImage(const std::filesystem::path& iso, int burnerIndex, const std::function<void(int)>& progress,
                  bool& trayOpen, std::string& error);

}  // namespace outputengine
