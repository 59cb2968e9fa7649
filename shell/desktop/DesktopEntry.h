// How the desktop knows the player: its desktop entry's id (the installed file's base name), its
// icon and its name. dist/ installs the entry and the icon under these names; the install test holds
// them together.
#pragma once

namespace DesktopEntry {

constexpr const char* kId = "kelvo-player";     // share/applications/kelvo-player.desktop
constexpr const char* kIcon = "kelvo-player";   // the hicolor theme's kelvo-player.svg
constexpr const char* kName = "Kelvo Player";   // the entry's Name

}  // namespace DesktopEntry
