// The clipboard against a second X client: our content read there, its
// content read here, large texts in INCR chunks both ways, rich text, images,
// and an owner that never answers.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <filesystem>
#include <utility>
#include <string>
#include <thread>
#include <vector>

#include "platform/gui/Clipboard.h"
#include "platform/gui/SelectionReassembly.h"
#include "tests/support/XSelectionPeer.h"

namespace clipboardtest {

using namespace platform;
using testsupport::XSelectionPeer;

namespace {

// Larger than one plain request of the server (262140 bytes), so it goes in chunks.
std::string largeText()
{
    std::string text;
    for (int i = 0; text.size() < 700000; ++i)
        text += "Zeile " + std::to_string(i) + " — grün\n";
    return text;
}

bool putText(uint32_t format, const std::string& text, bool empty = true)
{
    if (!openClipboard(nullptr))
        return false;
    bool ok = !empty || emptyClipboard();
    ok = ok && setClipboardData(format, text.c_str(), text.size() + 1);
    closeClipboard();
    return ok;
}

// The text of the format without its terminating zero; "<none>" when there is none.
std::string takeText(uint32_t format)
{
    std::vector<uint8_t> data;
    if (!openClipboard(nullptr))
        return "<closed>";
    const bool got = getClipboardData(format, data);
    closeClipboard();
    if (!got)
        return "<none>";
    if (data.empty() || data.back() != 0)
        return "<unterminated>";
    return std::string(data.begin(), data.end() - 1);
}

class ClipboardX : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!peer.connected())
            GTEST_SKIP() << "no X display";
    }
    XSelectionPeer peer;
    const uint32_t rtf = registerClipboardFormat("Rich Text Format");
};

TEST_F(ClipboardX, OurTextReadsInAnotherClient)
{
    const std::string cases[] = {"plain", "Grüße — ✓ 日本", largeText()};
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.size());
        ASSERT_TRUE(putText(CF_TEXT, text));
        const std::vector<std::string> targets = peer.targets();
        for (const char* t : {"TARGETS", "UTF8_STRING", "text/plain;charset=utf-8"})
            EXPECT_NE(std::find(targets.begin(), targets.end(), t), targets.end()) << t;
        std::string type;
        EXPECT_EQ(peer.read("UTF8_STRING", &type), text); // without the terminating zero
        EXPECT_EQ(type, "UTF8_STRING");
        EXPECT_EQ(peer.read("text/plain;charset=utf-8"), text);
        EXPECT_FALSE(peer.read("text/rtf"));
    }
    EXPECT_GT(peer.chunksRead, 2); // the large text came in chunks
}

TEST_F(ClipboardX, AnotherClientsTextReadsHere)
{
    struct Case
    {
        const char* target;
        std::string offered, expected;
    };
    const std::string large = largeText();
    const Case cases[] = {
        {"UTF8_STRING", "Grüße ✓", "Grüße ✓"},
        {"text/plain;charset=utf-8", "only the MIME name", "only the MIME name"},
        {"UTF8_STRING", large, large},
        {"STRING", "caf\xe9", "café"},             // Latin-1
        {"UTF8_STRING", "bad \x80 byte", "bad € byte"}, // not UTF-8: Windows-1252
        {"UTF8_STRING", std::string("cut\0here", 8), "cut"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        ASSERT_TRUE(peer.own({{c.target, c.offered}}));
        EXPECT_TRUE(isClipboardFormatAvailable(CF_TEXT));
        EXPECT_FALSE(isClipboardFormatAvailable(rtf));
        EXPECT_EQ(takeText(CF_TEXT), c.expected);
    }
    peer.disown();
    EXPECT_FALSE(isClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(takeText(CF_TEXT), "<none>");
}

// The threads and the sockets of the process.
std::pair<int32_t, int32_t> threadsAndSockets()
{
    std::pair<int32_t, int32_t> counts{0, 0};
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        (void)task;
        ++counts.first;
    }
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code unreadable;
        counts.second += std::filesystem::read_symlink(fd.path(), unreadable).string().rfind("socket:", 0) == 0;
    }
    return counts;
}

