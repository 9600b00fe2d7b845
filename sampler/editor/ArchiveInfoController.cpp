/*
 * Runs the archive information dialogs on top of a controller that holds two descriptions: the
 * caller's and a private working copy. Texts typed by the user stay in the controller's named
 * values, while the GUID and chosen pictures go into the working copy as they change. Building the
 * template calls back into the controller for conditions and picture views, and the views it makes
 * are remembered so that a newly chosen picture can be sized to them and shown. After the dialog
 * has ended with acceptance, applyEdits carries values, GUID and pictures over to the caller's
 * description; it must run before the controller is released, because the edits live there.
 */
#include "sampler/editor/ArchiveInfoController.h"

#include <algorithm>
#include <new>
#include <utility>

#include "framework/core/FFileType.h"
#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FPath.h"
#include "framework/gui/controls/IViewTemplateBuilder.h"
#include "framework/gui/controls/UImage.h"
#include "framework/gui/controls/ULabel.h"
#include "framework/gui/controls/UMultiPane.h"
#include "framework/gui/controls/UOptionMenu.h"
#include "framework/gui/controls/UStandardDialog.h"
#include "framework/gui/draw/UDIBitmap.h"
#include "framework/gui/draw/UGraphicFileHandler.h"
#include "framework/gui/draw/UImageFileSelection.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UScheme.h"
#include "framework/persistence/FAlertHook.h"
#include "sampler/content/ArchiveInfo.h"

namespace archiveinfocontroller {

constexpr const char* kTemplateName = "ArchiveInfoDialog";
// Each entry is both a value name and an attribute key, so it must match a name given to addText
// in makeValues. A new editable text needs an entry in both places, or it is shown but not written
// back.
constexpr const char* kTexts[] = {"FriendlyName", "ShortName", "Manufacturer", "Comment", "Website"};

// Builds with the dialog scheme, as the dialog's own views are; the scheme
// in force before comes back on every way out.
struct DialogSchemeScope
{
    // The member initialiser runs before the constructor body, so this holds the scheme that was
    // in force before the dialog scheme replaces it.
    UScheme* saved = UScheme::getCurrent();
    DialogSchemeScope() { UScheme::setCurrent(UScheme::getDialog()); }
    ~DialogSchemeScope() { UScheme::setCurrent(saved); }
};

// The scope object lives until the view has been created, so the whole template is built under the
// dialog scheme. Null without a current wizard; callers must expect that.
UView* buildTemplate(ArchiveInfoController* controller)
{
    DialogSchemeScope scheme;
    UIWizard* wizard = UIWizard::getCurrent();
    return wizard ? wizard->createViewFromTemplate(kTemplateName, controller, nullptr) : nullptr;
}

// The picture as the archive stores it: a PNG file. Null when it cannot be encoded.
FMemoryStream* encodePicture(UDIBitmap* bitmap)
{
    registerImageFileHandlers();
    const FFileType* png = findFileType("png");
    auto* data = png ? new (std::nothrow) FMemoryStream() : nullptr;
    if (!data)
        return nullptr;
    data->setFileType(*png);
    if (!UDIBitmap::saveToStream(bitmap, data, false, nullptr)) {
        data->release();
        return nullptr;
    }
    // Writing leaves the position at the end of the data; a reader handed the stream must start at
    // the beginning.
    data->rewind();
    return data;
}

} // namespace archiveinfocontroller

using namespace archiveinfocontroller;

// A resource can hold either a ready bitmap or the bytes of a picture file. The ready one is
// shared and gets an extra reference, the file is decoded into a new bitmap, so the caller
// releases the result in the same way for both.
UBitmap* createArchiveBitmap(const ArchiveInfo& info, const char* name)
{
    CmObject* object = info.findResourceObject(name);
    if (auto* bitmap = cmCast<UBitmap>(object)) {
        bitmap->addReference();
        return bitmap;
    }
    auto* data = cmCast<FMemoryStream>(object);
    if (!data)
        return nullptr;
    // A copy: decoding moves the stream, which other views of the description share.
    FMemoryStream copy(*data);
    copy.rewind();
    auto* bitmap = new (std::nothrow) UDIBitmap(&copy, 32);
    // An object without pixels means the bytes did not decode; it is dropped so that callers need
    // to test for null only.
    if (bitmap && !bitmap->hasPixels()) {
        bitmap->release();
        return nullptr;
    }
    if (bitmap)
        bitmap->setBlendAlpha(255);
    return bitmap;
}

