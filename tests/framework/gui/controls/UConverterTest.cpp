/*
 * Exercises a converter that holds two kinds of filters: object filters, which turn an object into
 * one of another class, and file filters, which write objects to a typed stream and read them
 * back. Every test builds its own converter on the stack, registers filters with it and then asks
 * for a result by class name. Constructing the converter also makes it the one that
 * UConverter::instance() returns, so it has to exist before anything registers through that
 * instance. Objects that come out of a conversion carry a reference that the test has to drop.
 */
#include "framework/gui/controls/UConverter.h"

#include "framework/core/CmContainer.h"
#include "framework/core/CmString.h"
#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FUrl.h"

#include <cstring>
#include <string>

namespace {

// A filter with a fixed answer. It accepts every object, so only the class names given to the base
// decide whether it is chosen, and with gives set to false it declines by returning null.
class PathToUrl : public UObjectFilter
{
public:
    explicit PathToUrl(const char* source = "FNPath", bool gives = true) : UObjectFilter(source, "FUrl"), gives(gives) {}
    bool gives;
    int asked = 0;
    bool canConvert(CmObject*) override { return true; }
    CmObject* convert(CmObject*) override
    {
        // Counted before the answer is chosen, so a declined conversion counts as well.
        ++asked;
        return gives ? new FUrl : nullptr;
    }
};

} // namespace

TEST(UConverterTest, ObjectFiltersByExactSourceAndDerivedTarget)
{
    UConverter converter;
    auto* exact = new PathToUrl("FNPath", false);
    auto* second = new PathToUrl("FNPath", true);
    auto* base = new PathToUrl("FPath", true);
    // Goes in ahead of the other two, so it would be found first if a filter's source class also
    // matched objects of derived classes.
    converter.registerObjectFilter(base);
    converter.registerObjectFilter(exact);
    converter.registerObjectFilter(second);
    EXPECT_EQ(&converter, UConverter::instance());

    FNPath path("/tmp/a.wav", kPathFile);
    EXPECT_EQ(exact, converter.findObjectFilter(&path, "FUrl"));
    // The first qualifying filter gives nothing; the second one's object is the answer.
    CmObject* made = converter.convertWithObjectFilters(&path, "FUrl");
    ASSERT_NE(nullptr, made);
    EXPECT_TRUE(made->isA("FUrl"));
    made->removeReference();
    EXPECT_EQ(0, base->asked); // "FPath" is not the exact class of the object
    // No filter names CmObject as its target. The FUrl filters still qualify, because the target
    // asked for may be a base class of what a filter makes.
    made = converter.convertWithObjectFilters(&path, "CmObject");
    ASSERT_NE(nullptr, made);
    made->removeReference();
    EXPECT_FALSE(converter.canConvertWithObjectFilters(&path, "CmString"));
    EXPECT_EQ(nullptr, converter.convertWithObjectFilters(nullptr, "FUrl"));
    // Unregistering leaves the reference with the test, which drops it on the next line. The other
    // two filters stay registered and are not released here.
    converter.unregisterObjectFilter(base);
    base->removeReference();
}

// The drawing layer's path filter is the same class the converter lists: it
// converts through the converter's one list.
TEST(UConverterTest, LowerLayersFiltersConvertThroughTheConverter)
{
    UConverter converter;
    converter.registerObjectFilter(new UrlFromPathFilter);
    FNPath path("/Samples/Piano/C3.wav", kPathFile);
    CmObject* made = converter.convertWithObjectFilters(&path, "FUrl");
    ASSERT_NE(nullptr, made);
    // Has to stop the test on failure, since the static_cast below is valid only for an FUrl.
    ASSERT_TRUE(made->isA("FUrl"));
    // The URL's path comes without the leading slash of the native path.
    EXPECT_STREQ(static_cast<FUrl*>(made)->getPath().text(), "Samples/Piano/C3.wav");
    made->removeReference();
}

