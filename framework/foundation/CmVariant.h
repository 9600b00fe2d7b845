#pragma once
// The framework's dynamically typed value: empty, a 64-bit integer, a double,
// a text or an object. It converts between these kinds on demand, compares
// across kinds, prints itself and passes through the interfaces' value record.
// Numbers are read and printed in the C locale whatever the process locale.

#include "framework/core/CmObject.h"

class FString;
struct AttributeVariant;

class CmVariant : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(CmVariant, CmObject)

public:
    // Kinds (one at most) and the owned flag of the kind-and-flags word.
    static constexpr uint16_t kEmpty = 0;
    static constexpr uint16_t kInteger = 1;
    static constexpr uint16_t kObject = 2;
    static constexpr uint16_t kFloat = 4;
    static constexpr uint16_t kText = 8;
    static constexpr uint16_t kKindMask = 0x0F;
    // The variant frees its text or releases its object when it lets go of it.
    static constexpr uint16_t kOwned = 0x10;

    CmVariant() noexcept : intValue(0) {}
    explicit CmVariant(int32_t value) : kindAndFlags(kInteger), intValue(value) {}
    explicit CmVariant(int64_t value) : kindAndFlags(kInteger), intValue(value) {}
    explicit CmVariant(double value) : kindAndFlags(kFloat), floatValue(value) {}
    // The pointer is stored, not owned: its owner keeps the text alive.
    explicit CmVariant(const char* text) : kindAndFlags(kText), text(text) {}
    CmVariant(const CmVariant& other);
    CmVariant(CmVariant&& other) noexcept;
    CmVariant& operator=(const CmVariant& other);
    CmVariant& operator=(CmVariant&& other) noexcept;
    ~CmVariant() override;

    uint16_t getType() const { return kindAndFlags & kKindMask; }
    uint16_t getKindAndFlags() const { return kindAndFlags; }
    bool isOwned() const { return (kindAndFlags & kOwned) != 0; }
    bool isEmpty() const { return kindAndFlags == 0; }

    CmObject* getObject() const { return getType() == kObject ? object : nullptr; }
    CmObject* getObjectOfClass(const char* className) const;
    // Null unless the variant holds a text.
    const char* getText() const { return getType() == kText ? text : nullptr; }

    void setInt(int64_t value);
    void setFloat(double value);
    // With copy and a text the variant owns a copy; otherwise it keeps the pointer.
    void setString(const char* value, bool copy);
    // Owned: the variant takes over the caller's reference.
    void setObject(CmObject* value, bool owned);
    void makeOwnedString();
    void setOwned(bool owned);
    void clear();
    // Texts are copied and objects cloned; the copies are owned.
    void assign(const CmVariant& other);

    int64_t getInt() const;
    double getFloat() const;
    bool isTrue() const { return getInt() != 0; }
    // False (the string unchanged) for a value that does not print.
    bool toString(FString& out) const;

    bool equals(const CmVariant& other) const;
    // -1, 0 or 1.
    int32_t compareValues(const CmVariant& other) const;

    bool isEqual(const CmObject* other) const override;
    int32_t compare(const CmObject* other) const override;
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    // The record is cleared first; texts and objects are lent, not copied.
    void toAttributeVariant(AttributeVariant& record) const;
    void fromAttributeVariant(const AttributeVariant& record);

    // Sets a GUI value through the setters the GUI installs; false without them.
    bool applyToValue(CmObject* value) const;

private:
    uint16_t kindAndFlags = 0;
    union {
        int64_t intValue;
        double floatValue;
        const char* text;
        CmObject* object;
    };
};

// The GUI value setters behind applyToValue: the integer setter (32 bits), the
// float setter of a "UFloatValue" and the string setter of the value's text face.
struct FVariantValueSetters
{
    void (*setInt)(CmObject* value, int32_t number);
    void (*setFloat)(CmObject* value, double number);
    void (*setString)(CmObject* value, const char* text);
};
void setVariantValueSetters(const FVariantValueSetters* setters);

// How expression operators compare: two texts that both read wholly as finite
// numbers compare as numbers ("10" > "9"); everything else as the variants do.
int32_t compareOperands(const CmVariant& a, const CmVariant& b);
bool operandsEqual(const CmVariant& a, const CmVariant& b);