// The description must not be null, since the initialiser list already copies from it; both dialog
// functions check before they get here.
ArchiveInfoController::ArchiveInfoController(ArchiveInfo* description, int32_t mode)
    : info(description), edited(new ArchiveInfo(*description)), mode(mode)
{
    info->addReference();
    makeValues();
}

// The copy gets its own working description but shares the caller's one, and takes the picked
// flags along because the chosen pictures come with the working copy.
ArchiveInfoController::ArchiveInfoController(const ArchiveInfoController& other)
    : CmObject(other),
      UValueContainer(),
      info(other.info),
      edited(new ArchiveInfo(*other.edited)),
      mode(other.mode),
      imageView(other.imageView),
      iconView(other.iconView),
      imagePicked(other.imagePicked),
      iconPicked(other.iconPicked)
{
    info->addReference();
    makeValues();
    // What was typed into the other's fields so far.
    for (int32_t i = 0; i < other.countValues(); ++i)
        if (auto* from = cmCast<UStringValue>(other.getValueAt(i)))
            if (auto* to = cmCast<UStringValue>(getValue(other.getNameAt(i))))
                to->setString(from->getString().text());
}

ArchiveInfoController::~ArchiveInfoController()
{
    edited->release();
    info->release();
}

// Creates the values under the names the template refers to and fills the texts from the working
// copy. Only the GUID and the two buttons name this controller as target, so their changes arrive
// in update; the other texts are simply read when the edits are applied.
void ArchiveInfoController::makeValues()
{
    FString text;
    auto addText = [&](CmObject* target, int32_t tag, const char* name) {
        auto* value = static_cast<UStringValue*>(addStringValue(target, tag, name));
        value->setString(edited->getAttribute(text, name).text());
    };
    addText(nullptr, 0, "FriendlyName");
    addText(nullptr, 0, "ShortName");
    addText(nullptr, 0, "Manufacturer");
    addText(this, kGuid, "GUID");
    addText(nullptr, 0, "Comment");
    addText(nullptr, 0, "Path");
    addText(nullptr, 0, "Website");
    addValue(this, kSelectImage, "selectImage");
    addValue(this, kSelectIcon, "selectIcon");
    // The general setting comes first because the next two lines override it. With mode 0x1
    // everything but "Path" is enabled; with mode 0x4 only "Path" and "GUID" are.
    setAllEnabled((mode & kCanEdit) != 0);
    setValueEnabledByName("Path", (mode & kPathEnabled) != 0);
    setValueEnabledByName("GUID", true);
}

bool ArchiveInfoController::checkCondition(const char* name)
{
    if (!name)
        return false;
    const FString condition(name);
    if (condition.equals("extended"))
        return (mode & kExtended) != 0;
    if (condition.equals("canEdit"))
        return (mode & kCanEdit) != 0;
    if (condition.equals("hasWebsite"))
        return !edited->getWebsite().isEmpty();
    if (condition.equals(ArchiveInfo::kImageName) || condition.equals(ArchiveInfo::kIconName)) {
        // The picture is really decoded, so a stored resource that does not decode counts as
        // absent. The working copy is asked, which means a picture chosen in this dialog counts
        // too.
        UBitmap* bitmap = createArchiveBitmap(*edited, name);
        if (bitmap)
            bitmap->release();
        return bitmap != nullptr;
    }
    return false;
}

