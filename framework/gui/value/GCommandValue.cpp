#include "framework/gui/value/GCommandValue.h"

#include "framework/core/CmClassRecord.h"

#include <atomic>

CM_REGISTER_CLASS(GCommandValue);

namespace {
std::atomic<UCommandFinder> commandFinder{nullptr};
}

void setCommandFinder(UCommandFinder finder)
{
    commandFinder.store(finder);
}

CmObject* findCommand(const char* category, const char* name)
{
    UCommandFinder finder = commandFinder.load();
    return finder ? finder(category, name) : nullptr;
}

GCommandValue::GCommandValue(CmObject* command)
{
    if (command)
        setTarget(command, 0, false);
}

GCommandValue::GCommandValue(const char* category, const char* name)
{
    if (CmObject* command = findCommand(category, name))
        setTarget(command, 0, false);
}

CmObject* GCommandValue::getCommand() const
{
    return target && target->isTypeOf("GCommand") ? target : nullptr;
}
