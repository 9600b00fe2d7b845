#pragma once
// A data package: the objects one part of the GUI hands to another (the
// contents of a drag, of the clipboard). A receiver asks for an object of the
// class it wants; an object of another class is converted by the registered
// object filters, so a view taking paths also takes what a filter makes paths of.

#include "framework/core/CmArray.h"
#include "framework/core/CmObject.h"

class UDataPackage : public CmObject
{
    CM_DECLARE_CLASS(UDataPackage, CmObject)

public:
    UDataPackage();
    // The objects are referenced again.
    UDataPackage(const UDataPackage& other);
    ~UDataPackage() override;

    virtual void removeAll();
    // The package takes a reference.
    virtual bool add(CmObject* object);
    virtual int32_t count();
    // No reference taken; null out of range or (with a class name) of another class.
    virtual CmObject* get(int32_t index, const char* className);

    // The object referenced when it is of the class, else a new object the
    // filters make of it (the caller owns either); null when neither.
    CmObject* getObject(int32_t index, const char* className);
    bool canGetObject(int32_t index, const char* className);
    // Every "FPath" is replaced by what the filters make of it as "CmObject".
    void convertPaths();

protected:
    CmArray objects;
};
