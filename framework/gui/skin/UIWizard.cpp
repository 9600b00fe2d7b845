/*
 * Reads skin XML into a UIDescription tree, keeps it with the conditions and variables that steer
 * it, and walks element trees to build views. Skin loads pass through readDescription, which also
 * merges includes, and then install, which replaces the held tree; added text goes through
 * mergeOrAdopt. buildChildren recurses through the block methods, which bind variables or add
 * conditions before descending and take them back afterwards. The current wizard is global state
 * that the hooks, the template builder, the conditions and the skin source share.
 */
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/skin/UICompiledSkin.h"

#include <algorithm>

#include <cstring>
#include <new>
#include <string>

#include "framework/core/CmString.h"
#include "framework/core/FFileType.h"
#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/draw/URect.h"
#include "framework/gui/draw/UResourceRef.h"
#include "framework/gui/skin/FXmlTreeParser.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UIDescriptionSkinSource.h"
#include "framework/gui/skin/UIForElement.h"
#include "framework/gui/skin/UIFrameElement.h"
#include "framework/gui/skin/UITemplateElement.h"
#include "framework/gui/skin/UTranslationTable.h"
#include "framework/gui/skin/UViewClass.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/window/UPluginEditor.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UView.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FResourceArchive.h"
#include "framework/persistence/FVFileSystem.h"

namespace uiwizard {

// Set and read on the GUI thread only.
UIWizard* current = nullptr;

UTranslatedString invalidSkinFile("Invalid Skin File!");

// Does nothing unless the option is set and a default scheme exists. Callers run it before reading
// a skin, so that colours the skin sets are applied over the system's and not overwritten by them.
void updateSchemeFromSystem()
{
    if (!UISkinOptions::isSet(UISkinOptions::kUpdateScheme))
        return;
    if (UScheme* scheme = UScheme::getDefault())
        scheme->updateFromSystem();
}

// The parser's message and position as the wizard keeps them: no message
// after a parse that succeeded.
void takeErrors(const FXmlParser& parser, FString& text, FString& position)
{
    // The text is cleared on success, so a message from an earlier failed parse does not linger.
    // The position is formatted in both cases.
    text.assign(parser.getErrorCode() == FXmlParser::kNoError ? "" : parser.getErrorText());
    parser.formatErrorLine(position);
}

// Named colours that the program changes are kept in the skin as well.
void writeDescriptionColor(const char* name, const UColor& color)
{
    if (UIDescription* description = UIWizard::instance()->getDescription())
        description->setColor(name, color);
}

bool installSchemeHooks()
{
    UScheme::skinHooks.setDescriptionColor = &writeDescriptionColor;
    return true;
}

// The initialiser is what matters here: it registers the hook during static initialisation, and
// the constant itself is not read.
[[maybe_unused]] const bool schemeHooksInstalled = installSchemeHooks();

// A plug-in editor reloading the skin (the window layer asks through its hook).
bool reloadCurrentSkin()
{
    UIWizard* wizard = UIWizard::getCurrent();
    return (wizard ? wizard : UIWizard::instance())->reloadDescription();
}
// The comma expression turns the registration call into an initialiser, whatever that call
// returns.
[[maybe_unused]] const bool skinReloaderInstalled = (UPluginEditor::setSkinReloader(&reloadCurrentSkin), true);

} // namespace uiwizard

// ---- UIWizardVariable ----

UIWizardVariable::~UIWizardVariable()
{
    value.setInt(0);
}

// ---- UIWizard ----

UIWizard::UIWizard() : conditions(0, 10)
{
    // The lists own their entries. The first wizard to be made while none is current becomes the
    // current one.
    conditions.setOwnership(CmContainer::kOwned);
    variables.setOwnership(CmContainer::kOwned);
    if (!uiwizard::current)
        setCurrent(this);
}

