/*
 * Turns the classes of modules into descriptions in the component registry. restoreModule builds
 * them from a cache group without asking for the module's factory, while registerModule takes them
 * from the factory and writes the group that restoreModule reads, so the two must agree on keys
 * and required values. registerFactoryClasses does the same for a factory that a listed module
 * already holds, and leaves the cache alone. On all three routes a class whose id the registry
 * already knows is skipped.
 */
#include "framework/foundation/FComponentFolder.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "framework/core/FUID.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FHostService.h"
#include "framework/foundation/FModule.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FPath.h"
#include "framework/foundation/FPluginComponent.h"
#include "framework/foundation/FRegistry.h"
#include "framework/foundation/FTranslationHook.h"

namespace {

constexpr const char* kVendorKey = "Vendor";
constexpr const char* kUrlKey = "Url";
constexpr const char* kEmailKey = "Email";
constexpr const char* kFlagsKey = "Flags";
constexpr const char* kNumClassesKey = "NumClasses";

constexpr const char* kSharedFolderValue = "Software/Quillmark/Shared Components/Path";
constexpr const char* kProgramFilesValue = "Software/Microsoft/Windows/CurrentVersion/ProgramFilesDir";
constexpr const char* kSharedFolderName = "Quillmark/Shared Components";
constexpr int32_t kMachineRoot = 0;

// Copies a text into a record field, cut at a character boundary and always terminated.
void copyField(char* field, size_t size, const char* text)
{
    std::memset(field, 0, size);
    if (!text)
        return;
    // At most size - 1 bytes are taken. With an 8-byte field and the text "abcdef" plus a two-byte
    // character, length starts at 7; byte 7 is a continuation byte, so length drops to 6 and the
    // whole character is left out.
    size_t length = strnlen(text, size - 1);
    // Never end inside a UTF-8 sequence.
    if (length == size - 1 && text[length] != 0)
        while (length > 0 && (uint8_t(text[length]) & 0xC0) == 0x80)
            --length;
    std::memcpy(field, text, length);
}

// Texts that came from a module: terminate every field in place.
template <size_t N>
void terminate(char (&field)[N])
{
    // Done without looking for an earlier end, so a text that fills the field unterminated loses
    // its last byte.
    field[N - 1] = 0;
}

void terminateRecord(ModuleFactoryInfo& info)
{
    terminate(info.vendor);
    terminate(info.url);
    terminate(info.email);
}

void terminateRecord(ModuleClassInfoEx& info)
{
    terminate(info.category);
    terminate(info.name);
    terminate(info.subCategories);
    terminate(info.vendor);
    terminate(info.version);
    terminate(info.sdkVersion);
}

// Fills a zero-filled record through the extended interface when there is one.
bool readClassInfo(IModuleFactory* factory, IModuleFactoryEx* extended, int32_t index, ModuleClassInfoEx& info)
{
    std::memset(&info, 0, sizeof info);
    // The basic call receives the extended record under a cast, so ModuleClassInfoEx must begin
    // with the layout of ModuleClassInfo. The fields past that part keep the zeros from above and
    // read as empty texts and no flags.
    tresult result = extended ? extended->getClassInfoEx(index, &info)
                              : factory->getClassInfo(index, reinterpret_cast<ModuleClassInfo*>(&info));
    terminateRecord(info);
    return result == kResultOk;
}

void showClassStatus(const ModuleClassInfoEx& info)
{
    FString text(translateText(info.category));
    text.append(" -> ");
    text.append(info.name);
    setHostStatusText(text.text());
}

FUID classIdOf(const ModuleClassInfoEx& info)
{
    return FUID::FUIDFromBytes(info.classId);
}

// Visits each class of the factory that it can describe and the registry
// doesn't know yet; a class the factory cannot describe is not offered.
template <class Visit>
void forEachNewClass(IModuleFactory* factory, FComponentRegistry* registry, Visit visit)
{
    void* answer = nullptr;
    IModuleFactoryEx* extended = nullptr;
    // A successful query hands over a reference, which is released after the last visit.
    if (factory->queryInterface(IModuleFactoryEx::kIID, &answer) == kResultOk)
        extended = static_cast<IModuleFactoryEx*>(answer);
    for (int32_t index = 0; index < factory->countClasses(); ++index) {
        ModuleClassInfoEx info;
        // The registry is asked just before each visit, not once up front, so a factory that lists
        // the same id twice has its second entry skipped once the first is registered.
        if (readClassInfo(factory, extended, index, info) && !registry->findById(classIdOf(info)))
            visit(index, info);
    }
    if (extended)
        extended->release();
}

void writeClassValues(FDefaults& group, int32_t index, const ModuleClassInfoEx& info)
{
    FString key;
    // Room for the 32 digits that isClassIdText demands on reading, plus the terminator.
    char idText[33];
    classIdOf(info).toString(idText);
    makeClassCacheKey(index, "CID", key);
    group.setString(key.text(), idText);
    makeClassCacheKey(index, "Cardinality", key);
    group.setInt(key.text(), info.cardinality);
    makeClassCacheKey(index, "Category", key);
    group.setString(key.text(), info.category);
    makeClassCacheKey(index, "Name", key);
    group.setString(key.text(), info.name);
    makeClassCacheKey(index, "ClassFlags", key);
    group.setInt(key.text(), int32_t(info.classFlags));
    makeClassCacheKey(index, "SubCategories", key);
    group.setString(key.text(), info.subCategories);
    makeClassCacheKey(index, "Vendor", key);
    group.setString(key.text(), info.vendor);
    makeClassCacheKey(index, "Version", key);
    group.setString(key.text(), info.version);
    makeClassCacheKey(index, "SdkVersion", key);
    group.setString(key.text(), info.sdkVersion);
}

// The plain text form of a class id: 32 hexadecimal digits.
bool isClassIdText(const char* text)
{
    // The first character that is no hexadecimal digit ends the test, so braces and dashes are
    // refused. A text of 31 digits, or an empty one, gets through the loop and fails on its
    // length.
    size_t length = 0;
    for (; text[length] != 0; ++length)
        if (!std::isxdigit(static_cast<unsigned char>(text[length])))
            return false;
    return length == 32;
}

// One class from the cache; false when a required value is missing or damaged.
bool readClassValues(const FDefaults& group, int32_t index, ModuleClassInfoEx& info)
{
    std::memset(&info, 0, sizeof info);
    FString key;
    makeClassCacheKey(index, "CID", key);
    const char* idText = group.getString(key.text());
    FUID classId;
    // The form is checked before parsing, so fromString sees nothing but 32 plain digits.
    if (!idText || !isClassIdText(idText) || !classId.fromString(idText))
        return false;
    classId.toBytes(info.classId);

    makeClassCacheKey(index, "Cardinality", key);
    if (!group.findInt(key.text(), info.cardinality))
        return false;
    makeClassCacheKey(index, "Category", key);
    // This pointer is held across the next getString call and copied only after both texts are
    // known to exist, so the group must keep it valid until then.
    const char* category = group.getString(key.text());
    makeClassCacheKey(index, "Name", key);
    const char* name = group.getString(key.text());
    if (!category || !name)
        return false;
    copyField(info.category, sizeof info.category, category);
    copyField(info.name, sizeof info.name, name);

    // The values from here on are optional. The flags start at 0 because the answer of findInt is
    // not checked, and a null text makes copyField leave an empty field.
    int32_t classFlags = 0;
    makeClassCacheKey(index, "ClassFlags", key);
    group.findInt(key.text(), classFlags);
    // Undoes the cast in writeClassValues: flags of 0x80000000 are written as -2147483648 and come
    // back with the same bits.
    info.classFlags = uint32_t(classFlags);
    makeClassCacheKey(index, "SubCategories", key);
    copyField(info.subCategories, sizeof info.subCategories, group.getString(key.text()));
    makeClassCacheKey(index, "Vendor", key);
    copyField(info.vendor, sizeof info.vendor, group.getString(key.text()));
    makeClassCacheKey(index, "Version", key);
    copyField(info.version, sizeof info.version, group.getString(key.text()));
    makeClassCacheKey(index, "SdkVersion", key);
    copyField(info.sdkVersion, sizeof info.sdkVersion, group.getString(key.text()));
    return true;
}

struct InstalledFolder
{
    FComponentFolder* folder;

