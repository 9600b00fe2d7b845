#pragma once
// An on/off value whose target is a named command: a control that sets it to
// 1 and reports it fires the command. The command is borrowed.
//
// Commands live in the application layer above; it installs the lookup by
// category and name (setCommandFinder) at start-up.

#include "framework/gui/value/UValue.h"

// The command of that category and name, or null; no reference added.
using UCommandFinder = CmObject* (*)(const char* category, const char* name);
void setCommandFinder(UCommandFinder finder);
CmObject* findCommand(const char* category, const char* name);

class GCommandValue : public UValue
{
    CM_DECLARE_REGISTERED_CLASS(GCommandValue, UValue)

public:
    explicit GCommandValue(CmObject* command = nullptr);
    GCommandValue(const char* category, const char* name);
    GCommandValue(const GCommandValue& other) = default;

    // The target when it is a command, else null.
    CmObject* getCommand() const;
};
