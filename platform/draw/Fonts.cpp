/*
 * Turns a requested font face into a family that fontconfig can supply. A fixed alias table is
 * consulted first, then the installed families, and last fontconfig's own nearest match. Answers
 * are kept under a mutex and dropped when the generation counter or the current fontconfig
 * configuration changes. Adding or removing private fonts and reloading the configuration advance
 * that counter, so the next lookup starts afresh.
 */
#include "platform/draw/Fonts.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <strings.h>

namespace platform {

namespace {

// One row of the alias table. The families stand in order of preference and null fills the unused
// places; the first must be set, because it is the answer when none is installed.
struct Alias
{
    const char* face;
    const char* families[3];
};

// Windows faces and the free families with the same metrics or look.
const Alias kAliases[] = {
    {"Arial", {"Liberation Sans", "DejaVu Sans", nullptr}},
    {"Helvetica", {"Liberation Sans", "DejaVu Sans", nullptr}},
    {"Helv", {"Liberation Sans", "DejaVu Sans", nullptr}},
    {"System", {"Liberation Sans", "DejaVu Sans", nullptr}},
    {"MS Sans Serif", {"Liberation Sans", "DejaVu Sans", nullptr}},
    {"Microsoft Sans Serif", {"Liberation Sans", "DejaVu Sans", nullptr}},
    {"MS Shell Dlg", {"Liberation Sans", "DejaVu Sans", nullptr}},
    {"MS Shell Dlg 2", {"Liberation Sans", "DejaVu Sans", nullptr}},
    {"Segoe UI", {"Liberation Sans", "DejaVu Sans", nullptr}},
    {"Tahoma", {"DejaVu Sans", "Liberation Sans", nullptr}},
    {"Verdana", {"DejaVu Sans", "Liberation Sans", nullptr}},
    {"Lucida Sans Unicode", {"DejaVu Sans", "Liberation Sans", nullptr}},
    {"Courier New", {"Liberation Mono", "DejaVu Sans Mono", nullptr}},
    {"Courier", {"Liberation Mono", "DejaVu Sans Mono", nullptr}},
    {"Lucida Console", {"Liberation Mono", "DejaVu Sans Mono", nullptr}},
    {"Consolas", {"Liberation Mono", "DejaVu Sans Mono", nullptr}},
    {"Fixedsys", {"Liberation Mono", "DejaVu Sans Mono", nullptr}},
    {"Times New Roman", {"Liberation Serif", "DejaVu Serif", nullptr}},
    {"Times", {"Liberation Serif", "DejaVu Serif", nullptr}},
    {"Georgia", {"Liberation Serif", "DejaVu Serif", nullptr}},
    {"Wingdings", {"DejaVu Sans", "Liberation Sans", nullptr}},
    {"Symbol", {"DejaVu Sans", "Liberation Sans", nullptr}},
};

// Asked for anew at each use, since a reload replaces the current configuration and a kept pointer
// would go stale. FcInit does nothing once fontconfig is loaded. The result is borrowed and must
// not be destroyed.
FcConfig* config()
{
    FcInit();
    return FcConfigGetCurrent();
}

} // namespace

std::vector<std::string> installedFontFamilies()
{
    std::vector<std::string> names;
    // An empty pattern restricts nothing, so the list covers every font; the object set limits
    // what is returned to the family names.
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* set = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = FcFontList(config(), pattern, set);
    if (fonts) {
        for (int i = 0; i < fonts->nfont; ++i) {
            FcChar8* family = nullptr;
            // A font may list several names (localised ones); the first is its own.
            if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family)
                names.emplace_back(reinterpret_cast<const char*>(family));
        }
        // The family strings belong to the set, so they have to be copied into names before this
        // point.
        FcFontSetDestroy(fonts);
    }
    FcObjectSetDestroy(set);
    FcPatternDestroy(pattern);
    std::sort(names.begin(), names.end());
    // Styles of one family each report the same name. unique drops only neighbouring duplicates,
    // hence the sort before it.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// Ignores case. Each call lists all the fonts again, so it is costly in a loop.
bool isFontFamilyInstalled(const std::string& family)
{
    if (family.empty())
        return false;
    for (const std::string& name : installedFontFamilies())
        if (strcasecmp(name.c_str(), family.c_str()) == 0)
            return true;
    return false;
}

std::string fontAliasOf(const std::string& face)
{
    for (const Alias& alias : kAliases) {
        if (strcasecmp(alias.face, face.c_str()) != 0)
            continue;
        for (const char* family : alias.families)
            if (family && isFontFamilyInstalled(family))
                return family;
        // With only DejaVu Sans installed, "arial" skips Liberation Sans and gives "DejaVu Sans";
        // with neither it still gives "Liberation Sans". An empty answer therefore means that the
        // face is not in the table.
        return alias.families[0];
    }
    return {};
}

// The file of the best match, which may belong to another family when the one asked for is absent.
// Empty when fontconfig finds nothing.
std::string fontFileOf(const std::string& family)
{
    std::string result;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // FcFontMatch expects both substitutions to have been applied to the pattern: first the
    // configuration's rules, then defaults for what is still unset.
    FcConfigSubstitute(config(), pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult res = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config(), pattern, &res);
    if (match) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            result = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return result;
}

namespace {

std::atomic<uint32_t> generation{0};

} // namespace

uint32_t fontGeneration() { return generation.load(std::memory_order_acquire); }

std::string resolveFontFamily(const std::string& face)
{
    // Every font a view sets asks this, and the answer lists the installed
    // families through fontconfig: answers are kept until the fonts change.
    static std::mutex lock;
    static std::map<std::string, std::string> known;
    static uint32_t knownGeneration = 0;
    static FcConfig* knownConfig = nullptr;
    {
        std::lock_guard<std::mutex> hold(lock);
        // The configuration pointer is only compared, never followed. It catches a configuration
        // switched without the counter moving, while the counter catches fonts added to or removed
        // from the same configuration.
        if (knownGeneration != fontGeneration() || knownConfig != config()) {
            known.clear();
            knownGeneration = fontGeneration();
            knownConfig = config();
        }
        if (auto it = known.find(face); it != known.end())
            return it->second;
    }
    // Runs without the lock, so a slow font listing doesn't hold up threads whose answer is
    // already known. Two threads may work out the same face; emplace then keeps the first entry.
    std::string family = resolveFontFamilyNow(face);
    std::lock_guard<std::mutex> hold(lock);
    known.emplace(face, family);
    return family;
}

// The uncached lookup. The alias table comes before the installed families, so a face listed there
// gives its substitute even when a font of that very name is installed.
std::string resolveFontFamilyNow(const std::string& face)
{
    if (face.empty())
        return fontAliasOf("System");
    std::string alias = fontAliasOf(face);
    if (!alias.empty())
        return alias;
    for (const std::string& name : installedFontFamilies())
        if (strcasecmp(name.c_str(), face.c_str()) == 0)
            return name;
    // Let fontconfig choose among what is there.
    std::string result;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
    FcConfigSubstitute(config(), pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult res = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config(), pattern, &res);
    if (match) {
        FcChar8* family = nullptr;
        if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family)
            result = reinterpret_cast<const char*>(family);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    // The face itself is the last resort, so a non-empty face never resolves to an empty name.
    return result.empty() ? face : result;
}

std::vector<std::string> aliasedFontFaces()
{
    std::vector<std::string> faces;
    for (const Alias& alias : kAliases)
        faces.emplace_back(alias.face);
    return faces;
}

namespace {

// Pango keeps its own view of the fonts; it is told when ours change.
void fontsChanged()
{
    // Advanced before Pango is told, and only after the font set has changed, so that a lookup
    // seeing the new number also sees the new fonts.
    generation.fetch_add(1, std::memory_order_acq_rel);
    PangoFontMap* map = pango_cairo_font_map_get_default();
    // The default map can come from another Pango backend, for which the fontconfig call would be
    // invalid.
    if (map && PANGO_IS_FC_FONT_MAP(map))
        pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(map));
}

} // namespace

bool addPrivateFontFile(const std::string& path)
{
    bool added = FcConfigAppFontAddFile(config(), reinterpret_cast<const FcChar8*>(path.c_str())) == FcTrue;
    if (added)
        fontsChanged();
    return added;
}

// Clears all the application's fonts at once; there is no removal by file. It counts as a change
// even if none had been added.
void removePrivateFonts()
{
    FcConfigAppFontClear(config());
    fontsChanged();
}

void reloadFontConfiguration()
{
    FcInitReinitialize();
    // The new configuration could be given the old one's address, so the pointer comparison in
    // resolveFontFamily isn't enough to drop the kept answers.
    generation.fetch_add(1, std::memory_order_acq_rel);
}

} // namespace platform
