#pragma once
// The skin description reader: a handler of the framework's XML tokenizer
// that decides for each element whether it stands where the description
// format allows it, creates the element for its tag, lets it read its
// attributes and files it into a UIDescription. Elements with names outside
// the tag table are skipped with their content; an element in the wrong
// section stops the parse with "Unexpected Tag!".
//
// The parse context, when given, is the UIConditions of the skin wizard:
// read-time "variant" blocks whose condition it denies are skipped. While the
// skin options keep comments (as they stand when the reader is made), XML
// comments become "comment" elements.

#include <cstdint>
#include <string>

#include "framework/foundation/FXmlParser.h"

class FFileSystem;
class FMemoryStream;
class FPath;
class UIDescription;
class UIElement;

class FXmlTreeParser : public FXmlParser
{
public:
    // Sections, as the reader's state and as bits of the section mask.
    static constexpr int32_t kDocument = 0;
    static constexpr int32_t kHeader = 1;
    static constexpr int32_t kResources = 2;
    static constexpr int32_t kScheme = 4;
    static constexpr int32_t kTemplate = 8;
    static constexpr int32_t kScripts = 16;
    static constexpr int32_t kDefinitions = 32;
    static constexpr int32_t kAllSections = 255;
    // Elements nested deeper are refused as malformed: everything that walks
    // the tree later recurses along it.
    static constexpr int32_t kMaxNesting = 256;

    // Over a stream (a reference is taken); with an archive the description
    // reads its files from it, and base names its path.
    explicit FXmlTreeParser(FStream* input, FFileSystem* archive = nullptr, const FPath* base = nullptr);
    // Over text in memory (copied).
    FXmlTreeParser(const char* text, int32_t length);
    ~FXmlTreeParser() override;

    // Hands out the description (the caller owns it); with finish, every
    // template is resolved first. Null once detached.
    UIDescription* detachTree(bool finish);
    UIDescription* getDescription() const { return description; }

    // The sections whose content is kept (the others are skipped).
    void setSectionMask(int32_t mask) { sectionMask = mask; }
    int32_t getSectionMask() const { return sectionMask; }

    bool startElement(const char* name, CmArray& attributes, bool isEmpty, void* context) override;
    bool endElement(const char* name, void* context) override;
    void characters(const char* text, int32_t length, void* context) override;
    // While the skin options keep comments: each becomes a "comment" element.
    void comment(const char* text, int32_t length, bool last, void* context) override;

private:
    // Parses the content of the element just started with the given state.
    bool parseContent(int32_t newSection, UIElement* newParent, bool skip, void* context);
    bool skipContent(bool isEmpty, void* context);
    // Files an accepted element; false when it could not be filed.
    bool add(UIElement* container, UIElement* element);
    bool insert(UIElement* container, UIElement* element);

    UIDescription* description;
    FMemoryStream* ownedInput = nullptr;
    int32_t section = kDocument;
    UIElement* parent = nullptr;
    int32_t sectionMask = kAllSections;
    bool skipping = false;
    int32_t nesting = 0;
    // Character data of a script, decoded when its run ends.
    std::string textBuffer;
    // The comment whose pieces are still arriving, owned by its parent.
    UIElement* pendingComment = nullptr;
};
