/*
 * Keeps a skin's element tree under one root and gives access by name to its sections, which are
 * located or made on demand and then cached in the root. Lookups search a section's direct
 * children, and attribute values are read and changed through the list an element writes rather
 * than through typed fields. File texts found in the tree become paths inside the skin before the
 * file system given to setArchive opens them, so cursors, presets and translations load only once
 * it is set. Saving walks the same tree recursively and, for a file target, builds the whole text
 * in memory first.
 */
#include "framework/gui/skin/UIDescription.h"

#include "framework/gui/skin/FScriptContext.h"

#include <new>
#include <string>
#include <vector>

#include "framework/core/FByteBuffer.h"
#include "framework/core/FMemoryStream.h"
#include "framework/core/FStream.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/foundation/FXmlParser.h"
#include "framework/foundation/FXmlWriter.h"
#include "framework/persistence/FFileSystem.h"
#include "framework/persistence/FPresetPool.h"
#include "framework/gui/draw/UColor.h"
#include "framework/gui/draw/UCursor.h"
#include "framework/gui/skin/FScriptContext.h"
#include "framework/gui/skin/UCustomViewLayouts.h"
#include "framework/gui/skin/UCustomViewSettings.h"
#include "framework/gui/skin/UIConditions.h"
#include "framework/gui/skin/UIHeaderElement.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/skin/UIAttributeNames.h"
#include "framework/gui/skin/UIDescriptionSkinSource.h"
#include "framework/gui/skin/UIResourceElement.h"
#include "framework/gui/skin/UIResourceObjects.h"
#include "framework/gui/skin/UITagTable.h"
#include "framework/gui/skin/UTranslationTable.h"
#include "platform/Paths.h"

namespace uidescription {

// Holds an attribute list for one scope and releases it on every way out, early returns included.
// Copying is disabled because two holders would release the same list twice.
struct OwnedList
{
    // Can be null when no list could be made, so users test it before dereferencing.
    CmArray* list = newAttributeList();
    OwnedList() = default;
    OwnedList(const OwnedList&) = delete;
    OwnedList& operator=(const OwnedList&) = delete;
    ~OwnedList()
    {
        if (list)
            list->release();
    }
};

// The key text of a translated attribute value.
void untranslate(CmArray& list, const char* name)
{
    // A missing or empty value, or one for which no key is found, stays as it is. Otherwise the
    // key text is copied before the list is changed, so the new value does not depend on the
    // pointer findKeyText answered.
    const char* value = getAttributeValue(list, name);
    if (!value || !*value)
        return;
    if (const char* key = findKeyText(value)) {
        FString copy(key);
        setAttributeValue(list, name, copy.text());
    }
}

// Elements that keep the translation of a text they read write its key text
// back, so a skin saved under another language keeps its keys.
void untranslateTexts(const UIElement& element, CmArray& list)
{
    // Views can carry two translated texts, the title and the tip; frames and custom items have
    // only their title turned back. Other elements are written with the text they hold.
    if (element.isTag(UITag::kView)) {
        untranslate(list, kAttrTitle);
        untranslate(list, kAttrTip);
    } else if (element.isTag(UITag::kFrame) || element.isTag(UITag::kCustomItem)) {
        untranslate(list, kAttrTitle);
    }
}

bool writeNewline(FStream& stream)
{
    // A short write counts as a failure: both bytes must have gone out.
    return stream.write("\r\n", 2) == 2;
}

} // namespace uidescription

// The root gets this description so that it can answer it through getDescription. No section
// exists yet; they appear as they are read in or asked for.
UIDescription::UIDescription() : root(new UISkinElement(this)) {}

UIDescription::~UIDescription()
{
    // The sections are children of the root and go with it, so the cached pointers must not be
    // deleted separately.
    delete root;
    if (fileSystem)
        fileSystem->removeReference();
}

void UIDescription::setArchive(FFileSystem* newFileSystem, const FPath* base)
{
    // The new reference is taken before the old one is dropped. If the same file system is set
    // again and this holds its last reference, the other order would destroy it before it is
    // stored.
    if (newFileSystem)
        newFileSystem->addReference();
    if (fileSystem)
        fileSystem->removeReference();
    fileSystem = newFileSystem;
    basePath.assign(base ? *base : FPath());
}

