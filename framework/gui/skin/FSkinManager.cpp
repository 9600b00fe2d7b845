/*
 * Keeps the list of skins the program can offer, checks candidates before they are listed, and
 * turns a choice in the skin menu into a load. Scans and single additions both go through
 * validateSkin, which reads a skin's header from its compiled cache or by parsing its XML, and
 * fills the pack's texts and preview on the way. A pack's path is its identity, so lookups,
 * duplicate checks and equality compare paths. The current skin is an entry of the pack list, and
 * menu entries rely on that list's order. Loading itself is left to a function installed through
 * setSkinLoadFunction; without one, a menu choice has no effect.
 */
#include "framework/gui/skin/FSkinManager.h"

#include <atomic>
#include <new>

#include "framework/core/CmClassRecord.h"
#include "framework/core/FStream.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UOptionMenu.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/skin/FXmlTreeParser.h"
#include "framework/gui/skin/UICompiledSkin.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UMenu.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FFileSystem.h"
#include "framework/persistence/FNFileIterator.h"
#include "framework/persistence/FNFileSystem.h"
#include "framework/persistence/FResourceArchive.h"

CM_REGISTER_CLASS(FSkinPack);
CM_REGISTER_CLASS(FSkinManager);

namespace fskinmanager {

// Both globals are stored with release and loaded with acquire, so a thread that sees the pointer
// also sees what was written before it was published.
std::atomic<FSkinManager*> instance{nullptr};
std::atomic<FSkinManager::SkinLoadFunction> loadFunction{nullptr};

// Folders above the module's where a "skins" folder is looked for.
constexpr int32_t kLevelsAbove = 3;

bool folderExists(const FNPath& folder)
{
    FNPath copy(folder);
    return FNFileSystem::instance()->exists(&copy);
}

// The skin a folder entry stands for: the entry itself, or a folder's
// "skin.xml"; false for anything else.
bool skinOfEntry(const FNPath& entry, FNPath& out)
{
    // out is overwritten even when the answer is false, so callers must use it only after true.
    out = entry;
    if (entry.isFolder()) {
        out.descend("skin.xml", kPathFile);
        return FNFileSystem::instance()->exists(&out);
    }
    if (entry.getKind() != kPathFile)
        return false;
    FNPath typed(entry);
    // A plain file counts either as a skin description or as a resource archive.
    return UIWizard::isDescriptionFile(typed) || typed.getFileType().matches(FResourceArchive::getFileType());
}

void copyInfo(UIDescription& description, const char* name, FString& target)
{
    FString value;
    // A header without this entry leaves the target's earlier text as it was.
    if (description.getHeaderInfo(name, value))
        target = value;
}

} // namespace fskinmanager

using namespace fskinmanager;

// ---- FSkinPack ----

FSkinPack::FSkinPack() : path(new FNPath(kPathFile)) {}

FSkinPack::FSkinPack(const FNPath& skinPath) : path(new FNPath(skinPath)) {}

FSkinPack::FSkinPack(const FSkinPack& other)
    : CmObject(other), path(other.path), skinName(other.skinName), author(other.author), contact(other.contact),
      comment(other.comment), preview(other.preview)
{
    // Copies share one path object and one preview, so each copy takes a reference that its
    // destructor gives back.
    path->addReference();
    if (preview)
        preview->addReference();
}

FSkinPack::~FSkinPack()
{
    path->release();
    if (preview)
        preview->release();
}

bool FSkinPack::isEqual(const CmObject* other) const
{
    // Two packs with the same path are equal even if their names or authors differ; other classes
    // fall to the base comparison.
    if (const FSkinPack* pack = cmCast<FSkinPack>(other))
        return path->isEqual(pack->path);
    return CmObject::isEqual(other);
}

// With withPreview false the preview held so far stays; with true it is replaced, and a
// description that has none clears it.
void FSkinPack::takeHeader(UIDescription& description, bool withPreview)
{
    copyInfo(description, "Skin-Name", skinName);
    copyInfo(description, "Author", author);
    copyInfo(description, "Contact", contact);
    copyInfo(description, "Comment", comment);
    if (!withPreview)
        return;
    UBitmap* bitmap = description.getPreviewBitmap();
    // The new bitmap is referenced before the old one is released: if both are the same object,
    // the reverse order could destroy it in between.
    if (bitmap)
        bitmap->addReference();
    if (preview)
        preview->release();
    preview = bitmap;
}

// ---- FSkinManager ----

FSkinManager::FSkinManager() : packs(0, 10), defaultSkin(kPathFile)
{
    // The list owns its packs: the reference from new passes to it when add succeeds, and the
    // caller releases the pack only when add fails.
    packs.setOwnership(CmContainer::kOwned);
}

FSkinManager::FSkinManager(const FSkinManager& other) : CmObject(other), packs(other.packs), defaultSkin(other.defaultSkin)
{
}

