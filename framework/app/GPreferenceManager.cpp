/*
 * Keeps preferences as objects in a sorted tree of named folders and passes load, save, preset and
 * command requests on to them. Folders come into being as addPreference() walks a path, and the
 * other operations iterate over the same tree. One manager can be named the application's, and the
 * load and save callbacks registered at startup reach the preferences through it. While commands
 * are enabled, notify() lets an action step a check box or option menu without the editor.
 */
#include "framework/app/GPreferenceManager.h"

#include "framework/app/GAction.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/GPreference.h"
#include "framework/app/GTree.h"
#include "framework/app/GTreeIterator.h"
#include "framework/core/CmClassRecord.h"
#include "framework/core/CmContainer.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FInitializer.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/controls/UPopupWindow.h"
#include "framework/gui/skin/UTranslationTable.h"

CM_REGISTER_CLASS(GPreferenceManager);

namespace {

// A plain pointer that holds no reference; the destructor clears it if it names the manager being
// destroyed.
GPreferenceManager* applicationManager = nullptr;

constexpr int32_t kMessageMilliseconds = 2200;
constexpr size_t kMessageLimit = 1023;

// A model's name takes precedence over the entry's title. The result is never a null title,
// because a missing one becomes an empty string.
const char* entryTitle(const GTreeEntry* entry)
{
    if (auto* model = cmCast<GModel>(entry->getDataObject()))
        return model->getName().text();
    const char* title = entry->getTitle();
    return title ? title : "";
}

// Looks at direct children only, and the first match wins when titles repeat.
GTreeEntry* findChild(GTreeEntry* parent, const char* title)
{
    for (GTreeEntry* child = parent->getFirstChild(); child; child = child->getNextSibling())
        if (cmNameEquals(entryTitle(child), title))
            return child;
    return nullptr;
}

// The untranslated text whose translation this is, or the text itself.
const char* sourceText(const char* text)
{
    const char* original = UTranslationTable::instance().findOriginal(text);
    return original ? original : text;
}

void showMessage(FString text)
{
    // The text is passed by value, so cutting it leaves the caller's string alone: 1500 characters
    // become 1023, and 1023 stay as they are.
    if (size_t(text.length()) > kMessageLimit)
        text.resize(int32_t(kMessageLimit));
    UPopupWindow::showMessage(text.text(), kMessageMilliseconds);
}

// The translated pattern with the description in place of its "%s".
void showPatternMessage(const char* pattern, const FString& description)
{
    FString text(translateText(pattern));
    text.replaceText("%s", description.text());
    showMessage(text);
}

// A preference that supplies no storage name is left out of the attributes without an error.
void storePreference(FAttributes& attributes, GPreference& preference)
{
    FString name;
    if (preference.getStorageName(name))
        attributes.storeMember(name.text(), &preference);
}

// Stops at the direct children. Preferences in a subfolder are stored only if that subfolder is
// marked itself.
void storeChildren(FAttributes& attributes, GTreeEntry* entry)
{
    for (GTreeEntry* child = entry->getFirstChild(); child; child = child->getNextSibling())
        if (auto* preference = cmCast<GPreference>(child->getDataObject()))
            storePreference(attributes, *preference);
}

bool registerPreferenceCallbacks()
{
    // The callbacks look up the application manager each time they run, so they can be registered
    // before any manager exists and do nothing until one is set.
    FDefaultPool::addLoadCallback(&loadPreferences);
    FDefaultPool::addSaveCallback(&savePreferences);
    return true;
}

} // namespace

// Named by framework/app's link interface, like the key-command file callbacks.
extern "C" {
FInitializer tesselPreferencesStartup(&registerPreferenceCallbacks, "GPreferenceManager");
}

// Visits entries at every depth and skips those without a preference, such as plain folders. The
// action is a bare function pointer, so a lambda passed here cannot capture anything.
void forEachPreference(GTree* tree, void (*action)(GPreference&))
{
    if (!tree)
        return;
    for (GTreeIterator it(tree, kIterAll | kIterRecursive); !it.isDone();)
        if (auto* preference = cmCast<GPreference>(it.next()->getDataObject()))
            action(*preference);
}

// The tree owns the objects put into it, so the preferences live as long as it does. The manager
// holds the tree's first reference and releases it in the destructor.
GPreferenceManager::GPreferenceManager() : tree(new GTree("Preferences", nullptr, kTreeOwnsObjects | kTreeSorted)) {}

