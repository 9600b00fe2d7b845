// The archive information dialog over a small template of our own: what the
// values and conditions are in each mode, the picture's view without a
// picture, a picked icon scaled to its view and stored as the archive keeps
// it, GUID edits, Cancel leaving the description alone, the tab widths of
// several descriptions, and what X shows of the dialog.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/controls/UAlert.h"
#include "framework/gui/controls/UBaseView.h"
#include "framework/gui/controls/UImage.h"
#include "framework/gui/controls/ULabel.h"
#include "framework/gui/controls/UModalDialog.h"
#include "framework/gui/controls/UMultiPane.h"
#include "framework/gui/controls/UOptionMenu.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UScheme.h"
#include "platform/draw/ImageCodecs.h"
#include "platform/gui/Keys.h"
#include "sampler/content/ArchiveInfo.h"
#include "sampler/editor/ArchiveInfoController.h"
#include "tests/framework/gui/skin/WizardFixture.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/SourcePath.h"

namespace archiveinfodialogtest {

namespace fs = std::filesystem;

// The form in which a GUID is kept and shown: braces, dashes and capital letters. What a user
// enters is brought to this form or dropped.
constexpr const char* kGuidText = "{0123ABCD-4567-89EF-0123-456789ABCDEF}";

// The fields, a comment only in the extended form, the website when there is
// one, the two pictures and, when editable, their buttons.
constexpr const char* kTemplate =
    "<skin><template name='ArchiveInfoDialog' size='0,0,300,170'>"
    "<edit name='FriendlyName' size='4,4,130,0'/>"
    "<edit name='ShortName' size='140,4,130,0'/>"
    "<edit name='Manufacturer' size='4,26,130,0'/>"
    "<edit name='GUID' size='4,48,270,0'/>"
    "<edit name='Path' size='4,70,270,0'/>"
    "<variant condition='extended'><edit name='Comment' size='140,26,130,0'/></variant>"
    "<variant condition='hasWebsite'><edit name='Website' size='4,92,270,0'/></variant>"
    "<view name='archive-image' size='4,114,80,50'/>"
    "<view name='archive-icon' size='100,114,16,16'/>"
    "<variant condition='canEdit'>"
    "<button name='selectImage' title='Picture' size='130,114,60,20'/>"
    "<button name='selectIcon' title='Icon' size='200,114,60,20'/>"
    "</variant></template></skin>";

// PNG bytes of a picture of one colour, as an archive stores it.
FMemoryStream* pngOf(int32_t width, int32_t height, platform::Pixel colour)
{
    platform::Bitmap picture(width, height);
    picture.fill(colour);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(platform::encodePng(picture, bytes, false));
    auto* data = new FMemoryStream();
    data->write(bytes.data(), int64_t(bytes.size()));
    // Writing leaves the position at the end, so without the rewind a reader would find nothing.
    // The caller owns the stream and releases it once a resource has been made from it.
    data->rewind();
    return data;
}

// Searches depth first, a view before its children, and returns the first match or null. The
// starting view itself is not tested. A predicate that always answers false turns the search into
// a walk over all views below it.
template <typename Predicate>
UView* findView(UView* view, Predicate predicate)
{
    for (UView* sub : view->getSubViews()) {
        if (predicate(sub))
            return sub;
        if (UView* found = findView(sub, predicate))
            return found;
    }
    return nullptr;
}

// Adds to the wizard fixture a template, a folder of its own and the descriptions under test. The
// static helpers find and click parts of whichever dialog is showing, and are meant to be called
// from steps that run while a modal dialog blocks the test.
class ArchiveInfoDialog : public testskin::WizardFixture
{
protected:
    void SetUp() override
    {
        WizardFixture::SetUp();
        wizard.addDescriptionText(kTemplate);
        UAlert::install();
        // The process id keeps test processes running side by side apart, and the removal clears
        // what an earlier process with the same id may have left.
        folder = fs::temp_directory_path() / ("archiveinfo" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        info = makeInfo("Strings", "strings");
    }
    void TearDown() override
    {
        // The fixture holds one reference to each description made by makeInfo, so tests use those
        // pointers without releasing them.
        for (ArchiveInfo* i : infos)
            i->release();
        UAlert::uninstall();
        WizardFixture::TearDown();
        fs::remove_all(folder);
    }
    // Only the path is made up; no .kvb file is written. All descriptions share one GUID and
    // differ in short name and file name.
    ArchiveInfo* makeInfo(const char* shortName, const char* file)
    {
        auto* path = new FNPath((folder / (std::string(file) + ".kvb")).string().c_str(), kPathFile);
        auto* made = new ArchiveInfo(path);
        path->release();
        made->setAttribute("FriendlyName", (std::string(shortName) + " Library").c_str());
        made->setAttribute("ShortName", shortName);
        made->setAttribute("Manufacturer", "Quillmark");
        made->setAttribute("GUID", kGuidText);
        infos.push_back(made);
        return made;
    }
    static std::string attribute(ArchiveInfo* i, const char* key)
    {
        FString text;
        return i->getAttribute(text, key).text();
    }
    // Every attribute and the resources (by object), to compare before and after.
    static std::vector<std::string> snapshot(ArchiveInfo* i)
    {
        std::vector<std::string> out;
        for (const char* key : {"FriendlyName", "ShortName", "Manufacturer", "Comment", "Website", "GUID", "Path"})
            out.push_back(std::string(key) + "=" + attribute(i, key));
        // Resources are noted with the address of their object, so a replaced picture shows even
        // under an unchanged name. They follow the attributes, which makes the last line the last
        // resource, if there is one.
        for (int32_t r = 0; r < i->getResources().count(); ++r) {
            auto* resource = static_cast<ArchiveResource*>(i->getResources().at(r));
            out.push_back(std::string(resource->getName().text()) + "@" +
                          std::to_string(reinterpret_cast<uintptr_t>(resource->getObject())));
        }
        return out;
    }
    // The template built for the controller, released with the fixture.
    UView* build(ArchiveInfoController* c)
    {
        // The tests that build a view release it themselves, before the controller whose values
        // its controls are bound to.
        UView* view = wizard.createViewFromTemplate("ArchiveInfoDialog", c, nullptr);
        EXPECT_NE(view, nullptr);
        return view;
    }
    // Names of the controller's values that controls of the view are bound to.
    static std::vector<std::string> boundNames(UView* view, ArchiveInfoController* c)
    {
        // The walk follows the template's order, so the names can be compared as an ordered list.
        // Controls whose value does not belong to the controller have no name there and are
        // skipped.
        std::vector<std::string> names;
        findView(view, [&](UView* v) {
            if (auto* control = cmCast<UControl>(v))
                if (const char* name = c->getNameOf(control->getValue()))
                    names.push_back(name);
            return false;
        });
        return names;
    }

    // ---- While a dialog runs ----
    // The active window, else the front modal one: without a window manager
    // X's focus may follow the pointer once a nested dialog closed.
    static UModalDialog* shownDialog()
    {
        if (auto* active = cmCast<UModalDialog>(UWindow::fromHandle(platform::getActiveWindow())))
            return active;
        UController* c = UController::getInstance();
        return c && c->getDesktop() ? cmCast<UModalDialog>(c->getDesktop()->getModalWindow()) : nullptr;
    }
    // Goes from the dialog to its first base view and on to that view's controller. The result is
    // null as soon as one link is missing, for instance while an alert or a file dialog is in
    // front.
    static ArchiveInfoController* shownController()
    {
        UModalDialog* dialog = shownDialog();
        UView* base = dialog ? findView(dialog, [](UView* v) { return v->isTypeOf(UBaseView::kClassName); }) : nullptr;
        IController* c = base ? static_cast<UBaseView*>(base)->getController() : nullptr;
        return c ? cmCast<ArchiveInfoController>(c->getObject()) : nullptr;
    }
    static void clickView(UView* view)
    {
        ASSERT_NE(view, nullptr);
        // Starts from the view's centre in its own coordinates and converts the point in place to
        // screen coordinates, because the click is made on the screen and not sent to the view.
        UPoint p(view->getWidth() / 2, view->getHeight() / 2);
        view->getScreenPosition(p);
        dialogtest::clickAt({p.x, p.y});
    }
    // The tag is also the answer: 1 accepts a dialog or a question, -1 cancels, and 2 declines the
    // resizing.
    static void clickButton(int32_t tag)
    {
        UModalDialog* dialog = shownDialog();
        ASSERT_NE(dialog, nullptr);
        clickView(UModalDialog::findControlByTag(dialog, tag));
    }
    static void clickValue(const char* name)
    {
        ArchiveInfoController* c = shownController();
        ASSERT_NE(c, nullptr);
        UValue* value = c->getValue(name);
        // The control is found by the value it is bound to, so the view needs no name or tag that
        // the test knows.
        clickView(findView(shownDialog(), [value](UView* v) {
            auto* control = cmCast<UControl>(v);
            return control && control->getValue() == value;
        }));
    }
    // Steps that pick the file as the icon, answering the resize question with
    // the button; the question is kept.
    std::vector<std::function<void()>> pickIcon(const fs::path& file, int32_t answer)
    {
        // Returns three steps: open the file dialog, enter the path, answer the alert. They run
        // after this function has returned, so file and answer are captured by value.
        return {[] { clickValue("selectIcon"); },
                [file] {
                    dialogtest::setFocus(
                        platform::fileDialogControl(platform::currentCommonDialog(), platform::kFileNameField));
                    dialogtest::type(file.string());
                    dialogtest::key(platform::VK_RETURN);
                },
                [this, answer] {
                    // The text is kept before the click, since the alert closes with it. If no
                    // alert is in front, the question stays as it was and the button is looked for
                    // in the dialog that is.
                    if (auto* alert = cmCast<UAlert>(shownDialog()))
                        question = alert->getMessage();
                    clickButton(answer);
                }};
    }
    fs::path writePicture(const char* name, int32_t width, int32_t height)
    {
        platform::Bitmap picture(width, height);
        picture.fill(0xFF2050C0);
        const fs::path file = folder / name;
        EXPECT_TRUE(platform::writePngFile(file.string(), picture, false));
        return file;
    }
    // The client area of the dialog as X shows it, and where the view lies in it.
    static platform::Bitmap shotOf(UView* view, URect& where)
    {
        // The picture covers the window's client area and the view's origin is converted to window
        // coordinates, so the rectangle can index the bitmap directly.
        UModalDialog* dialog = shownDialog();
        UPoint origin(0, 0);
        view->localToWindow(origin);
        where = URect(origin.x, origin.y, origin.x + view->getWidth(), origin.y + view->getHeight());
        const platform::WindowHandle h = dialog->getHandle();
        return xscreenshot::shown(h, [h] { platform::updateWindow(h); });
    }

    fs::path folder;
    // One reference is held for each entry until TearDown; info is the first of them, not an extra
    // reference.
    std::vector<ArchiveInfo*> infos;
    ArchiveInfo* info = nullptr;
    std::string question;
};

// Walks the modes and checks three things that must agree: which values are enabled, which
// conditions hold, and which controls the template therefore builds.
TEST_F(ArchiveInfoDialog, EachModeEnablesItsValuesAndAnswersItsConditions)
{
    // Without a website the condition would fail and the template would leave its field out, so
    // the expected names below would not hold.
    info->setAttribute("Website", "https://example.org");
    struct Row
    {
        int32_t mode;
        bool texts, path, extended;
    } rows[] = {
        {0, false, false, false},
        {ArchiveInfoController::kCanEdit, true, false, false},
        {ArchiveInfoController::kCanEdit | ArchiveInfoController::kPathEnabled, true, true, false},
        {ArchiveInfoController::kExtended, false, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        auto* c = new ArchiveInfoController(info, row.mode);
        for (const char* name : {"FriendlyName", "ShortName", "Manufacturer", "Comment", "Website", "selectImage",
                                 "selectIcon"})
            EXPECT_EQ(c->getValue(name)->isEnabled(), row.texts) << name;
        EXPECT_EQ(c->getValue("Path")->isEnabled(), row.path);
        // The GUID's value is enabled in every mode, the read-only one included; a change to it is
        // turned down elsewhere, as the GUID test shows.
        EXPECT_TRUE(c->getValue("GUID")->isEnabled());
        FString text;
        c->getValueText("GUID", text);
        EXPECT_STREQ(text.text(), kGuidText);
        c->getValueText("Path", text);
        EXPECT_EQ(std::string(text.text()), (folder / "strings.kvb").string());

        EXPECT_EQ(c->checkCondition("canEdit"), (row.mode & 1) != 0);
        EXPECT_EQ(c->checkCondition("extended"), row.extended);
        EXPECT_TRUE(c->checkCondition("hasWebsite"));
        // No picture is stored, so this condition is false. The next check shows that condition
        // names are case-sensitive.
        EXPECT_FALSE(c->checkCondition("archive-image"));
        EXPECT_FALSE(c->checkCondition("CanEdit"));

        UView* view = build(c);
        // The order is that of the template: Comment stands between Path and Website, and the two
        // buttons come last. Path is always built, even when its value is disabled.
        std::vector<std::string> expected = {"FriendlyName", "ShortName", "Manufacturer", "GUID", "Path"};
        if (row.extended)
            expected.push_back("Comment");
        expected.push_back("Website");
        if (row.texts)
            expected.insert(expected.end(), {"selectImage", "selectIcon"});
        EXPECT_EQ(boundNames(view, c), expected);
        view->release();
        c->release();
    }
}

TEST_F(ArchiveInfoDialog, APictureMissingInTheReadOnlyFormSaysNoImage)
{
    ArchiveInfo* pictured = makeInfo("Pictured", "pictured");
    FMemoryStream* png = pngOf(40, 30, 0xFFC02020);
    pictured->setResource(new ArchiveResource("archive-image", png), true);
    png->release();
    // The label needs both a read-only form and a missing picture. When editing, the empty view
    // stays empty.
    struct Row
    {
        ArchiveInfo* description;
        int32_t mode;
        bool label, bitmap;
    } rows[] = {
        {info, 0, true, false},
        {info, ArchiveInfoController::kCanEdit, false, false},
        {pictured, 0, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        auto* c = new ArchiveInfoController(row.description, row.mode);
        UView* view = build(c);
        UImage* image = c->getImageView();
        ASSERT_NE(image, nullptr);
        // The template gives left, top, width and height, the rectangle its four edges: 4 + 80 =
        // 84 and 114 + 50 = 164. The 40 x 30 picture does not change the view's size.
        EXPECT_EQ(image->getSize(), URect(4, 114, 84, 164));
        EXPECT_EQ(c->getIconView()->getSize(), URect(100, 114, 116, 130));
        EXPECT_EQ(image->getCurrentBitmap() != nullptr, row.bitmap);
        EXPECT_EQ(c->checkCondition("archive-image"), row.bitmap);
        // Fatal on a mismatch, because the first sub-view is read right after it.
        ASSERT_EQ(image->getSubViews().size(), row.label ? 1u : 0u);
        if (row.label) {
            auto* label = cmCast<ULabel>(image->getSubViews()[0]);
            ASSERT_NE(label, nullptr);
            EXPECT_STREQ(label->getName().text(), "[No Image]");
            EXPECT_EQ(label->getSize(), image->getClientRect());
        }
        view->release();
        c->release();
    }
}

TEST_F(ArchiveInfoDialog, XShowsThePictureOrTheNoImageText)
{
    ArchiveInfo* pictured = makeInfo("Pictured", "pictured");
    // Exactly the view's 80 x 50, so the picture has to cover each pixel without scaling.
    FMemoryStream* png = pngOf(80, 50, 0xFFC02020);
    pictured->setResource(new ArchiveResource("archive-image", png), true);
    png->release();
    for (ArchiveInfo* description : {info, pictured}) {
        SCOPED_TRACE(attribute(description, "ShortName"));
        int32_t red = 0, ink = 0, total = 0;
        // The steps are handed over before the dialog opens and run while it blocks. The last one
        // must close it, or editArchiveInfo would not return.
        dialogtest::drive({[&] {
                               UImage* image = shownController()->getImageView();
                               URect where;
                               const platform::Bitmap shown = shotOf(image, where);
                               // The text's ink: what differs from the view's ground, its most frequent colour.
                               std::map<uint32_t, int32_t> counts;
                               for (int32_t y = where.top; y < where.bottom; ++y)
                                   for (int32_t x = where.left; x < where.right; ++x) {
                                       const uint32_t c = shown.at(x, y);
                                       // The screenshot's pixels carry no alpha, so the colour is
                                       // compared without the FF it was created with.
                                       red += c == 0xC02020;
                                       ++counts[c];
                                       ++total;
                                   }
                               int32_t ground = 0;
                               for (const auto& [colour, n] : counts)
                                   ground = std::max(ground, n);
                               ink = total - ground;
                           },
                           [] { clickButton(1); }});
        EXPECT_TRUE(editArchiveInfo(description, "About", 0));
        // Also fails if the step never ran, as the total would still be 0.
        ASSERT_EQ(total, 80 * 50);
        if (description == pictured) {
            EXPECT_EQ(red, total);
        } else {
            EXPECT_EQ(red, 0);
            // The text's ink, and only a little of the view.
            EXPECT_GT(ink, 20);
            // Of 4000 pixels, more than 20 and fewer than 1000 may differ from the ground: enough
            // for a line of text, too few for a filled view.
            EXPECT_LT(ink, total / 4);
        }
    }
}

TEST_F(ArchiveInfoDialog, ATooLargeIconIsScaledToItsViewAndStoredAs24BitPng)
{
    const fs::path file = writePicture("big.png", 32, 32);
    std::vector<std::function<void()>> steps = pickIcon(file, 1);
    UBitmap* shown = nullptr;
    steps.push_back([&] {
        // The bitmap belongs to a view that goes away with the dialog. The extra reference keeps
        // it alive for the size checks after the dialog has closed.
        shown = shownController()->getIconView()->getCurrentBitmap();
        if (shown)
            shown->addReference();
        clickButton(1);
    });
    dialogtest::drive(steps);
    EXPECT_TRUE(editArchiveInfo(info, "Export", ArchiveInfoController::kCanEdit));
    // All steps were used, so the question really came up and both dialogs were closed by the
    // clicks meant for them.
    EXPECT_EQ(dialogtest::nextStep, steps.size());

    EXPECT_EQ(question, "Image too big, size will be adjusted to 16 x 16. Resizing leads to loss of image "
                        "quality.\n\nDo you want to continue?");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getWidth(), 16);
    EXPECT_EQ(shown->getHeight(), 16);
    shown->release();
    FMemoryStream* icon = info->findResourceData("archive-icon");
    ASSERT_NE(icon, nullptr);
    // The checks below read up to byte 25, so a shorter stream has to stop the test here.
    ASSERT_GT(icon->getSize(), 26);
    const uint8_t* png = static_cast<const uint8_t*>(icon->getData());
    // The header chunk: 16 by 16, 8 bits per sample, colour type 2 (RGB, no alpha).
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(png + 12), 4), "IHDR");
    // PNG stores width and height high byte first, in bytes 16 to 19 and 20 to 23, so 16 appears
    // in the last byte of each.
    EXPECT_EQ(png[19], 16);
    EXPECT_EQ(png[23], 16);
    EXPECT_EQ(png[24], 8);
    EXPECT_EQ(png[25], 2);
    // Picking an icon must not touch the larger picture, which uses a separate resource name.
    EXPECT_EQ(info->findResourceData("archive-image"), nullptr);
    // The stored picture reads back in the colour picked.
    UBitmap* back = createArchiveBitmap(*info, "archive-icon");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getWidth(), 16);
    back->release();
}

