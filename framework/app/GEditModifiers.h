#pragma once
// Edit modifiers: which modifier keys (1 Shift, 2 Alt, 4 Ctrl, 8 Meta) belong
// to an editing gesture. Parts of the program register their gestures with a
// default combination in named categories of the process-wide pool and ask
// it when the gesture happens; the user edits the combinations in the
// preference editor, and they are stored in the file "Edit Modifiers".

#include <cstdint>

#include "framework/core/CmArray.h"
#include "framework/core/CmObject.h"
#include "framework/core/FString.h"

class FAttributeList;

class GEditModifiers : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(GEditModifiers, CmObject)

public:
    explicit GEditModifiers(const char* name = nullptr) : name(name ? name : "") {}
    // Name and a clone of every gesture not marked "not copied".
    GEditModifiers(const GEditModifiers& other);
    ~GEditModifiers() override;

    // One text attribute per gesture: the modifiers joined by "+", or "none".
    bool storeAttributes(FAttributes& attributes) override;
    // Gestures without an attribute keep their bits.
    bool restoreAttributes(FAttributes& attributes) override;

    // A second call with the same gesture replaces its bits.
    void addModifier(const char* gesture, int32_t modifiers);
    // 0 for a gesture nobody registered.
    int32_t getModifiers(const char* gesture) const;

    const FString& getName() const { return name; }
    int32_t countGestures() const;
    // Null out of range.
    const char* getGestureAt(int32_t index) const;
    int32_t getModifiersAt(int32_t index) const;
    void setModifiersAt(int32_t index, int32_t modifiers);

private:
    FString name;
    FAttributeList* gestures = nullptr; // in name order; null until the first gesture
};

class GEditModifierPool : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(GEditModifierPool, CmObject)

public:
    GEditModifierPool();
    // A clone of every category.
    GEditModifierPool(const GEditModifierPool& other);
    ~GEditModifierPool() override;

    // Each category as a nested set under its name.
    bool storeAttributes(FAttributes& attributes) override;
    // Names not in the pool are ignored.
    bool restoreAttributes(FAttributes& attributes) override;

    GEditModifiers* find(const char* categoryName) const;
    // Takes the category over. The first category of the process-wide pool
    // brings the "Tool Modifiers" preference into the preferences tree when
    // enabled and a preference manager exists.
    void add(GEditModifiers* category);
    static void enablePreference();
    // Drops and releases the category; false when there is none of that name.
    bool remove(const char* categoryName);

    int32_t count() const { return categories.count(); }
    GEditModifiers* at(int32_t index) const;
    // The bits of (category, gesture); 0 when either is unknown.
    int32_t getModifiers(const char* categoryName, const char* gesture) const;

private:
    CmArray categories{0, 10};
};

// The process-wide pool, made at module start.
extern GEditModifierPool gEditModifierPool;