// Registered once into the process-wide converter, the URL filters turn
// native paths into "file" URLs and back; other URLs stay URLs.
TEST(UConverterTest, UrlFiltersConvertBothWays)
{
    UConverter converter;
    // Takes no converter argument and reaches the local one through the process-wide instance, so
    // it must follow the construction above.
    registerUrlObjectFilters();
    registerUrlObjectFilters();
    int32_t filters = 0;
    CmIterator* it = converter.newObjectFilterIterator();
    while (!it->done()) {
        it->next();
        ++filters;
    }
    delete it;
    EXPECT_EQ(filters, 2) << "a second call adds nothing";

    FNPath path("/Samples/my kick.wav", kPathFile);
    releaseObjectPointer url(converter.convertWithObjectFilters(&path, "FUrl"));
    ASSERT_NE(url.get(), nullptr);
    EXPECT_STREQ(static_cast<FUrl*>(url.get())->getProtocol().text(), "file");
    releaseObjectPointer back(converter.convertWithObjectFilters(url.get(), "FNPath"));
    ASSERT_NE(back.get(), nullptr);
    EXPECT_STREQ(static_cast<FNPath*>(back.get())->getFullPathText().text(), "/Samples/my kick.wav");

    // An FUrl matches the source class, but its protocol is not "file", so no path comes out.
    FUrl web("http://host/x");
    EXPECT_EQ(converter.convertWithObjectFilters(&web, "FNPath"), nullptr);
    FUrl escaped("file:///Samples/a%20b.wav");
    releaseObjectPointer unescaped(converter.convertWithObjectFilters(&escaped, "FNPath"));
    ASSERT_NE(unescaped.get(), nullptr);
    EXPECT_STREQ(static_cast<FNPath*>(unescaped.get())->getFullPathText().text(), "/Samples/a b.wav");
}

TEST(UConverterTest, TextFilterWritesAndReadsStrings)
{
    UConverter converter;
    converter.registerFileFilter(new UTextFilter);

    FMemoryStream stream;
    stream.setFileType(UTextFilter::getTextFileType());
    CmString text("abc");
    ASSERT_TRUE(converter.writeObjectToStream(&text, &stream));
    // Three letters and the terminating zero. The memcmp over 4 bytes below therefore checks the
    // terminator too.
    ASSERT_EQ(4, stream.tell());
    stream.seek(0, FStreamer::kSeekSet);
    uint8_t bytes[4] = {};
    ASSERT_EQ(4, stream.read(bytes, 4));
    EXPECT_EQ(0, std::memcmp(bytes, "abc", 4));

    stream.seek(0, FStreamer::kSeekSet);
    CmObject* read = converter.readObjectFromStream(&stream, "CmString");
    ASSERT_NE(nullptr, read);
    EXPECT_STREQ("abc", static_cast<CmString*>(read)->text());
    read->removeReference();

    // Longer than one chunk and without a terminator.
    const std::string long300(300, 'x');
    FMemoryStream longStream;
    // The stream carries the file type by which the converter finds the text filter, so it is set
    // before reading.
    longStream.setFileType(UTextFilter::getTextFileType());
    longStream.write(long300.data(), int64_t(long300.size()));
    longStream.seek(0, FStreamer::kSeekSet);
    read = converter.readObjectFromStream(&longStream, "CmString");
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(300, static_cast<CmString*>(read)->length());
    read->removeReference();

    EXPECT_EQ(nullptr, converter.readObjectFromStream(&stream, "FNPath"));
    // The caller owns the list. When no filter takes the object the result is null and not an
    // empty list, as the path below shows.
    CmLinkedList* types = converter.collectFileTypes(&text);
    ASSERT_NE(nullptr, types);
    EXPECT_EQ(1, types->getSize());
    types->removeReference();
    FNPath path("/tmp/x", kPathFile);
    EXPECT_EQ(nullptr, converter.collectFileTypes(&path));
    EXPECT_TRUE(converter.canWriteObject(&text, &UTextFilter::getTextFileType()));
    EXPECT_FALSE(converter.canReadOrWriteObject(true, &path, nullptr));
}