FSkinManager::~FSkinManager()
{
    FSkinManager* self = this;
    // Clears the global only if it still points to this manager, so destroying a second one leaves
    // the published one in place. A failed exchange writes the other pointer into self, hence the
    // local variable.
    instance.compare_exchange_strong(self, nullptr);
    // A posted "loadSkin" may still be waiting with this object as its target.
    if (FMessenger* messenger = FMessenger::getInstance())
        messenger->cancelMessages(this);
    current = nullptr;
    packs.removeAll();
}

FSkinManager* FSkinManager::getInstance()
{
    return instance.load(std::memory_order_acquire);
}

void FSkinManager::setInstance(FSkinManager* manager)
{
    instance.store(manager, std::memory_order_release);
}

void FSkinManager::setSkinLoadFunction(SkinLoadFunction function)
{
    loadFunction.store(function, std::memory_order_release);
}

FSkinPack* FSkinManager::getPack(int32_t index) const
{
    return index >= 0 && index < packs.count() ? static_cast<FSkinPack*>(packs.at(index)) : nullptr;
}

FSkinPack* FSkinManager::findPack(const FNPath& path) const
{
    for (int32_t i = 0; i < packs.count(); ++i)
        if (getPack(i)->getPath().isEqual(&path))
            return getPack(i);
    return nullptr;
}

bool FSkinManager::hasSkin(const FNPath& path) const
{
    return findPack(path) != nullptr;
}

namespace {

// A skin without an "Application" text serves every application.
bool isForThisApplication(FSkinPack& pack, UIDescription& description, bool showErrors)
{
    FString application;
    // The program's name need only occur somewhere in the text, in any case: "Foo, Bar" accepts a
    // program named "bar", found at index 5.
    const bool valid = !description.getHeaderInfo("Application", application)
                       || application.find(UController::getApplicationName().text(), -1, kCompareNoCase) >= 0;
    // The pack is filled before the verdict is used, so a rejected skin still has its name for
    // whoever asked.
    pack.takeHeader(description, true);
    if (showErrors && !valid)
        showAlert(fillPlaceholder(translateText("'%s' is no valid skin file for this application!"),
                                  pack.getPath().getName().text())
                      .text());
    return valid;
}

} // namespace

bool FSkinManager::validateSkin(FSkinPack& pack, bool showErrors)
{
    // A current compiled cache was made from a skin that parsed: its header answers.
    if (UIDescription* header = loadCompiledSkin(pack.getPath(), true)) {
        const bool valid = isForThisApplication(pack, *header, showErrors);
        header->release();
        return valid;
    }
    FFileSystem* files = nullptr;
    FPath* descriptionPath = nullptr;
    // A skin that can't be opened fails without an alert, even with showErrors; only parse errors
    // and a wrong application are reported.
    if (!UIWizard::openSkinFileSystem(pack.getPath(), files, descriptionPath))
        return false;
    bool valid = false;
    int32_t error = 0;
    if (FStream* stream = files->openStream(descriptionPath, kOpenRead, &error)) {
        FXmlTreeParser parser(stream, files, descriptionPath);
        const bool parsed = parser.parse(static_cast<UIConditions*>(UIWizard::getCurrent()));
        files->closeStream(stream);
        if (!parsed) {
            if (showErrors) {
                FString position;
                parser.formatErrorLine(position);
                FString message("Skin validation failed: ");
                message.append(parser.getErrorText());
                message.append("\n");
                message.appendString(position);
                showAlert(message.text());
            }
        } else if (UIDescription* description = parser.detachTree(false)) {
            // The archive is set before the header check, which also asks the description for its
            // preview bitmap.
            description->setArchive(files, descriptionPath);
            valid = isForThisApplication(pack, *description, showErrors);
            description->release();
        }
    }
    // Reached on success and failure alike once the file system was opened, so both references are
    // dropped exactly once.
    descriptionPath->release();
    files->release();
    return valid;
}

bool FSkinManager::checkSkin(const FNPath& path, bool showErrors)
{
    FSkinPack pack(path);
    return validateSkin(pack, showErrors);
}

// True means the skin is listed afterwards, whether it was added now or before; a path already
// listed is not validated again.
bool FSkinManager::addSkin(const FNPath& path)
{
    if (hasSkin(path))
        return true;
    auto* pack = new FSkinPack(path);
    if (!validateSkin(*pack, false) || !packs.add(pack)) {
        pack->release();
        return false;
    }
    return true;
}

// Does not validate: the caller already has the description. A listed pack keeps the header it
// has, and a new one gets the texts but no preview. If add fails, the former current skin stays.
void FSkinManager::setCurrentSkin(const FNPath& path, UIDescription& description)
{
    if (FSkinPack* listed = findPack(path)) {
        current = listed;
        return;
    }
    auto* pack = new FSkinPack(path);
    pack->takeHeader(description, false);
    if (!packs.add(pack)) {
        pack->release();
        return;
    }
    current = pack;
}

