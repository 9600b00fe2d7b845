#pragma once
// The base of the editor's full-size toolkit views: the sampler they show and
// a listener that hears the value changes arriving at the view.

#include "sampler/editor/EditorToolkit.h"

class VstSampler;

class CEditor : public CView, public CControlListener
{
    CM_DECLARE_CLASS(CEditor, CView)
public:
    CEditor(const CRect& size, CControlListener* listener, VstSampler* owner);

    // Drags that another object runs across the view; the callback hears each step.
    using DragCallback = void (*)(CDrawContext* context);
    virtual bool autoScrollDrag(DragCallback callback, CDrawContext* context, const UPoint& where);

    void valueChanged(CControl* control) override;

    CControlListener* getListener() const { return listener; }
    VstSampler* getOwner() const { return owner; }

protected:
    CControlListener* listener = nullptr; // not owned
    VstSampler* owner = nullptr;
    // Drawn into first when set; none of our views sets it.
    CDrawContext* offscreen = nullptr;
};
