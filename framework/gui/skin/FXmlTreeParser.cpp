/*
 * Builds the description tree by recursion through the base tokenizer: startElement creates and
 * files an element, then parseContent calls parse again for what stands inside it. The position is
 * held in section, parent and skipping, which parseContent saves on the call stack and puts back,
 * so the other callbacks see the state of the content they stand in. Script text and comments
 * arrive in pieces and are joined in textBuffer and pendingComment. A tree that detachTree has not
 * handed out is released with the reader.
 */
#include "framework/gui/skin/FXmlTreeParser.h"

#include <new>
#include <vector>

#include "framework/core/FMemoryStream.h"
#include "framework/gui/skin/UIConditions.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UIDescriptionSkinSource.h"
#include "framework/gui/skin/UIHeaderElement.h"
#include "framework/gui/skin/UITagTable.h"
#include "framework/gui/window/UScheme.h"

namespace fxmltreeparser {

bool isBitmapKind(int32_t tag)
{
    return tag == UITag::kBitmap || tag == UITag::kFilmstrip || tag == UITag::kDBitmap
           || tag == UITag::kThemeBitmap || tag == UITag::kSection;
}

// Resources filed directly under "resources" wherever they stand.
bool isTopResource(int32_t tag)
{
    switch (tag) {
    case UITag::kCollection:
    case UITag::kCursor:
    case UITag::kAnimation:
    case UITag::kBitmapFont:
    case UITag::kShape:
    case UITag::kPreset:
    case UITag::kCustomSettings: return true;
    default: return false;
    }
}

// Answers null only when the stream cannot be allocated; null text or a length of 0 gives an empty
// stream. The caller owns the reference.
FMemoryStream* copyText(const char* text, int32_t length)
{
    auto* stream = new (std::nothrow) FMemoryStream;
    if (stream && text && length > 0)
        stream->write(text, length);
    if (stream)
        stream->rewind();
    return stream;
}

} // namespace fxmltreeparser

FXmlTreeParser::FXmlTreeParser(FStream* input, FFileSystem* archive, const FPath* base)
    : FXmlParser(input), description(new UIDescription)
{
    if (archive || base)
        description->setArchive(archive, base);
    setReportComments(UISkinOptions::isSet(UISkinOptions::kKeepComments));
}

FXmlTreeParser::FXmlTreeParser(const char* text, int32_t length)
    : FXmlParser(nullptr), description(new UIDescription), ownedInput(fxmltreeparser::copyText(text, length))
{
    // The base is constructed before ownedInput exists, so it starts without a stream and gets
    // this one here.
    setInput(ownedInput);
    setReportComments(UISkinOptions::isSet(UISkinOptions::kKeepComments));
}

FXmlTreeParser::~FXmlTreeParser()
{
    if (description)
        description->release();
    // Detaches the base from the stream before the reader gives up its own reference to it.
    setInput(nullptr);
    if (ownedInput)
        ownedInput->release();
}

UIDescription* FXmlTreeParser::detachTree(bool finish)
{
    UIDescription* result = description;
    // From here on the destructor has no description to release, and a further startElement call
    // stops the parse.
    description = nullptr;
    if (result && finish)
        result->resolveTemplates();
    return result;
}

// Runs the tokenizer over the inside of the element whose start tag was just read. The old state
// is put back on failure too, so what follows is judged by the section and parent of its own
// level.
bool FXmlTreeParser::parseContent(int32_t newSection, UIElement* newParent, bool skip, void* context)
{
    const int32_t oldSection = section;
    UIElement* oldParent = parent;
    const bool oldSkipping = skipping;
    section = newSection;
    parent = newParent;
    skipping = skip;
    const bool result = parse(context);
    section = oldSection;
    parent = oldParent;
    skipping = oldSkipping;
    return result;
}

bool FXmlTreeParser::skipContent(bool isEmpty, void* context)
{
    if (!isEmpty)
        parseContent(section, parent, true, context);
    return true;
}

bool FXmlTreeParser::add(UIElement* container, UIElement* element)
{
    return container && container->addChild(element);
}

bool FXmlTreeParser::insert(UIElement* container, UIElement* element)
{
    return container && container->insertChild(element);
}

