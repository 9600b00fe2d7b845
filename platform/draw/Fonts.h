#pragma once
// Font families through fontconfig. The faces that Windows skins and settings
// name are aliased to free fonts that Debian packages install, so texts lay
// out alike on every machine that has them.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The installed family that stands in for a face name: an installed family of
// that name, else the alias of a Windows face, else what fontconfig matches.
std::string resolveFontFamily(const std::string& face);
// The same, asked of fontconfig now (resolveFontFamily keeps its answers).
std::string resolveFontFamilyNow(const std::string& face);
// Counts the changes of the fonts there are (private fonts added or
// removed, the configuration reloaded): what is kept of fonts keys on it.
uint32_t fontGeneration();
// The free family a Windows face name is aliased to (the first installed one
// of its list), or empty when the name has no alias.
std::string fontAliasOf(const std::string& face);
// Families fontconfig lists, sorted by name, without duplicates.
std::vector<std::string> installedFontFamilies();
bool isFontFamilyInstalled(const std::string& family);
// The file fontconfig picks for a family (regular style); empty when none.
std::string fontFileOf(const std::string& family);
// The Windows face names that have an alias, in table order.
std::vector<std::string> aliasedFontFaces();
// Fonts a program carries in its own folder: visible to this process only.
bool addPrivateFontFile(const std::string& path);
void removePrivateFonts();
// Makes fontconfig read its configuration again (after FONTCONFIG_FILE changed).
void reloadFontConfiguration();

} // namespace platform