    InstalledFolder()
    {
        // Kept for the life of the process: code of loaded modules may run
        // until the very end, so their libraries are never freed at exit.
        folder = new FComponentFolder();
        FComponentRegistry::getInstance()->setModules(folder);
    }
};

InstalledFolder& installedFolder()
{
    // A function-local static is built on the first call, so a caller that runs before this file's
    // own statics still gets the folder, and there is one folder however many threads ask.
    static InstalledFolder installed;
    return installed;
}

// Installs the folder when the library loads.
[[maybe_unused]] const FComponentFolder* const componentFolderInstalled = FComponentFolder::getInstance();

} // namespace

void makeClassCacheKey(int32_t index, const char* field, FString& out)
{
    // The index is padded to two digits but not cut: 3 gives "Class 03 - CID" and 120 gives "Class
    // 120 - CID". Writer and reader both build their keys here, so a change of format makes
    // existing groups unreadable.
    out.printf("Class %02i - %s", int(index), field);
}

FComponentFolder* FComponentFolder::getInstance()
{
    return installedFolder().folder;
}

FComponentFolder::FComponentFolder(const char* name, FComponentRegistry* registry)
    : FModuleFolder(name), registry(registry ? registry : FComponentRegistry::getInstance())
{
    // The entries are clones that registerModule makes for this list alone, so the list has to own
    // them.
    failedPaths.setOwnership(CmContainer::kOwned);
}