// The copy shares the description by reference count and does not duplicate the tree. A deferred
// load still waiting in the source is not taken over.
UIWizard::UIWizard(const UIWizard& other)
    : CmObject(other), UIConditions(), USkinSource(), description(other.description), errorText(other.errorText),
      errorPosition(other.errorPosition), conditions(other.conditions), variables(other.variables),
      substitution(other.substitution), schemeOverride(other.schemeOverride), skinPath(other.skinPath),
      skinArchive(other.skinArchive)
{
    conditions.setOwnership(CmContainer::kOwned);
    variables.setOwnership(CmContainer::kOwned);
    if (description)
        description->addReference();
    if (!uiwizard::current)
        setCurrent(this);
}

UIWizard::~UIWizard()
{
    // Cleared so that neither the global pointer nor the three interfaces registered in setCurrent
    // keep pointing at a destroyed wizard.
    if (uiwizard::current == this)
        setCurrent(nullptr);
    if (description)
        description->release();
    description = nullptr;
}

UIWizard* UIWizard::instance()
{
    // Never replaced and never destroyed: observers and views reach it up to the end.
    static UIWizard* const wizard = new UIWizard;
    return wizard;
}

UIWizard* UIWizard::getCurrent()
{
    return uiwizard::current;
}

// The four pointers must change together: code that reaches the wizard through one of its
// interfaces has to see the same object as getCurrent. Null is allowed and leaves no current
// wizard.
void UIWizard::setCurrent(UIWizard* wizard)
{
    uiwizard::current = wizard;
    IViewTemplateBuilder::setCurrent(wizard);
    UIConditions::setCurrent(wizard);
    USkinSource::setCurrent(wizard);
}

// ---- The description ----

void UIWizard::runDeferredLoad() const
{
    // A description that is already there wins, and the waiting load then stays unused. With
    // neither a description nor a load there is nothing to do.
    if (description || !deferredLoad)
        return;
    // Taken first: the load reads the description itself.
    const std::function<void()> load = std::move(deferredLoad);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly. Otherwise
    // the nested call made by the load could run it a second time.
    deferredLoad = nullptr;
    load();
}

bool UIWizard::hasDescription() const
{
    runDeferredLoad();
    return description != nullptr;
}

// Creates an empty description when there is none after the deferred load, so callers get null
// only when memory runs out. hasDescription asks the same question without creating one.
UIDescription* UIWizard::getDescription()
{
    runDeferredLoad();
    if (!description)
        description = new (std::nothrow) UIDescription;
    return description;
}

void UIWizard::setDescription(UIDescription* newDescription)
{
    // install takes over one reference, so one is added here for the caller to keep its own.
    // Adding it before the old description is released also makes it harmless to set the
    // description already held.
    if (newDescription)
        newDescription->addReference();
    install(newDescription);
}

// Takes over the caller's reference and releases the old description. Null just leaves the wizard
// without one. Observers are not told here; the loading methods do that once their own state is up
// to date.
void UIWizard::install(UIDescription* newDescription)
{
    if (description)
        description->release();
    description = newDescription;
    if (!description)
        return;
    description->loadPresets();
    description->runOnLoad();
    if (description->hasSchemeEntries())
        description->loadSchemeCursors();
}

void UIWizard::mergeOrAdopt(UIDescription* other)
{
    if (!other)
        return;
    // An existing description takes in the new tree and stays the same object. Without one the
    // tree itself is adopted along with its reference, and its on-load step runs, but not the
    // presets and cursors that install handles.
    if (description) {
        description->merge(other);
    } else {
        description = other;
        description->runOnLoad();
    }
}

bool UIWizard::isDescriptionFile(const FNPath& path)
{
    static const FFileType xml("XML File", nullptr, "xml", nullptr, "text/xml");
    FNPath copy(path);
    return copy.getFileType().matches(xml);
}

