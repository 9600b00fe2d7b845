#pragma once
// The two manipulation hooks: a text box that follows the pointer beside it
// (whoever attaches the hook supplies the texts), and the viewer's
// cross-hair cursor moved with the pointer.

#include "framework/app/GManipulator.h"
#include "framework/core/FString.h"
#include "framework/gui/draw/URect.h"

class UView;

// Supplies the text of a string-feedback hook for a point of a view.
class GStringFeedbackProvider
{
public:
    virtual ~GStringFeedbackProvider() = default;
    // True when there is a text to show for the point.
    virtual bool getFeedbackText(UView* view, const UPoint& p, FString& text) = 0;
};

class GStringFeedbackManipHook : public GManipulationHook
{
    CM_DECLARE_CLASS(GStringFeedbackManipHook, GManipulationHook)

public:
    GStringFeedbackManipHook(GStringFeedbackProvider* provider, bool ownsProvider)
        : provider(provider), ownsProvider(ownsProvider)
    {
    }
    // A provider the source owns stays the source's: the copy shows nothing,
    // so neither can outlive or delete the other's provider.
    GStringFeedbackManipHook(const GStringFeedbackManipHook& other);
    GStringFeedbackManipHook& operator=(const GStringFeedbackManipHook&) = delete;
    ~GStringFeedbackManipHook() override;

    void onManipulate(GManipulator* manipulator, const UPoint& p) override;

    GStringFeedbackProvider* getProvider() const { return provider; }
    // Window coordinates; empty while nothing is shown.
    const URect& getBox() const { return box; }

private:
    GStringFeedbackProvider* provider;
    bool ownsProvider;
    URect box;
};

class GCrossHairCursorManipHook : public GManipulationHook
{
    CM_DECLARE_CLASS(GCrossHairCursorManipHook, GManipulationHook)

public:
    GCrossHairCursorManipHook() = default;
    GCrossHairCursorManipHook(const GCrossHairCursorManipHook& other) = default;

    void onManipulate(GManipulator* manipulator, const UPoint& p) override;
};
