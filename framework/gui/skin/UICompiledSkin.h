#pragma once
// The compiled-skin cache: a parsed skin description, its bitmaps decoded,
// kept as one binary file per skin in the folder "Compiled Skins" of the
// application's per-user folder, so that a later start can build the tree
// from it instead of parsing the XML. A cache is used only when it has the
// current signature and version, the current interface language, and is at
// made from the very skin file it is asked for (the file's path, time and
// size, recorded after the description, all equal) and, for a skin given by
// its XML file, is at least as new as each file its header includes;
// everything else is read as no cache, and the caller parses the XML and
// saves the cache anew.
//
// Nothing loads skins through the cache yet: it is a facility a skin loader
// may use.

#include <cstdint>

#include "framework/foundation/CmTime.h"

class FNPath;
class FStream;
class UIDescription;
class UIElement;

// "UIDC", and the version of the element records. The records carry more
// than the first form of the cache did, so the version moved on from 0x100A:
// a cache of any other version is rebuilt.
inline constexpr int32_t kCompiledSkinSignature = 0x43444955;
inline constexpr int32_t kCompiledSkinVersion = 0x100B;
// Section and node tags, the four letters little-endian.
inline constexpr int32_t kCompiledSkinHeaderTag = 0x52444853;    // "SHDR"
inline constexpr int32_t kCompiledSkinResourcesTag = 0x43525352; // "RSRC"
inline constexpr int32_t kCompiledSkinSchemeTag = 0x4D484353;    // "SCHM"
inline constexpr int32_t kCompiledSkinTemplatesTag = 0x4C504D54; // "TMPL"
inline constexpr int32_t kCompiledSkinNodeTag = 0x45444F4E;      // "NODE"
// Nodes nest no deeper than the XML reader lets elements nest.
inline constexpr int32_t kMaxCompiledSkinDepth = 256;
// The least a node takes: its tag, kind, empty name and data, child count.
inline constexpr int32_t kMinCompiledNodeBytes = 20;

// What readCompiledSkin reads from. The cache time and skin path are set only
// for a skin given by its XML file: they let the reader check the includes.
struct UICompiledSkinReader
{
    explicit UICompiledSkinReader(FStream& stream) : stream(stream) {}

    FStream& stream;
    bool hasCacheTime = false;
    CmTime cacheTime;
    const FNPath* skinPath = nullptr;
    // The nesting of the node being read.
    int32_t depth = 0;
};

// The cache file of a skin: "%08X_" of the hash of the skin's folder text,
// the skin's file name and ".compiled", under "Compiled Skins" in the
// per-user folder. The caller releases it; null when the per-user folder
// cannot be had.
FNPath* getCompiledSkinPath(const FNPath& skinPath);
// The folder hash of the cache name: h = c + 4h + 5000 for every byte taken
// as a signed char, in 32 bits.
uint32_t hashCompiledSkinFolder(const char* folderText);

// Writes the cache of the description (its folder made as needed) into a
// temporary file renamed over the old cache; false, with no partial file
// left, when anything could not be written.
bool saveCompiledSkin(UIDescription& description, const FNPath& skinPath);
// The description from the cache of the skin, bound to the skin's files as a
// description read from the XML is; null when there is no usable cache.
// With headerOnly only the header section is read.
UIDescription* loadCompiledSkin(const FNPath& skinPath, bool headerOnly);

// The whole compiled form; loads every resource of the description first so
// that its bitmaps go with their elements. False when a write failed.
bool writeCompiledSkin(FStream& stream, UIDescription& description);
// A new description, or null for another signature, version or language, a
// stale include, or any damage.
UIDescription* readCompiledSkin(UICompiledSkinReader& reader, bool headerOnly);

// "NODE", the tag index, the element's fields, the child count, the children.
bool writeNode(FStream& stream, UIElement& element);
// A new element with its subtree, or null: a wrong tag, a kind without
// element or the document root's kind, fields that do not load, a child count beyond the bytes left, a
// child that fails, or nesting beyond kMaxCompiledSkinDepth.
UIElement* readNode(UICompiledSkinReader& reader);