FComponentFolder::~FComponentFolder()
{
    // Withdraws only itself: if another folder has been installed since, that one stays.
    if (registry && registry->getModules() == this)
        registry->setModules(nullptr);
}

FModuleBase* FComponentFolder::createModule(FPath* path)
{
    return path ? new FModule(*path) : nullptr;
}

bool FComponentFolder::restoreModule(FDefaults* group, FModuleBase* base)
{
    FModule* module = cmCast<FModule>(base);
    if (!module || !group)
        return false;

    ModuleFactoryInfo factoryInfo;
    std::memset(&factoryInfo, 0, sizeof factoryInfo);
    copyField(factoryInfo.vendor, sizeof factoryInfo.vendor, group->getString(kVendorKey));
    copyField(factoryInfo.url, sizeof factoryInfo.url, group->getString(kUrlKey));
    copyField(factoryInfo.email, sizeof factoryInfo.email, group->getString(kEmailKey));
    int32_t flags = 0;
    group->findInt(kFlagsKey, flags);
    factoryInfo.flags = flags;
    // Set before the refusals below, so a false result can still have changed the module's factory
    // info, though no class was registered.
    module->setFactoryInfo(factoryInfo);
    if (flags & kModuleFlagNoCache)
        return false;

    // registerModule writes -1 here for a module that must not be cached, which this test refuses
    // as well.
    int32_t count = group->getInt(kNumClassesKey);
    if (count < 1)
        return false;
    // Grown per class read, so a damaged count costs nothing: the first
    // missing class ends the read.
    std::vector<ModuleClassInfoEx> classes;
    for (int32_t index = 0; index < count; ++index) {
        ModuleClassInfoEx info;
        if (!readClassValues(*group, index, info))
            return false;
        classes.push_back(info);
    }

    // Registration waits until all records have been read. In a single loop, a damaged third class
    // would leave the first two registered although the result is false.
    for (int32_t index = 0; index < int32_t(classes.size()); ++index) {
        const ModuleClassInfoEx& info = classes[size_t(index)];
        if (registry->findById(classIdOf(info)))
            continue;
        auto* description = new FPluginComponent(module, info);
        FString location;
        getRelativePath(module->getPath(), location);
        description->setRelativeLocation(location.text());
        registry->registerDescription(description);
        showClassStatus(info);
        notifyClassInfoListeners(true, module, info, index, group);
    }
    // True even when the registry already knew every class, unlike registerModule, which needs at
    // least one new class.
    return true;
}

bool FComponentFolder::registerModule(FDefaults* group, FModuleBase* base)
{
    FModule* module = cmCast<FModule>(base);
    if (!module || !module->getPath())
        return false;
    // The list holds clones, so this test depends on paths being compared by value and not by
    // address.
    if (failedPaths.contains(const_cast<FPath*>(module->getPath())))
        return false;

    bool result = false;
    IModuleFactory* factory = module->getFactory(true);
    if (factory && factory->countClasses() >= 1) {
        ModuleFactoryInfo factoryInfo;
        // The result of getFactoryInfo is not checked; after the zero fill, a call that writes
        // nothing leaves empty texts and no flags.
        std::memset(&factoryInfo, 0, sizeof factoryInfo);
        factory->getFactoryInfo(&factoryInfo);
        terminateRecord(factoryInfo);
        module->setFactoryInfo(factoryInfo);
        const bool noCache = (factoryInfo.flags & kModuleFlagNoCache) != 0;
        if (group) {
            group->setString(kVendorKey, factoryInfo.vendor);
            group->setString(kUrlKey, factoryInfo.url);
            group->setString(kEmailKey, factoryInfo.email);
            group->setInt(kFlagsKey, factoryInfo.flags);
            // With caching forbidden the group still gets the vendor texts and flags, but -1
            // stands in for the count and the visits below write no class values.
            group->setInt(kNumClassesKey, noCache ? -1 : factory->countClasses());
        }

        forEachNewClass(factory, registry, [&](int32_t index, const ModuleClassInfoEx& info) {
            // Written before the listeners are called, because they receive the same group.
            if (group && !noCache)
                writeClassValues(*group, index, info);
            auto* description = new FPluginComponent(module, info);
            FString location;
            getRelativePath(module->getPath(), location);
            description->setRelativeLocation(location.text());
            registry->registerDescription(description);
            showClassStatus(info);
            notifyClassInfoListeners(false, module, info, index, group);
            result = true;
        });
    }
    // Matches getFactory(true) and is reached even when that gave no factory. It has to follow the
    // visits, which still call into the factory.
    module->releaseUse();
    // A module counts as failed here if it has no factory, lists no class, or offers only classes
    // that were already known. The path is cloned because the list outlives this call and owns its
    // entries.
    if (!result)
        failedPaths.add(module->getPath()->clone());
    return result;
}