// An XML file is opened through its folder, so that files beside it can be reached, and the
// description path is the bare file name. A resource archive is opened itself and its description
// is "skin.xml". On success the caller owns one reference to each output; on failure both outputs
// are null.
bool UIWizard::openSkinFileSystem(const FNPath& path, FFileSystem*& fileSystem, FPath*& descriptionPath)
{
    fileSystem = nullptr;
    descriptionPath = nullptr;
    FNPath skin(path);
    const FFileType& type = skin.getFileType();
    FVFileSystem* files = nullptr;
    if (isDescriptionFile(skin)) {
        FNPath folder(skin);
        if (!folder.ascend())
            return false;
        files = new (std::nothrow) FVFileSystem(&folder, true);
        descriptionPath = files ? new (std::nothrow) FPath(skin.getName().text(), kPathFile) : nullptr;
    } else if (type.matches(FResourceArchive::getFileType())) {
        files = new (std::nothrow) FVFileSystem(&skin, true);
        descriptionPath = files ? new (std::nothrow) FPath("skin.xml", kPathFile) : nullptr;
    }
    // Reached for an unknown file type, a failed allocation and a file system that could not open
    // its target. Whatever was made by then is given back.
    if (!files || !descriptionPath || !files->hasInner()) {
        if (files)
            files->release();
        if (descriptionPath)
            descriptionPath->release();
        descriptionPath = nullptr;
        return false;
    }
    fileSystem = files;
    return true;
}

// Parses one description file and, when the option is set, the files it includes, by calling
// itself with a greater depth. One failing include fails the whole read. The result carries a
// reference for the caller; null means failure.
UIDescription* UIWizard::readDescription(FFileSystem* archive, FPath* path, int32_t depth)
{
    // The depth limit also ends files that include each other in a circle: the innermost call
    // returns null, and that failure travels up to the outermost file.
    if (depth >= kMaxIncludeDepth || !archive || !path)
        return nullptr;
    int32_t error = 0;
    FStream* stream = archive->openStream(path, kOpenRead, &error);
    if (!stream)
        return nullptr;
    // Once per skin, before parsing; doing it again for an include would undo scheme changes made
    // by the files read so far.
    if (depth == 0)
        uiwizard::updateSchemeFromSystem();

    UIDescription* tree = nullptr;
    {
        FXmlTreeParser parser(stream, archive, path);
        bool read = parser.parse(static_cast<UIConditions*>(this));
        if (read) {
            tree = parser.detachTree(false);
            read = tree != nullptr;
        }
        if (read) {
            // Recorded before the includes are listed and merged, so the tree already knows the
            // archive and path it was read from.
            tree->setArchive(archive, path);
            if (UISkinOptions::isSet(UISkinOptions::kFollowIncludes)) {
                CmArray includes;
                includes.setOwnership(CmContainer::kOwned);
                tree->getIncludes(includes);
                for (int32_t i = 0; i < includes.count(); ++i) {
                    UIDescription* included = readDescription(archive, static_cast<FPath*>(includes.at(i)), depth + 1);
                    if (!included) {
                        read = false;
                        break;
                    }
                    tree->merge(included);
                }
            }
        }
        // The including file's own parse, not that of a failing include.
        uiwizard::takeErrors(parser, errorText, errorPosition);
        if (!read && tree) {
            tree->release();
            tree = nullptr;
        }
    }
    // The inner block has ended by now, so the parser that reads from the stream is destroyed
    // before the stream is closed.
    archive->closeStream(stream);
    // Templates may refer to others in an included file, so they are resolved once, by the
    // outermost call, after the merging is complete.
    if (tree && depth == 0)
        tree->resolveTemplates();
    return tree;
}

bool UIWizard::loadSkin(UResourceRef& reference)
{
    FMemoryStream* stream = reference.openResourceStream();
    if (!stream)
        return false;
    auto* archive = new (std::nothrow) FResourceArchive(stream);
    // Gives back the reference from openResourceStream, also when the archive could not be
    // allocated.
    stream->release();
    if (!archive)
        return false;
    bool loaded = false;
    if (archive->open()) {
        FPath path("skin.xml", kPathFile);
        if (UIDescription* read = readDescription(archive, &path, 0)) {
            install(read);
            loaded = true;
        }
    }
    archive->release();
    // Skin bitmaps and schemes fetch the new skin's pictures.
    if (loaded)
        notifyObservers();
    return loaded;
}