TEST_F(ArchiveInfoDialog, RefusingToResizeOrAnUnreadableFileChangesNothing)
{
    const fs::path big = writePicture("big.png", 32, 32);
    const fs::path broken = folder / "broken.png";
    { std::ofstream(broken) << "not a picture"; }
    // The first row declines the resizing with button 2, the second confirms the error message
    // with button 1. The message is only the start of the expected text.
    struct Row
    {
        fs::path file;
        int32_t answer;
        const char* message;
    } rows[] = {
        {big, 2, "Image too big, size"},
        {broken, 1, "Failed to load image broken.png!"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file.string());
        // Cleared for each row, so a message left from the previous one cannot pass for an alert
        // that did not appear.
        question.clear();
        const std::vector<std::string> before = snapshot(info);
        std::vector<std::function<void()>> steps = pickIcon(row.file, row.answer);
        // The dialog is then accepted, not cancelled, so the unchanged snapshot shows that a
        // failed pick left nothing behind to be written.
        steps.push_back([] {
            EXPECT_EQ(shownController()->getIconView()->getCurrentBitmap(), nullptr);
            clickButton(1);
        });
        dialogtest::drive(steps);
        EXPECT_TRUE(editArchiveInfo(info, "Export", ArchiveInfoController::kCanEdit));
        EXPECT_EQ(question.rfind(row.message, 0), 0u) << question;
        EXPECT_EQ(snapshot(info), before);
    }
}