tresult FComponentFolder::registerFactoryClasses(IModuleFactory* factory, FUnknown* provider)
{
    if (!factory)
        return kInvalidArgument;
    FModule* module = nullptr;
    CmIterator* it = getModules().newIterator();
    for (CmObject* element = it ? it->next() : nullptr; element; element = it->next()) {
        FModule* candidate = cmCast<FModule>(element);
        // The factory must be the very object that a listed module answers. This call passes false
        // and, unlike the one in registerModule, is not followed by releaseUse.
        if (candidate && candidate->getFactory(false) == factory) {
            module = candidate;
            break;
        }
    }
    // Placed after the loop so that the early break frees the iterator too; if none was made, the
    // loop is skipped and the delete does nothing.
    delete it;
    if (!module)
        return kInvalidArgument;

    IClassLocationProvider* locations = nullptr;
    void* answer = nullptr;
    if (provider && provider->queryInterface(IClassLocationProvider::kIID, &answer) == kResultOk)
        locations = static_cast<IClassLocationProvider*>(answer);

    forEachNewClass(factory, registry, [&](int32_t, const ModuleClassInfoEx& info) {
        // Zero-filled, so without a provider both texts are empty and the description is still
        // made.
        std::vector<char> modulePath(kClassLocationTextSize, 0);
        std::vector<char> relative(kClassLocationTextSize, 0);
        if (locations) {
            // A refused call may leave part of a text behind, so its buffer is emptied. The last
            // bytes are cleared below in case a provider fills a whole buffer without a
            // terminator.
            if (locations->getModulePath(&info, modulePath.data(), kClassLocationTextSize) != kResultOk)
                modulePath[0] = 0;
            if (locations->getRelativeLocation(&info, relative.data(), kClassLocationTextSize) != kResultOk)
                relative[0] = 0;
            modulePath.back() = 0;
            relative.back() = 0;
        }
        auto* description = new FPluginComponent(module, info, modulePath.data());
        description->setRelativeLocation(relative.data());
        registry->registerDescription(description);
    });
    if (locations)
        locations->release();
    // Success means that the factory belongs to a listed module; it does not tell whether any
    // class was new.
    return kResultOk;
}

int32_t FComponentFolder::scanSharedComponents()
{
    // This platform has no shell folder of common program files; an installer
    // may name one in the registry.
    FString text;
    // Builds the default folder first, from the program files entry; it is used only when the
    // shared value below is missing or empty.
    FPath programFiles(kProgramFilesValue, kPathFile);
    if (FRegistry::readRegistryString(kMachineRoot, &programFiles, text) && !text.isEmpty()) {
        // The separator is added only when missing, so an entry that already ends in one does not
        // get two.
        if (text.charAt(text.length() - 1) != kPathSeparator)
            text.appendChars(kPathSeparator, 1);
        text.append(kSharedFolderName);
    }

    FPath sharedValue(kSharedFolderValue, kPathFile);
    FString configured;
    // A configured folder replaces the default entirely. Otherwise the default is written back, so
    // that a later call finds it as the configured one.
    if (FRegistry::readRegistryString(kMachineRoot, &sharedValue, configured) && !configured.isEmpty())
        text = configured;
    else
        FRegistry::writeRegistryString(kMachineRoot, &sharedValue, text.text());

    if (text.isEmpty())
        return 0;
    // Converted only for the scan; the registry keeps the text as it was. The converted text is a
    // temporary that ends with this declaration, so the path must have taken its own copy by then.
    FNPath folder(convertForeignPathText(text.text()).text(), kPathFolder);
    return scanFolder(&folder);
}
