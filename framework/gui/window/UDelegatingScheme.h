#pragma once
// Schemes that change one aspect of the plain scheme: a fixed grey look, the
// system look with message fonts and a flatter bevel, a scheme that hands its
// lookups and most drawing to another one, and the dialog scheme that takes
// the dialog background for the window background.

#include "framework/gui/window/UScheme.h"

class UGrayScheme : public UScheme
{
    CM_DECLARE_CLASS(UGrayScheme, UScheme)
public:
    UGrayScheme() = default;
    UGrayScheme(const UGrayScheme& other) = default;
    // Standard colours, whatever the system's are.
    bool loadSystemColors() override;
};

class USystemScheme : public UScheme
{
    CM_DECLARE_CLASS(USystemScheme, UScheme)
public:
    USystemScheme() = default;
    USystemScheme(const USystemScheme& other) = default;

    // Inside drawBevel entry 8 answers entry 17.
    const UColor& getColor(int32_t index) override;
    const UBrush& getBrush(int32_t index) override;
    const UPen& getPen(int32_t index) override;
    // The data fonts (4, 5) are the message font.
    const UFont& getFont(int32_t index) override;
    void drawBevel(UDrawPort& port, const URect& r, bool scrollCorner) override;

private:
    int32_t map(int32_t index) const { return drawingBevel && index == 8 ? 17 : index; }

    bool drawingBevel = false;
};

class UDelegatingScheme : public UScheme
{
    CM_DECLARE_CLASS(UDelegatingScheme, UScheme)
public:
    // Takes a reference on the delegate; without one the scheme answers from its own tables.
    explicit UDelegatingScheme(UScheme* delegate);
    UDelegatingScheme(const UDelegatingScheme& other);
    ~UDelegatingScheme() override;

    UScheme* getDelegate() const { return delegate; }

    bool findNamedColor(const char* name, UColor& out) override;
    const UColor& getColor(int32_t index) override;
    const UBrush& getBrush(int32_t index) override;
    const UPen& getPen(int32_t index) override;
    const UFont& getFont(int32_t index) override;
    UControl* createControl(int32_t type, const URect& r, int32_t style, UValue* value, const char* title) override;
    bool drawFrame(UDrawPort& port, const URect& r, int32_t type, const char* title) override;
    int32_t getMetric(int32_t index) override;
    int32_t setMetric(int32_t index, int32_t value) override;
    void drawBevel(UDrawPort& port, const URect& r, bool scrollCorner) override;
    void drawGroupFrame(UDrawPort& port, const URect& r, const char* title) override;
    void drawEtchedGroupFrame(UDrawPort& port, const URect& r, const char* title) override;
    void drawButton(UDrawPort& port, const URect& r, const char* title) override;
    void drawPressedButton(UDrawPort& port, const URect& r, const char* title, bool highlighted) override;
    void drawDataField(UDrawPort& port, const URect& r) override;
    void drawDialogField(UDrawPort& port, const URect& r) override;
    void drawRaisedFrame(UDrawPort& port, const URect& r) override;
    void drawFlatFrame(UDrawPort& port, const URect& r) override;
    void drawPlainGroupFrame(UDrawPort& port, const URect& r, bool flag) override;
    void drawTab(UDrawPort& port, const URect& r, bool selected) override;
    void drawBottomTab(UDrawPort& port, const URect& r, bool selected) override;
    void drawDivider(UDrawPort& port, const URect& r) override;
    void drawSeparator(UDrawPort& port, const URect& r, bool sidesOnly) override;
    void drawProgressBar(UDrawPort& port, const URect& r, float fraction, const char* text) override;
    void drawProgressBarWith(UDrawPort& port, const URect& r, float fraction, const char* text,
                             const UBrush& fill, const UFont& font) override;
    void drawRaisedPanelFrame(UDrawPort& port, const URect& r) override;
    void drawSortMarker(UDrawPort& port, const URect& r, bool down) override;
    void measureMenuItem(UMenuItem& item, UPoint& size) override;
    void drawMenuItem(UMenuItem& item, UDrawPort& port, const URect& r, int32_t state) override;
    // The delegate is loaded by whoever owns it: nothing happens, false.
    bool loadSystemColors() override { return false; }
    bool loadSystemMetrics() override { return false; }

protected:
    UScheme* delegate = nullptr;
};

class UDialogScheme : public UDelegatingScheme
{
    CM_DECLARE_CLASS(UDialogScheme, UDelegatingScheme)
public:
    explicit UDialogScheme(UScheme* delegate) : UDelegatingScheme(delegate) {}
    UDialogScheme(const UDialogScheme& other) = default;

    // Entry 17 (window background) answers the delegate's entry 18 (dialog background).
    const UColor& getColor(int32_t index) override;
    const UBrush& getBrush(int32_t index) override;
    const UPen& getPen(int32_t index) override;
};