// Shared by the section getters. The cache parameter refers to one of the root's pointers, so
// assigning it is what makes later calls return at once. A getter therefore changes the tree when
// the section is missing: the new empty element becomes a child of the root and takes part in
// writing.
UIElement* UIDescription::section(UIElement*& cache, int32_t tag)
{
    if (cache)
        return cache;
    // The first child with the tag wins; a second section of the same kind is neither merged nor
    // looked at here.
    for (int32_t i = 0; i < root->countChildren(); ++i)
        if (root->getChild(i)->getTag() == tag)
            return cache = root->getChild(i);
    UIElement* created = createElementForTag(tag);
    // The root owns the element only if addChild succeeds; on failure it still belongs to this
    // method and has to be deleted.
    if (created && !root->addChild(created)) {
        delete created;
        created = nullptr;
    }
    // Null only when memory ran out.
    return cache = created;
}

UIElement* UIDescription::getHeader()
{
    return section(root->header, UITag::kHeader);
}

UIElement* UIDescription::getResources()
{
    return section(root->resources, UITag::kResources);
}

UIElement* UIDescription::getScheme()
{
    return section(root->scheme, UITag::kScheme);
}

UIElement* UIDescription::getTemplates()
{
    return section(root->templates, UITag::kTemplates);
}

UIElement* UIDescription::getScripts()
{
    return section(root->scripts, UITag::kScripts);
}

UIElement* UIDescription::getDefinitions()
{
    return section(root->definitions, UITag::kDefinitions);
}

// Takes over the element in any case: it becomes a child of the root or is destroyed. Passing null
// just removes the cached section. The replacement is appended, so it comes last among the root's
// children whatever place the old one had.
void UIDescription::replaceSection(UIElement*& cache, UIElement* element)
{
    if (cache) {
        // Detached before it is deleted, so the root never lists a destroyed child.
        root->removeChild(cache);
        delete cache;
        cache = nullptr;
    }
    if (element && root->addChild(element))
        cache = element;
    else
        delete element;
}

void UIDescription::setHeader(UIElement* element)
{
    replaceSection(root->header, element);
}

void UIDescription::setScheme(UIElement* element)
{
    replaceSection(root->scheme, element);
}

bool UIDescription::hasSchemeEntries() const
{
    return root->scheme && root->scheme->countChildren() > 0;
}

void UIDescription::resolveTemplates()
{
    // A description without templates stays without a templates section.
    UIElement* templates = root->templates;
    // Searches by hand instead of calling getTemplates, which would create the section. What is
    // found here is not cached.
    for (int32_t i = 0; !templates && i < root->countChildren(); ++i)
        if (root->getChild(i)->getTag() == UITag::kTemplates)
            templates = root->getChild(i);
    for (int32_t i = 0; templates && i < templates->countChildren(); ++i)
        if (templates->getChild(i)->getTag() == UITag::kTemplate)
            templates->getChild(i)->resolve();
}

// ---- Lookups ----

UIElement* UIDescription::findTemplate(const char* name)
{
    // The search runs with tag 0 and the kind is tested afterwards, so an element of that name
    // that is no template gives null. Sorted search relies on the children being in name order,
    // which is why merge inserts templates by name.
    UIElement* e = UIElement::findSorted(getTemplates()->getChildren(), name, 0);
    return e && e->getTag() == UITag::kTemplate ? e : nullptr;
}

UIElement* UIDescription::findBitmapResource(const char* name)
{
    // Like the template lookup, this needs the resources kept in name order; appending a resource
    // out of order could hide it from the search.
    return UIElement::findSorted(getResources()->getChildren(), name, UITag::kBitmap);
}

UIElement* UIDescription::findShapeResource(const char* name)
{
    return UIElement::findSorted(getResources()->getChildren(), name, UITag::kShape);
}

UCustomViewSettings* UIDescription::getCustomSettings(const char* name)
{
    return UCustomViewSettings::fromResource(*this, name);
}

