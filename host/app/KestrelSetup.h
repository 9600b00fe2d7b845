#pragma once
// The controller behind Kestrel's Preferences: every control of the settings
// dialog is bound by name to one of its values. It fills them from the
// settings store and the running host (engine, audio client, MIDI input),
// applies each change to the running host at once, and writes tempo and
// time signature back to the store when it goes.

#include <cstdint>

#include "framework/gui/value/IController.h"
#include "framework/gui/value/UValueContainer.h"

class RoutingMatrixDef;
class UMatrixView;
class URect;
class UWindow;

// The tempo and time signature the host gives the plug-in's time
// information; start-up takes them from the settings, the dialog changes them.
struct HostTempo
{
    int32_t tempo = 120;
    int32_t numerator = 4;
    int32_t denominator = 4;
};
HostTempo& hostTempo();
// Reads "Tempo", "SigNumerator" and "SigDenominator" of the section "Kestrel"
// into hostTempo (the defaults where absent) and hands them, with the sample
// rate, to the plug-in manager's time information.
void applyStoredTempo(double sampleRate);

class KestrelSetup : public FController
{
    CM_DECLARE_CLASS(KestrelSetup, FController)

public:
    enum Tag : int32_t
    {
        kAsioDevice = 1000,
        kAsioControlPanel = 1001,
        kMidiInput = 1002,
        kMidiReset = 1003,
        kTempo = 1004,
        kSigNumerator = 1005,
        kSigDenominator = 1006,
        kClose = 1007,
        kHybridMode = 1008,
    };

    KestrelSetup();
    KestrelSetup(const KestrelSetup&) = delete;
    KestrelSetup& operator=(const KestrelSetup&) = delete;
    ~KestrelSetup() override;

    UValue* getParameter(const char* name) override { return values.getParameter(name); }
    bool checkCondition(const char* name) override;
    UView* createView(UIViewElement* element, UIDescription* description) override;
    void update(CmObject* sender, int32_t code) override;

    // The matrix view of the routing for the element "routingMatrix" in that
    // rectangle; null once one was built.
    UView* createRoutingMatrix(const URect& rect);
    void fillDriverList();
    void changeDriver(int32_t index);
    void refreshRoutingMatrix();

    void setWindow(UWindow* w) { window = w; }
    UValueContainer& getValues() { return values; }
    UMatrixView* getRoutingMatrix() const { return routingMatrix; }

private:
    // The audio client's routing changed (another driver, defaults).
    static void routingChanged(void* self);
    void updateTimeInfo();

    UWindow* window = nullptr;
    UValueContainer values;
    // Built by createView; one reference held so that a late routing change
    // never reaches a view already gone.
    UMatrixView* routingMatrix = nullptr;
    RoutingMatrixDef* routingDef = nullptr; // the matrix view's
    bool followsRouting = false;
};
