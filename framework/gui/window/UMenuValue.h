#pragma once
// An integer value whose choices are the items of a menu: the position of the
// chosen item among all leaf items (counting through submenus) or, in tag
// mode, its tag. Its text is the chosen item's title, its range follows the
// menu, and stepping skips separators.

#include "framework/gui/value/UIntValue.h"

class UMenu;

// What option menus and selectors use of a menu-backed value.
class IOptionMenu : public FUnknown
{
public:
    static constexpr FUID kIID{0x26288B25, 0x9C3943DA, 0x9C4CA12D, 0xB682160E};

    virtual void setUseTags(bool state) = 0;
    virtual bool getUseTags() = 0;
    // The value's menu (borrowed).
    virtual UMenu* getMenu() = 0;
    virtual void updateRange() = 0;
    virtual void beginMenu() = 0;

protected:
    ~IOptionMenu() = default;
};

class UMenuValue : public UIntValue
{
    CM_DECLARE_CLASS(UMenuValue, UIntValue)
public:
    static constexpr FUID kClassId{0xEAE9229E, 0x58A740AC, 0xA051C4D7, 0x1B496D5A};

    // Takes a reference on the menu; without one a new empty menu.
    UMenuValue(UMenu* menu, bool useTags);
    UMenuValue(const UMenuValue& other);
    ~UMenuValue() override;

    // The host class registry's create function: a value over a new empty menu, in position mode.
    static FUnknown* createInstance();

    tresult queryInterface(const FUID& iid, void** object) override;

    int32_t bound(int32_t value) const override;
    void decrement() override;
    void increment() override;
    void toString(FString& out) const override;
    // Hooks around the option menu's use of the menu; subclasses fill the menu there.
    virtual void beginMenu() {}
    virtual void endMenu() {}

    UMenu* getMenu() const { return menu; }
    bool getUseTags() const { return useTags & 1; }
    void setUseTags(bool state) { useTags = state ? (useTags | 1) : (useTags & ~1); }
    // Minimum and maximum from the menu's items.
    void updateRange();

private:
    class Face final : public IOptionMenu
    {
    public:
        explicit Face(UMenuValue& owner) : owner(owner) {}
        tresult queryInterface(const FUID& iid, void** object) override { return owner.queryInterface(iid, object); }
        uint32_t addRef() override { return owner.addRef(); }
        uint32_t release() override { return owner.release(); }
        void setUseTags(bool state) override { owner.setUseTags(state); }
        bool getUseTags() override { return owner.getUseTags(); }
        UMenu* getMenu() override { return owner.menu; }
        void updateRange() override { owner.updateRange(); }
        void beginMenu() override { owner.beginMenu(); }

    private:
        UMenuValue& owner;
    };

    // Moves to the next non-separator item in the direction.
    void step(int32_t direction);
    class UMenuItem* chosenItem() const;

    UMenu* menu = nullptr;
    int32_t useTags = 0;
    Face optionFace{*this};
};
