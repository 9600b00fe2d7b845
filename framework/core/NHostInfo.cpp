#include "framework/core/NHostInfo.h"

#include <string>
#include <vector>

#include "framework/core/CmString.h"
#include "framework/core/FHostClassEntry.h"
#include "platform/Net.h"

namespace {

void registerHostInfoClass()
{
    registerHostClass(NHostInfo::kClassId, &NHostInfo::createHostInstance);
}

[[maybe_unused]] const char* const hostInfoInit = registerInitFunction("NHostInfo", &registerHostInfoClass);

} // namespace

FUnknown* NHostInfo::createHostInstance()
{
    auto* info = new (std::nothrow) NHostInfo();
    return info ? static_cast<FUnknown*>(info->getInterface()) : nullptr;
}

NHostInfo::NHostInfo() : networkStarted(platform::net::startup())
{
    addresses.setOwnership(1);
}

NHostInfo::~NHostInfo()
{
    if (networkStarted)
        platform::net::cleanup();
}

tresult NHostInfo::queryInterface(const FUID& iid, void** object)
{
    if (object && iid == IHostInfo::kIID) {
        addReference();
        *object = static_cast<IHostInfo*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, object);
}

int32_t NHostInfo::getAddresses(const char** list, const char** name)
{
    auto fail = [&]() {
        if (list)
            list[0] = nullptr;
        if (name)
            *name = nullptr;
        return int32_t(1);
    };
    if (!networkStarted)
        return fail();
    addresses.removeAll();
    std::string localName;
    std::vector<uint32_t> found;
    if (!platform::net::localHostName(localName))
        return fail();
    // At most 128 bytes of the name, as the caller's records expect.
    if (localName.size() > 128)
        localName.resize(128);
    hostName.assign(localName.c_str());
    if (!platform::net::resolveHost(hostName.text(), found))
        return fail();
    for (uint32_t address : found) {
        if (addresses.count() >= kMaxAddresses)
            break;
        auto* text = new (std::nothrow) CmString(platform::net::formatDotted(address).c_str());
        if (text && !addresses.add(text))
            text->removeReference();
    }
    if (list) {
        int32_t i = 0;
        for (int32_t n = addresses.count(); i < n; ++i) {
            auto* text = static_cast<CmString*>(addresses.at(i));
            list[i] = text ? text->text() : "";
        }
        list[i] = nullptr;
    }
    if (name)
        *name = hostName.text();
    return 0;
}
