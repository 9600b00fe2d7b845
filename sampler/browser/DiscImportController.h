#pragma once
// The plain base of the disc page's controller: a value container that knows
// the import page it works for (not referenced: the page owns it). The disc
// search derives from it and adds its values and answers.

#include "framework/core/CmObject.h"
#include "framework/gui/value/UValueContainer.h"

class DiscImportController : public CmObject, public UValueContainer
{
    CM_DECLARE_CLASS(DiscImportController, CmObject)

public:
    explicit DiscImportController(CmObject* owner = nullptr) : owner(owner) {}
    // The base holds no values: a copy starts with an empty container.
    DiscImportController(const DiscImportController& other) : CmObject(other), UValueContainer(), owner(other.owner) {}
    DiscImportController& operator=(const DiscImportController&) = delete;

    CmObject* getObject() override { return this; }
    CmObject* getOwner() const { return owner; }

private:
    CmObject* owner;
};