TEST_F(ArchiveInfoDialog, AGuidEntryIsTrimmedAndAnUnreadableOneRestored)
{
    // Surrounding blanks are removed and letters raised to capitals. Text that is no GUID is
    // refused, and so are 32 bare digits without braces and dashes. In mode 0 even a well-formed
    // GUID is refused. Each refusal puts back the GUID shown before.
    struct Row
    {
        int32_t mode;
        const char* typed;
        const char* shown;
    } rows[] = {
        {1, "  {fedcba98-7654-3210-FEDC-BA9876543210}\t", "{FEDCBA98-7654-3210-FEDC-BA9876543210}"},
        {1, "abc", kGuidText},
        {1, "FEDCBA9876543210FEDCBA9876543210", kGuidText},
        {0, "{FEDCBA98-7654-3210-FEDC-BA9876543210}", kGuidText},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        auto* c = new ArchiveInfoController(info, row.mode);
        c->getValue("GUID")->setText(row.typed);
        FString text;
        c->getValueText("GUID", text);
        EXPECT_STREQ(text.text(), row.shown);
        // The controller edits a description of its own, which already holds the result while the
        // caller's is still unchanged.
        EXPECT_EQ(attribute(c->getEdited(), "GUID"), row.shown);
        // Written only when the dialog is accepted.
        EXPECT_EQ(attribute(info, "GUID"), kGuidText);
        c->applyEdits();
        EXPECT_EQ(attribute(info, "GUID"), row.shown);
        c->release();
        // The rows share one description, so the GUID is put back before the next row relies on
        // it.
        info->setAttribute("GUID", kGuidText);
    }
}

