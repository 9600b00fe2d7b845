#pragma once
// One parsed skin description: the element tree read from a skin's
// "skin.xml" and its includes, and the file system of the skin (a folder or a
// pack) that its files are read from. The builder, the skin manager and the
// drawing classes ask it for templates, resources, colours, defines and
// header texts by name.

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/foundation/FPath.h"
#include "framework/gui/skin/UIElement.h"

class CmContainer;
class CmLinkedList;
class FFileSystem;
class UBitmap;
class UColor;
class UCustomViewSettings;
class UCustomViewLayouts;
class UScheme;
class FStream;
class FXmlWriter;
class UIDescription;
class UIScript;

// Told before the first and after the last element that writeXml writes.
class UIWriteObserver
{
public:
    virtual void writeStarting(UIDescription* description) = 0;
    virtual void writeFinished(UIDescription* description, bool succeeded) = 0;

protected:
    ~UIWriteObserver() = default;
};

// The root ("skin") element: it answers its description and caches the six
// top-level sections (not owned: they are its children).
class UISkinElement : public UIElement
{
public:
    explicit UISkinElement(UIDescription* description = nullptr) : description(description) {}

    UIDescription* getDescription() override { return description; }
    UIElement* newInstance() override { return new UISkinElement; }
    int32_t getTag() const override { return UITag::kSkin; }

private:
    friend class UIDescription;

    UIDescription* description;
    UIElement* header = nullptr;
    UIElement* resources = nullptr;
    UIElement* scheme = nullptr;
    UIElement* templates = nullptr;
    UIElement* scripts = nullptr;
    UIElement* definitions = nullptr;
};

class UIDescription : public CmObject
{
    CM_DECLARE_CLASS(UIDescription, CmObject)

public:
    static constexpr int64_t kMaxTranslationFileSize = 64 << 20;

    UIDescription();
    UIDescription(const UIDescription&) = delete;
    UIDescription& operator=(const UIDescription&) = delete;
    ~UIDescription() override;

    // Keeps the file system with a reference (null allowed) and copies the base path.
    void setArchive(FFileSystem* fileSystem, const FPath* base);
    FFileSystem* getArchive() const { return fileSystem; }
    const FPath& getBasePath() const { return basePath; }
    UISkinElement* getRoot() const { return root; }

    // ---- Top-level sections: found once, created and appended when missing ----
    UIElement* getHeader();
    UIElement* getResources();
    UIElement* getScheme();
    UIElement* getTemplates();
    UIElement* getScripts();
    UIElement* getDefinitions();
    // Replace the cached section (the old one is destroyed); used by the compiled-skin reader.
    void setHeader(UIElement* element);
    void setScheme(UIElement* element);
    // A cached scheme with children; never creates it.
    bool hasSchemeEntries() const;

    // Resolves every "template" of the templates section, in order.
    void resolveTemplates();

    // ---- Lookups by name (direct children of one section) ----
    // A "template" element, or null (also for another kind of that name).
    UIElement* findTemplate(const char* name);
    // Any bitmap kind.
    UIElement* findBitmapResource(const char* name);
    UIElement* findShapeResource(const char* name);
    UIElement* findScriptElement(const char* name);
    // The compiled "script" of that name: compiled in the current UI script
    // context on the first ask and kept by its element (no reference for the
    // caller); null without a context, a script or a compiled form.
    UIScript* findScript(const char* name);
    // Runs "onLoad" when there is a UI script context.
    void runOnLoad();
    // New settings (the caller's reference) built from the "customsettings"
    // resource of that name, or null.
    UCustomViewSettings* getCustomSettings(const char* name);
    // New layouts (the caller's reference) of the "customsettings" resources
    // whose names begin with the prefix, or null when none does.
    UCustomViewLayouts* getCustomLayouts(const char* prefix);
    // The "color" of the scheme; out unchanged when there is none.
    bool findColor(const char* name, UColor& out);
    bool findDefine(const char* name, int32_t& out);
    // The header's "info" of that name; null (nothing created) without a header.
    UIElement* findHeaderInfo(const char* name);

    // ---- Setters ----
    // Sets (or appends) the scheme's "color" of that name.
    void setColor(const char* name, const UColor& color);
    // Writes a scheme (null: the default scheme) into the scheme section,
    // replacing its colours, sizes and fonts.
    void storeScheme(UScheme* scheme);

    // ---- Header information ----
    // An "info" value, or else the path of a header bitmap of that name.
    bool getHeaderInfo(const char* name, FString& out);
    bool setHeaderInfo(const char* name, const char* value, bool create);
    // The header bitmap "Preview-Bitmap" with its mask applied (kept by its
    // element), or null; null without a header.
    UBitmap* getPreviewBitmap();
    // New paths (the list takes them over) of the header's includes whose
    // condition holds for the current wizard (all without one) and whose file
    // text stays inside the skin; answers the list's count.
    int32_t getIncludes(CmContainer& list);
    // The same for "translations" files, without conditions.
    int32_t getTranslations(CmContainer& list);
    // Makes the cursor of each "cursor" of the scheme from its file.
    void loadSchemeCursors();
    // Adds the preset of each "preset" resource, read from its file, to the
    // pool's list named by the element's data; a preset whose name the list
    // holds already (from an earlier load or from the pool's own file) is not
    // added again. Files that cannot be read are passed over.
    void loadPresets();
    // Hands each translation file of the header, read from the skin, to the
    // translation table; nothing without a file system.
    void loadTranslations();
    // Makes the object of every resource (bitmaps decoded, cursors and
    // bitmap fonts read; bitmaps marked "temporary" let go again), then the
    // preview bitmap, so that all of them are in memory.
    void loadAllResources();

    // ---- Merging ----
    // Moves the header, templates, resources, scheme and definitions children
    // of the other description into this one, then releases the other (its
    // scripts go with it).
    void merge(UIDescription* other);

    // An attribute as the element writes it back (every element class writes
    // its whole XML form); false when the element writes no such attribute.
    static bool getElementAttribute(UIElement* element, const char* name, FString& out);
    // Changes one attribute by reading the element's written form back with it.
    static void setElementAttribute(UIElement* element, const char* name, const char* value);

    // ---- Writing XML ----
    // One element and its subtree; false when a line could not be written.
    static bool writeElementXml(FXmlWriter& writer, UIElement* element);
    // The root's children, each followed by an empty line; the templates
    // section as its templates. False when any write failed.
    bool writeXml(FStream& stream, UIWriteObserver* observer = nullptr);
    // Writes a temporary file beside the target and renames it over it, so a
    // failed save leaves the old file whole; false on any failure.
    bool saveToFile(const FPath& path, UIWriteObserver* observer = nullptr);
    // "<tag name="value" .../>" with the non-empty attributes.
    static void formatElementLine(UIElement* element, FString& out);

    // ---- Files of the skin ----
    // The path of a "path" or "file" text inside the skin: "\" reads as "/";
    // absolute texts and ".." that climbs out of the skin are refused (null).
    static FPath* makeSkinPath(const char* text);
    // Opens a file of the skin through its file system; null without one, for
    // a refused text or a file that does not open. Close with closeSkinFile.
    FStream* openSkinFile(const char* text, int32_t mode);
    void closeSkinFile(FStream* stream);
    // The size of a file of the skin; 0 or less when it cannot be had.
    int64_t getSkinFileSize(const char* text);

private:
    UIElement* section(UIElement*& cache, int32_t tag);
    void replaceSection(UIElement*& cache, UIElement* element);

    UISkinElement* root;
    FFileSystem* fileSystem = nullptr;
    FPath basePath;
};
