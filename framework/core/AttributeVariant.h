#pragma once
// The value record that framework interfaces pass values in.

#include <cstdint>

class FUnknown;

struct AttributeVariant
{
    enum Type : int16_t
    {
        kInteger = 1,
        kFloat = 2,
        kString = 4,
        kObject = 8,
        kOwner = 0x10, // the record holds its own copy of the text or a reference
    };

    int16_t type = 0;
    union {
        int64_t intValue;
        double floatValue;
        const char* string;
        FUnknown* object;
    };

    AttributeVariant() : intValue(0) {}
    AttributeVariant(const AttributeVariant& other);
    AttributeVariant& operator=(const AttributeVariant& other);
    ~AttributeVariant() { clear(); }

    static AttributeVariant fromInteger(int64_t value);
    static AttributeVariant fromFloat(double value);
    // Not owned: the text or interface must outlive the record.
    static AttributeVariant fromString(const char* text);
    static AttributeVariant fromObject(FUnknown* unknown);

    void clear();
    void assign(const AttributeVariant& other);
};