UView* ArchiveInfoController::createView(UIViewElement* element, UIDescription*)
{
    FString name;
    URect rect;
    if (!IViewTemplateBuilder::readElement(element, name, rect))
        return nullptr;
    const bool isImage = name.equals(ArchiveInfo::kImageName);
    if (!isImage && !name.equals(ArchiveInfo::kIconName))
        return nullptr;
    UBitmap* bitmap = createArchiveBitmap(*edited, name.text());
    const bool hasBitmap = bitmap != nullptr;
    UImage* view = createImageView(rect, bitmap, 257);
    if (bitmap)
        bitmap->release();
    if (!view)
        return nullptr;
    if (!isImage) {
        iconView = view;
        return view;
    }
    imageView = view;
    // The placeholder appears only for the large picture and only when read-only; an editable view
    // stays empty until something is chosen.
    if (!hasBitmap && !(mode & kCanEdit))
        if (auto* label = new (std::nothrow) ULabel(view->getClientRect(), FString("[No Image]"), 0, 0))
            view->addView(label);
    return view;
}

void ArchiveInfoController::update(CmObject* sender, int32_t code)
{
    auto* value = cmCast<UValue>(sender);
    // Senders that are not among this controller's own values go to the base class.
    if (!value || indexOfValue(value) < 0) {
        CmObject::update(sender, code);
        return;
    }
    switch (value->getTag()) {
    case kSelectImage:
    case kSelectIcon:
        // A button acts on a nonzero value only, so its return to zero does not open the file
        // selector again.
        if (value->getValue())
            selectPicture(value->getTag());
        break;
    case kGuid: {
        FString text;
        if (mode & kCanEdit) {
            value->toString(text);
            text.trim();
            // Anything but a braced registry id leaves the stored one.
            edited->setAttribute("GUID", text.text());
        }
        // The stored GUID is shown again in every case: it replaces rejected input, and in
        // read-only mode it undoes whatever was entered.
        if (auto* shown = cmCast<UStringValue>(value))
            shown->setString(edited->getAttribute(text, "GUID").text());
        break;
    }
    default:
        break;
    }
}

void ArchiveInfoController::selectPicture(int32_t tag)
{
    const bool icon = tag == kSelectIcon;
    FPath* path = selectImageFileToOpen("Select Image...", true);
    if (!path)
        return;
    auto* picture = new (std::nothrow) UDIBitmap(path, 32);
    if (!picture || !picture->hasPixels()) {
        FString message;
        message.printf("Failed to load image %s!", path->getName().text());
        showAlert(message.text());
        if (picture)
            picture->release();
        path->release();
        return;
    }
    path->release();

    UImage* view = icon ? iconView : imageView;
    const int32_t fallback = icon ? kDefaultIconSize : kDefaultImageSize;
    // The limit is the size of the view the picture will fill. An icon without a view is limited
    // to 16 x 16: a 16 x 10 file passes unchanged, a 32 x 10 file is too wide and leads to the
    // question.
    const int32_t width = view ? view->getSize().getWidth() : fallback;
    const int32_t height = view ? view->getSize().getHeight() : fallback;
    if (picture->getWidth() > width || picture->getHeight() > height) {
        FString question;
        question.printf("Image too big, size will be adjusted to %d x %d. Resizing leads to loss of image "
                        "quality.\n\nDo you want to continue?",
                        int(width), int(height));
        // Answer 1 is "Continue". Cancelling, a failed allocation and a failed copy all leave this
        // null, so the one test below ends the selection with nothing changed.
        auto* resized = showQuestionAlert(question.text(), "Continue", "Cancel") == 1
                            ? new (std::nothrow) UDIBitmap(UPoint(width, height), 24, nullptr)
                            : nullptr;
        if (resized && !resized->copyFrom(picture, picture->getBounds(), URect(0, 0, width, height),
                                          UBitmap::kModePlainCopy)) {
            resized->release();
            resized = nullptr;
        }
        picture->release();
        if (!resized)
            return;
        picture = resized;
    }
    // A resized picture was created with 24 bits and skips this step.
    if (picture->getDepth() == 32)
        picture->setBlendAlpha(255);

    FMemoryStream* data = encodePicture(picture);
    auto* resource = data ? new (std::nothrow) ArchiveResource(icon ? ArchiveInfo::kIconName : ArchiveInfo::kImageName,
                                                               data)
                          : nullptr;
    if (data)
        data->release();
    // Working copy, flag and view change together, or not at all when encoding failed.
    if (resource) {
        edited->setResource(resource, true);
        (icon ? iconPicked : imagePicked) = true;
        if (view) {
            view->setBitmap(picture);
            view->invalidate();
        }
    }
    picture->release();
}