UCustomViewLayouts* UIDescription::getCustomLayouts(const char* prefix)
{
    return UCustomViewLayouts::fromDescription(*this, prefix);
}

namespace uidescription {

// The first direct child of that name passing the tag test, in order.
UIElement* findInOrder(UIElement* section, const char* name, int32_t tag)
{
    // Walks from the front because colours, defines, infos and scripts are appended rather than
    // sorted. With duplicate names the first match is used, and a null section simply gives null.
    for (int32_t i = 0; section && i < section->countChildren(); ++i) {
        UIElement* e = section->getChild(i);
        if (elementNamesEqual(e->getName().text(), name) && e->isTag(tag))
            return e;
    }
    return nullptr;
}

} // namespace uidescription

UIElement* UIDescription::findScriptElement(const char* name)
{
    return uidescription::findInOrder(getScripts(), name, UITag::kScript);
}

UIScript* UIDescription::findScript(const char* name)
{
    if (!UIScriptContext::getCurrent())
        return nullptr;
    // The cast relies on findScriptElement passing only elements that answer to the script tag.
    auto* element = static_cast<UIScriptElement*>(findScriptElement(name));
    if (!element)
        return nullptr;
    // A script compiled earlier is reused, so its source is compiled again only if the last
    // attempt left nothing in the element.
    if (auto* compiled = cmCast<UIScript>(element->getCompiledScript()))
        return compiled;
    // Names the source after the skin and the script: base path "skins/a" and script "onLoad" give
    // "skins/a@onLoad". The string must outlive the compile call, since info holds only a pointer
    // to its text.
    FString source(basePath.getFullPathText());
    source.appendString("@");
    source.appendString(name);
    ScriptSourceInfo info;
    info.sourceName = source.text();
    void* handle = UIScriptContext::getCurrent()->compile(element->getText(), -1, &info);
    if (!handle)
        return nullptr;
    auto* script = new (std::nothrow) UIScript(handle);
    if (!script)
        return nullptr;
    element->setCompiledScript(script);
    script->release(); // the element keeps its own
    return script;
}

void UIDescription::runOnLoad()
{
    if (UIScriptContext::getCurrent())
        if (UIScript* script = findScript("onLoad"))
            script->execute(nullptr);
}

bool UIDescription::findColor(const char* name, UColor& out)
{
    UIElement* e = uidescription::findInOrder(getScheme(), name, UITag::kColor);
    FString text;
    // Parsed into a local first, so that a missing or unreadable value leaves the caller's colour
    // untouched.
    UColor color;
    if (!e || !getElementAttribute(e, kAttrValue, text) || !UColor::parse(text.text(), color))
        return false;
    out = color;
    return true;
}

bool UIDescription::findDefine(const char* name, int32_t& out)
{
    UIElement* e = uidescription::findInOrder(getDefinitions(), name, UITag::kDefine);
    if (!e)
        return false;
    // Unlike findColor, an existing define counts as found even without a value attribute; the
    // caller then gets 0.
    FString text;
    int32_t value = 0;
    if (getElementAttribute(e, kAttrValue, text))
        scanSkinInt(text.text(), value);
    out = value;
    return true;
}

UIElement* UIDescription::findHeaderInfo(const char* name)
{
    // Looks at the cached header pointer only, so it finds nothing until getHeader or setHeader
    // has filled it. Calling getHeader here would create a header as a side effect of asking.
    if (!root->header)
        return nullptr;
    return uidescription::findInOrder(root->header, name, UITag::kInfo);
}

void UIDescription::setColor(const char* name, const UColor& color)
{
    UIElement* scheme = getScheme();
    if (!scheme)
        return;
    UIElement* e = uidescription::findInOrder(scheme, name, UITag::kColor);
    if (!e) {
        e = createElementForTag(UITag::kColor);
        if (!e)
            return;
        // Named before it is added, so the element is complete when it enters the tree. An
        // existing colour skips this block and only has its value changed below.
        e->setName(name);
        if (!scheme->addChild(e)) {
            delete e;
            return;
        }
    }
    FString text;
    color.toString(text);
    setElementAttribute(e, kAttrValue, text.text());
}

