#pragma once
// Objects that store themselves as elements of the preset XML file: each
// writes its elements through a store callback and reads them back, one call
// per element, through a restore callback.

#include <cstdint>

// Writes one element line (a name and attribute pairs); answers the bytes written.
class IPresetStoreCallback
{
public:
    virtual int32_t writeElement(const char* name, int32_t count, const char* const* names,
                                 const char* const* values) = 0;

protected:
    ~IPresetStoreCallback() = default;
};

// One element inside a preset object's element.
class IPresetRestoreCallback
{
public:
    // The element's running number inside the object's element, from 0.
    virtual int32_t getIndex() = 0;
    virtual const char* getName() = 0;
    virtual int32_t getCount() = 0;
    // Null outside 0 to getCount() - 1.
    virtual const char* getAttributeName(int32_t index) = 0;
    virtual const char* getAttributeValue(int32_t index) = 0;

    // The value of the first attribute of that exact name; null when absent.
    const char* findValue(const char* name);

protected:
    ~IPresetRestoreCallback() = default;
};

class CPresetObject
{
public:
    virtual ~CPresetObject() = default;
    // The name of the element under which the object stores itself.
    virtual const char* getClassName() const = 0;
    virtual bool restore(IPresetRestoreCallback& element) = 0;
    virtual bool store(IPresetStoreCallback& writer) = 0;
};