bool FXmlTreeParser::startElement(const char* name, CmArray& attributes, bool isEmpty, void* context)
{
    if (!description)
        return false;
    // Stands before the skipping test, so skipped elements count as well. The outermost element
    // sees 0 and the 256th level sees 255; one level deeper sees 256 and is refused.
    if (nesting >= kMaxNesting) {
        setErrorCode(kErrorMalformed);
        return false;
    }
    // Lowers the count on every return path below. Content is parsed inside startElement, so the
    // count stays raised until the element is done.
    struct Level
    {
        int32_t& n;
        explicit Level(int32_t& n) : n(++n) {}
        ~Level() { --n; }
    } level(nesting);

    if (skipping)
        return skipContent(isEmpty, context);

    const int32_t tag = findTagIndex(name);
    UIElement* element = createElementForTag(tag);
    if (element)
        element->readAttributes(attributes);
    // An element that could not be made and one whose attributes leave it invalid end the same
    // way: left out with the content, while the parse goes on.
    if (!element || !element->isValid()) {
        delete element;
        return skipContent(isEmpty, context);
    }

    int32_t newSection = section;
    UIElement* container = nullptr; // where the element goes; none: discarded
    bool sorted = false;
    bool accepted = true;            // false: an error
    bool dropped = false;            // accepted, but kept nowhere (content skipped)
    bool variant = false;            // read-time conditional block

    switch (section) {
    case kDocument:
        switch (tag) {
        // The skin and templates elements leave newSection at kDocument, so what stands inside
        // them is judged by this same switch; that is how a template is reached within templates.
        case UITag::kSkin: break;
        case UITag::kHeader: newSection = kHeader; description->getHeader(); break;
        case UITag::kResources: newSection = kResources; description->getResources(); break;
        case UITag::kScheme: newSection = kScheme; description->getScheme(); break;
        case UITag::kScripts: newSection = kScripts; description->getScripts(); break;
        case UITag::kDefinitions: newSection = kDefinitions; description->getDefinitions(); break;
        case UITag::kTemplates: description->getTemplates(); break;
        case UITag::kCustomSettings:
            newSection = kResources;
            // With the section masked out the element is dropped before it is filed; otherwise it
            // would stay in the tree without its content.
            if (sectionMask & kResources) {
                container = description->getResources();
                sorted = true;
            } else {
                dropped = true;
            }
            break;
        case UITag::kTemplate:
            newSection = kTemplate;
            if (sectionMask & kTemplate) {
                container = description->getTemplates();
                sorted = true;
            } else {
                dropped = true;
            }
            break;
        case UITag::kVariant: variant = true; break;
        default: accepted = false; break;
        }
        break;
    case kHeader:
        if (tag == UITag::kInfo || tag == UITag::kInclude || tag == UITag::kBitmap || tag == UITag::kTranslations)
            container = description->getHeader();
        else
            accepted = false;
        break;
    case kResources:
        if (fxmltreeparser::isBitmapKind(tag)) {
            container = parent ? parent : description->getResources();
            sorted = parent == nullptr;
        } else if (fxmltreeparser::isTopResource(tag)) {
            container = description->getResources();
            sorted = true;
        } else if (tag == UITag::kArea) {
            container = parent;
            dropped = parent == nullptr;
        } else if (tag == UITag::kCustomItem || tag == UITag::kCustomGroup) {
            // Custom entries are filed only directly under custom settings; elsewhere in the
            // resources they are passed over without an error.
            dropped = !parent || parent->getTag() != UITag::kCustomSettings;
            container = dropped ? nullptr : parent;
        } else if (tag == UITag::kVariant) {
            variant = true;
        } else {
            accepted = false;
        }
        break;
    case kScheme:
        if (tag == UITag::kCursor || tag == UITag::kColor || tag == UITag::kSize || tag == UITag::kFont)
            container = description->getScheme();
        else
            accepted = false;
        break;
    case kTemplate:
        // Relies on the numbering in UITag: a tag numbered below kRow is refused inside a
        // template, so the position given to a new tag decides whether it may stand here.
        if (tag >= UITag::kRow)
            container = parent;
        else
            accepted = false;
        break;
    case kScripts:
        if (tag == UITag::kScript)
            container = description->getScripts();
        else
            accepted = false;
        break;
    case kDefinitions:
        if (tag == UITag::kDefine)
            container = description->getDefinitions();
        else if (tag == UITag::kVariant)
            variant = true;
        else
            accepted = false;
        break;
    default: accepted = false; break;
    }

    if (!accepted) {
        delete element;
        setErrorCode(kErrorUnexpectedTag);
        return false;
    }

    if (variant) {
        delete element;
        // The content stands in the enclosing section, unless the wizard denies the condition.
        auto* conditions = static_cast<UIConditions*>(context);
        const char* condition = getAttributeValue(attributes, "condition");
        // Without conditions in the context the block is kept; a missing condition attribute is
        // tested as empty text.
        if (conditions && !conditions->testCondition(condition ? condition : ""))
            return skipContent(isEmpty, context);
        // Passing the current parent on makes the block's children siblings of the elements around
        // it; the block itself leaves no trace in the tree.
        return isEmpty || parseContent(section, parent, false, context);
    }

    if (container) {
        // A refusal by the container is no error: the element still belongs to this method, which
        // deletes it and skips the content, as the children would have no parent.
        if (!(sorted ? insert(container, element) : add(container, element))) {
            delete element;
            element = nullptr;
            dropped = true;
        }
    } else {
        // Section elements and dropped elements stay out of the tree.
        delete element;
        // The null element becomes the new parent, which is how the section cases recognise the
        // top level of a section.
        element = nullptr;
    }
    if (isEmpty)
        return true;
    if (dropped)
        return skipContent(false, context);
    // kDocument is 0 and can never match a mask bit, so it is tested by itself. With a mask of 2
    // (kResources) the resources are read, while the header gives 2 & 1 = 0 and is skipped.
    if (newSection == kDocument || (sectionMask & newSection))
        return parseContent(newSection, element, false, context);
    parseContent(newSection, nullptr, true, context);
    return true;
}