void UIDescription::storeScheme(UScheme* scheme)
{
    // Falls back to the default scheme, which can itself be null; in that case the section is left
    // as it was.
    if (!scheme)
        scheme = UScheme::getDefault();
    UIElement* section = getScheme();
    if (!scheme || !section)
        return;
    // The adapter presents the scheme section as the target of the three exports, so colours,
    // metrics and fonts end up as elements of this description.
    UISchemeElementAdapter entries(*section, *this);
    scheme->exportColors(&entries, true);
    scheme->exportMetrics(&entries, true);
    scheme->exportFonts(&entries, true);
}

bool UIDescription::getHeaderInfo(const char* name, FString& out)
{
    if (!root->header)
        return false;
    // An info takes precedence over a bitmap of the same name: the path is answered only when no
    // info matches.
    if (UIElement* info = uidescription::findInOrder(root->header, name, UITag::kInfo)) {
        getElementAttribute(info, kAttrValue, out);
        return true;
    }
    if (UIElement* bitmap = uidescription::findInOrder(root->header, name, UITag::kBitmap)) {
        getElementAttribute(bitmap, kAttrPath, out);
        return true;
    }
    return false;
}

UBitmap* UIDescription::getPreviewBitmap()
{
    if (!root->header)
        return nullptr;
    UIElement* e = uidescription::findInOrder(root->header, "Preview-Bitmap", UITag::kBitmap);
    return e ? UIResourceObjects(*this).getBitmapOfNode(e, true) : nullptr;
}

bool UIDescription::setHeaderInfo(const char* name, const char* value, bool create)
{
    // The header section is created here even when create is false; that flag governs only whether
    // a missing info is added.
    UIElement* header = getHeader();
    if (!header)
        return false;
    UIElement* info = uidescription::findInOrder(header, name, UITag::kInfo);
    if (!info) {
        if (!create || !(info = createElementForTag(UITag::kInfo)))
            return false;
        info->setName(name);
        if (!header->addChild(info)) {
            delete info;
            return false;
        }
    }
    setElementAttribute(info, kAttrValue, value);
    return true;
}

namespace uidescription {

// Appends a path for each header child of exactly this tag that names a file. An element is
// skipped by its condition only when conditions are asked for, its text is not empty and a current
// UIConditions rejects it. The count answered is that of the whole list, including anything it
// held before the call.
int32_t collectFiles(UIElement* header, CmContainer& list, int32_t tag, bool conditional)
{
    for (int32_t i = 0; header && i < header->countChildren(); ++i) {
        UIElement* e = header->getChild(i);
        FString file;
        if (e->getTag() != tag || !UIDescription::getElementAttribute(e, kAttrFile, file) || file.isEmpty())
            continue;
        FString condition;
        if (conditional && UIDescription::getElementAttribute(e, kAttrCondition, condition) && !condition.isEmpty())
            if (UIConditions* conditions = UIConditions::getCurrent())
                if (!conditions->testCondition(condition.text()))
                    continue;
        // A file named outside the skin is not followed.
        if (FPath* path = UIDescription::makeSkinPath(file.text()))
            if (!list.add(path))
                path->removeReference();
    }
    return list.count();
}

} // namespace uidescription

int32_t UIDescription::getIncludes(CmContainer& list)
{
    if (!root->header)
        return 0;
    return uidescription::collectFiles(root->header, list, UITag::kInclude, true);
}

int32_t UIDescription::getTranslations(CmContainer& list)
{
    if (!root->header)
        return 0;
    return uidescription::collectFiles(root->header, list, UITag::kTranslations, false);
}

void UIDescription::loadSchemeCursors()
{
    if (!fileSystem)
        return;
    UIElement* scheme = getScheme();
    for (int32_t i = 0; scheme && i < scheme->countChildren(); ++i) {
        if (scheme->getChild(i)->getTag() != UITag::kCursor)
            continue;
        auto* element = static_cast<UICursorElement*>(scheme->getChild(i));
        FStream* stream = openSkinFile(element->getPath().text(), kOpenReadShared);
        if (!stream)
            continue;
        // The creating reference is dropped once the element has been given the cursor. The stream
        // is closed whether or not a cursor could be made from it.
        if (UCursor* cursor = UCursor::createFromStream(*stream)) {
            element->setCursor(cursor);
            cursor->release();
        }
        closeSkinFile(stream);
    }
}

