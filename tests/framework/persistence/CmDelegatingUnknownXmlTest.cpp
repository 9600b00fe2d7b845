// A foreign component kept in an attribute set survives the XML object
// archive: it is written by class id and state and made again on reading.

#include "framework/core/AttributeVariant.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMemoryStream.h"
#include "framework/foundation/CmDelegatingUnknown.h"
#include "framework/persistence/FXmlArchive.h"
#include "tests/framework/foundation/ComponentTestObjects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using componenttest::ForeignComponent;
using componenttest::PersistentComponent;

// Writes a set holding the component, then reads the text into a second, empty set, so the values
// checked at the end can only have come through the XML.
TEST(CmDelegatingUnknownXml, ForeignComponentRoundTrip)
{
    componenttest::registerPersistent();
    ForeignComponent foreign;
    foreign.state.number = 314;
    // The angle brackets and ampersand are XML markup characters, so the text survives only if
    // writing and reading treat them consistently.
    std::strcpy(foreign.state.text, "a <b> & c");

    FAttributes set;
    AttributeVariant record = AttributeVariant::fromObject(&foreign);
    ASSERT_EQ(set.getIAttributes()->set("component", record), kResultOk);

    FMemoryStream written;
    {
        // The inner scope destroys the writing context before the bytes are taken from the stream.
        FObjectArchiveContext context(&written, true);
        ASSERT_TRUE(writeXmlArchive(context, "Settings", set));
    }
    const std::string text(reinterpret_cast<const char*>(written.getData()), size_t(written.getSize()));
    char plain[33];
    componenttest::kPersistentClassId.toString(plain);
    EXPECT_NE(text.find(plain), std::string::npos);

    // The stream is given the bytes of text, which is declared earlier and therefore outlives it.
    FMemoryStream reading(const_cast<char*>(text.data()), int32_t(text.size()));
    FObjectArchiveContext context(&reading, false);
    FAttributes read;
    ASSERT_TRUE(readXmlArchive(context, "Settings", read));
    releaseObjectPointer object(read.getObject("component", "CmDelegatingUnknown"));
    ASSERT_NE(object.get(), nullptr);
    // The set hands back a wrapper, so the component is reached through getInner; it is expected
    // as a PersistentComponent, although a ForeignComponent was stored.
    auto* component =
        cmCast<PersistentComponent>(cmObjectOf(static_cast<CmDelegatingUnknown*>(object.get())->getInner()));
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->state.number, 314);
    EXPECT_STREQ(component->state.text, "a <b> & c");
}

} // namespace