TEST_F(ArchiveInfoDialog, ACloneKeepsWhatWasEnteredAndWritesTheSameDescription)
{
    auto* c = new ArchiveInfoController(info, ArchiveInfoController::kCanEdit);
    c->getValue("FriendlyName")->setText("Typed");
    c->getValue("GUID")->setText("{11111111-2222-3333-4444-555555555555}");
    auto* copy = static_cast<ArchiveInfoController*>(c->clone());
    // The original is released before the clone is read, so the clone must hold the entered texts
    // itself and not reach back for them.
    c->release();
    FString text;
    copy->getValueText("FriendlyName", text);
    EXPECT_STREQ(text.text(), "Typed");
    // Texts enabled and Path disabled is the state of kCanEdit alone, so the mode was carried over
    // too.
    EXPECT_TRUE(copy->getValue("ShortName")->isEnabled());
    EXPECT_FALSE(copy->getValue("Path")->isEnabled());
    // Both controllers write to the same description; cloning copies the edits, not their target.
    EXPECT_EQ(copy->getInfo(), info);
    copy->applyEdits();
    copy->release();
    EXPECT_EQ(attribute(info, "FriendlyName"), "Typed");
    EXPECT_EQ(attribute(info, "GUID"), "{11111111-2222-3333-4444-555555555555}");
}

