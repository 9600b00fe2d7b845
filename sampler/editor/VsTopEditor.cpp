#include "sampler/editor/VsTopEditor.h"

#include <cstring>

#include "framework/core/FString.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/skin/UIViewElement.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UView.h"
#include "sampler/editor/TesselEditor.h"

namespace {

const char* const kFieldNames[VsTopEditor::kFieldCount] = {"Note Low", "Note High", "Velocity Low", "Velocity High",
                                                           "Root Key"};
const char* const kFocusCommands[VsTopEditor::kFieldCount] = {"Focus LoKey", "Focus HiKey", "Focus LoVel",
                                                              "Focus HiVel", "Focus RootKey"};

} // namespace

// ---- VsToolTipDisplay ---------------------------------------------------------------------

void VsToolTipDisplay::tipOf(UView* view, const UPoint& local, FString& out)
{
    out = "";
    if (!view)
        return;
    view->getTooltip(out, local);
    auto* control = view->isTypeOf("UControl") ? static_cast<UControl*>(view) : nullptr;
    UValue* value = control ? control->getValue() : nullptr;
    if (!value || std::strcmp(value->getClassName(), "UValue") == 0)
        return;
    FString text;
    value->toString(text);
    if (text.isEmpty() || std::strcmp(value->getClassName(), "UMenuValue") == 0)
        return;
    FString tip(out);
    out.printf("%s [%s]", tip.text(), text.text());
}

void VsToolTipDisplay::describeView(const UPoint& local)
{
    FString text;
    tipOf(getTrackedView(), local, text);
    getTipValue()->setString(text.text());
}

// ---- VsTopEditor --------------------------------------------------------------------------

VsTopEditor::VsTopEditor(TesselEditor* owner) : editor(owner) {}

VsTopEditor::VsTopEditor(const VsTopEditor& other) : FController(other), editor(other.editor)
{
    for (int32_t i = 0; i < kFieldCount; ++i)
        setView(Field(i), other.views[i]);
}

VsTopEditor::~VsTopEditor() { resetViews(); }

UValue* VsTopEditor::getParameter(const char* name) { return editor ? editor->getParameter(name) : nullptr; }

void VsTopEditor::setView(Field field, UView* view)
{
    if (views[field] == view)
        return;
    UView* old = views[field];
    views[field] = view;
    // A view may hold several fields (a skin that binds two names to one box).
    bool stillHeld = false;
    for (UView* v : views)
        stillHeld = stillHeld || (old && v == old);
    if (old && !stillHeld)
        old->removeDependent(this);
    if (view) {
        bool watched = false;
        for (int32_t i = 0; i < kFieldCount; ++i)
            watched = watched || (i != field && views[i] == view);
        if (!watched)
            view->addDependent(this);
    }
}

void VsTopEditor::resetViews()
{
    for (int32_t i = 0; i < kFieldCount; ++i)
        setView(Field(i), nullptr);
}

UView* VsTopEditor::verifyView(UView* view, UIViewElement* element)
{
    if (!view || !element)
        return view;
    // A control's element names the value it binds.
    const char* name = element->getName().text();
    if (std::strncmp(name, "param:", 6) != 0)
        return view;
    for (int32_t i = 0; i < kFieldCount; ++i)
        if (std::strcmp(name + 6, kFieldNames[i]) == 0)
            setView(Field(i), view);
    return view;
}

bool VsTopEditor::isFocusCommand(const char* name)
{
    for (const char* command : kFocusCommands)
        if (name && std::strcmp(name, command) == 0)
            return true;
    return false;
}

int32_t VsTopEditor::notify(FMessage& message)
{
    if (!message.isNamed("Focus"))
        return kMessageNotHandled;
    const FString command = message.getStringAttribute("name");
    for (int32_t i = 0; i < kFieldCount; ++i)
        if (command.equals(kFocusCommands[i]) && views[i])
            if (UController* c = UController::getInstance())
                c->setFocusView(views[i]);
    return kMessageHandled;
}

void VsTopEditor::update(CmObject* sender, int32_t code)
{
    if (code == kDestroyed)
        for (int32_t i = 0; i < kFieldCount; ++i)
            if (views[i] == sender)
                views[i] = nullptr; // it has left its dependents already
    FController::update(sender, code);
}