namespace {

bool listHoldsPreset(FPresetList& list, const char* name)
{
    for (int32_t i = 0; i < list.getPresetCount(); ++i) {
        // Entries without a name are passed over, since they cannot match.
        const char* held = list.getPresetName(i);
        if (held && FString(held).compare(name) == 0)
            return true;
    }
    return false;
}

} // namespace

void UIDescription::loadPresets()
{
    if (!fileSystem)
        return;
    UIElement* resources = getResources();
    for (int32_t i = 0; resources && i < resources->countChildren(); ++i) {
        if (resources->getChild(i)->getTag() != UITag::kPreset)
            continue;
        auto* element = static_cast<UIPresetElement*>(resources->getChild(i));
        FStream* stream = openSkinFile(element->getPath().text(), kOpenReadShared);
        if (!stream)
            continue;
        // The element's data serves twice: it is handed to the reader here and names the pool list
        // further down.
        CmObject* preset = readPresetDocument(stream, element->getData().text());
        closeSkinFile(stream);
        if (!preset)
            continue;
        const char* name = element->getName().text();
        // The list is looked up only after the file was read, so a preset with no list to go to
        // must give up its reference below.
        FPresetList* list = FPresetPool::getGlobal().getList(element->getData().text(), FPresetList::kInPool);
        // Modifiable presets live on in the pool's file, and a reload reads
        // the skin again: adding each time would pile up copies.
        if (!list || listHoldsPreset(*list, name)) {
            preset->removeReference();
            continue;
        }
        // The third argument is false for elements flagged as temporary and true for the others.
        list->addPreset(preset, name, (element->getFlags() & UIPresetElement::kTemporary) == 0, -1);
    }
}

void UIDescription::loadAllResources()
{
    UIResourceObjects(*this).preloadResources();
    // Called for its effect: the bitmap stays with its element, so the result is not needed here.
    getPreviewBitmap();
}

void UIDescription::loadTranslations()
{
    if (!fileSystem)
        return;
    CmArray paths;
    // With ownership set, the list releases the collected paths when it goes out of scope, also
    // for files skipped by continue.
    paths.setOwnership(CmContainer::kOwned);
    getTranslations(paths);
    for (int32_t i = 0; i < paths.count(); ++i) {
        auto* path = static_cast<FPath*>(paths.at(i));
        const int64_t size = fileSystem->getFileSize(path);
        // A translation file is text of a few hundred kilobytes; more is no translation file.
        if (size <= 0 || size > kMaxTranslationFileSize)
            continue;
        int32_t error = 0;
        FStream* stream = fileSystem->openStream(path, kOpenRead, &error);
        if (!stream)
            continue;
        // The size check above bounds this allocation. It also keeps the narrowing to int32_t
        // below exact: the limit is 64 << 20, or 67108864 bytes, far below the int32_t maximum.
        std::vector<char> buffer(size_t(size), 0);
        // The read may deliver fewer bytes than the size promised, so only the count actually read
        // is passed on.
        const int64_t got = stream->read(buffer.data(), size);
        if (got > 0)
            UTranslationTable::instance().loadText(buffer.data(), int32_t(got), true);
        fileSystem->closeStream(stream);
    }
}

namespace uidescription {

// Moves every child of one section into another, appended or by name.
void moveChildren(UIElement* from, UIElement* to, bool sorted)
{
    if (!from)
        return;
    // Takes the first child until none is left, because removing shifts the rest. A removed child
    // belongs to nobody until the target accepts it; without a target, or when it is refused, it
    // is deleted. Source and target must differ, or an appended child would come round again
    // forever.
    while (from->countChildren() > 0) {
        UIElement* child = from->getChild(0);
        from->removeChild(child);
        if (!to || !(sorted ? to->insertChild(child) : to->addChild(child)))
            delete child;
    }
}

} // namespace uidescription