// A plug-in's last instance gives the service up: its thread ends and its
// connection closes, and the next copy is offered to others again.
TEST_F(ClipboardX, AReleasedServiceEndsItsThreadAndConnectionAndTheNextCopyIsOfferedAgain)
{
    ASSERT_TRUE(putText(CF_TEXT, "before"));
    ASSERT_EQ(peer.read("UTF8_STRING"), "before");
    const std::pair<int32_t, int32_t> serving = threadsAndSockets();
    releaseClipboardService();
    // The thread is joined; the system drops its entry a moment later.
    std::pair<int32_t, int32_t> released = threadsAndSockets();
    for (int i = 0; i < 200 && released.first != serving.first - 1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        released = threadsAndSockets();
    }
    EXPECT_EQ(released.first, serving.first - 1);
    EXPECT_EQ(released.second, serving.second - 1);
    EXPECT_FALSE(peer.read("UTF8_STRING"));
    ASSERT_TRUE(putText(CF_TEXT, "after"));
    EXPECT_EQ(peer.read("UTF8_STRING"), "after");
    EXPECT_EQ(threadsAndSockets(), serving);
}

TEST_F(ClipboardX, RichTextBothWays)
{
    EXPECT_EQ(registerClipboardFormat("rich text format"), rtf);
    EXPECT_EQ(getClipboardFormatName(rtf), "Rich Text Format");
    const std::string document = "{\\rtf1\\ansi bold {\\b text}}";

    ASSERT_TRUE(putText(CF_TEXT, "plain"));
    ASSERT_TRUE(putText(rtf, document, false));
    EXPECT_EQ(peer.read("text/rtf"), document);
    EXPECT_EQ(peer.read("UTF8_STRING"), "plain"); // the text stayed beside it

    ASSERT_TRUE(peer.own({{"UTF8_STRING", "theirs"}, {"text/rtf", document}}));
    EXPECT_TRUE(isClipboardFormatAvailable(rtf));
    EXPECT_EQ(takeText(rtf), document);

    // Rich text added without emptying keeps the other program's plain text.
    ASSERT_TRUE(peer.own({{"UTF8_STRING", "theirs"}}));
    ASSERT_TRUE(putText(rtf, document, false));
    EXPECT_EQ(peer.read("UTF8_STRING"), "theirs");
    EXPECT_EQ(peer.read("text/rtf"), document);
}

TEST_F(ClipboardX, EmptyingLeavesNothingForOthers)
{
    ASSERT_TRUE(putText(CF_TEXT, "soon gone"));
    ASSERT_TRUE(openClipboard(nullptr));
    EXPECT_TRUE(emptyClipboard());
    closeClipboard();
    const std::vector<std::string> targets = peer.targets();
    EXPECT_EQ(std::find(targets.begin(), targets.end(), "UTF8_STRING"), targets.end());
    EXPECT_FALSE(peer.read("UTF8_STRING"));
    EXPECT_FALSE(isClipboardFormatAvailable(CF_TEXT));
    const uint32_t wanted[] = {CF_TEXT};
    EXPECT_EQ(getPriorityClipboardFormat(wanted, 1), 0);
}

