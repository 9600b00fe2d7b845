#include "framework/app/GOpenDocumentOptions.h"

#include "framework/app/GApplication.h"
#include "framework/app/GRecentDocumentPaths.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UScrollView.h"
#include "framework/gui/controls/UStringList.h"
#include "framework/gui/controls/UTextButton.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UScheme.h"

#include <algorithm>
#include <string>
#include <vector>

namespace gopendocumentoptions {

bool dialogOpen = false;
// One row chosen at a time, a border and a vertical bar.
constexpr uint64_t kListStyle =
    UMatrixView::kSelect | UMatrixView::kExclusive | UMatrixView::kVScroll | UScrollView::kBorder;

bool dialogIsFrameless()
{
    UController* c = UController::getInstance();
    return c && c->getMode() == UController::kWindowMode;
}

// The recent entries the list shows: those up to the first that is no path.
std::vector<FNPath*> shownEntries()
{
    std::vector<FNPath*> entries;
    const CmLinkedList& paths = GApplication::getRecentDocuments()->getPaths();
    for (int32_t i = 0; i < paths.count(); ++i) {
        auto* path = cmCast<FNPath>(paths.at(i));
        if (!path)
            break;
        entries.push_back(path);
    }
    return entries;
}

std::string titleText()
{
    const GApplication* application = GApplication::getInstance();
    FString title;
    title.printf(translateText("%s Open Document Options"), application ? application->getApplicationName().text() : "");
    return title.text();
}

} // namespace gopendocumentoptions

using namespace gopendocumentoptions;

bool GOpenDocumentOptions::isOpen() { return dialogOpen; }

GOpenDocumentOptions::GOpenDocumentOptions()
    : UModalDialog(URect(0, 0, kWidth, kHeight), kSizable, titleText().c_str())
{
    const int32_t m = UScheme::getDialogMetric("margin");
    const int32_t h = UScheme::getDialogMetric("buttonheight");
    const int32_t rowHeight = UScheme::getDialogMetric("listrowheight");
    const char* const titles[] = {translateText("Open Selection"), translateText("Open Other..."),
                                  translateText("New Project")};
    UScheme* scheme = UScheme::getDialogOrCurrent();
    int32_t w = UScheme::getDialogMetric("buttonwidth");
    for (const char* text : titles)
        if (scheme)
            w = std::max(w, UOffscreen::measureStringWidth(scheme->getFont(UScheme::findFontIndex("label")), text) + 20);

    const std::vector<FNPath*> entries = shownEntries();
    for (size_t i = 0; i < entries.size() && !fullPaths; ++i)
        for (size_t j = i + 1; j < entries.size() && !fullPaths; ++j)
            fullPaths = entries[i]->getName().compare(entries[j]->getName().text()) == 0;
    list = new UStringList(URect(m, m, kWidth - 2 * m - w, kHeight - 2 * m - h), gopendocumentoptions::kListStyle, 0);
    for (FNPath* entry : entries) {
        FString text;
        if (fullPaths)
            entry->getFullPath(text);
        else
            text = entry->getName();
        list->addString(text.text());
    }
    list->setAttachment(kAttachLeft | kAttachTop | kAttachRight | kAttachBottom);
    addView(list);
    if (!entries.empty())
        list->selectRow(0);

    const int32_t tags[] = {kOpenSelectionTag, kOpenOtherTag, kNewProjectTag};
    UTextButton* buttons[3] = {};
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t top = m + i * (h + m);
        buttons[i] = new UTextButton(URect(kWidth - w - m, top, kWidth - m, top + h), 0, nullptr, titles[i]);
        buttons[i]->setTarget(this, tags[i]);
        buttons[i]->setAttachment(kAttachRight | kAttachTop);
        addView(buttons[i]);
    }
    if (entries.empty()) {
        buttons[0]->setEnabled(false);
        setFocusControl(buttons[2]);
    } else {
        setFocusControl(buttons[0]);
    }
    addHelpButton("open options");
    auto* close = new UTextButton(URect(kWidth - w - m, kHeight - m - h, kWidth - m, kHeight - m), 0, nullptr,
                                  translateText(dialogIsFrameless() ? "Quit" : "Cancel"));
    close->setTarget(this, kCloseTag);
    close->setAttachment(kAttachRight | kAttachBottom);
    addView(close);

    const int32_t maximum = GApplication::getRecentDocuments()->getMaximum();
    setSizeLimits(URect(w + 3 * m + 120, 150, fullPaths ? 800 : 500, h + rowHeight * (maximum + 1) + 3 * m));
    dialogOpen = true;
}

GOpenDocumentOptions::~GOpenDocumentOptions()
{
    if (FMessenger::getInstance())
        postStartupAction(2, nullptr);
    dialogOpen = false;
}

void GOpenDocumentOptions::postStartupAction(int32_t type, CmObject* path)
{
    FMessenger* messenger = FMessenger::getInstance();
    UController* c = UController::getInstance();
    CmObject* application = c ? c->getMainObject() : nullptr;
    if (!messenger || !application)
        return;
    auto* message = new FMessage("StartupAction");
    message->setIntAttribute("Type", type);
    if (path)
        message->setObjectAttribute("Path", path->clone(), true);
    messenger->postMessage(application, message);
    messenger->skipNextDispatch();
}

bool GOpenDocumentOptions::show()
{
    const bool shown = UModalDialog::show();
    if (UController* c = UController::getInstance())
        c->moveFocus(true, true);
    return shown;
}

bool GOpenDocumentOptions::onKeyDown(const UKeyCode& key)
{
    const bool q = key.character == 'q' || key.character == 'Q' || key.code == 'Q' + UKeyCode::kCharacterCodeOffset;
    if (dialogIsFrameless() && (key.modifiers & kModifierCtrl) && q) {
        if (UController* c = UController::getInstance())
            c->requestQuit();
        closeWindow();
        return true;
    }
    return UModalDialog::onKeyDown(key);
}

void GOpenDocumentOptions::update(CmObject* sender, int32_t code)
{
    auto* value = cmCast<UValue>(sender);
    if (!value || value == (list ? list->getValue() : nullptr))
        return;
    // A button reports its press and its release: only the press counts.
    if (value->getValue() == 0)
        return;
    value->setValue(0);
    switch (value->getTag()) {
    case kCloseTag:
        if (dialogIsFrameless())
            if (UController* c = UController::getInstance())
                c->requestQuit();
        closeWindow();
        break;
    case kOpenSelectionTag: {
        const int32_t row = list ? list->getFirstSelectedRow() : -1;
        CmObject* entry = row >= 0 ? GApplication::getRecentDocuments()->getAt(row) : nullptr;
        if (!entry)
            return;
        closeWindow();
        postStartupAction(1, entry);
        break;
    }
    case kNewProjectTag:
        closeWindow();
        postStartupAction(0, nullptr);
        break;
    case kOpenOtherTag:
        closeWindow();
        postStartupAction(1, nullptr);
        break;
    default:
        break;
    }
    (void)code;
}

// ---- the application's side -------------------------------------------------------------------

void GApplication::showOpenOptions()
{
    if (GOpenDocumentOptions::isOpen())
        return;
    auto* dialog = new GOpenDocumentOptions;
    dialog->runModal();
    dialog->release();
}
