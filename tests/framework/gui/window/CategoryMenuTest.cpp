/*
 * Registers two components under one category and checks the menu and the name list the registry
 * builds from it. Expected titles, ids and names are read back from the registry by index, so both
 * results are compared with the registry's own order and the test does not fix which entry comes
 * first.
 */
#include <gtest/gtest.h>

#include "framework/core/CmString.h"
#include "framework/foundation/FComponentRegistry.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UMenu.h"

namespace categorymenutest {

CmObject* makeText(CmObject*, FComponentDescription* description)
{
    return new CmString(description->getName());
}

// The registry's category menus come from this layer: one item per
// description in list order, the position as command id, the target, and
// the class id as the item's data text.
TEST(CategoryMenu, ItemsAndNamesOfACategory)
{
    FComponentRegistry& registry = *FComponentRegistry::getInstance();
    const FUID first(0x11, 2, 3, 4), second(0x22, 2, 3, 4);
    // Nothing removes these entries again, so another registration under the same category name
    // would break the counts of 2 below.
    ASSERT_TRUE(registry.registerComponent("Test Menu Category", "Second", 1, &makeText, &second));
    ASSERT_TRUE(registry.registerComponent("Test Menu Category", "First", 1, &makeText, &first));
    // Declared before the holder of the menu whose items point at it, so it is destroyed after
    // that holder.
    CmString target("target");

    releaseObjectPointer made(registry.buildCategoryMenu("Test Menu Category", &target));
    auto* menu = cmCast<UMenu>(made.get());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->countEntries(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        UMenuItem* item = menu->getItem(i);
        EXPECT_STREQ(item->getTitle(), registry.getNameInCategory("Test Menu Category", i));
        EXPECT_EQ(item->getTag(), i);
        EXPECT_EQ(item->getTarget(), &target);
        char id[40] = {};
        registry.findComponentInCategory("Test Menu Category", i)->getClassId().toString(id);
        EXPECT_STREQ(item->getName(), id);
    }

    releaseObjectPointer names(registry.buildCategoryNameList("Test Menu Category"));
    auto* list = cmCast<UStringListValue>(names.get());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getCount(), 2);
    EXPECT_STREQ(list->getString(0), registry.getNameInCategory("Test Menu Category", 0));
    EXPECT_STREQ(list->getString(1), registry.getNameInCategory("Test Menu Category", 1));

    // An unknown category gives null from both builders, not an empty menu or list, so a caller
    // has to check before using the result.
    EXPECT_EQ(registry.buildCategoryMenu("Test Menu Nothing", &target), nullptr);
    EXPECT_EQ(registry.buildCategoryNameList("Test Menu Nothing"), nullptr);
}

} // namespace categorymenutest