bool UIWizard::loadSkinFromPath(const FNPath& path)
{
    FFileSystem* fileSystem = nullptr;
    FPath* descriptionPath = nullptr;
    if (!openSkinFileSystem(path, fileSystem, descriptionPath)) {
        // No parser ran, so the message is set here by hand; errorPosition keeps its former value.
        errorText.assign(uiwizard::invalidSkinFile.getText());
        return false;
    }
    UIDescription* read = readAndInstall(fileSystem, descriptionPath);
    if (!read)
        return false;
    // The path and archive are remembered for reloadDescription, which compares the archive to
    // tell whether the description came from this file. An empty path rules out opening the file
    // again.
    if (!path.getFullPath(skinPath))
        skinPath = FString();
    skinArchive = read->getArchive();
    notifyObservers();
    return true;
}

// Tries the compiled copy first and falls back to the skin itself, which is then compiled for the
// next time. The result is true once the skin is installed, whatever becomes of saving the copy.
bool UIWizard::loadSkinFromPathCached(const FNPath& path)
{
    loadedFromCache = false;
    // Before the read, as for the skin's own files: the compiled copy puts
    // its scheme's colours into the global scheme as it is read.
    uiwizard::updateSchemeFromSystem();
    if (UIDescription* cached = loadCompiledSkin(path, false)) {
        install(cached);
        notifyObservers();
        loadedFromCache = true;
        return true;
    }
    if (!loadSkinFromPath(path))
        return false;
    saveCompiledSkin(*getDescription(), path);
    return true;
}

bool UIWizard::loadDescriptionResource(UResourceRef& reference, bool merge)
{
    FMemoryStream* stream = reference.openResourceStream();
    if (!stream)
        return false;
    // A merge only adds to the skin in use, so resetting the scheme to the system's colours there
    // would lose that skin's own.
    if (!merge)
        uiwizard::updateSchemeFromSystem();
    FXmlTreeParser parser(stream);
    stream->release();
    const bool read = parser.parse(static_cast<UIConditions*>(this));
    // Taken before the early return, so a failed parse leaves its message and line for
    // showValidationError.
    uiwizard::takeErrors(parser, errorText, errorPosition);
    if (!read)
        return false;
    UIDescription* tree = parser.detachTree(true);
    if (!tree)
        return false;
    if (merge)
        mergeOrAdopt(tree);
    else
        install(tree);
    return true;
}

// Returns a tree the caller owns, or null for null text or a failed parse. Errors are not copied
// to errorText, so the message of the last skin load stays.
UIDescription* UIWizard::parseText(const char* text)
{
    if (!text)
        return nullptr;
    FXmlTreeParser parser(text, int32_t(std::strlen(text)));
    if (!parser.parse(static_cast<UIConditions*>(this)))
        return nullptr;
    return parser.detachTree(true);
}

void UIWizard::addDescriptionText(const char* text) { mergeOrAdopt(parseText(text)); }

UView* UIWizard::createViewFromDescriptionText(const char* text, const char* name, IController* controller)
{
    if (!name || !*name)
        return nullptr;
    UIDescription* tree = parseText(text);
    if (!tree)
        return nullptr;
    // The conditions, variables and scheme of this wizard, over the text's description.
    UIWizard temporary(*this);
    // The copy constructor added a reference to this wizard's description. It is given back before
    // the parsed tree takes its place; the tree is released when the temporary wizard goes out of
    // scope.
    if (temporary.description)
        temporary.description->release();
    temporary.description = tree;
    UIWizard* previous = getCurrent();
    // Building may look up the current wizard or one of its interfaces, so the temporary one
    // stands in for the duration. The former one is put back before the temporary is destroyed.
    setCurrent(&temporary);
    UView* view = temporary.createViewFromTemplate(name, controller, nullptr);
    setCurrent(previous);
    return view;
}

