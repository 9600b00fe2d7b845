#pragma once
// How the editor's views take drags of importable items. The import (items,
// options, the posted import) sits above the editor, so it installs its
// handler here at start-up; without one the views refuse such drags.

#include <cstdint>

#include "framework/core/FString.h"

class IDragFeedback;
class UDragPack;
class UView;
class VstSampler;

class IImportDragHandler
{
public:
    // The view's feedback when the package carries import items (the package
    // takes it), else null: the drag is refused.
    virtual IDragFeedback* makeFeedback(UDragPack* pack, UView* view, VstSampler* sampler) = 0;
    // The drop on the view: 2 when the import was posted, else 0.
    virtual int32_t drop(UDragPack* pack, UView* view) = 0;
    // The drop's description while the view's own feedback is the current drag's; false otherwise.
    virtual bool describe(UView* view, FString& text) = 0;

    // A view's drag entry: sets the feedback on the package; false refuses the drag.
    static bool enterDrag(UDragPack* pack, UView* view, VstSampler* sampler);
    static void install(IImportDragHandler* handler);
    static IImportDragHandler* get();

protected:
    ~IImportDragHandler() = default;
};