bool FXmlTreeParser::endElement(const char* name, void* context)
{
    (void)name;
    (void)context;
    if (skipping || !description)
        return true;
    // The section in force decides, not the name; masked-out sections are skipped and never get
    // here. The default scheme changes while the parse is still running, so a later error does not
    // undo it.
    if (section == kScheme && description->hasSchemeEntries())
        if (UScheme* scheme = UScheme::getDefault()) {
            UISchemeElementAdapter entries(*description->getScheme(), *description);
            scheme->applySkinResources(&entries);
        }
    if (section == kHeader)
        description->loadTranslations();
    return true;
}

void FXmlTreeParser::characters(const char* text, int32_t length, void* context)
{
    (void)context;
    if (skipping || !parent || parent->getTag() != UITag::kScript)
        return;
    // A positive length adds a piece to the run; a call with length 0 closes it, and only then is
    // the text processed.
    if (length > 0) {
        textBuffer.append(text, size_t(length));
        return;
    }
    // Line breaks and blanks that end a run are the writer's layout (it
    // escapes the line breaks of the text itself), not script text.
    while (!textBuffer.empty()
           && (textBuffer.back() == ' ' || textBuffer.back() == '\t' || textBuffer.back() == '\r'
               || textBuffer.back() == '\n'))
        textBuffer.pop_back();
    if (textBuffer.empty())
        return;
    // Decoding waits for the whole run because a character reference may be split between two
    // pieces. It follows the trimming, so trailing blanks written as references are kept.
    std::vector<char> decoded(textBuffer.size() + 1);
    const int32_t n = decodeText(decoded.data(), textBuffer.data(), int32_t(textBuffer.size()));
    textBuffer.clear();
    if (n <= 0)
        return;
    // A script can have several runs, so the new text goes behind what is there; setText with the
    // new run alone would lose the earlier ones.
    const char* before = parent->getText();
    FString joined(before ? before : "");
    joined.append(decoded.data(), n);
    parent->setText(joined.text());
}

void FXmlTreeParser::comment(const char* text, int32_t length, bool last, void* context)
{
    (void)context;
    if (!description || skipping)
        return;
    const FString piece(text, length);
    if (pendingComment) {
        pendingComment->appendToName(piece.text());
    } else {
        UIElement* container = parent;
        if (!container)
            container = section == kResources ? description->getResources()
                        : section == kScheme  ? description->getScheme()
                                              : description->getRoot();
        auto* element = new (std::nothrow) UICommentElement(piece.text());
        if (element && !container->addChild(element)) {
            delete element;
            element = nullptr;
        }
        pendingComment = element;
    }
    if (!last || !pendingComment)
        return;
    // A blank comment is written as nothing: it would leave an element that
    // the written text does not give back.
    FString whole(pendingComment->getName());
    whole.trim();
    if (whole.isEmpty()) {
        // The comment is deleted only after its parent has let go of it; the parent would
        // otherwise keep a pointer to a deleted element.
        UIElement* container = pendingComment->getParent();
        if (container && container->removeChild(pendingComment))
            delete pendingComment;
    }
    pendingComment = nullptr;
}
