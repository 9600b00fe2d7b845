#pragma once
// The ready-made drag feedback: a short text label, one boxed line per text
// line, above and to the right of the mouse. Views derive from it to draw
// marks of their own and to set the text (whether the drop copies or moves).

#include "framework/core/FString.h"
#include "framework/gui/controls/UDragPack.h"
#include "framework/gui/draw/UFont.h"
#include "framework/gui/draw/UPen.h"
#include "framework/gui/draw/URect.h"

class UStandardDragFeedback : public IDragFeedback
{
public:
    // Font 2 ("smalllabel"), brush 30 ("listselect") and pen 31
    // ("listselecttext") of the application's scheme.
    UStandardDragFeedback();
    ~UStandardDragFeedback() override = default;

    // Nothing is drawn until the first move.
    void show(UDragPack* pack, UView* view) override;
    void hide(UDragPack* pack, UView* view) override;
    // Erases the old label at once and draws the new one at the mouse.
    void move(UDragPack* pack, UView* view, const UPoint& point) override;
    // Where subclasses draw their marks and update the text; the point in the view's coordinates.
    virtual void updateFeedback(UDragPack* pack, UView* view, const UPoint& point);

    void drawText(const UPoint& point, UView* view);
    void setText(const FString& t) { text = t; }
    const FString& getText() const { return text; }
    const URect& getDrawnArea() const { return drawnArea; }

protected:
    FString text;
    UFont font;
    UBrush brush;
    UPen pen;
    UPoint labelOffset{2, -2};
    URect drawnArea;
};
