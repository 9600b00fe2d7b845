#pragma once
// The "Tool Modifiers" page of the preference editor: an edited copy of the
// process-wide edit-modifier pool, applied on Apply or OK, stored in the file
// "Edit Modifiers" and in stored configurations under that name.

#include <cstdint>

#include "framework/app/GPreference.h"
#include "framework/gui/controls/UMatrixView.h"

class GEditModifierPool;
class GEditModifiers;
class UStringList;
class UTextDisplay;

// The gestures of one category: the gesture and its modifiers.
class GEditModifierMatrixDef : public UMatrixDef
{
public:
    GEditModifierMatrixDef() = default;
    GEditModifierMatrixDef(const GEditModifierMatrixDef& other) = default;

    bool drawCell(UDrawPort& port, const URect& cell, int32_t column, int32_t row) override;

    void setCategory(GEditModifiers* newCategory);
    GEditModifiers* getCategory() const { return category; }
    // The selected gesture takes the bits; another gesture holding them
    // gives them up after a question. 0 clears without asking.
    void assign(int32_t modifiers);
    int32_t countRows() const;

private:
    GEditModifiers* category = nullptr; // not counted
};

class GEditModifierView : public UView
{
    CM_DECLARE_REGISTERED_CLASS(GEditModifierView, UView)

public:
    static constexpr int32_t kCategoryTag = 1000, kAssignTag = 1001;

    GEditModifierView();
    GEditModifierView(const URect& rect, GEditModifierPool* pool);
    GEditModifierView(const GEditModifierView&) = delete;
    ~GEditModifierView() override;

    void update(CmObject* sender, int32_t code) override;
    void onIdle(uint32_t now) override;
    bool attached(UView* parent) override;
    bool removed(UView* parent) override;

    void fillCategoryList();
    GEditModifierMatrixDef* getMatrixDef() const { return matrixDef; }
    UMatrixView* getMatrix() const { return matrix; }
    UStringList* getCategoryList() const { return categoryList; }
    UTextDisplay* getModifiersDisplay() const { return modifiersDisplay; }

private:
    void showSelectedCategory();

    GEditModifierPool* pool = nullptr; // not counted
    UStringList* categoryList = nullptr;
    GEditModifierMatrixDef* matrixDef = nullptr;
    UMatrixView* matrix = nullptr;
    int32_t lastModifiers = 0;
    UTextDisplay* modifiersDisplay = nullptr;
};

class GEditModifierPreference : public GPreference
{
    CM_DECLARE_REGISTERED_CLASS(GEditModifierPreference, GPreference)

public:
    static constexpr const char* kFileName = "Edit Modifiers";
    static constexpr const char* kRootName = "EditModifiers";

    GEditModifierPreference();
    GEditModifierPreference(const GEditModifierPreference&) = delete;
    ~GEditModifierPreference() override;

    bool storeAttributes(FAttributes& attributes) override;
    // The first restore of the run keeps the registered combinations as the factory pool.
    bool restoreAttributes(FAttributes& attributes) override;

    UView* createControl(const URect& rect) override;
    void apply() override;
    void resetToDefault() override;
    void discardControl() override;
    bool getStorageName(FString& out) const override;
    // A file the last load could not read is kept as "Edit Modifiers_damaged" first.
    void saveDefaults() override;
    void loadDefaults() override;

    GEditModifierPool* getEditPool() const { return editPool; }
    GEditModifierView* getView() const { return view; }
    static GEditModifierPool* getFactoryPool();
    static bool isFileDamaged();

private:
    GEditModifierPool* editPool = nullptr;
    GEditModifierView* view = nullptr; // not counted
};
