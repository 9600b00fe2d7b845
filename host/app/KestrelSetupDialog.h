#pragma once
// Kestrel's Preferences: a floating panel built from the host's own view
// description (template "KestrelSetup") over a new settings controller, and
// the routing matrix in it: one row per plug-in output with its name, its
// speaker on a colour that tells the speaker's kind, and the driver channel
// it plays on, re-routed by a click on that cell.

#include <cstdint>
#include <string>
#include <vector>

#include "framework/gui/controls/UMatrixView.h"
#include "framework/gui/controls/UPanel.h"

class KestrelSetupDialog : public UPanel
{
    CM_DECLARE_CLASS(KestrelSetupDialog, UPanel)

public:
    static constexpr const char* kTemplateName = "KestrelSetup";

    KestrelSetupDialog();
    KestrelSetupDialog(const KestrelSetupDialog& other) = default;

    // The host's description of the dialog, as it is kept in the program
    // (apostrophes for the description's double quotes).
    static const char* getDescriptionText();
    // The initializer "KestrelSetup": the description with its apostrophes
    // turned into double quotes, added to the view builder's descriptions.
    static bool registerDescription();
};

// The definition behind the routing matrix. It answers the class name of
// its base: it has none of its own.
class RoutingMatrixDef : public UMatrixDef
{
public:
    enum Column : int32_t
    {
        kOutputColumn = 0,
        kSpeakerColumn = 1,
        kChannelColumn = 2
    };

    RoutingMatrixDef();

    // The matrix view over a new definition (handed back in `def`) in the
    // rectangle, one row per plug-in output.
    static UMatrixView* createView(const URect& rect, RoutingMatrixDef*& def);
    // The standard colour of a row's background for its speaker name.
    static int32_t speakerColor(const std::string& speaker);

    void fillChannelNames();
    bool drawCell(UDrawPort& port, const URect& cell, int32_t column, int32_t row) override;
    bool editCell(const URect& cell, int32_t column, int32_t row, bool fromKeyboard) override;

    const std::vector<std::string>& getOutputNames() const { return outputNames; }
    const std::vector<std::string>& getSpeakerNames() const { return speakerNames; }
    const std::vector<std::string>& getChannelNames() const { return channelNames; }

private:
    // The routing's channel for the row; -1 outside the routing.
    static int32_t channelOf(int32_t row);

    std::vector<std::string> outputNames;
    std::vector<std::string> speakerNames;
    std::vector<std::string> channelNames;
};
