/*
 * Builds a one-field dialog around a layout's name and writes the name back on OK. The constructor
 * lays out the frame, field and buttons; the buttons then report to update by tag, 1 for OK and -1
 * for Cancel. Only OK sets accepted and touches the layout, so a caller can tell the two apart
 * with isAccepted once the dialog has closed.
 */
#include "framework/app/UNewLayoutDialog.h"

#include "framework/app/UWindowLayout.h"
#include "framework/core/CmClassRecord.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UFrame.h"
#include "framework/gui/controls/UTextEdit.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UScheme.h"

CM_REGISTER_CLASS(UNewLayoutDialog);

UNewLayoutDialog::UNewLayoutDialog(UWindowLayout* l, const char* title)
    : UModalDialog(URect(150, 150, 500, 240), 0x2000, title), layout(l)
{
    const int32_t margin = UScheme::getDialogMetric("margin");
    const int32_t field = UScheme::getDialogMetric("datafieldheight");
    const int32_t button = UScheme::getDialogMetric("buttonheight");
    URect area(0, 0, getWidth(), getHeight() - button - margin);
    area.inset(margin);
    auto* frame = new UFrame(area, 3, FString());
    const bool workspace = layout && (layout->getFlags() & UWindowLayout::kWorkspace);
    // The field's coordinates are relative to the frame. With a margin of 10, buttons 20 high and
    // a field of 20, the 350 by 90 dialog leaves a frame 330 by 40, so the field starts at 10 and
    // ends at 30.
    const int32_t top = (area.getHeight() - field) / 2;
    nameField = new UTextEdit(URect(margin, top, area.getWidth() - margin, top + field), 1,
                              layout ? layout->getName().text() : "",
                              FString(translateText(workspace ? "Workspace Name" : "Layout Name")), 150);
    nameField->setTextAlignment(1);
    frame->addView(nameField);
    addView(frame);
    addButtons(1, -1);
    setFocusView(nameField);
}

void UNewLayoutDialog::update(CmObject* sender, int32_t)
{
    auto* value = cmCast<UValue>(sender);
    if (!value)
        return;
    if (value->getTag() == 1) {
        accepted = true;
        // While the field is open its editor holds what was typed.
        FString text;
        if (nameField)
            nameField->getCell().getText(text);
        // The text is stored as typed; an emptied field gives the layout an empty name.
        if (layout)
            layout->setName(text);
        closeWindow();
    } else if (value->getTag() == -1) {
        closeWindow();
    }
}