bool FSkinManager::findSkinsFolder(const FNPath& moduleFolder, FNPath& out)
{
    FNPath candidate(moduleFolder);
    candidate.descend("Skins", kPathFolder);
    if (folderExists(candidate)) {
        out = candidate;
        return true;
    }
    // From module folder /a/b/c the candidates are /a/b/c/Skins, then /a/b/skins, /a/skins and
    // /skins. The first ascend drops the "skins" part, the second the folder that held it.
    for (int32_t level = 0; level < kLevelsAbove; ++level) {
        // Up from the last candidate to the folder above the one it was in.
        if (!candidate.ascend() || !candidate.ascend())
            return false;
        candidate.descend("skins", kPathFolder);
        if (folderExists(candidate)) {
            out = candidate;
            return true;
        }
    }
    return false;
}

int32_t FSkinManager::scanSkins(const char* defaultSkinName)
{
    // Set before the search, so the default's name is kept even when no skins folder is found.
    defaultSkin.setName(defaultSkinName ? defaultSkinName : "");
    FNPath module(kPathFolder);
    FNPath folder(kPathFolder);
    FString moduleText;
    if (!getStandardFolderText(kFolderProgram, moduleText))
        return packs.count();
    module.setPathWithKind(moduleText.text(), kPathFolder);
    if (!findSkinsFolder(module, folder))
        return packs.count();
    return scanSkinFolder(folder, defaultSkinName);
}

int32_t FSkinManager::scanSkinFolder(const FNPath& folder, const char* defaultSkinName)
{
    defaultSkin.setName(defaultSkinName ? defaultSkinName : "");
    FNPath listed(folder);
    FNFileIterator iterator(&listed, 0);
    while (FPath* entry = iterator.next()) {
        FNPath skin(kPathFile);
        if (!skinOfEntry(*static_cast<FNPath*>(entry), skin))
            continue;
        FString bare;
        // The name comes from the entry, not from the skin file in it: the folder "Blue" matches
        // the default name "Blue", although its skin is "Blue/skin.xml".
        entry->getNameWithoutExtension(bare, false);
        if (defaultSkinName && bare.compare(defaultSkinName, kCompareDefault) == 0)
            defaultSkin = skin;
        // Tested after the default was matched, so a repeated scan still finds the default among
        // skins already listed.
        if (hasSkin(skin))
            continue;
        auto* pack = new FSkinPack(skin);
        if (!validateSkin(*pack, false) || !packs.add(pack))
            pack->release();
    }
    return packs.count();
}

// The caller owns the returned list and must release it. Every pack gives one entry in pack order,
// such as "Blue - skin.xml", so an entry's index is also its pack's index.
UStringListValue* FSkinManager::getSkinList() const
{
    auto* list = new UStringListValue();
    int32_t selected = -1;
    for (int32_t i = 0; i < packs.count(); ++i) {
        FSkinPack* pack = getPack(i);
        FString entry(pack->getSkinName());
        entry.append(" - ");
        entry.appendString(pack->getPath().getName());
        list->append(entry.text());
        if (pack == current)
            selected = i;
    }
    if (selected >= 0)
        list->setValue(selected);
    return list;
}

UMenu* FSkinManager::buildSkinMenu(CmObject* owner) const
{
    UStringListValue* list = getSkinList();
    UMenu* menu = UOptionMenu::buildMenuFromValue(list, owner, false, false);
    list->release();
    menu->setTitle(translateText("Skins"));
    return menu;
}

int32_t FSkinManager::notify(FMessage& message)
{
    if (message.isNamed("MenuSelect")) {
        const int64_t tag = message.getIntAttribute("Tag");
        // The tag is taken as a pack index. With 3 packs, tags 0 to 2 choose one; -1 or 3 gives
        // null, and nothing is posted.
        FSkinPack* pack = tag >= 0 && tag < packs.count() ? getPack(int32_t(tag)) : nullptr;
        FMessenger* messenger = FMessenger::getInstance();
        if (pack && messenger) {
            auto* load = new FMessage("loadSkin");
            // The message carries its own copy of the path, so it doesn't depend on the pack still
            // being listed when it arrives.
            load->setObjectAttribute("path", new FNPath(pack->getPath()), true);
            // Posted to this object instead of loading here, so the load runs from a later message
            // and not inside the menu's own notification.
            messenger->postMessage(this, load);
        }
        return 1;
    }
    if (message.isNamed("loadSkin")) {
        auto* path = cmCast<FNPath>(message.getObjectAttribute("path"));
        SkinLoadFunction load = loadFunction.load(std::memory_order_acquire);
        if (path && load)
            load(*path, true);
        return 0;
    }
    return 0;
}
