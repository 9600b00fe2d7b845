/*
 * Keeps path objects and the named values that show them in step, in both directions. In the
 * single path controller, typed text arrives through update and takeText, which writes it into the
 * path or puts the old text back; browse lets a file selector choose instead, and updateText
 * carries the path to the value. The list controller keeps its string list and its path list
 * parallel, so one index serves both. Values have to be registered before a path or list is set,
 * since the setters write into them.
 */
#include "framework/gui/controls/UPathController.h"

#include "framework/foundation/FNPath.h"
#include "framework/gui/controls/UFileSelector.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/persistence/FNFileSystem.h"

namespace {

FString controllerTextOf(const UValue* value)
{
    FString text;
    if (value)
        value->toString(text);
    return text;
}

int16_t controllerPathKind(int32_t folder) { return folder ? kPathFolder : kPathFile; }

// The framework object behind a list item, when it is a path.
FPath* listItemPath(FUnknown* item)
{
    if (!item)
        return nullptr;
    void* object = nullptr;
    if (item->queryInterface(kNullIID, &object) != kResultOk || !object)
        return nullptr;
    auto* o = static_cast<CmObject*>(object);
    // The class name is checked before the cast, so an item of another class yields null instead
    // of a wrongly typed pointer.
    return o->isTypeOf("FPath") ? static_cast<FPath*>(o) : nullptr;
}

} // namespace

// ---- UPathController ----

UPathController::UPathController(FNPath* given)
{
    // Comes first because setPath and updateText write into the string value created here.
    registerValues();
    if (given) {
        setPath(given);
    } else {
        path = new FNPath(kPathFolder);
        updateText();
    }
}

UPathController::UPathController(int32_t folderKind) : folder(folderKind)
{
    registerValues();
    path = new FNPath(controllerPathKind(folder));
    updateText();
}

UPathController::UPathController(const UPathController& other)
    : UValueContainer(), CmObject(other), path(other.path), folder(other.folder), flags(other.flags)
{
    // Both controllers now share one path object, each with its own reference; only the values are
    // separate.
    path->addRef();
    registerValues();
    pathStringValue->setString(other.pathStringValue->getString().text());
}

UPathController::~UPathController() { path->release(); }

void UPathController::registerValues()
{
    pathStringValue = static_cast<UStringValue*>(addStringValue(this, kPathStringTag, "pathString"));
    addValue(this, kBrowseTag, "browse");
}

void UPathController::setPath(FNPath* newPath)
{
    // Passing the current path again keeps the references as they are and just refreshes the text,
    // which helps after the path was altered in place.
    if (newPath != path) {
        if (path)
            path->release();
        path = newPath;
        if (!path) {
            path = new FNPath(controllerPathKind(folder));
        } else {
            path->addRef();
            // The kind follows the path given, so later typing and browsing use the same kind.
            folder = path->isFolder() ? 1 : 0;
        }
    }
    updateText();
}

void UPathController::updateText()
{
    const FString text = path->getFullPathText();
    // An equal text is not written again, so text that has just come from the value is not sent
    // back into it.
    if (!text.equals(pathStringValue->getString().text()))
        pathStringValue->getIValue2()->setText(text.text());
}

bool UPathController::itemExists(FPath* candidate) const
{
    FNFileSystem* fs = FNFileSystem::instance();
    // Without a file system nothing counts as existing, so kMustExist then rejects each path.
    if (!fs || !candidate)
        return false;
    return folder ? fs->folderExists(candidate) : fs->exists(candidate);
}

bool UPathController::isPathAcceptable(FNPath* candidate) const
{
    // When kMustExist is not set the candidate is not looked at, and even null passes.
    return !(flags & kMustExist) || itemExists(candidate);
}

void UPathController::takeText()
{
    const FString text = controllerTextOf(pathStringValue);
    const int16_t kind = controllerPathKind(folder);
    // The text is parsed into a temporary path first, so the real one stays untouched if the item
    // does not exist.
    auto* typed = text.isEmpty() ? new FNPath(kind) : new FNPath(text.text(), kind);
    if ((flags & kMustExist) && !itemExists(typed)) {
        updateText();
    } else {
        // Assigns into the existing object instead of replacing it, so others holding a reference
        // see the new path.
        path->assign(*typed);
        path->changed(kChanged);
    }
    typed->release();
}

void UPathController::update(CmObject* sender, int32_t)
{
    auto* value = cmCast<UValue>(sender);
    if (!value)
        return;
    const int32_t tag = value->getIValue2()->getTag();
    if (tag == kPathStringTag) {
        // The tag tells which value reported. "browse" counts when it is non-zero, so its return
        // to 0 does not open a second dialog.
        takeText();
        path->changed(kChanged);
    } else if (tag == kBrowseTag && value->getValue() != 0) {
        browse();
    }
}