// Texts go straight from the values into the caller's description; the working copy still holds
// the texts it started with.
void ArchiveInfoController::applyEdits()
{
    if (mode & kCanEdit) {
        FString text;
        for (const char* key : kTexts) {
            getValueText(key, text);
            info->setAttribute(key, text.text());
        }
    }
    // Needs no mode check: without kCanEdit, update does not touch the working copy's GUID, so it
    // is still the one copied at construction.
    info->setGuid(edited->getGuid());
    const std::pair<const char*, bool> picked[] = {{ArchiveInfo::kImageName, imagePicked},
                                                   {ArchiveInfo::kIconName, iconPicked}};
    // Pictures that were not picked are left alone, so the description keeps its existing
    // resources for them.
    for (const auto& [name, wasPicked] : picked)
        if (wasPicked)
            if (auto* resource = new (std::nothrow) ArchiveResource(name, edited->findResourceObject(name)))
                info->setResource(resource, true);
}

bool editArchiveInfo(ArchiveInfo* info, const char* title, int32_t mode)
{
    if (!info)
        return false;
    auto* controller = new (std::nothrow) ArchiveInfoController(info, mode);
    if (!controller)
        return false;
    bool accepted = false;
    if (UView* view = buildTemplate(controller)) {
        accepted = runStandardDialog(view, 0, (mode & ArchiveInfoController::kCanEdit) != 0, title);
        if (accepted)
            controller->applyEdits();
    }
    controller->release();
    return accepted;
}

bool showArchiveInfoDialog(const std::vector<ArchiveInfo*>& infos, const char* title, int32_t mode,
                           ArchiveInfo* selected)
{
    if (infos.empty())
        return false;
    auto* entries = new UStringListValue();
    auto* pane = new UMultiPane(URect(0, 0, 300, 200), 0);
    std::vector<ArchiveInfoController*> controllers;
    int32_t selectedIndex = -1;
    for (ArchiveInfo* info : infos) {
        if (!info)
            continue;
        // Taken before the entry is appended, so the count is the row this description is about to
        // get. Null descriptions get no row and do not shift the numbering.
        if (info == selected)
            selectedIndex = entries->getCount();
        FString entry(info->getShortName());
        if (FPath* path = info->getPath()) {
            entry.append(" - ");
            entry.appendString(path->getName());
        }
        entries->append(entry.text());
        auto* controller = new (std::nothrow) ArchiveInfoController(info, mode);
        if (!controller)
            continue;
        if (UView* view = buildTemplate(controller)) {
            view->setName(info->getShortName());
            pane->addView(view);
        }
        // Kept until the dialog has ended, to write back what was edited.
        controllers.push_back(controller);
    }
    // Pane and option menu share this list value, which is how choosing a row in the menu switches
    // the pane.
    pane->setValue(entries);
    pane->autoSize(0, 0);
    const int32_t count = entries->getCount();
    // The tabs share the width left after autoSize, but none goes below 20: at 600 wide, 4 entries
    // get 150 each, while 40 would get 15 and are raised to 20.
    if (count > 1)
        pane->setTabWidth(std::max(20, pane->getSize().getWidth() / count));

    auto* container = new UView(URect(0, 0, 0, 0), FString());
    const URect below = pane->getSize();
    // The menu sits 5 below the pane and is 20 high, so the pane must have its final size by now.
    // A pane ending at 200 puts it from 205 to 225.
    container->addView(new UOptionMenu(URect(below.left, below.bottom + 5, below.right, below.bottom + 25), 1, entries,
                                       FString(), 0));
    container->addView(pane);
    container->autoSize(0, 10);
    if (selectedIndex >= 0)
        entries->setValue(selectedIndex);

    // Unlike the single dialog, this one passes false for the Cancel button whatever the mode is.
    const bool accepted = runStandardDialog(container, 0, false, title);
    for (ArchiveInfoController* controller : controllers) {
        if (accepted)
            controller->applyEdits();
        controller->release();
    }
    entries->release();
    return accepted;
}
