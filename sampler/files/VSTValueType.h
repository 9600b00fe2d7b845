#pragma once
// A value type of the parameter structure: named ranges of the normalised
// parameter value, turning a value into the name of its range and back.

#include "framework/core/CmArray.h"
#include "framework/core/CmObject.h"
#include "framework/core/FString.h"

class VSTValueRange;

namespace Vst {

class IValueType : public FUnknown
{
public:
    static constexpr FUID kIID{0x6E27CC6C, 0x29CE4972, 0xAB031419, 0xE25FA184};

    virtual const char* getName() = 0;
    // The name of the first range holding the value, cut to size - 1 bytes;
    // false when no range holds it.
    virtual bool valueToString(float value, char* text, int32_t size) = 0;
    // The low end of the first range of that name; false when none.
    virtual bool stringToValue(const char* text, float& value) = 0;

protected:
    ~IValueType() = default;
};

} // namespace Vst

class VSTValueType : public CmObject, public Vst::IValueType
{
    CM_DECLARE_CLASS(VSTValueType, CmObject)

public:
    explicit VSTValueType(const char* name = nullptr);
    VSTValueType(const VSTValueType&) = delete;
    VSTValueType& operator=(const VSTValueType&) = delete;
    ~VSTValueType() override;

    tresult queryInterface(const FUID& iid, void** object) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    const char* getName() override { return name.text(); }
    bool valueToString(float value, char* text, int32_t size) override;
    bool stringToValue(const char* text, float& value) override;

    // Takes over the caller's reference.
    void addRange(VSTValueRange* range);
    int32_t countRanges() const { return ranges.count(); }
    VSTValueRange* getRange(int32_t index) const;
    // Ranges that are not set become equal shares of 0 to 1 by their
    // position; the last one includes 1.
    void fillUnsetRanges();

private:
    FString name;
    CmArray ranges;
};
