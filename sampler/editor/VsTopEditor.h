#pragma once
// Two small controllers of the editor's skin. "tipDisplay" shows a control's
// tip with the value it edits; "topEditor" answers the top strip's names
// through the editor and knows the five views of the edited zone's key and
// velocity range and root key, so the focus commands can reach them.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/gui/controls/UTextDisplay.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/window/UToolTipCollection.h"

class TesselEditor;
class UTimer;
class UView;

// The tip display's text: each of the tip's own lines wrapped at spaces into
// the box's width. A tip of more lines than the box holds shows them a
// boxful at a time, the next every kPageMs while it stays, and from the
// first again after the last, so a narrow box shows a long tip whole.
class VsTipText : public UTextDisplay
{
public:
    static constexpr int32_t kPageMs = 2500;

    VsTipText(const URect& size, UValue* value);
    ~VsTipText() override;
    void drawText(UDrawDevice& port, const URect& r) override;
    // A new tip starts at its first lines.
    void update(CmObject* sender, int32_t code) override;
    // "Timer": the next lines.
    int32_t notify(FMessage& message) override;

    int32_t getPage() const { return page; }
    int32_t getPageCount() const { return pageCount; }
    // A timer turns the pages (only while there are several).
    bool isTurning() const { return timer != nullptr; }

    // The lines of the text in `width` pixels: its own lines wrapped at
    // spaces, a word wider than the box (a path) broken after its last '/'
    // that fits, else between characters.
    static std::vector<std::string> wrapLines(const std::string& text, int32_t width,
                                              const std::function<int32_t(const std::string&)>& measure);

private:
    void stopTimer();

    std::string shownText;
    int32_t page = 0;
    int32_t pageCount = 1;
    UTimer* timer = nullptr;
};

class VsToolTipDisplay : public UToolTipDisplay
{
public:
    VsToolTipDisplay() = default;
    // "tipValue" as a control: the tip text in its lines (VsTipText).
    UView* createView(UIViewElement* element, UIDescription* description) override;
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
