/*
 * Passes control value changes on to the listener, if there is one; autoScrollDrag turns every
 * drag down.
 */
#include "sampler/editor/CEditor.h"

CEditor::CEditor(const CRect& size, CControlListener* l, VstSampler* o) : CView(size), listener(l), owner(o) {}

bool CEditor::autoScrollDrag(DragCallback, CDrawContext*, const UPoint&) { return false; }

void CEditor::valueChanged(CControl* control)
{
    if (listener)
        listener->valueChanged(control);
}
