#pragma once
// Two small controllers of the editor's skin. "tipDisplay" shows a control's
// tip with the value it edits; "topEditor" answers the top strip's names
// through the editor and knows the five views of the edited zone's key and
// velocity range and root key, so the focus commands can reach them.

#include <cstdint>

#include "framework/gui/value/IController.h"
#include "framework/gui/window/UToolTipCollection.h"

class TesselEditor;
class UView;

class VsToolTipDisplay : public UToolTipDisplay
{
public:
    VsToolTipDisplay() = default;
    // "%s [%s]": the control's tip and its value's text; a menu value's
    // choice is on the control already, so it shows the tip alone.
    void describeView(const UPoint& local) override;
    // The tip text for a view (what describeView shows).
    static void tipOf(UView* view, const UPoint& local, FString& out);
};

class VsTopEditor : public FController
{
    CM_DECLARE_CLASS(VsTopEditor, FController)
public:
    enum Field : int32_t
    {
        kNoteLow,
        kNoteHigh,
        kVelocityLow,
        kVelocityHigh,
        kRootKey,
        kFieldCount
    };

    explicit VsTopEditor(TesselEditor* editor);
    VsTopEditor(const VsTopEditor& other);
    ~VsTopEditor() override;

    UValue* getParameter(const char* name) override;
    // Keeps the views built for the five "param:" names.
    UView* verifyView(UView* view, UIViewElement* element) override;
    // "Focus" with "name" "Focus LoKey" ... "Focus RootKey".
    int32_t notify(FMessage& message) override;
    // A watched view that goes is forgotten.
    void update(CmObject* sender, int32_t code) override;

    UView* getView(Field field) const { return views[field]; }
    // "Focus LoKey" ... "Focus RootKey".
    static bool isFocusCommand(const char* name);
    // The views are rebuilt or the window closes.
    void resetViews();

private:
    void setView(Field field, UView* view);

    TesselEditor* editor;
    UView* views[kFieldCount] = {};
};