bool UIWizard::getHeaderInfo(const char* name, FString& value)
{
    return description && name && description->getHeaderInfo(name, value);
}

UIElement* UIWizard::addTemplatesText(const char* text)
{
    UIDescription* tree = parseText(text);
    if (!tree)
        return nullptr;
    // Fetched before the merge, while the new tree still lists only its own templates. Text
    // without a template is dropped and changes nothing.
    UIElement* first = tree->getTemplates()->getChild(0);
    if (!first) {
        tree->release();
        return nullptr;
    }
    mergeOrAdopt(tree);
    return first;
}

void UIWizard::removeTemplateElement(UIElement* element)
{
    if (!description || !element)
        return;
    // Deleted only if it was found among the templates, so an element that belongs elsewhere is
    // left alone.
    if (description->getTemplates()->removeChild(element))
        delete element;
}

// Reads the current description again and tells the observers on success. It needs a description
// with an archive. If that archive is the one recorded by loadSkinFromPath, the skin file is
// opened anew. A failed read leaves the old description installed.
bool UIWizard::reloadDescription()
{
    if (!description || !description->getArchive())
        return false;
    FFileSystem* archive = description->getArchive();
    FPath* path = nullptr;
    const bool reopened = archive == skinArchive && !skinPath.isEmpty() &&
                          openSkinFileSystem(FNPath(skinPath.text(), kPathFile), archive, path);
    if (!reopened) {
        archive->addReference();
        path = new (std::nothrow) FPath(description->getBasePath());
    }
    UIDescription* read = readAndInstall(archive, path);
    if (!read)
        return false;
    // Opening the file again made a new archive object. Without this update the comparison above
    // would fail at the next reload, and the file would not be opened again.
    if (reopened)
        skinArchive = read->getArchive();
    notifyObservers();
    return true;
}

// Uses up the caller's references to both the archive and the path, whether or not the read
// succeeds. The returned pointer is borrowed, since install has taken over its reference.
UIDescription* UIWizard::readAndInstall(FFileSystem* archive, FPath* path)
{
    UIDescription* read = path ? readDescription(archive, path, 0) : nullptr;
    if (path)
        path->release();
    archive->release();
    if (read)
        install(read);
    return read;
}

void UIWizard::notifyObservers()
{
    UIWizardObserver::notifyObservers();
}

void UIWizard::showValidationError()
{
    FString message("Skin validation failed: ");
    message.appendString(errorText);
    message.append("\n");
    message.appendString(errorPosition);
    showQuestionAlert(message.text(), nullptr, nullptr);
}

int32_t UIWizard::notify(FMessage& message)
{
    if (!message.isNamed("ReloadDescription"))
        return 0;
    reloadDescription();
    // Reports the message as handled even if the reload failed.
    return 1;
}

UScheme* UIWizard::getCurrentScheme() const
{
    return schemeOverride ? schemeOverride : UScheme::getCurrent();
}

// ---- The skin as the drawing layer sees it ----

UBitmap* UIWizard::getBitmap(const char* name, int32_t variant)
{
    UIDescription* current = getDescription();
    return current ? UIDescriptionSkinSource(*current).getBitmap(name, variant) : nullptr;
}

UBitmapCollection* UIWizard::getBitmapCollection(const char* name)
{
    UIDescription* current = getDescription();
    return current ? UIDescriptionSkinSource(*current).getBitmapCollection(name) : nullptr;
}

// ---- Conditions ----

namespace uiwizard {

// "WINDOWS" holds on every platform the skins are written for; it is
// compared exactly whatever the string mode.
bool isWindows(const char* name)
{
    return name && std::strcmp(name, "WINDOWS") == 0;
}

// Plain comparisons are independent of the locale and accept negative char values, for which
// std::isspace is undefined.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

} // namespace uiwizard

void UIWizard::addCondition(const char* name)
{
    // Names are kept without duplicates, which is why removeCondition can stop at its first match.
    // "WINDOWS" is never stored, because hasCondition answers it directly.
    if (!name || !*name || uiwizard::isWindows(name) || hasCondition(name))
        return;
    if (auto* entry = new (std::nothrow) CmString(name))
        if (!conditions.add(entry))
            entry->release();
}

