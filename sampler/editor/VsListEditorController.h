#pragma once
// The list page: the program list ("listView") and its navigation, whose
// vertical scroll bar and zoom buttons ("list.navigation") scroll the list
// and step its row height.

#include <cstdint>

#include "sampler/editor/VsEditorController.h"
#include "sampler/editor/VsNavigation.h"

class VsListView;

class VsListEditorController : public VsEditorController
{
    CM_DECLARE_CLASS(VsListEditorController, VsEditorController)
public:
    explicit VsListEditorController(TesselEditor* editor);
    // Shares the editor, the navigation and the view.
    VsListEditorController(const VsListEditorController& other);
    ~VsListEditorController() override;

    IController* getController(const char* name) override;
    UView* createView(UIViewElement* element, UIDescription* description) override;
    void valueChanged(CControl* control) override;
    void update(CmObject* sender, int32_t code) override;

    VsNavigation* getNavigation() const { return navigation; }
    VsListView* getView() const { return view; }

private:
    VsNavigation* navigation = nullptr;
    VsListView* view = nullptr; // not owned
};
