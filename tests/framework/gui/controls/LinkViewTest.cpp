// Link views: a press asks the module's browser, through the messenger, to
// open the address or write a mail; text links show the link colour underlined.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/StateDeadline.h"
#include "framework/foundation/FMessenger.h"
#include "framework/gui/controls/ULabel.h"
#include "framework/gui/controls/UImage.h"
#include "framework/gui/controls/ULinkView.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/window/UScheme.h"
#include "framework/persistence/GHTMLBrowser.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/SourcePath.h"
#include "tests/support/TempHome.h"

namespace linkviewtest {

// Checks link views from the press to its effect, with the outside replaced: an opener that keeps
// the addresses it is given, and a script named xdg-email that writes its arguments to a file. A
// press only queues its request, so the first test has to deliver the messages before it looks for
// a result. The second test builds text and picture links and compares their child views, sizes,
// names and tooltip. PATH belongs to the whole process and the opener is a local that the browser
// points to, so the first test resets both at its end.
struct RecordingOpener : IUrlOpener
{
    bool openUrl(const char* url) override
    {
        urls.push_back(url);
        return true;
    }
    std::vector<std::string> urls;
};

class LinkColorScheme : public UScheme
{
public:
    LinkColorScheme()
    {
        UColor c;
        c.setRGB(0x0033CC);
        // The label of a text link is later expected in exactly this colour, which ties entry 35
        // to link text.
        setEntryColor(35, c);
    }
};

TEST(LinkView, PressPostsOpenOrMailToTheBrowser)
{
    // A fake mail program records its arguments.
    testsupport::TempDir dir;
    const std::string record = dir.path() + "/record";
    {
        std::ofstream out(dir.path() + "/xdg-email");
        // The script writes record.tmp and then renames it, so the polling loop below finds either
        // no file or the whole text, not a half-written line.
        out << "#!/bin/sh\nprintf '%s' \"$*\" > '" << record << ".tmp'; mv '" << record << ".tmp' '" << record
            << "'\n";
    }
    ::chmod((dir.path() + "/xdg-email").c_str(), 0755);
    // getenv may return null, and a std::string must not be built from null, hence the empty
    // fallback.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir.path() + ":" + oldPath).c_str(), 1);

    GHTMLBrowser* browser = GHTMLBrowser::createInstance();
    ASSERT_TRUE(browser);
    RecordingOpener opener;
    browser->setUrlOpener(&opener);

    // The prefix is matched with its case: MAILTO: goes to the opener like a web address, while
    // mailto: below reaches the mail program.
    ULinkView other(URect(0, 0, 10, 10), FString("MAILTO:someone"));
    EXPECT_STREQ(other.getName().text(), "");
    EXPECT_TRUE(other.onMouseDown(UPoint(1, 1)));
    EXPECT_TRUE(opener.urls.empty()) << "opened later, from the event loop";
    FMessenger::getInstance()->deliverMessages();
    EXPECT_EQ(opener.urls, (std::vector<std::string>{"MAILTO:someone"}));

    ULinkView mail(URect(0, 0, 10, 10), FString("mailto:someone@example.org"));
    EXPECT_TRUE(mail.onMouseDown(UPoint(1, 1)));
    FMessenger::getInstance()->deliverMessages();
    std::string got;
    // The script runs in a process of its own, so its file is polled every 10 ms. After the
    // deadline got is still empty and the comparison fails, where an open loop would hang.
    for (const statedeadline::Deadline limit; !limit.passed() && got.empty();) {
        std::ifstream in(record);
        std::getline(in, got);
        if (got.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(got, "someone@example.org");
    EXPECT_EQ(opener.urls.size(), 1u);

    // Nothing to open: a plain view's press.
    ULinkView empty(URect(0, 0, 10, 10), FString());
    EXPECT_FALSE(empty.onMouseDown(UPoint(1, 1)));
    browser->setUrlOpener(nullptr);
    setenv("PATH", oldPath.c_str(), 1);
}

TEST(LinkView, TextLinkShowsTheLinkColourUnderlinedAndTakesNewText)
{
    auto* scheme = new LinkColorScheme();
    UScheme::setCurrent(scheme);
    ULinkView* link = ULinkView::createTextLink(URect(10, 20, 300, 60), FString("Home page"),
                                                FString("https://example.org"));
    // The scheme is current just while the link is created. The colour checked below must
    // therefore have been stored in the label's font at that time.
    UScheme::setCurrent(nullptr);
    scheme->release();
    ASSERT_TRUE(link->getLabel());
    ULabel* label = link->getLabel();
    EXPECT_EQ(label->getFont().getColor().getRGB(), 0x0033CC);
    EXPECT_EQ(label->getFont().getStyle(), UFont::kUnderline);
    EXPECT_EQ(label->getAttachment(), 0xF00u);
    EXPECT_EQ(link->getSubViews().size(), 1u);
    EXPECT_EQ(link->getSize().left, 10);
    EXPECT_EQ(link->getSize().top, 20);
    // The link's width equals the label's right edge, not the 300 - 10 = 290 that was asked for.
    EXPECT_EQ(link->getSize().getWidth(), label->getSize().right);
    EXPECT_LT(link->getSize().getWidth(), 290) << "fitted around its text";
    FString tip;
    link->getTooltip(tip, UPoint(0, 0));
    EXPECT_STREQ(tip.text(), "https://example.org");

    link->setName(FString("Other"));
    EXPECT_STREQ(label->getName().text(), "Other");
    EXPECT_STREQ(link->getName().text(), "") << "the view's own name stays";

    // A picture link holds the bitmap as an image over its whole rectangle.
    auto* picture = new UBitmap(platform::Bitmap(16, 8));
    ULinkView* pictureLink = ULinkView::createImageLink(URect(5, 5, 45, 25), picture, FString("mailto:a@b.org"));
    ASSERT_EQ(pictureLink->getSubViews().size(), 1u);
    auto* image = cmCast<UImage>(pictureLink->getSubViews()[0]);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getCurrentBitmap(), picture);
    // The image lies in the link's own coordinates: 45 - 5 = 40 wide and 25 - 5 = 20 high,
    // starting at 0, 0.
    EXPECT_EQ(image->getSize(), URect(0, 0, 40, 20));
    EXPECT_EQ(pictureLink->getLabel(), nullptr);
    pictureLink->release();
    picture->release();

    // A link made by the plain constructor has no label to pass the name to, so setName leaves no
    // trace.
    ULinkView area(URect(0, 0, 10, 10), FString("x"));
    area.setName(FString("ignored"));
    EXPECT_STREQ(area.getName().text(), "");
    link->release();
}

} // namespace linkviewtest
