/*
 * Finds or draws the icon for a file or a shell place at a requested size. A file name is matched
 * against the MIME globs to get a type, the type gives a list of icon names, and these are looked
 * up in the icon theme, its parents, hicolor and the pixmaps folders. The PNG found is decoded and
 * scaled; if none is found or it cannot be read, a simple picture is drawn instead. The MIME data
 * and theme indexes are read on first use into one shared cache guarded by dataMutex, and stay
 * there until resetShellIconData.
 */
#include "platform/draw/ShellIcons.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/Text.h"
#include "platform/draw/ImageCodecs.h"

namespace platform {

namespace {

// The pattern is stored in lower case unless caseSensitive is set; mimeTypeOfName chooses the
// spelling of the name to match it against accordingly.
struct Glob
{
    int32_t weight;
    std::string type, pattern;
    bool caseSensitive;
};

struct ThemeFolder
{
    std::string path; // relative to the theme
    int32_t size = 0, minSize = 0, maxSize = 0, threshold = 2, scale = 1;
    std::string type = "Threshold";
};

struct Theme
{
    // Stays false for a theme without an index; the entry is kept all the same, so the disk is not
    // searched for it again.
    bool found = false;
    std::vector<std::string> inherits;
    std::vector<ThemeFolder> folders;
};

struct Data
{
    bool loaded = false;
    // In order of precedence: earlier folders win for icon maps, theme indexes and files at the
    // same theme path.
    std::vector<std::string> dataFolders;
    std::vector<Glob> globs;
    std::map<std::string, std::string> icons, genericIcons;
    // A map keeps its entries in place when others are added, so a Theme reference stays good
    // while parents are being loaded. Replacing the whole Data ends it.
    std::map<std::string, Theme> themes;
    std::string themeName = "Adwaita";
};

// Guards `data`, and must be held for as long as references into it are used. It is not recursive:
// functions that lock it must not be called with it held.
std::mutex dataMutex;
Data data;
// Counts the calls of themedOrDrawn, whichever way they end. Atomic because it is raised and read
// without the mutex.
std::atomic<int64_t> questions{0};

bool isFile(const std::string& path)
{
    struct stat st;
    // stat follows symbolic links, so a link to a regular file counts as one.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<std::string> splitList(const std::string& text, char separator)
{
    std::vector<std::string> out;
    std::string item;
    std::istringstream in(text);
    while (std::getline(in, item, separator)) {
        // Items are trimmed and blank ones dropped, so " a, ,b\r" split at commas gives "a" and
        // "b". Callers may therefore read the first character of an item, but an empty field moves
        // the later ones forward.
        while (!item.empty() && (item.back() == ' ' || item.back() == '\r'))
            item.pop_back();
        size_t start = item.find_first_not_of(' ');
        if (start != std::string::npos)
            out.push_back(item.substr(start));
    }
    return out;
}

std::vector<std::string> findDataFolders()
{
    std::vector<std::string> out;
    // An unset and an empty variable are treated alike, both here and for the list below.
    const char* home = std::getenv("XDG_DATA_HOME");
    if (home && *home)
        out.push_back(home);
    else if (const char* h = std::getenv("HOME"))
        out.push_back(std::string(h) + "/.local/share");
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    for (const std::string& d : splitList(dirs && *dirs ? dirs : "/usr/local/share:/usr/share", ':'))
        if (d[0] == '/')
            out.push_back(d);
    return out;
}

// Lines of "a:b[:c...]" with "#" comments.
template <class Function>
void readColonFile(const std::string& path, Function f)
{
    // A missing file just yields no lines, so data folders without MIME data need no check.
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        f(splitList(line, ':'));
    }
}

// The glob lists and the type-to-icon maps of every data folder; the first
// folder to name a type's icon wins.
void loadMimeData(Data& d)
{
    for (const std::string& folder : d.dataFolders) {
        std::string mime = folder + "/mime/";
        // globs2 carries weights and flags and replaces the older globs file of the same folder;
        // reading both would enter patterns twice.
        if (isFile(mime + "globs2")) {
            readColonFile(mime + "globs2", [&](const std::vector<std::string>& f) {
                if (f.size() < 3 || f[2] == "__NOGLOBS__")
                    return;
                // Lines read weight:type:pattern:flags. "50:image/png:*.PNG" is stored as "*.png",
                // while a "cs" flag keeps the pattern's case.
                bool cs = f.size() > 3 && f[3].find("cs") != std::string::npos;
                d.globs.push_back({std::atoi(f[0].c_str()), f[1], cs ? f[2] : toLowerText(f[2]), cs});
            });
        } else {
            readColonFile(mime + "globs", [&](const std::vector<std::string>& f) {
                // This format has no weight, so its patterns get 50, which ranks them against the
                // weighted ones of other folders.
                if (f.size() >= 2 && f[1] != "__NOGLOBS__")
                    d.globs.push_back({50, f[0], toLowerText(f[1]), false});
            });
        }
        readColonFile(mime + "icons", [&](const std::vector<std::string>& f) {
            if (f.size() >= 2)
                d.icons.emplace(f[0], f[1]);
        });
        readColonFile(mime + "generic-icons", [&](const std::vector<std::string>& f) {
            if (f.size() >= 2)
                d.genericIcons.emplace(f[0], f[1]);
        });
    }
}

Data& loaded()
{
    // The caller holds dataMutex; the flag makes later calls free of file reading until a reset.
    if (!data.loaded) {
        data.dataFolders = findDataFolders();
        loadMimeData(data);
        data.loaded = true;
    }
    return data;
}

// A number of the theme's index, held within int (atoi's overflow is undefined).
int32_t indexNumber(const std::string& text)
{
    // strtoll stops at its own limits on overflow and gives 0 for text that is no number, so
    // "99999999999" ends as INT_MAX and a missing size as 0.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return int32_t(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// A theme's name or a folder of its index stays below the theme's folder.
bool staysInside(const std::string& relative)
{
    if (relative.empty() || relative[0] == '/')
        return false;
    // Only a whole part equal to ".." is refused; a name such as "a..b" passes.
    for (const std::string& part : splitList(relative, '/'))
        if (part == "..")
            return false;
    return true;
}

const Theme& themeNamed(Data& d, const std::string& name)
{
    auto it = d.themes.find(name);
    if (it != d.themes.end())
        return it->second;
    // The entry is made before any file is read, so a theme that is not installed is remembered
    // too, with `found` false.
    Theme& theme = d.themes[name];
    for (const std::string& folder : d.dataFolders) {
        std::ifstream in(folder + "/icons/" + name + "/index.theme");
        if (!in)
            continue;
        theme.found = true;
        std::map<std::string, std::map<std::string, std::string>> sections;
        std::string line, section;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.empty() || line[0] == '#')
                continue;
            if (line[0] == '[') {
                // For "[Icon Theme]" the bracket is at 11, so ten characters from 1 are taken.
                section = line.substr(1, line.find(']') - 1);
                continue;
            }
            size_t eq = line.find('=');
            if (eq != std::string::npos)
                sections[section][line.substr(0, eq)] = line.substr(eq + 1);
        }
        // `head` stays valid although sections[path] below may add entries for folders that have
        // no section of their own.
        auto& head = sections["Icon Theme"];
        // A parent's name later becomes one folder name in a path, so unlike the Directories
        // entries it may not contain a slash.
        for (const std::string& parent : splitList(head["Inherits"], ','))
            if (staysInside(parent) && parent.find('/') == std::string::npos && parent != ".")
                theme.inherits.push_back(parent);
        for (const std::string& path : splitList(head["Directories"], ',')) {
            if (!staysInside(path))
                continue;
            auto& s = sections[path];
            ThemeFolder f;
            f.path = path;
            f.size = indexNumber(s["Size"]);
            f.scale = s.count("Scale") ? indexNumber(s["Scale"]) : 1;
            f.type = s.count("Type") ? s["Type"] : "Threshold";
            f.minSize = s.count("MinSize") ? indexNumber(s["MinSize"]) : f.size;
            f.maxSize = s.count("MaxSize") ? indexNumber(s["MaxSize"]) : f.size;
            f.threshold = s.count("Threshold") ? indexNumber(s["Threshold"]) : 2;
            // A folder without a usable size is dropped, as is one with a scale other than 1, so
            // the lookup compares plain pixel sizes only.
            if (f.size > 0 && f.scale == 1)
                theme.folders.push_back(f);
        }
        // The first data folder with an index describes the theme; the icons themselves are still
        // looked for in all data folders.
        break;
    }
    return theme;
}

// Sizes and thresholds come from the index as they stand: reckoned in 64 bits.
bool folderMatches(const ThemeFolder& f, int32_t size)
{
    if (f.type == "Fixed")
        return f.size == size;
    if (f.type == "Scalable")
        return f.minSize <= size && size <= f.maxSize;
    // Any type other than the two above is handled as Threshold: size 48 with threshold 2 serves
    // 46 to 50.
    return int64_t(f.size) - f.threshold <= size && size <= int64_t(f.size) + f.threshold;
}

int64_t folderDistance(const ThemeFolder& f, int32_t size)
{
    if (f.type == "Fixed")
        return std::abs(int64_t(f.size) - size);
    // The distance is counted from the nearest end of the served range. For a wanted 48, a
    // Threshold folder of size 32 and threshold 2 ends at 34 and is 14 away; a Fixed one of 32 is
    // 16 away.
    const int64_t low = f.type == "Scalable" ? f.minSize : int64_t(f.size) - f.threshold;
    const int64_t high = f.type == "Scalable" ? f.maxSize : int64_t(f.size) + f.threshold;
    return size < low ? low - size : size > high ? size - high : 0;
}

// The icon in one theme: a folder of a matching size first, else the nearest.
std::string lookInTheme(Data& d, const Theme& theme, const std::string& themeName, const std::string& icon,
                        int32_t size)
{
    std::string best;
    int64_t bestDistance = INT64_MAX;
    for (const ThemeFolder& f : theme.folders)
        for (const std::string& folder : d.dataFolders) {
            std::string file = folder + "/icons/" + themeName + "/" + f.path + "/" + icon + ".png";
            if (!isFile(file))
                continue;
            if (folderMatches(f, size))
                return file;
            const int64_t distance = folderDistance(f, size);
            // The strict comparison keeps the earlier folder of the index when two are equally
            // far.
            if (distance < bestDistance)
                bestDistance = distance, best = file;
        }
    return best;
}

std::string findThemedIconLocked(Data& d, const std::string& icon, int32_t size)
{
    // The name is pasted into paths, so one with a slash finds nothing.
    if (icon.empty() || icon.find('/') != std::string::npos)
        return {};
    // Breadth of the inheritance, each theme once, hicolor last.
    std::vector<std::string> order{d.themeName};
    // The list grows while it is walked, hence the index instead of iterators. If A inherits B and
    // C, and B inherits D, the order is A, B, C, D. The search for duplicates ends inheritance
    // loops, and no further parents are added once 32 names are reached.
    for (size_t i = 0; i < order.size() && order.size() < 32; ++i)
        for (const std::string& parent : themeNamed(d, order[i]).inherits)
            if (parent != "hicolor" && std::find(order.begin(), order.end(), parent) == order.end())
                order.push_back(parent);
    // The chosen theme may itself be hicolor; removing it first keeps it from being searched
    // twice.
    order.erase(std::remove(order.begin(), order.end(), "hicolor"), order.end());
    order.push_back("hicolor");
    for (const std::string& name : order) {
        const Theme& theme = themeNamed(d, name);
        if (!theme.found)
            continue;
        std::string file = lookInTheme(d, theme, name, icon, size);
        // The first theme that has the icon wins at whatever size it offers, even if a later theme
        // has an exact match.
        if (!file.empty())
            return file;
    }
    for (const std::string& folder : d.dataFolders)
        if (isFile(folder + "/pixmaps/" + icon + ".png"))
            return folder + "/pixmaps/" + icon + ".png";
    return {};
}

// ---- Our own icons, drawn where the theme has none ----

enum class Drawn { Document, Folder, Drive, Monitor, Trash };

void fillBox(Bitmap& b, int32_t l, int32_t t, int32_t r, int32_t bottom, Pixel inside, Pixel border)
{
    // Right and bottom are outside the box, and the border takes its outermost pixels. Nothing is
    // clipped here, so the box must lie within the bitmap.
    for (int32_t y = t; y < bottom; ++y)
        for (int32_t x = l; x < r; ++x)
            b.at(x, y) = (x == l || y == t || x == r - 1 || y == bottom - 1) ? border : inside;
}

bool drawnIcon(Drawn kind, int32_t s, Icon& out)
{
    Bitmap b(s, s);
    if (b.empty())
        return false;
    b.fill(0);
    const Pixel dark = 0xFF606060, white = 0xFFFFFFFF;
    // Shapes are laid out on a 16 by 16 grid and scaled by whole-number division: at size 32,
    // at(3) is 6.
    auto at = [s](int32_t sixteenths) { return s * sixteenths / 16; };
    switch (kind) {
    case Drawn::Document: {
        int32_t l = at(3), t = at(1), r = at(13), bottom = at(15), fold = at(4);
        fillBox(b, l, t, r, bottom, white, dark);
        // The folded corner.
        for (int32_t i = 0; i < fold; ++i)
            for (int32_t x = r - fold + i + 1; x < r; ++x)
                b.at(x, t + i) = 0;
        for (int32_t i = 0; i < fold; ++i) {
            b.at(r - fold + i, t + i) = dark;
            b.at(r - fold, t + i) = dark;
            b.at(r - fold + i, t + fold - 1) = dark;
        }
        break;
    }
    case Drawn::Folder:
        // The tab comes first, so that the body drawn after it covers its lower edge.
        fillBox(b, at(1), at(2), at(7), at(5), 0xFFE0B040, 0xFF907020);
        fillBox(b, at(1), at(4), at(15), at(14), 0xFFF0C858, 0xFF907020);
        break;
    case Drawn::Drive:
        fillBox(b, at(1), at(5), at(15), at(11), 0xFFC8C8C8, dark);
        fillBox(b, at(11), at(7), at(13), at(9), 0xFF30C030, 0xFF30C030);
        break;
    case Drawn::Monitor:
        fillBox(b, at(1), at(2), at(15), at(11), 0xFF3060C0, dark);
        fillBox(b, at(5), at(12), at(11), at(14), 0xFFA0A0A0, dark);
        break;
    case Drawn::Trash:
        fillBox(b, at(3), at(2), at(13), at(4), 0xFFB0B0B0, dark);
        fillBox(b, at(4), at(4), at(12), at(15), 0xFFD0D0D0, dark);
        break;
    }
    out = Icon();
    out.image = std::move(b);
    out.alpha = true;
    return true;
}

bool themedOrDrawn(const std::vector<std::string>& names, Drawn fallback, int32_t size, Icon& out)
{
    ++questions;
    std::string file;
    {
        // The lock covers only the search; decoding and scaling run after it is released, so other
        // threads need not wait for them.
        std::lock_guard<std::mutex> lock(dataMutex);
        Data& d = loaded();
        // Names come in order of preference, and the first one found at any size ends the search.
        for (const std::string& name : names)
            if (!(file = findThemedIconLocked(d, name, size)).empty())
                break;
    }
    // A file that cannot be loaded leads straight to the drawn picture; the remaining names are
    // not tried. The result is false only if drawing fails as well.
    if (!file.empty() && loadIconImage(file, size, out))
        return true;
    return drawnIcon(fallback, size, out);
}

std::string baseName(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string mimeTypeOfName(const std::string& name)
{
    std::lock_guard<std::mutex> lock(dataMutex);
    Data& d = loaded();
    std::string lower = toLowerText(name);
    const Glob* best = nullptr;
    for (const Glob& g : d.globs) {
        // FNM_PERIOD makes a leading dot match only a literal one, so a file named just ".png" is
        // not matched by "*.png".
        if (fnmatch(g.pattern.c_str(), (g.caseSensitive ? name : lower).c_str(), FNM_PERIOD) != 0)
            continue;
        // Weight decides first, then pattern length: at equal weight "a.tar.gz" takes "*.tar.gz"
        // over "*.gz". A full tie keeps the earlier glob, and so the earlier data folder.
        if (!best || g.weight > best->weight || (g.weight == best->weight && g.pattern.size() > best->pattern.size()))
            best = &g;
    }
    return best ? best->type : std::string();
}

std::vector<std::string> iconNamesOfMimeType(const std::string& mime)
{
    std::vector<std::string> names;
    size_t slash = mime.find('/');
    if (mime.empty() || slash == std::string::npos)
        return names;
    std::lock_guard<std::mutex> lock(dataMutex);
    Data& d = loaded();
    auto add = [&](const std::string& n) {
        if (!n.empty() && std::find(names.begin(), names.end(), n) == names.end())
            names.push_back(n);
    };
    // Names run from specific to general. "text/x-csrc" gives the icon mapped to it, if any, then
    // "text-x-csrc", its generic icon, if any, and "text-x-generic"; `add` drops repeats.
    if (auto it = d.icons.find(mime); it != d.icons.end())
        add(it->second);
    std::string dashed = mime;
    dashed[slash] = '-';
    add(dashed);
    if (auto it = d.genericIcons.find(mime); it != d.genericIcons.end())
        add(it->second);
    add(mime.substr(0, slash) + "-x-generic");
    return names;
}

std::string findThemedIcon(const std::string& name, int32_t size)
{
    std::lock_guard<std::mutex> lock(dataMutex);
    return findThemedIconLocked(loaded(), name, size);
}

bool loadIconImage(const std::string& path, int32_t size, Icon& out)
{
    Bitmap decoded;
    // `out` is written only after all steps have succeeded, so a failed load leaves it as it was.
    if (size <= 0 || !readImageFile(path, decoded) || decoded.empty() || decoded.isMonochrome())
        return false;
    if (decoded.width() != size || decoded.height() != size) {
        // Averaging premultiplied pixels keeps the edges clean.
        Bitmap scaled(size, size);
        if (scaled.empty())
            return false;
        // In straight alpha, a clear white pixel averaged with an opaque black one would turn the
        // edge grey. Premultiplied, the clear pixel adds no colour and the edge stays black.
        decoded.premultiply();
        DeviceContext from(&decoded), to(&scaled);
        to.setStretchMode(StretchMode::Halftone);
        to.stretchBlt(scaled.bounds(), from, decoded.bounds(), rop::kSrcCopy);
        scaled.unpremultiply();
        decoded = std::move(scaled);
    }
    out = Icon();
    out.image = std::move(decoded);
    out.alpha = true;
    return true;
}

bool getShellFileIcon(const std::string& path, bool folder, bool open, int32_t size, Icon& out)
{
    if (folder)
        return themedOrDrawn(open ? std::vector<std::string>{"folder-open", "folder"} : std::vector<std::string>{"folder"},
                             Drawn::Folder, size, out);
    // The two inner calls each take and release dataMutex before themedOrDrawn locks it in turn.
    // An unknown type yields no names, and the document is drawn.
    return themedOrDrawn(iconNamesOfMimeType(mimeTypeOfName(baseName(path))), Drawn::Document, size, out);
}

bool getShellPlaceIcon(ShellPlace place, int32_t size, Icon& out)
{
    switch (place) {
    case ShellPlace::Desktop: return themedOrDrawn({"user-desktop"}, Drawn::Monitor, size, out);
    case ShellPlace::Computer: return themedOrDrawn({"computer"}, Drawn::Monitor, size, out);
    case ShellPlace::Trash: return themedOrDrawn({"user-trash"}, Drawn::Trash, size, out);
    case ShellPlace::RemovableDrive: return themedOrDrawn({"drive-removable-media"}, Drawn::Drive, size, out);
    case ShellPlace::CdRomDrive: return themedOrDrawn({"drive-optical", "media-optical"}, Drawn::Drive, size, out);
    case ShellPlace::NetworkDrive:
        return themedOrDrawn({"folder-remote", "network-server"}, Drawn::Drive, size, out);
    case ShellPlace::FixedDrive:
    case ShellPlace::RamDisk: break;
    }
    // Fixed drives and RAM disks arrive here through the break above.
    return themedOrDrawn({"drive-harddisk"}, Drawn::Drive, size, out);
}

int64_t countShellIconQuestions() { return questions.load(); }

void setIconTheme(const std::string& name)
{
    std::lock_guard<std::mutex> lock(dataMutex);
    // Cached themes are stored by name, so a change of theme needs no reload; the name only sets
    // where the search starts.
    data.themeName = name.empty() ? "hicolor" : name;
}

void resetShellIconData()
{
    std::lock_guard<std::mutex> lock(dataMutex);
    // The chosen theme outlives the reset, while folders, globs and indexes are read again,
    // environment included, at the next question. The question count is kept outside Data and goes
    // on.
    std::string theme = data.themeName;
    data = Data();
    data.themeName = theme;
}

} // namespace platform
