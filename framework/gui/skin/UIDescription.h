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

class CmLinkedList;
class FFileSystem;
class FStream;
class FXmlWriter;
class UIDescription;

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
