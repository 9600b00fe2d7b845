#pragma once
// The test component module's contract with the tests. The module takes its
// behaviour from its own file name, so one built module copied under several
// names plays several modules:
//   - class ids come from the part of the name before the first '_' (two
//     files "dup_a" and "dup_b" offer the same classes);
//   - "nocache" sets factory flag 1, "keep" flag 8;
//   - "plain" offers no IModuleFactoryEx;
//   - "empty" offers no class, "null" answers no factory;
//   - "service" makes its classes services (category "Test Service");
//     "failinit" and "failterm" make initialize and terminate fail;
//   - "wrapped" puts its classes into the category "Test Wrapped".
// Otherwise the classes are of category "Test Component".

#include <cstdint>
#include <cstring>

#include "framework/core/CmObject.h"

namespace testcomponents {

inline constexpr const char* kComponentCategory = "Test Component";
inline constexpr const char* kServiceCategory = "Test Service";
inline constexpr const char* kWrappedCategory = "Test Wrapped";
inline constexpr int32_t kClassCount = 2;
inline constexpr const char* kVendor = "Test Vendor";
inline constexpr const char* kUrl = "http://test.example/";
inline constexpr const char* kEmail = "test@example.org";
// Class 1 names a vendor of its own.
inline constexpr const char* kClassVendor = "Class Vendor";

// What every object of the module answers besides FUnknown.
class ITestObject : public FUnknown
{
public:
    static constexpr FUID kIID{0x7E57AB1E, 0x0B1E4C75, 0x9A11D0E5, 0x0BEC7001};

    // The index of the object's class.
    virtual int32_t getClassIndex() = 0;
    // Objects of the module alive now.
    virtual int32_t liveObjects() = 0;
    // Calls of initialize and terminate on this object.
    virtual int32_t initializeCalls() = 0;
    virtual int32_t terminateCalls() = 0;
    // The context initialize received.
    virtual FUnknown* getContext() = 0;

protected:
    ~ITestObject() = default;
};

inline uint32_t nameHash(const char* text, size_t length, uint32_t seed)
{
    uint32_t hash = seed;
    for (size_t i = 0; i < length; ++i) {
        hash ^= uint8_t(text[i]);
        hash *= 16777619u;
    }
    return hash;
}

// The class id of class `index` of a module file named `stem` (no extension).
inline FUID classIdFor(const char* stem, int32_t index)
{
    size_t length = std::strcspn(stem, "_");
    return FUID(0x7E57C0DE, nameHash(stem, length, 2166136261u), uint32_t(index),
                nameHash(stem, length, 0x9E3779B9u));
}

} // namespace testcomponents