TEST_F(ClipboardX, ImagesMakeABitmapAvailable)
{
    ASSERT_TRUE(peer.own({{"image/png", std::string("\x89PNG\r\n\x1a\n", 8)}}));
    EXPECT_TRUE(isClipboardFormatAvailable(CF_BITMAP));
    EXPECT_FALSE(isClipboardFormatAvailable(CF_TEXT));
    const uint32_t textOnly[] = {CF_TEXT}, textOrBitmap[] = {CF_TEXT, CF_BITMAP};
    EXPECT_EQ(getPriorityClipboardFormat(textOnly, 1), -1);
    EXPECT_EQ(getPriorityClipboardFormat(textOrBitmap, 2), int32_t(CF_BITMAP));
    std::vector<uint8_t> data;
    ASSERT_TRUE(openClipboard(nullptr));
    EXPECT_FALSE(getClipboardData(CF_BITMAP, data));
    closeClipboard();

    // Our bitmap goes out as a BMP file: header, 4-colour palette, then the bits.
    std::vector<uint8_t> dib(40 + 16 + 4, 0);
    dib[0] = 40;
    dib[4] = 1;  // width
    dib[8] = 1;  // height
    dib[12] = 1; // planes
    dib[14] = 2; // bits per pixel
    dib[32] = 4; // colours used
    ASSERT_TRUE(openClipboard(nullptr));
    ASSERT_TRUE(emptyClipboard());
    ASSERT_TRUE(setClipboardData(CF_DIB, dib.data(), dib.size()));
    closeClipboard();
    EXPECT_TRUE(isClipboardFormatAvailable(CF_BITMAP));
    const std::optional<std::string> bmp = peer.read("image/bmp");
    ASSERT_TRUE(bmp);
    ASSERT_EQ(bmp->size(), 14 + dib.size());
    EXPECT_EQ(bmp->substr(0, 2), "BM");
    EXPECT_EQ(uint8_t((*bmp)[2]), 14 + dib.size());
    EXPECT_EQ(uint8_t((*bmp)[10]), 14 + 40 + 16);
}

TEST_F(ClipboardX, AnOwnerThatNeverAnswersCostsOneTimeOut)
{
    ASSERT_TRUE(peer.own({{"UTF8_STRING", "never sent"}}, false));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(isClipboardFormatAvailable(CF_TEXT));
    const auto first = std::chrono::steady_clock::now() - started;
    EXPECT_GE(first, std::chrono::milliseconds(kClipboardAnswerTimeoutMs));
    EXPECT_LT(first, std::chrono::milliseconds(kClipboardAnswerTimeoutMs + 3000));
    EXPECT_GE(peer.requestsSeen.load(), 1);

    // The silent owner is not asked again at once: the GUI thread goes on
    // without waiting for another answer.
    const int asked = peer.requestsSeen.load();
    const auto again = std::chrono::steady_clock::now();
    EXPECT_EQ(takeText(CF_TEXT), "<none>");
    EXPECT_FALSE(isClipboardFormatAvailable(CF_TEXT));
    EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::milliseconds(kClipboardAnswerTimeoutMs));
    EXPECT_EQ(peer.requestsSeen.load(), asked);

    // Once it takes the clipboard anew (the same window, busy no longer) it is asked again at once;
    // so is a new client that happens to get the same window id.
    ASSERT_TRUE(peer.own({{"UTF8_STRING", "awake again"}}));
    EXPECT_EQ(takeText(CF_TEXT), "awake again");

    // Taking the clipboard over works as ever.
    ASSERT_TRUE(putText(CF_TEXT, "ours again"));
    EXPECT_EQ(takeText(CF_TEXT), "ours again");
    EXPECT_EQ(peer.read("UTF8_STRING"), "ours again");
}

TEST_F(ClipboardX, OneOpenerAtATime)
{
    std::vector<uint8_t> data;
    EXPECT_FALSE(getClipboardData(CF_TEXT, data)); // not open
    EXPECT_FALSE(setClipboardData(CF_TEXT, "x", 2));
    EXPECT_FALSE(emptyClipboard());
    ASSERT_TRUE(openClipboard(nullptr));
    bool otherOpened = true;
    std::thread([&] { otherOpened = openClipboard(nullptr); }).join();
    EXPECT_FALSE(otherOpened);
    EXPECT_TRUE(closeClipboard());
    std::thread([&] {
        otherOpened = openClipboard(nullptr);
        closeClipboard();
    }).join();
    EXPECT_TRUE(otherOpened);
}

