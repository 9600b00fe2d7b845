/*
 * Fills the properties dialog of one node and answers the questions its skin template asks. The
 * constructor takes the node's texts once into disabled values, which getText() and
 * checkCondition() read back by name, so later changes to the node do not appear. The icon and the
 * file manager button go to the node again, so it must outlive the controller. runNodeInfoDialog()
 * builds the view with the controller behind it and then runs it.
 */
#include "sampler/browser/BrowserNodeInfoController.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "framework/foundation/FPath.h"
#include "framework/gui/controls/IViewTemplateBuilder.h"
#include "framework/gui/controls/UImage.h"
#include "framework/gui/controls/UStandardDialog.h"
#include "framework/gui/draw/USkinBitmap.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UScheme.h"
#include "framework/persistence/FNFileSystem.h"
#include "sampler/browser/BrowserBitmaps.h"
#include "sampler/browser/BrowserNode.h"

namespace {

void setDisabledText(UValue* value, const char* text)
{
    if (!value)
        return;
    value->setText(text ? text : "");
    value->setEnabled(false);
}

bool isNative(const FPath* path)
{
    return path && path->isTypeOf("FNPath");
}

} // namespace

BrowserNodeInfoController::BrowserNodeInfoController(BrowserNode* node) : node(node)
{
    setDisabledText(addStringValue(nullptr, 0, "name"), node ? node->getName().text() : "");
    const char* type = node ? node->getTypeName() : nullptr;
    // An empty type name is treated like a missing one, so the field is never blank.
    setDisabledText(addStringValue(nullptr, 0, "type"), type && type[0] ? type : "Virtual Folder");

    FString path;
    if (FPath* nodePath = node ? node->getPath() : nullptr) {
        if (nodePath->isTypeOf("FUrl")) {
            // An archive entry: the archive's name and the path inside it.
            if (FNFileSystem* system = FNFileSystem::instance())
                system->getVolumeName(nodePath, path);
            if (path.isEmpty())
                path = "???";
            path.append("\\");
            FString inner;
            nodePath->getFullPath(inner);
            // "archive://name/inner/path": the part after the archive's name.
            const int32_t scheme = inner.find("://", -1, kCompareExact);
            const char* rest = scheme >= 0 ? inner.text() + scheme + 3 : inner.text();
            const char* slash = std::strchr(rest, '/');
            path.append(slash ? slash + 1 : "");
        } else {
            path = nodePath->getFullPathText();
        }
    }
    setDisabledText(addStringValue(nullptr, 0, "path"), path.text());

    FString info;
    if (node && node->getInfoText(info)) {
        std::string text = info.text();
        for (char& c : text)
            if (c == '\n')
                c = ' ';
        const std::string name = node->getName().text();
        // The name has a field of its own, so it is cut from the front along with the character
        // after it: for "Kick", the text "Kick 44100 Hz" becomes "44100 Hz". Text that is only the
        // name becomes empty, which makes "hasInfo" false.
        if (!name.empty() && text.compare(0, name.size(), name) == 0)
            text.erase(0, std::min(text.size(), name.size() + 1));
        info = text.c_str();
    } else {
        // A false answer discards whatever getInfoText() may have written into the string.
        info = "";
    }
    setDisabledText(addStringValue(nullptr, 0, "info"), info.text());
    // The tag is what update() uses to tell this button from other senders.
    addValue(this, kShowInExplorer, "showInExplorer");
}

FString BrowserNodeInfoController::getText(const char* name)
{
    FString text;
    if (UValue* value = getValue(name))
        value->toString(text);
    // A missing value gives an empty text, so the conditions "hasPath" and "hasInfo" turn false
    // rather than fail.
    return text;
}

bool BrowserNodeInfoController::checkCondition(const char* name)
{
    if (!name)
        return false;
    if (std::strcmp(name, "hasPath") == 0)
        return !getText("path").isEmpty();
    if (std::strcmp(name, "hasInfo") == 0)
        return !getText("info").isEmpty();
    // Asks the node itself, not the "path" value: an archive entry has a path text but is not a
    // native file.
    if (std::strcmp(name, "isNativeFile") == 0)
        return node && isNative(node->getPath());
    return false;
}

UView* BrowserNodeInfoController::createView(UIViewElement* element, UIDescription*)
{
    FString name;
    URect rect;
    // Only the element named "icon" is built here; null is answered for the others.
    if (!IViewTemplateBuilder::readElement(element, name, rect) || name.compare("icon", kCompareExact) != 0)
        return nullptr;
    UBitmap* icon = node ? node->getIcon() : nullptr;
    if (!icon)
        icon = BrowserBitmaps::icon("folderIcon");
    return createImageView(rect, icon, 257);
}

void BrowserNodeInfoController::update(CmObject* sender, int32_t code)
{
    auto* value = cmCast<UValue>(sender);
    if (!value || value->getTag() != kShowInExplorer) {
        CmObject::update(sender, code);
        return;
    }
    // A value of 0 is no press. The native test is repeated here, so the action does not depend on
    // the template having hidden the button.
    if (value->getValue() == 0 || !node || !isNative(node->getPath()))
        return;
    if (FNFileSystem* system = FNFileSystem::instance())
        system->revealInExplorer(node->getPath());
}

bool runNodeInfoDialog(BrowserNodeInfoController& controller)
{
    UIWizard* wizard = UIWizard::getCurrent();
    UView* view = nullptr;
    {
        UScheme* saved = UScheme::getCurrent();
        // The dialog scheme is current only while the view is created; the previous one is back
        // before the dialog runs, and also when no view was made.
        UScheme::setCurrent(UScheme::getDialog());
        view = wizard ? wizard->createViewFromTemplate("BrowserNodeInfoDialog", &controller, nullptr) : nullptr;
        UScheme::setCurrent(saved);
    }
    // A missing wizard or template leaves `view` null, and the answer is false without running
    // anything. The node's name serves as the last argument, read back from the "name" value.
    return view && runStandardDialog(view, 0, false, controller.getText("name").text());
}