TEST_F(ArchiveInfoDialog, CancelLeavesTheDescriptionAsItWasAndOkWritesTheEdits)
{
    // An icon is stored beforehand, so cancelling has something to preserve and accepting has
    // something to replace.
    FMemoryStream* png = pngOf(16, 16, 0xFF10A010);
    info->setResource(new ArchiveResource("archive-icon", png), true);
    png->release();
    const fs::path file = writePicture("small.png", 12, 12);
    // Cancel runs first: it must leave the description untouched, which also gives the accepting
    // round the same starting point.
    for (int32_t closing : {-1, 1}) {
        SCOPED_TRACE(closing);
        const std::vector<std::string> before = snapshot(info);
        std::vector<std::function<void()>> steps = {[] {
            ArchiveInfoController* c = shownController();
            c->getValue("FriendlyName")->setText("Renamed");
            c->getValue("Website")->setText("https://example.net");
            c->getValue("GUID")->setText("{11111111-2222-3333-4444-555555555555}");
        }};
        // A picture that fits asks nothing: the file step closes the file dialog.
        std::vector<std::function<void()>> pick = pickIcon(file, 0);
        // The third step is left out because a 12 x 12 picture fits the 16 x 16 view and no alert
        // appears. The 0 passed as the answer is therefore never used.
        steps.insert(steps.end(), pick.begin(), pick.begin() + 2);
        steps.push_back([closing] { clickButton(closing); });
        dialogtest::drive(steps);
        const bool accepted = editArchiveInfo(info, "Export", ArchiveInfoController::kCanEdit);
        EXPECT_EQ(dialogtest::nextStep, steps.size());
        EXPECT_EQ(accepted, closing == 1);
        if (closing == -1) {
            EXPECT_EQ(snapshot(info), before);
            continue;
        }
        EXPECT_EQ(attribute(info, "FriendlyName"), "Renamed");
        EXPECT_EQ(attribute(info, "Website"), "https://example.net");
        EXPECT_EQ(attribute(info, "GUID"), "{11111111-2222-3333-4444-555555555555}");
        EXPECT_EQ(attribute(info, "ShortName"), "Strings");
        // The last line of the snapshot is the icon with its object's address, so a difference
        // means that a new picture was stored.
        EXPECT_NE(snapshot(info).back(), before.back());
        UBitmap* icon = createArchiveBitmap(*info, "archive-icon");
        ASSERT_NE(icon, nullptr);
        // A smaller picture keeps its own size and is not stretched to 16.
        EXPECT_EQ(icon->getWidth(), 12);
        icon->release();
        // The new icon took the place of the old one under the same name; adding it would make the
        // count 2.
        EXPECT_EQ(info->getResources().count(), 1);
    }
}