// The copy shares the tree instead of duplicating it, so changes to a preference show in both
// managers. It starts with commands off because only the original was added as a handler; copying
// that flag would make the destructor remove a handler that was never added.
GPreferenceManager::GPreferenceManager(const GPreferenceManager& other)
    : CmObject(other), tree(other.tree), configurationsEnabled(other.configurationsEnabled),
      storeMarkedOnly(other.storeMarkedOnly), commandsEnabled(false)
{
    if (tree)
        tree->addRef();
}

GPreferenceManager::~GPreferenceManager()
{
    // Leaves the command manager while the tree is still there, since notify() searches it.
    if (commandsEnabled)
        setCommandsEnabled(false);
    if (applicationManager == this)
        applicationManager = nullptr;
    if (tree)
        tree->release();
}

GPreferenceManager* GPreferenceManager::getApplicationManager()
{
    return applicationManager;
}

void GPreferenceManager::setApplicationManager(GPreferenceManager* manager)
{
    applicationManager = manager;
}

// Follows a path of titles ended by a null pointer; {"Editing", "Fonts", nullptr} leads to Fonts
// inside Editing. A null or empty path means the root. With create set missing folders are added
// on the way, otherwise the first missing title ends the search with null.
GTreeEntry* GPreferenceManager::findEntry(const char* const* path, bool create)
{
    GTreeEntry* entry = tree ? tree->getRoot() : nullptr;
    for (; entry && path && *path; ++path) {
        GTreeEntry* child = findChild(entry, *path);
        if (!child && create)
            child = tree->addEntry(entry, *path);
        entry = child;
    }
    return entry;
}

CmObject* GPreferenceManager::findPreference(const char* const* path)
{
    GTreeEntry* entry = findEntry(path, false);
    return entry ? entry->getDataObject() : nullptr;
}

// The result tells whether the container holds anything at the end, so it says something about the
// path only if the container was empty before the call.
bool GPreferenceManager::collectPreferences(const char* const* path, CmContainer& container)
{
    if (GTreeEntry* entry = findEntry(path, false))
        for (GTreeEntry* child = entry->getFirstChild(); child; child = child->getNextSibling())
            if (CmObject* object = child->getDataObject())
                container.add(object);
    return !container.isEmpty();
}

// Takes over the caller's reference on success and on failure alike, so the caller must not
// release the preference after either. Missing folders of the path are created.
bool GPreferenceManager::addPreference(GPreference* preference, const char* const* path, const char* sortKey)
{
    if (!preference)
        return false;
    GTreeEntry* folder = findEntry(path, true);
    if (!folder) {
        preference->release();
        return false;
    }
    auto* value = cmCast<GPreferenceValue>(preference);
    // Only these two types get a command, and only if commands are enabled at this moment.
    // Preferences added earlier are not named later, so enabling has to come before adding.
    if (commandsEnabled && value &&
        (value->getType() == GPreferenceValue::kCheckBox || value->getType() == GPreferenceValue::kOptionMenu)) {
        const char* folderTitle = entryTitle(folder);
        const char* title = preference->getName().text();
        // The command's name is put together from the untranslated texts, so it stays the same in
        // every language, for example "General - Sounds". The text for display keeps the
        // translated titles.
        FString name(sourceText(folderTitle));
        name.append(" - ");
        name.append(sourceText(title));
        value->setCommandName(name.text());
        FString shown(folderTitle);
        shown.append(" - ");
        shown.append(title);
        if (GCommandManager* commands = GCommandManager::getGlobal())
            commands->addCommand("Preferences", name.text(), shown.text());
    }
    // The tree takes over the caller's reference; a failed entry gives it back.
    preference->addRef();
    GTreeEntry* entry = tree->addObjectEntry(folder, preference, preference->getName().text());
    if (!entry) {
        // With the extra reference the count is 2 if the tree kept its hands off the object and 1
        // if it released it on failure. Testing the count makes both cases end at 0 when the
        // caller held the sole reference.
        if (preference->getRefCount() > 1)
            preference->release();
        preference->release();
        return false;
    }
    preference->release();
    // Marks the entry as a leaf, so the editor does not count it as a page and marked-only storing
    // does not take it for a folder.
    if (preference->isValueItem())
        entry->setMayHaveChildren(false);
    if (sortKey)
        preference->setSortKey(sortKey);
    return true;
}

void GPreferenceManager::loadAll()
{
    forEachPreference(tree, [](GPreference& p) { p.loadDefaults(); });
}

