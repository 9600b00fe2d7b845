// The clipboard package: what is added reaches other programs as text when a
// filter can write it, the static operations put, test and read plain and
// rich text, and text other programs offer arrives as they meant it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/CmString.h"
#include "framework/gui/controls/UClipboard.h"
#include "framework/gui/controls/UConverter.h"
#include "framework/gui/draw/UBitmap.h"
#include "platform/gui/Clipboard.h"
#include "tests/support/XSelectionPeer.h"

namespace {

using testsupport::XSelectionPeer;

// Releases the objects a test makes when it ends.
struct Owned
{
    explicit Owned(CmObject* o) : object(o) {}
    ~Owned()
    {
        if (object)
            object->release();
    }
    CmObject* object;
};

std::string textOf(int32_t kind)
{
    CmString* text = UClipboard::getText(kind);
    if (!text)
        return "<null>";
    std::string out(text->text());
    text->release();
    return out;
}

class Clipboard : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!peer.connected())
            GTEST_SKIP() << "no X display";
        converter.registerFileFilter(new UTextFilter());
        platform::openClipboard(nullptr);
        platform::emptyClipboard();
        platform::closeClipboard();
    }
    XSelectionPeer peer;
    UConverter converter;
};

TEST_F(Clipboard, AddedTextReachesOtherProgramsAndObjectsStayInThePackage)
{
    UClipboard package;
    Owned text(new CmString("Grüße ✓"));
    EXPECT_TRUE(package.add(text.object));
    EXPECT_EQ(peer.read("UTF8_STRING"), "Grüße ✓");
    EXPECT_EQ("Grüße ✓", textOf(UClipboard::kPlainText));

    // No filter writes a bitmap as text: it is kept, the clipboard is left alone.
    Owned bitmap(new UBitmap(4, 4));
    EXPECT_TRUE(package.add(bitmap.object));
    EXPECT_EQ(peer.read("UTF8_STRING"), "Grüße ✓");
    ASSERT_EQ(2, package.count());
    EXPECT_EQ(bitmap.object, package.get(1, "UBitmap"));

    // An empty text is kept and leaves the clipboard emptied.
    Owned empty(new CmString(""));
    EXPECT_TRUE(package.add(empty.object));
    EXPECT_EQ(3, package.count());
    EXPECT_FALSE(UClipboard::hasFormat(UClipboard::kPlainText));
    EXPECT_FALSE(peer.read("UTF8_STRING"));

    Owned copy(package.clone());
    EXPECT_STREQ("UClipboard", copy.object->getClassName());
    EXPECT_TRUE(copy.object->isTypeOf("UDataPackage"));
    EXPECT_EQ(3, static_cast<UClipboard*>(copy.object)->count());
}

TEST_F(Clipboard, ClearingEmptiesTheSystemClipboardEvenWithAnEmptyPackage)
{
    ASSERT_TRUE(peer.own({{"UTF8_STRING", "theirs"}}));
    EXPECT_TRUE(UClipboard::hasFormat(UClipboard::kPlainText));
    UClipboard package;
    package.removeAll();
    EXPECT_FALSE(UClipboard::hasFormat(UClipboard::kPlainText));
    EXPECT_EQ("<null>", textOf(UClipboard::kPlainText));

    Owned text(new CmString("ours"));
    package.add(text.object);
    package.removeAll();
    EXPECT_EQ(0, package.count());
    EXPECT_FALSE(peer.read("UTF8_STRING"));
}

TEST_F(Clipboard, PutTestAndReadByKind)
{
    Owned plain(new CmString("plain"));
    Owned rich(new CmString("{\\rtf1 rich}"));
    Owned bitmap(new UBitmap(4, 4));

    struct Case
    {
        const char* what;
        CmObject* object;
        int32_t kind;
        bool put;
    };
    const Case cases[] = {
        {"plain text", plain.object, UClipboard::kPlainText, true},
        {"rich text beside it", rich.object, UClipboard::kRichText, true},
        {"a bitmap is not written", bitmap.object, UClipboard::kBitmap, false},
        {"text as a bitmap", plain.object, UClipboard::kBitmap, false},
        {"a bitmap as text", bitmap.object, UClipboard::kPlainText, false},
        {"an unknown kind", plain.object, 3, false},
        {"nothing", nullptr, UClipboard::kPlainText, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.put, UClipboard::putObject(c.object, c.kind)) << c.what;

    // Rich text did not push the plain text off.
    EXPECT_EQ("plain", textOf(UClipboard::kPlainText));
    EXPECT_EQ("{\\rtf1 rich}", textOf(UClipboard::kRichText));
    EXPECT_EQ(peer.read("UTF8_STRING"), "plain");
    EXPECT_EQ(peer.read("text/rtf"), "{\\rtf1 rich}");
    EXPECT_TRUE(UClipboard::hasFormat(UClipboard::kRichText));
    EXPECT_FALSE(UClipboard::hasFormat(UClipboard::kBitmap));
    EXPECT_FALSE(UClipboard::hasFormat(7));
    EXPECT_EQ("<null>", textOf(7));
}

TEST_F(Clipboard, AnotherProgramsTextIsReadWithinWhatItSent)
{
    struct Case
    {
        const char* target;
        std::string offered, expected;
    };
    const Case cases[] = {
        {"UTF8_STRING", "Grüße ✓", "Grüße ✓"},
        {"UTF8_STRING", "bad \x80\x93 bytes", "bad €“ bytes"}, // not UTF-8: Windows-1252
        {"STRING", "caf\xe9", "café"},
        {"UTF8_STRING", std::string("cut\0here", 8), "cut"},
        {"UTF8_STRING", std::string(70000, 'x'), std::string(70000, 'x')}, // no terminator sent
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offered.substr(0, 20));
        ASSERT_TRUE(peer.own({{c.target, c.offered}}));
        EXPECT_TRUE(UClipboard::hasFormat(UClipboard::kPlainText));
        EXPECT_EQ(c.expected, textOf(UClipboard::kPlainText));
        EXPECT_EQ("<null>", textOf(UClipboard::kRichText));
    }

    ASSERT_TRUE(peer.own({{"text/rtf", std::string("{\\rtf1 x}", 9)}, {"image/png", "\x89PNG\r\n\x1a\n"}}));
    EXPECT_EQ("{\\rtf1 x}", textOf(UClipboard::kRichText));
    // A bitmap on the clipboard is seen but never read as text.
    EXPECT_TRUE(UClipboard::hasFormat(UClipboard::kBitmap));
    EXPECT_EQ("<null>", textOf(UClipboard::kBitmap));
    peer.disown();
}

} // namespace
