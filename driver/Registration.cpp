/*
 * Writes and removes the registry keys through which COM finds the driver's library and ASIO hosts
 * list it. registerServer() and unregisterServer() first gather the module path, the class id text
 * and a store in prepare(), then move that one store's cursor through the class key and the
 * machine-wide ASIO key. They end with the per-user key, which is handled through a store of its
 * own. Results are 0 or a negative code, which the two functions at the end turn into a message
 * and a COM-style result.
 */
#include "driver/Registration.h"

#include <cstdio>
#include <memory>
#include <new>

#include "driver/ComServer.h"
#include "driver/RegistryStore.h"
#include "platform/Module.h"

using platform::RegistryRoot;

namespace {

struct Preparation
{
    std::string modulePath;
    std::string classIdText;
    std::unique_ptr<RegistryStore> store;
};

// Stops at the first step that fails, so the members of p are complete only after a return of 0.
std::int32_t prepare(Preparation& p)
{
    // The path keeps its case: file names are case-sensitive here.
    p.modulePath = platform::ownModulePath();
    if (p.modulePath.empty())
        return kRegModuleNotFound;
    if (p.modulePath.back() == '/')
        return kRegEmptyFileName;
    p.classIdText = platform::guidToString(kDriverClassId);
    if (p.classIdText.empty())
        return kRegClassIdText;
    // The non-throwing new yields null when memory runs out, which is reported as kRegNoStore.
    p.store.reset(new (std::nothrow) RegistryStore(RegistryRoot::ClassesRoot));
    return p.store ? 0 : kRegNoStore;
}

// Creates root\path\key with the ASIO entry's two values.
bool writeAsioKey(RegistryStore& store, const std::string& classIdText)
{
    store.setPath("");
    if (store.createAndEnter("SOFTWARE") != 0 || store.createAndEnter("ASIO") != 0 ||
        store.createAndEnter(kDriverKeyName) != 0)
        return false;
    return store.writeString(nullptr, "CLSID", classIdText) == 0 &&
           store.writeString(nullptr, "Description", kDriverDescription) == 0;
}

// Example: -106 from registerServer() prints "ASIO Ombrel Driver: Register Server failed ! (-106)"
// and returns 0xFFFFFFFF, so the exact code is found only in the message.
std::int32_t messageOnFailure(std::int32_t code, const char* what)
{
    if (code == 0)
        return platform::kSOk;
    std::fprintf(stderr, "%s: %s failed ! (%d)\n", kDriverDescription, what, int(code));
    return std::int32_t(0xFFFFFFFFu);
}

} // namespace

std::int32_t registerServer()
{
    Preparation p;
    if (const std::int32_t code = prepare(p))
        return code;
    RegistryStore& store = *p.store;
    bool ok = true;

    store.setRoot(RegistryRoot::ClassesRoot);
    store.setPath("CLSID");
    bool writeClass = true;
    if (store.exists(p.classIdText)) {
        // The zeroed buffer is one byte longer than the size passed below, so the text is
        // terminated even if it was stored without a NUL. A missing value leaves it empty, which
        // cannot equal the non-empty module path.
        char server[513] = {};
        const std::string sub = p.classIdText + "\\InprocServer32";
        store.readValue(sub.c_str(), "", platform::kRegSz, server, sizeof server - 1);
        if (p.modulePath == server) {
            writeClass = false;
        } else {
            // A class key that names another library is dropped with its subkeys before the new
            // one is written.
            store.enter(p.classIdText.c_str());
            store.deleteTree();
        }
    }
    if (writeClass) {
        store.setPath("");
        ok = store.createAndEnter("CLSID") == 0 && store.createAndEnter(p.classIdText) == 0 && store.writeString(nullptr, "", kDriverDescription) == 0 &&
             store.createAndEnter("InprocServer32") == 0 && store.writeString(nullptr, "", p.modulePath) == 0 &&
             store.writeString(nullptr, "ThreadingModel", "Apartment") == 0;
    }

    store.setRoot(RegistryRoot::LocalMachine);
    store.setPath("SOFTWARE\\ASIO");
    if (store.exists(kFormerDriverKeyName)) {
        store.enter(kFormerDriverKeyName);
        store.deleteTree();
    }
    store.setPath("SOFTWARE");
    if (!store.exists(std::string("ASIO\\") + kDriverKeyName))
        ok = writeAsioKey(store, p.classIdText) && ok;
    p.store.reset();
    const std::int32_t user = registerUserAsioKey();
    // The code of the per-user step takes precedence over a write failure noted in ok.
    if (user != 0)
        return user;
    return ok ? 0 : kRegWriteFailed;
}

std::int32_t registerUserAsioKey()
{
    const std::string classIdText = platform::guidToString(kDriverClassId);
    if (classIdText.empty())
        return kRegClassIdText;
    std::unique_ptr<RegistryStore> store(new (std::nothrow) RegistryStore(RegistryRoot::CurrentUser));
    if (!store)
        return kRegNoStore;
    store->setPath("SOFTWARE");
    // An entry that is already there counts as success and keeps its values.
    if (store->exists(std::string("ASIO\\") + kDriverKeyName))
        return 0;
    return writeAsioKey(*store, classIdText) ? 0 : kRegWriteFailed;
}

std::int32_t unregisterServer()
{
    Preparation p;
    if (const std::int32_t code = prepare(p))
        return code;
    RegistryStore& store = *p.store;
    store.setRoot(RegistryRoot::ClassesRoot);
    store.setPath("CLSID");
    if (store.exists(p.classIdText)) {
        // deleteTree() removes the key the cursor stands on, hence the enter() before it.
        store.enter(p.classIdText.c_str());
        store.deleteTree();
    }
    store.setRoot(RegistryRoot::LocalMachine);
    store.setPath("SOFTWARE\\ASIO");
    if (store.exists(kDriverKeyName)) {
        store.enter(kDriverKeyName);
        store.deleteTree();
    }
    p.store.reset();
    return unregisterUserAsioKey();
}

std::int32_t unregisterUserAsioKey()
{
    std::unique_ptr<RegistryStore> store(new (std::nothrow) RegistryStore(RegistryRoot::CurrentUser));
    if (!store)
        return kRegNoStore;
    store->setPath("SOFTWARE\\ASIO");
    if (store->exists(kDriverKeyName)) {
        store->enter(kDriverKeyName);
        store->deleteTree();
    }
    return 0;
}

std::int32_t driverRegisterServer()
{
    return messageOnFailure(registerServer(), "Register Server");
}

std::int32_t driverUnregisterServer()
{
    return messageOnFailure(unregisterServer(), "Unregister Server");
}
