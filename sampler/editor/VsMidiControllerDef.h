#pragma once
// The MIDI controller assignments as a two-column table: every parameter a
// controller can drive ("Target") and the controller assigned to it ("Midi
// CC"). A click on the second column opens the list of the 128 controllers
// and "Not assigned". The table writes the process-wide assignment map, which
// keeps one controller per parameter.

#include <cstdint>

#include "framework/core/FString.h"
#include "framework/gui/controls/UMatrixView.h"

class IMidiControllerReceiver;
class MidiControllerMap;
class UStringList;

class VsMidiControllerDef : public UMatrixDef
{
public:
    static constexpr int32_t kRowHeight = 16;
    static constexpr int32_t kListHeight = 100;
    static constexpr uint64_t kMatrixStyle = 0x3E0002;
    static constexpr uint64_t kListStyle = 0x8020012;

    // Takes the target list; the map is the sampler's (null: the process's).
    VsMidiControllerDef(MidiControllerMap* assignments, IMidiControllerReceiver* targets);
    VsMidiControllerDef(const VsMidiControllerDef&) = delete;
    VsMidiControllerDef& operator=(const VsMidiControllerDef&) = delete;
    ~VsMidiControllerDef() override;

    bool drawCell(UDrawPort& port, const URect& cell, int32_t column, int32_t row) override;
    bool editCell(const URect& cell, int32_t column, int32_t row, bool fromKeyboard) override;

    int32_t getRowCount() const;
    // The target's controller, -1 for none or a row outside the list.
    int32_t getController(int32_t row) const;
    // Item 0 of the list unassigns the row's target, item k gives it controller k - 1.
    void choose(int32_t row, int32_t item);
    // The list the second column opens, on the row's controller (a new reference; null outside the list).
    UStringList* makeChooser(int32_t row, int32_t width) const;

    // "BankSel.MSB" ... "PolyModeOn"; null outside 0..127.
    static const char* controllerName(int32_t controller);
    // "7. MainVolume", or "-" for no controller.
    static FString controllerText(int32_t controller);

private:
    int32_t targetOf(int32_t row) const;

    MidiControllerMap* assignments;
    IMidiControllerReceiver* targets;
};

// The table for the skin's "midiControllers" view over the rectangle; takes the target list.
UMatrixView* makeMidiControllerMatrix(const URect& r, IMidiControllerReceiver* targets);