void UIWizard::removeCondition(const char* name)
{
    if (!name)
        return;
    for (int32_t i = 0; i < conditions.count(); ++i) {
        if (static_cast<CmString*>(conditions.at(i))->compare(name, kCompareDefault) == 0) {
            conditions.removeAt(i);
            return;
        }
    }
}

bool UIWizard::hasCondition(const char* name) const
{
    if (!name)
        return false;
    if (uiwizard::isWindows(name))
        return true;
    for (int32_t i = 0; i < conditions.count(); ++i)
        if (static_cast<CmString*>(conditions.at(i))->compare(name, kCompareDefault) == 0)
            return true;
    return false;
}

// Evaluates strictly from left to right without precedence: "A OR B AND C" means (A OR B) AND C.
// NOT applies to the next name only, and two of them cancel out. A name with no operator before it
// replaces the result so far, and an empty expression is false.
bool UIWizard::evaluateCondition(const char* expression, IController* controller)
{
    enum Operator { kNone, kAnd, kOr };
    bool result = false;
    Operator pending = kNone;
    bool negate = false;
    const char* p = expression ? expression : "";
    while (*p) {
        while (uiwizard::isSpace(*p))
            ++p;
        const char* start = p;
        while (*p && !uiwizard::isSpace(*p))
            ++p;
        if (p == start)
            break;
        const std::string word(start, size_t(p - start));
        if (word == "NOT") {
            negate = !negate;
        } else if (word == "AND") {
            pending = kAnd;
        } else if (word == "OR") {
            pending = kOr;
        } else {
            // The substituted text lives in the buffer only until the next substitution.
            const std::string name(substituteVariables(word.c_str()));
            bool value = (controller && controller->checkCondition(name.c_str())) || hasCondition(name.c_str());
            if (negate)
                value = !value;
            // With x set, "NOT WINDOWS OR x" first gives false for the negated name, then false OR
            // true, which is true.
            result = pending == kNone ? value : pending == kAnd ? (result && value) : (result || value);
            pending = kNone;
            negate = false;
        }
    }
    return result;
}

// ---- Variables ----

void UIWizard::pushVariable(UIWizardVariable* variable)
{
    if (variable && !variables.push(variable))
        variable->release();
}

void UIWizard::popVariable()
{
    if (CmObject* top = variables.pop())
        top->release();
}

// Without variables the argument itself is returned, null included. Otherwise the result points
// into the shared buffer, so a caller that goes on to build or evaluate must copy it first.
const char* UIWizard::substituteVariables(const char* text)
{
    if (!text || variables.count() == 0)
        return text;
    substitution.assign(text);
    // Variables are applied one after another over the whole text, so a later one also replaces
    // its name inside values inserted by an earlier one.
    for (int32_t v = 0; v < variables.count(); ++v) {
        const auto* variable = static_cast<const UIWizardVariable*>(variables.at(v));
        const char* name = variable->getName();
        // An empty name would match between every two characters.
        const int32_t nameLength = int32_t(std::strlen(name));
        if (nameLength == 0)
            continue;
        FString value;
        variable->getValue().toString(value);
        const int32_t valueLength = value.length();
        int32_t position = 0;
        while (position < substitution.length()) {
            const int32_t found = substitution.subString(position).find(name);
            if (found < 0)
                break;
            substitution.replaceRange(position + found, nameLength, value.text());
            // Continues behind the inserted value, so a value containing its own name ends: "a"
            // with the value "aa" turns the text "a" into "aa" and stops at position 2.
            position += found + valueLength;
        }
    }
    return substitution.text();
}

// ---- Building ----