void UIDescription::merge(UIDescription* other)
{
    // Merging with itself is refused, as moving children from a section into the same one would
    // not end.
    if (!other || other == this)
        return;
    // Templates and resources go in by name because their lookups search sorted children; the
    // other sections keep their order and are appended to. Existing entries come first there, so
    // for a name present in both, findInOrder keeps finding this description's own.
    uidescription::moveChildren(other->getHeader(), getHeader(), false);
    uidescription::moveChildren(other->getTemplates(), getTemplates(), true);
    uidescription::moveChildren(other->getResources(), getResources(), true);
    uidescription::moveChildren(other->getScheme(), getScheme(), false);
    uidescription::moveChildren(other->getDefinitions(), getDefinitions(), false);
    // Uses up the caller's reference, so the caller must not touch the other description
    // afterwards unless it holds another one.
    other->release();
}

bool UIDescription::getElementAttribute(UIElement* element, const char* name, FString& out)
{
    uidescription::OwnedList attributes;
    if (!element || !attributes.list)
        return false;
    // The element writes its full attribute list just to have one value picked out, so a loop
    // needing several attributes repeats that work. The value points into the list and is copied
    // to out before the list is released.
    element->writeAttributes(*attributes.list);
    const char* value = getAttributeValue(*attributes.list, name);
    if (!value)
        return false;
    out.assign(value);
    return true;
}

void UIDescription::setElementAttribute(UIElement* element, const char* name, const char* value)
{
    uidescription::OwnedList attributes;
    if (!element || !attributes.list)
        return;
    // The list is filled with the current attributes first, so that reading it back changes the
    // one value and hands the element its others again.
    element->writeAttributes(*attributes.list);
    setAttributeValue(*attributes.list, name, value);
    element->readAttributes(*attributes.list);
}

// Works on the text alone, without asking the file system. For example, "images\old\..\./a.png"
// becomes "images/a.png", while "images/../../a.png" gives null because the second ".." finds no
// part left to remove. The caller owns the reference to the path.
FPath* UIDescription::makeSkinPath(const char* text)
{
    if (!text || !*text)
        return nullptr;
    std::string path(text);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    // A drive letter or a leading separator names a place outside the skin.
    if (path[0] == '/' || (path.size() >= 2 && path[1] == ':'))
        return nullptr;
    std::vector<std::string> parts;
    size_t start = 0;
    // The condition includes start == size, so a text ending in a separator runs once more with an
    // empty part, which is dropped. The step to end + 1 then passes the size and ends the loop.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (parts.empty())
                return nullptr;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    // Texts such as "." or "a/.." reduce to nothing and name no file.
    if (parts.empty())
        return nullptr;
    std::string joined;
    for (const std::string& part : parts)
        joined += (joined.empty() ? "" : "/") + part;
    return new (std::nothrow) FPath(joined.c_str(), kPathFile);
}

FStream* UIDescription::openSkinFile(const char* text, int32_t mode)
{
    if (!fileSystem)
        return nullptr;
    FPath* path = makeSkinPath(text);
    if (!path)
        return nullptr;
    int32_t error = 0;
    FStream* stream = fileSystem->openStream(path, mode, &error);
    // The path was needed only for the call, so its reference is dropped whether or not the stream
    // opened.
    path->removeReference();
    return stream;
}

void UIDescription::closeSkinFile(FStream* stream)
{
    // Goes through the current file system, so a stream should be closed before setArchive
    // replaces the one that opened it.
    if (stream && fileSystem)
        fileSystem->closeStream(stream);
}

int64_t UIDescription::getSkinFileSize(const char* text)
{
    if (!fileSystem)
        return 0;
    FPath* path = makeSkinPath(text);
    if (!path)
        return 0;
    const int64_t size = fileSystem->getFileSize(path);
    path->removeReference();
    return size;
}

// ---- Writing XML ----

