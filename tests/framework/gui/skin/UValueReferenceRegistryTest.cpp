#include <gtest/gtest.h>

#include "framework/gui/skin/UValueReferenceRegistry.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/value/UValue.h"

namespace uvaluereferenceregistrytest {

class Controller : public IController
{
public:
    UValue* getParameter(const char*) override { return nullptr; }
};

TEST(UValueReferenceRegistry, ReferenceTextsDefineValues)
{
    struct Case
    {
        const char* text;
        bool made;
        bool integer;
        int32_t minimum, maximum, value;
    };
    const Case cases[] = {
        {"ctrl:int:0:10:5", true, true, 0, 10, 5},
        {"glob:int", true, true, 0, 0, 0},
        {"ctrl:int:-3", true, true, -3, 0, 0},
        {" ctrl : int : 2 : 8 : 99 ", true, true, 2, 8, 8},
        {"ctrl:int:0:10:5:extra", true, true, 0, 10, 5},
        {"glob:bool:true", true, false, 0, 1, 1},
        {"glob:bool:false", true, false, 0, 1, 0},
        {"glob:bool:TRUE", true, false, 0, 1, 0},
        {"ctrl:bool", true, false, 0, 1, 0},
        {"ctrl:float:0:1", false, false, 0, 0, 0},
        {"ctrl", false, false, 0, 0, 0},
        {"ctrl:", false, false, 0, 0, 0},
        {"Ctrl:int:0:1", false, false, 0, 0, 0},
        {"volume", false, false, 0, 0, 0},
        {"", false, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        UValue* value = parseValueReference(c.text);
        EXPECT_EQ(value != nullptr, c.made) << c.text;
        if (!value)
            continue;
        EXPECT_EQ(cmCast<UIntValue>(value) != nullptr, c.integer) << c.text;
        EXPECT_EQ(value->getMin(), c.minimum) << c.text;
        EXPECT_EQ(value->getMax(), c.maximum) << c.text;
        EXPECT_EQ(value->getValue(), c.value) << c.text;
        value->release();
    }
    EXPECT_EQ(parseValueReference(nullptr), nullptr);
}

TEST(UValueReferenceRegistry, ControllerValuesAreSharedPerController)
{
    Controller first, second;
    UValue* a = getValueReference("ctrl:int:0:10:5", &first);
    UValue* b = getValueReference("ctrl:int:0:10:5", &first);
    UValue* c = getValueReference("ctrl:int:0:10:5", &second);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(a->getValue(), 5);
    a->setValue(7);
    EXPECT_EQ(b->getValue(), 7);
    EXPECT_EQ(c->getValue(), 5);
    // Held only by its users: when the last lets go, the next lookup starts anew.
    const int32_t entries = UValueReferenceRegistry::instance().countControllerEntries();
    a->release();
    b->release();
    c->release();
    EXPECT_LT(UValueReferenceRegistry::instance().countControllerEntries(), entries);
    UValue* again = getValueReference("ctrl:int:0:10:5", &first);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getValue(), 5);
    again->release();
    EXPECT_EQ(getValueReference("ctrl:float:1", &first), nullptr);
    EXPECT_EQ(getValueReference("plain", &first), nullptr);
}

TEST(UValueReferenceRegistry, GlobalValuesAreSharedByAll)
{
    Controller first, second;
    UValue* a = getValueReference("glob:bool:true", &first);
    UValue* b = getValueReference("glob:bool:true", &second);
    UValue* c = getValueReference("glob:bool:true", nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    EXPECT_EQ(a->getValue(), 1);
    a->setValue(0);
    a->release();
    b->release();
    c->release();
    // The registry keeps its own reference: the state stays.
    UValue* d = getValueReference("glob:bool:true", &second);
    EXPECT_EQ(d->getValue(), 0);
    UValue* e = getValueReference("glob:bool:true:a", &second);
    UValue* f = getValueReference("glob:bool:true:b", &second);
    EXPECT_NE(e, f);
    EXPECT_NE(d, e);
    d->setValue(1); // the registry lives on for the other tests of the process
    d->release();
    e->release();
    f->release();
}

} // namespace uvaluereferenceregistrytest