namespace uiwizard {

// Lists each element before its descendants. A variant whose condition fails is left out together
// with everything below it. Loops are not unrolled, so their children appear once.
void collectLive(UIWizard& wizard, UIElement* element, IController* controller, UIElementList& container)
{
    for (int32_t i = 0; i < element->countChildren(); ++i) {
        UIElement* child = element->getChild(i);
        if (child->getTag() == UITag::kVariant
            && !wizard.evaluateCondition(static_cast<UIVariantElement*>(child)->getCondition().text(), controller))
            continue;
        container.add(child);
        if (child->countChildren() > 0)
            collectLive(wizard, child, controller, container);
    }
}

} // namespace uiwizard

bool UIWizard::collectLiveElements(UIElement* element, IController* controller, UIElementList* container)
{
    if (!container)
        return false;
    if (element)
        uiwizard::collectLive(*this, element, controller, *container);
    // Counts the entire container, so entries from before the call make the result true as well.
    return container->count() > 0;
}

// Builds the children once per value of the loop variable and shifts the views of each pass by the
// offset gathered so far. The variable is visible to substituteVariables until it is popped at the
// end.
void UIWizard::buildLoop(UView* parent, UIForElement* element, IController* controller)
{
    // A step of 0 or less gives no sensible number of passes: nothing is built.
    if (!element || element->getStep() <= 0)
        return;
    auto* variable = new (std::nothrow) UIWizardVariable(element->getVariable().text());
    if (!variable)
        return;
    variable->getValue().setInt(0);
    pushVariable(variable);

    const int64_t first = element->getRange().x;
    // Computed in 64 bits, because the difference of two 32-bit ends can overflow 32 bits.
    const int64_t distance = int64_t(element->getRange().y) - first;
    const int64_t step = element->getStep();
    const int64_t increment = distance > 0 ? step : distance < 0 ? -step : 0;
    // Both ends count: a range of 1 to 4 with step 1 has distance 3 and gives 4 passes with the
    // values 1, 2, 3 and 4. From 4 to 1 the increment is negative and the values run down. The cap
    // bounds huge ranges.
    const int64_t passes = std::min(((distance < 0 ? -distance : distance) + 1) / step, kMaxLoopPasses);
    const FTypes::Point& offset = element->getOffset();
    const FString condition(element->getCondition());
    int64_t accumulatedX = 0, accumulatedY = 0;
    int64_t current = first;
    for (int64_t pass = 0; pass < passes; ++pass, current += increment) {
        variable->getValue().setInt(current);
        if (!condition.isEmpty() && !evaluateCondition(condition.text(), controller)) {
            // A failed condition has three outcomes: skip goes on without leaving a gap, space
            // goes on but leaves one, and otherwise the loop ends. With offset 20 and a failing
            // second pass, the third pass lands at 20 with skip and at 40 with space.
            if (element->getStyle() & kFailSkip)
                continue;
            if (!(element->getStyle() & kFailSpace))
                break;
            accumulatedX += offset.x;
            accumulatedY += offset.y;
            continue;
        }
        // Views from this index on belong to the present pass; those of earlier passes have
        // already been moved and must not move again.
        const size_t before = parent ? parent->getSubViews().size() : 0;
        buildChildren(parent, element, controller);
        if (parent && (accumulatedX != 0 || accumulatedY != 0)) {
            const std::vector<UView*>& views = parent->getSubViews();
            for (size_t i = before; i < views.size(); ++i) {
                URect moved(views[i]->getSize());
                moved.offset(int32_t(accumulatedX), int32_t(accumulatedY));
                views[i]->setSize(moved, true);
            }
        }
        // Added after building, so the first pass stays where its elements place it.
        accumulatedX += offset.x;
        accumulatedY += offset.y;
    }
    popVariable();
}

void UIWizard::buildSetBlock(UView* parent, UISetElement* element, IController* controller)
{
    if (!element)
        return;
    const FString condition(element->getCondition());
    if (!condition.isEmpty())
        addCondition(condition.text());
    // The condition is added before and removed after this call, so variants anywhere below the
    // block can test it.
    buildChildren(parent, element, controller);
    if (!condition.isEmpty())
        removeCondition(condition.text());
}