bool UIDescription::writeElementXml(FXmlWriter& writer, UIElement* element)
{
    if (!element)
        return false;
    // Comments keep their text in the name and are written without attributes or children.
    if (element->getTag() == UITag::kComment)
        return writer.writeComment(element->getName().text());
    uidescription::OwnedList attributes;
    if (!attributes.list)
        return false;
    // Translated texts are turned back in this temporary list only; the element itself keeps what
    // it shows.
    element->writeAttributes(*attributes.list);
    if (UISkinOptions::isSet(UISkinOptions::kTranslate))
        uidescription::untranslateTexts(*element, *attributes.list);
    const char* tagName = getTagName(element->getTag());
    const char* text = element->getText();
    // Only a null text gives the short closed form. An empty but present text still gets separate
    // start and end tags.
    if (element->countChildren() == 0 && !text)
        return writer.startElement(tagName, attributes.list, true);
    if (!writer.startElement(tagName, attributes.list, false))
        return false;
    bool written = true;
    if (text && *text) {
        // Escaped, so that markup characters in a script read back as text.
        FByteBuffer escaped;
        FXmlWriter::writeEscaped(escaped, text);
        // Adds the terminating zero, since writeText receives the buffer as a plain character
        // pointer.
        escaped.append(reinterpret_cast<const uint8_t*>(""), 1);
        written = writer.writeText(reinterpret_cast<const char*>(escaped.getData()), 1) == kResultOk;
    }
    // The recursive call stands before "&& written" so that it runs even after an earlier failure.
    // Siblings are still written and the end tag still matches its start tag, while the failure
    // stays recorded in the result.
    for (int32_t i = 0; i < element->countChildren(); ++i)
        written = writeElementXml(writer, element->getChild(i)) && written;
    return writer.endElement(tagName) == kResultOk && written;
}

bool UIDescription::writeXml(FStream& stream, UIWriteObserver* observer)
{
    if (observer)
        observer->writeStarting(this);
    FXmlWriter writer(&stream);
    bool written = true;
    for (int32_t i = 0; i < root->countChildren(); ++i) {
        UIElement* child = root->getChild(i);
        if (child->getTag() == UITag::kTemplates) {
            // Templates are written directly at the top level without an element for their
            // section. Two templates produce three line breaks: one after each and one more after
            // the group; an empty section produces nothing.
            for (int32_t j = 0; j < child->countChildren(); ++j)
                written = writeElementXml(writer, child->getChild(j)) && uidescription::writeNewline(stream) && written;
            if (child->countChildren() > 0)
                written = uidescription::writeNewline(stream) && written;
        } else {
            written = writeElementXml(writer, child) && uidescription::writeNewline(stream) && written;
        }
    }
    // The stream's own state is checked last, so an error it recorded counts even if the single
    // calls reported success.
    written = stream.isOk() && written;
    if (observer)
        observer->writeFinished(this, written);
    return written;
}

bool UIDescription::saveToFile(const FPath& path, UIWriteObserver* observer)
{
    // Nothing touches the target until the full text exists in memory, so a failure while writing
    // elements leaves the disk alone. The observer hears about this buffer: its writeFinished
    // comes before the file is written and says nothing about that step.
    FMemoryStream buffer;
    if (!writeXml(buffer, observer))
        return false;
    FString fullPath;
    if (!path.getFullPath(fullPath) || fullPath.isEmpty())
        return false;
    return platform::writeFileAtomically(fullPath.text(),
                                         std::string_view(reinterpret_cast<const char*>(buffer.getData()),
                                                          size_t(buffer.getSize())));
}

void UIDescription::formatElementLine(UIElement* element, FString& out)
{
    // Cleared first, so a null element yields an empty text instead of what out held before. If no
    // attribute list can be made, the line still shows the bare tag.
    out.assign("");
    if (!element)
        return;
    uidescription::OwnedList attributes;
    if (attributes.list)
        element->writeAttributes(*attributes.list);
    out.append("<");
    out.append(getTagName(element->getTag()));
    for (int32_t i = 0; attributes.list && i < attributeCount(*attributes.list); ++i) {
        const char* value = attributeValueAt(*attributes.list, i);
        if (!value || !*value)
            continue;
        out.append(" ");
        out.append(attributeNameAt(*attributes.list, i));
        out.append("=\"");
        out.append(value);
        out.append("\"");
    }
    out.append("/>");
}