#ifdef TESSEL_TEST_CLIPBOARD_MODULE
// A module with its own copy of the clipboard (as Tessel.so brings into a
// host) serves from its own thread while this thread waits for its answer.
TEST_F(ClipboardX, AnotherCopyInTheProcessAnswersWhileThisThreadWaits)
{
    // Ours first: its error handler then comes before the module's, which goes back out with it.
    isClipboardFormatAvailable(CF_TEXT);
    void* module = dlopen(TESSEL_TEST_CLIPBOARD_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(module) << dlerror();
    auto put = reinterpret_cast<int (*)(const char*)>(dlsym(module, "putClipboardText"));
    auto read = reinterpret_cast<int (*)(char*, int)>(dlsym(module, "readClipboardText"));
    ASSERT_TRUE(put && read);

    ASSERT_TRUE(put("from the module"));
    EXPECT_EQ(takeText(CF_TEXT), "from the module");
    const std::string large = largeText();
    ASSERT_TRUE(putText(CF_TEXT, large));
    std::vector<char> buffer(large.size() + 1);
    EXPECT_EQ(read(buffer.data(), int(buffer.size())), int(large.size()));
    EXPECT_EQ(std::string(buffer.data()), large);

    ASSERT_TRUE(put("last words"));
    dlclose(module);
    // Its owner is gone with it: the clipboard is empty, and ours still works.
    EXPECT_FALSE(isClipboardFormatAvailable(CF_TEXT));
    ASSERT_TRUE(putText(CF_TEXT, "ours"));
    EXPECT_EQ(peer.read("UTF8_STRING"), "ours");
}
#endif

// ---- reassembly of what an owner sends ----

TEST(SelectionReassembly, PutsChunksTogetherWithinTheLimit)
{
    using R = SelectionReassembly::Result;
    const uint8_t hint[4] = {0xFF, 0xFF, 0xFF, 0x7F}; // a claim, not a reservation
    const uint8_t a[] = {'a', 'b'}, c[] = {'c'};
    SelectionReassembly incremental(3);
    EXPECT_EQ(incremental.start(7, 32, hint, 4, true), R::More);
    EXPECT_LE(incremental.data().capacity(), std::size_t(4) << 20);
    EXPECT_EQ(incremental.append(9, 8, a, 2), R::More);
    EXPECT_EQ(incremental.append(9, 8, c, 1), R::More);
    EXPECT_EQ(incremental.append(9, 8, nullptr, 0), R::Done);
    EXPECT_EQ(std::string(incremental.data().begin(), incremental.data().end()), "abc");
    EXPECT_EQ(incremental.type(), 9u);
    EXPECT_EQ(incremental.append(9, 8, c, 1), R::Failed); // nothing after the end

    // Each after one good chunk of type 9, format 8, with a limit of 4 bytes.
    struct Case
    {
        const char* what;
        uint32_t type;
        int format;
        std::size_t size;
    };
    const uint8_t four[4] = {};
    const Case failing[] = {
        {"over the limit", 9, 8, 4},
        {"type changes", 10, 8, 1},
        {"format changes", 9, 16, 2},
        {"unknown format", 9, 12, 3},
    };
    for (const Case& f : failing) {
        SCOPED_TRACE(f.what);
        SelectionReassembly r(4);
        ASSERT_EQ(r.start(7, 32, hint, 4, true), R::More);
        ASSERT_EQ(r.append(9, 8, four, 1), R::More);
        EXPECT_EQ(r.append(f.type, f.format, four, f.size), R::Failed);
        EXPECT_TRUE(r.data().empty());
    }

    SelectionReassembly halfItem(4);
    ASSERT_EQ(halfItem.start(7, 32, hint, 4, true), R::More);
    EXPECT_EQ(halfItem.append(9, 16, four, 3), R::Failed);

    SelectionReassembly single(2);
    EXPECT_EQ(single.start(5, 8, a, 2, false), R::Done);
    SelectionReassembly tooLarge(1);
    EXPECT_EQ(tooLarge.start(5, 8, a, 2, false), R::Failed);
}

} // namespace

} // namespace clipboardtest
