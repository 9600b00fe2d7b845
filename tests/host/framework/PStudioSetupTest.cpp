// The studio setup list: names of an older binary archive become "Device
// Class" items (other objects are passed over), and the attribute form keeps
// every item's category and name in order.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmString.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMemoryStream.h"
#include "host/framework/PStudioSetup.h"

namespace pstudiosetuptest {

using Items = std::vector<std::pair<std::string, std::string>>;

// Flattening the setup into pairs lets one comparison cover category, name, order and count.
Items itemsOf(const PStudioSetup& setup)
{
    Items out;
    for (int32_t i = 0; i < setup.countItems(); ++i)
        out.emplace_back(setup.getItem(i)->category.text(), setup.getItem(i)->name.text());
    return out;
}

TEST(PStudioSetup, AnArchivedListOfNamesGivesDeviceClassItems)
{
    FMemoryStream stream;
    {
        CmLinkedList list;
        // The list owns the strings and the nested list, so they go with it when the inner scope
        // closes. The stream lies outside and keeps the bytes.
        list.setOwnership(CmContainer::kOwned);
        list.add(new CmString("A"));
        // An empty list is the object that is not a name. Loading skips it and still goes on to
        // "B".
        list.add(new CmLinkedList);
        list.add(new CmString("B"));
        FObjectArchive writer(&stream, true);
        ASSERT_TRUE(list.save(writer));
    }
    // Writing left the position at the end, so the reader needs it back at the start.
    stream.seek(0, 0);
    FObjectArchive reader(&stream, false);
    PStudioSetup setup;
    EXPECT_TRUE(setup.load(reader));
    EXPECT_EQ(itemsOf(setup), (Items{{"Device Class", "A"}, {"Device Class", "B"}}));
}

TEST(PStudioSetup, TheDevicesSubListRoundTripsEveryItemInOrder)
{
    PStudioSetup setup;
    setup.addItem(new PStudioSetupItem("Device Class", "Mixer"));
    // A second category shows that restoring keeps the stored one and does not fall back to
    // "Device Class".
    setup.addItem(new PStudioSetupItem("Remote", "Faders"));
    setup.addItem(new PStudioSetupItem("Device Class", "Transport"));
    FAttributes stored;
    ASSERT_TRUE(setup.storeAttributes(stored));
    EXPECT_EQ(stored.countListItems("Devices"), 3);
    PStudioSetup restored;
    ASSERT_TRUE(restored.restoreAttributes(stored));
    EXPECT_EQ(itemsOf(restored), itemsOf(setup));
    // The clone is a separate object with its own reference, which the test has to release.
    auto* copy = static_cast<PStudioSetup*>(restored.clone());
    EXPECT_EQ(itemsOf(*copy), itemsOf(setup));
    copy->release();
}

} // namespace pstudiosetuptest