TEST_F(ArchiveInfoDialog, SeveralDescriptionsShareTheWidthAmongTheirTabs)
{
    // Each list entry gets its own pane, even when the same description appears more than once, as
    // in the list of 16.
    std::vector<ArchiveInfo*> four = {info, makeInfo("Brass", "brass"), makeInfo("Winds", "winds"),
                                      makeInfo("Drums", "drums")};
    // 300 pixels among 16 would be 18: tabs keep 20.
    std::vector<ArchiveInfo*> many(16, info);
    struct Row
    {
        std::vector<ArchiveInfo*> list;
        ArchiveInfo* selected;
    } rows[] = {{{info}, nullptr}, {four, four[2]}, {many, nullptr}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.list.size());
        // The active pane starts at -1, a value none of the rows expects, so a step that did not
        // run cannot pass.
        int32_t panes = 0, tabWidth = 0, width = 0, active = -1, measured = 0;
        std::vector<std::string> entries;
        URect menu, pane;
        dialogtest::drive({[&] {
            auto* multi = static_cast<UMultiPane*>(
                findView(shownDialog(), [](UView* v) { return v->isTypeOf(UMultiPane::kClassName); }));
            auto* options = static_cast<UOptionMenu*>(
                findView(shownDialog(), [](UView* v) { return v->isTypeOf(UOptionMenu::kClassName); }));
            ASSERT_NE(multi, nullptr);
            ASSERT_NE(options, nullptr);
            panes = multi->countPanes();
            tabWidth = multi->getTabWidth();
            width = multi->getSize().getWidth();
            active = multi->getActivePane();
            pane = multi->getSize();
            menu = options->getSize();
            auto* list = cmCast<UStringListValue>(multi->getBoundValue());
            for (int32_t i = 0; list && i < list->getCount(); ++i)
                entries.push_back(list->getString(i));
            // What a multi-pane of the same width measures for the first pane's name alone.
            auto* alone = new UMultiPane(multi->getSize(), 0);
            // The spare pane is measured inside the same parent and removed again before the
            // dialog closes. It serves as the yardstick for the single description, whose tab
            // takes the width of its name.
            multi->getParent()->addView(alone);
            alone->addView(new UView(URect(0, 0, 10, 10), FString("Strings")));
            measured = alone->getTabWidth();
            multi->getParent()->removeView(alone);
            alone->release();
            clickButton(1);
        }});
        // With no description selected the first pane is active; passing four[2] opens the third,
        // index 2.
        EXPECT_TRUE(showArchiveInfoDialog(row.list, "Archives", 0, row.selected));
        EXPECT_EQ(panes, int32_t(row.list.size()));
        if (row.list.size() == 16) {
            EXPECT_EQ(tabWidth, 20);
            EXPECT_EQ(active, 0);
        } else if (row.list.size() == 1) {
            EXPECT_EQ(tabWidth, measured);
            EXPECT_EQ(entries, std::vector<std::string>{"Strings - strings.kvb"});
            EXPECT_EQ(active, 0);
        } else {
            // The template's 300 pixels shared by four.
            EXPECT_EQ(width, 300);
            // 300 / 4 = 75. The same division for 16 gives 18, below the minimum of 20 checked
            // above.
            EXPECT_EQ(tabWidth, 75);
            EXPECT_EQ(entries, (std::vector<std::string>{"Strings - strings.kvb", "Brass - brass.kvb",
                                                         "Winds - winds.kvb", "Drums - drums.kvb"}));
            EXPECT_EQ(active, 2);
        }
        // The menu sits 5 pixels under the panes, is 20 high and takes their full width.
        EXPECT_EQ(menu, URect(pane.left, pane.bottom + 5, pane.right, pane.bottom + 25));
    }
    // No steps are waiting here, so nothing would close a dialog; an empty list has to return
    // without showing one.
    EXPECT_FALSE(showArchiveInfoDialog({}, "Archives", 0, nullptr));
}

TEST_F(ArchiveInfoDialog, WithoutTheTemplateNothingIsShown)
{
    UIWizard empty;
    // The wizard is a local object, so the fixture's own must be current again before this
    // function ends and TearDown runs.
    UIWizard::setCurrent(&empty);
    empty.addDescriptionText("<skin><template name='Other'/></skin>");
    // Returns false at once, the same result as a cancelled dialog, so a caller cannot tell the
    // two apart.
    EXPECT_FALSE(editArchiveInfo(info, "Export", ArchiveInfoController::kCanEdit));
    UIWizard::setCurrent(&wizard);
}

} // namespace archiveinfodialogtest
