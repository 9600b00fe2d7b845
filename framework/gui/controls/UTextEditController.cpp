/*
 * Opens, shows and saves a text stream in a scrollable viewer. Two tagged values act as the
 * commands: when one reports a value above zero, update() asks for a path and calls openFile() or
 * saveFile(). Opening ends in setStream(), which swaps the stream under the viewer and renames the
 * window; saving copies the stream to memory and then writes the file. The controller holds a
 * reference to its stream, while the viewer pointer stays null until a view is built.
 */
#include "framework/gui/controls/UTextEditController.h"

#include <string_view>

#include "framework/core/FFileType.h"
#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/IViewTemplateBuilder.h"
#include "framework/gui/controls/UScrollView.h"
#include "framework/gui/controls/UTextStreamViewer.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FFileStream.h"
#include "framework/persistence/FFileSystem.h"
#include "framework/persistence/FNFileSystem.h"
#include "platform/Paths.h"

namespace {

constexpr int32_t kOpenTag = 0;
constexpr int32_t kSaveTag = 1;

// The process-wide type the dialogs offer, beside the framework's own text type.
FFileType& plainTextFileType()
{
    // Made on the first call and kept for the life of the process, since its first reference is
    // not given up here.
    static FFileType* type = [] {
        auto* t = new FFileType("Text File", "TXT", "txt", "txt");
        return t;
    }();
    return *type;
}

} // namespace

UTextEditController::UTextEditController(FStream* newStream) : stream(newStream)
{
    values.addValue(this, kOpenTag, "openFile");
    values.addValue(this, kSaveTag, "saveFile");
    if (stream)
        stream->addReference();
    FFileType& type = plainTextFileType();
    // The owning list gets a reference of its own, so the shared type outlives this controller.
    type.addReference();
    fileTypes.setOwnership(CmContainer::kOwned);
    fileTypes.add(&type);
}

UTextEditController::UTextEditController(const UTextEditController& other)
    : FController(other), stream(other.stream), viewer(other.viewer), fileTypes(other.fileTypes)
{
    for (int32_t i = 0; i < other.values.countValues(); ++i) {
        auto* value = static_cast<UValue*>(other.values.getValueAt(i)->clone());
        // Each clone is aimed at the new controller before it is added; otherwise the copy's
        // commands would still report to the source. Tags and names stay the same.
        value->setTarget(this, value->getTag(), false);
        values.addExistingValue(this, value->getTag(), other.values.getNameAt(i), value);
    }
    if (stream)
        stream->addReference();
}

UTextEditController::~UTextEditController()
{
    if (stream)
        stream->removeReference();
}

void UTextEditController::setStream(FStream* newStream)
{
    // The new reference comes first: if the same stream is set again, dropping the old one first
    // could destroy it.
    if (newStream)
        newStream->addReference();
    if (stream)
        stream->removeReference();
    stream = newStream;
    if (viewer)
        viewer->setStream(stream);
    // Null makes the title come from the stream's own file name.
    updateTitle(nullptr);
}

void UTextEditController::updateTitle(const char* title)
{
    UDesktop* desktop = UDesktop::getInstance();
    UWindow* window = desktop ? desktop->findInPlanes(this) : nullptr;
    if (!window)
        return;
    FString text(title ? title : "");
    if (!title) {
        // Null for a stream that is not a file, such as one in memory; the title then falls back
        // to "Untitled".
        auto* file = cmCast<FFileStream>(stream);
        if (file && file->getPath())
            text = file->getPath()->getName();
        if (text.isEmpty())
            text = "Untitled";
    }
    window->setTitle(text);
}

UView* UTextEditController::createView(UIViewElement* element, UIDescription*)
{
    FString name;
    URect rect;
    if (!IViewTemplateBuilder::readElement(element, name, rect))
        return nullptr;
    return createView(name, rect);
}

UView* UTextEditController::createView(const FString& name, const URect& rect)
{
    if (!name.equals("editView"))
        return nullptr;
    constexpr int32_t kEditScrollStyle = 147; // both bars, border, transparent
    constexpr int32_t kScrollBarWidth = 16;
    URect at = rect;
    // The viewer's rectangle is relative to the scroll view: (10, 20, 210, 120) becomes (0, 0,
    // 200, 100).
    at.offset(-rect.left, -rect.top);
    viewer = new UTextStreamViewer(at, stream);
    return new UScrollView(rect, kEditScrollStyle, viewer, kScrollBarWidth);
}

int32_t UTextEditController::notify(FMessage& message)
{
    if (message.isNamed("Before Open")) {
        updateTitle(nullptr);
        return 1;
    }
    return 0;
}

void UTextEditController::update(CmObject* sender, int32_t)
{
    auto* value = cmCast<UValue>(sender);
    // A command value that goes back to 0 reports here too and must not open a dialog.
    if (!value || value->getValue() <= 0)
        return;
    const int32_t tag = value->getTag();
    // Opening works without a current stream; saving needs one.
    if (tag != kOpenTag && (tag != kSaveTag || !stream))
        return;
    // The dialog leaves the list it is given without ownership: it gets a
    // list of its own over our types.
    CmLinkedList* offered = nullptr;
    if (fileTypes.getSize() > 0) {
        offered = new CmLinkedList;
        for (int32_t i = 0; i < fileTypes.getSize(); ++i)
            offered->add(fileTypes.at(i));
    }
    FNFileSystem* files = FNFileSystem::instance();
    FPath* path = tag == kOpenTag
                      ? files->selectFileToOpen(translateText("Open File"), offered, 0, nullptr, nullptr, nullptr, nullptr)
                      : files->selectFileToSave(translateText("Save File"), offered, 0, nullptr, nullptr, nullptr, nullptr);
    // Given up once the dialog is done; the types in it still belong to fileTypes.
    if (offered)
        offered->release();
    // Without a path nothing happens and the current stream stays.
    if (!path)
        return;
    if (tag == kOpenTag)
        openFile(path);
    else
        saveFile(path);
    path->removeReference();
}

bool UTextEditController::openFile(FPath* path)
{
    if (!path)
        return false;
    int32_t error = 0;
    FStream* opened = FNFileSystem::instance()->openStream(path, kOpenReadShared, &error);
    // A failed opening leaves the current stream and title as they were.
    if (!opened)
        return false;
    setStream(opened);
    // setStream() has taken its own reference, so the one from opening is dropped.
    opened->removeReference();
    return true;
}

bool UTextEditController::saveFile(FPath* path)
{
    if (!path || !stream)
        return false;
    FString target;
    if (!path->getFullPath(target) || target.isEmpty())
        return false;
    // The whole text first: the stream may be the very file being replaced.
    FMemoryStream text;
    // The file is written only if the copy succeeded, so a failed read leaves the old file
    // untouched. The length is passed along, so a zero byte in the text does not cut it short.
    const bool ok = stream->copyTo(text) &&
                    platform::writeFileAtomically(
                        target.text(), std::string_view(reinterpret_cast<const char*>(text.getData()),
                                                        size_t(text.getSize())));
    if (!ok) {
        FString message;
        message.printf("%s\n%s", translateText("The file could not be saved."), target.text());
        showQuestionAlert(message.text(), translateText("OK"), nullptr);
        return false;
    }
    // Only the title takes the new name; the controller goes on using the same stream.
    updateTitle(path->getName().text());
    return true;
}