// Binds several variables at once, pairing names and settings by position. Names "a|b" with the
// setting "1" give a the text "1" and b an empty text; surplus settings are ignored.
void UIWizard::buildMutableBlock(UView* parent, UIMutableElement* element, IController* controller)
{
    if (!element)
        return;
    // The names stay in this list while their variables are bound.
    CmArray names;
    CmArray settings;
    splitStringToList(element->getVariable().text(), names, '|', true);
    splitStringToList(element->getSetting().text(), settings, '|', true);
    int32_t pushed = 0;
    for (int32_t i = 0; i < names.count(); ++i) {
        auto* variable = new (std::nothrow) UIWizardVariable(static_cast<CmString*>(names.at(i))->text());
        if (!variable)
            break;
        const char* setting = i < settings.count() ? static_cast<CmString*>(settings.at(i))->text() : "";
        variable->getValue().setString(setting, true);
        const int32_t before = variables.count();
        pushVariable(variable);
        // pushVariable releases a variable it could not store and does not report it. Only growth
        // of the list shows that a pop is owed, and one pop too many would remove a variable of an
        // enclosing block.
        if (variables.count() > before)
            ++pushed;
    }
    buildChildren(parent, element, controller);
    while (pushed-- > 0)
        popVariable();
}

// Dispatches each child by its tag. Blocks recurse with the same parent view, so their views end
// up directly in it, in document order.
void UIWizard::buildChildren(UView* parent, UIElement* element, IController* controller)
{
    if (!element)
        return;
    for (int32_t i = 0; i < element->countChildren(); ++i) {
        UIElement* child = element->getChild(i);
        switch (child->getTag()) {
        case UITag::kVariant: {
            const FString& condition = static_cast<UIVariantElement*>(child)->getCondition();
            // Empty text is tested first because evaluateCondition answers false for it, while a
            // variant without a condition is to be built.
            if (condition.isEmpty() || evaluateCondition(condition.text(), controller))
                buildChildren(parent, child, controller);
            break;
        }
        case UITag::kController: {
            // Copied out of the shared buffer, since building the children substitutes again.
            // Below this element names are looked up in the found controller; if there is none,
            // the subtree is left out.
            const std::string name(substituteVariables(child->getName().text()));
            if (IController* scope = controller ? controller->getController(name.c_str()) : nullptr)
                buildChildren(parent, child, scope);
            break;
        }
        case UITag::kFor: buildLoop(parent, static_cast<UIForElement*>(child), controller); break;
        case UITag::kSet: buildSetBlock(parent, static_cast<UISetElement*>(child), controller); break;
        case UITag::kMutable: buildMutableBlock(parent, static_cast<UIMutableElement*>(child), controller); break;
        case UITag::kFrame:
        case UITag::kRow:
        case UITag::kCol: buildLayout(parent, static_cast<UIFrameElement*>(child), controller); break;
        case UITag::kSeparated: buildSeparated(parent, static_cast<UISeparatedElement*>(child), controller); break;
        default:
            // Relies on the order of the tag values: tags from kView upwards make views, and the
            // remaining lower ones are plain containers whose children are built in their place.
            if (child->getTag() >= UITag::kView)
                buildViewWithChildren(parent, child, controller);
            else
                buildChildren(parent, child, controller);
            break;
        }
    }
}

// ---- Registered classes ----

bool UIWizard::isViewClassRegistered(const char* name)
{
    return UViewClass::find(name) != nullptr;
}

bool UIWizard::isControlClassRegistered(const char* name)
{
    return UControlClass::find(name) != nullptr;
}

bool UIWizard::isSchemeClassRegistered(const char* name)
{
    return USchemeClass::find(name) != nullptr;
}

// Null for an empty name as well as for one that is not registered.
UScheme* UIWizard::findScheme(const char* name)
{
    if (!name || !*name)
        return nullptr;
    USchemeClass* entry = USchemeClass::find(name);
    return entry ? entry->getScheme() : nullptr;
}