void UPathController::browse()
{
    // Typed text is taken first, so the selector starts from what the field shows.
    takeText();
    addRef(); // kept while the dialog's loop runs
    auto* selector = new UFileSelector(folder ? UFileSelector::kSelectFolder : UFileSelector::kOpenFile, nullptr,
                                       static_cast<CmLinkedList*>(nullptr), 0, path);
    if (UController* c = UController::getInstance())
        if (UDesktop* desktop = c->getDesktop())
            selector->setParentWindow(desktop->findInPlanes(this));
    // A result of 0 or less leaves the path alone. The chosen path belongs to the selector, so it
    // is copied before the selector is released.
    if (selector->run() > 0)
        if (FNPath* chosen = selector->getPath(0); chosen && isPathAcceptable(chosen)) {
            path->assign(*chosen);
            updateText();
            path->changed(kChanged);
        }
    selector->release();
    // May destroy the controller, so nothing may touch a member after it.
    release();
}

// ---- UPathListController ----

UPathListController::UPathListController() { registerValues(); }

UPathListController::UPathListController(const UPathListController& other)
    : FController(other), pathList(other.pathList)
{
    registerValues();
    if (pathList)
        pathList->addRef();
    // registerValues has just made an empty list value, which now receives the other's texts in
    // the same order.
    auto* mine = static_cast<UStringListValue*>(values.getValue("pathList"));
    auto* theirs = static_cast<UStringListValue*>(const_cast<UValueContainer&>(other.values).getValue("pathList"));
    for (int32_t i = 0; i < theirs->getCount(); ++i)
        mine->append(theirs->getString(i));
}

UPathListController::~UPathListController()
{
    if (pathList)
        pathList->release();
}

void UPathListController::registerValues()
{
    values.addValue(this, kAddPathTag, "addPath");
    values.addValue(this, kRemovePathTag, "removePath");
    values.addStringListValue(this, kPathListTag, "pathList");
}

void UPathListController::setPathList(IPathList* list)
{
    if (list == pathList)
        return;
    if (pathList)
        pathList->release();
    pathList = list;
    if (pathList)
        pathList->addRef();
    auto* shown = static_cast<UStringListValue*>(values.getValue("pathList"));
    // Notification is off during the refill, so dependents get one change at the end and never see
    // a half-filled list.
    shown->setNotify(false);
    shown->removeAll();
    const int32_t n = pathList ? pathList->countItems() : 0;
    for (int32_t i = 0; i < n; ++i) {
        FPath* p = listItemPath(pathList->getItem(i));
        // An item that is no path still gets an empty row; row i must stay item i because removal
        // uses the same index in both.
        shown->getIStringList()->append(p ? p->getFullPathText().text() : "");
    }
    shown->setNotify(true);
    shown->changed(kChanged);
}

bool UPathListController::containsPath(FPath* candidate) const
{
    // Without a list nothing is found, so addPath then appends each chosen folder to the shown
    // texts.
    if (!pathList || !candidate)
        return false;
    for (int32_t i = 0, n = pathList->countItems(); i < n; ++i)
        if (FPath* p = listItemPath(pathList->getItem(i)); p && p->isEqual(candidate))
            return true;
    return false;
}

void UPathListController::update(CmObject* sender, int32_t)
{
    auto* value = cmCast<UValue>(sender);
    // A value of 0 is ignored, as is a change of "pathList" itself, whose tag matches neither
    // branch below.
    if (!value || value->getValue() == 0)
        return;
    const int32_t tag = value->getIValue2()->getTag();
    if (tag == kAddPathTag)
        addPath();
    else if (tag == kRemovePathTag)
        removeSelectedPath();
}

void UPathListController::addPath()
{
    FNFileSystem* fs = FNFileSystem::instance();
    FPath* chosen = fs ? fs->selectFolder("", nullptr) : nullptr;
    if (!chosen)
        return;
    if (!containsPath(chosen)) {
        if (pathList)
            pathList->addItem(chosen);
        auto* shown = static_cast<UStringListValue*>(values.getValue("pathList"));
        shown->getIStringList()->append(chosen->getFullPathText().text());
    }
    // Drops the reference that came from selectFolder; a list that took the path holds its own.
    chosen->release();
}

void UPathListController::removeSelectedPath()
{
    auto* shown = static_cast<UStringListValue*>(values.getValue("pathList"));
    // The index is read before the row is removed, since the selection may change with the removal
    // and the path list needs the same position.
    const int32_t index = shown->getValue();
    // Nothing selected (or nothing to select): nothing goes.
    if (index < 0 || index >= shown->getCount())
        return;
    shown->removeAt(index);
    if (pathList)
        if (FUnknown* item = pathList->getItem(index))
            pathList->removeItem(item);
}