void GPreferenceManager::saveAll()
{
    forEachPreference(tree, [](GPreference& p) { p.saveDefaults(); });
}

void GPreferenceManager::setCommandsEnabled(bool state)
{
    // A repeated call changes nothing, so the manager is not added as a handler twice.
    if (state == commandsEnabled)
        return;
    commandsEnabled = state;
    if (GCommandManager* commands = GCommandManager::getGlobal()) {
        if (state)
            commands->addHandler(this);
        else
            commands->removeHandler(this);
    }
}

// Writes the preferences to a preset, either all of them or those of marked folders. An absent
// tree counts as success with nothing written.
bool GPreferenceManager::storeAttributes(FAttributes& attributes)
{
    if (!tree)
        return true;
    if (!storeMarkedOnly) {
        for (GTreeIterator it(tree, kIterAll | kIterRecursive); !it.isDone();)
            if (auto* preference = cmCast<GPreference>(it.next()->getDataObject()))
                storePreference(attributes, *preference);
        return true;
    }
    for (GTreeIterator it(tree, kIterAll | kIterRecursive); !it.isDone();) {
        GTreeEntry* entry = it.next();
        // Each folder is judged by its own mark, and a mark on its parent has no effect here. That
        // is why the editor sets the marks of the folders below a clicked one as well.
        if (!entry->mayHaveChildren() || !entry->isMarked())
            continue;
        // A folder with a preference of its own stores just that one, and a plain folder stores
        // its direct children. A folder holding some other object stores nothing.
        if (auto* preference = cmCast<GPreference>(entry->getDataObject()))
            storePreference(attributes, *preference);
        else if (!entry->getDataObject())
            storeChildren(attributes, entry);
    }
    return true;
}

bool GPreferenceManager::restoreAttributes(FAttributes& attributes)
{
    if (!tree)
        return true;
    for (GTreeIterator it(tree, kIterAll | kIterRecursive); !it.isDone();) {
        auto* preference = cmCast<GPreference>(it.next()->getDataObject());
        FString name;
        // The flag lets the editor's Apply reach a restored preference even if its page was never
        // opened. A preference whose name is not in the attributes keeps its value and its flag.
        if (preference && preference->getStorageName(name) && attributes.restoreMember(name.text(), preference))
            preference->setShown(true);
    }
    return true;
}

// Answers 1 for a handled action and 0 for one left to others. CanInterpret gets 1 for the whole
// category without a look at the name; Interpret searches for the preference and steps it.
int32_t GPreferenceManager::notify(FMessage& message)
{
    const bool interpret = message.isNamed("Interpret");
    if (!interpret && !message.isNamed("CanInterpret"))
        return 0;
    auto* action = cmCast<GAction>(message.getObjectAttribute("Action"));
    if (!action || action->getCategory().compare("Preferences") != 0)
        return 0;
    if (!interpret)
        return 1;
    GPreferenceValue* found = nullptr;
    if (tree)
        for (GTreeIterator it(tree, kIterAll | kIterRecursive); !it.isDone() && !found;) {
            auto* value = cmCast<GPreferenceValue>(it.next()->getDataObject());
            if (value && value->getCommandName().compare(action->getName().text()) == 0)
                found = value;
        }
    // No preference carries this command name, so the message is shown but the action is reported
    // as not handled.
    if (!found) {
        showPatternMessage("Changed: %s", action->getDescription());
        return 0;
    }
    const int stepped = found->step();
    // A result of -1 ends the action as handled but without a message.
    if (stepped == -1)
        return 1;
    if (found->getType() == GPreferenceValue::kCheckBox) {
        showPatternMessage(stepped != 0 ? "Activated: %s" : "Deactivated: %s", action->getDescription());
    } else {
        // The value's text is shown as it stands, never as a format.
        FString text(action->getDescription());
        text.append(": ");
        FString valueText;
        found->getValue()->toString(valueText);
        text.append(valueText.text());
        showMessage(text);
    }
    return 1;
}

// Runs as the pool's load callback and does nothing while no application manager is set.
void loadPreferences()
{
    if (GPreferenceManager* manager = GPreferenceManager::getApplicationManager())
        manager->loadAll();
}

// The counterpart for saving; it writes the live settings, so edits not yet applied in an open
// editor are not included.
void savePreferences()
{
    if (GPreferenceManager* manager = GPreferenceManager::getApplicationManager())
        manager->saveAll();
}
