/*
 * Builds the preferences panel from a template text and runs the routing grid inside it. The text
 * has to be registered before a panel is constructed, because the constructor looks the template
 * up by name and ties it to a new controller. The grid's definition keeps copies of the output,
 * speaker and channel names, but asks the audio client for the routing itself at every draw and
 * click. A click on a channel cell ends in a new routing handed to the client, and the row is then
 * drawn again from that routing.
 */
#include "host/app/KestrelSetupDialog.h"

#include <algorithm>
#include <cstdio>

#include "framework/core/FInitializer.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UColumnList.h"
#include "framework/gui/controls/UMatrixClient.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UMenu.h"
#include "host/app/AsioEngine.h"
#include "host/app/AudioClient.h"
#include "host/app/KestrelSetup.h"
#include "host/app/PluginInstance.h"

namespace kestrelsetupdialog {

// The settings dialog's description. The program keeps it with apostrophes;
// they become double quotes when it is registered.
constexpr const char* kDescription = "<skin><scheme>"
                                     "<color name='valuebar' value='#A0A0A0'/>"
                                     "<color name='valuebarback' value='#A0A0A0'/>"
                                     "<color name='valuebarhandle' value='#303030'/>"
                                     "</scheme><templates>"
                                     "<template name='KestrelSetup'>"
                                     "<col attach='all'>"
                                     "<variant condition='asioMode'>"
                                     "<decor style='groupframe' title='AUDIO' attach='all'>"
                                     "<col attach='all'>"
                                     "<optmenu name='asioDevice' size='0,0,300,22' title='ASIO Device' "
                                     "style='border title-left' "
                                     "displaywidth='200' attach='top left'/>"
                                     "<view name='routingMatrix' size='0,0,300,100' attach='all'/>"
                                     "<switch name='asioControlPanel' title='ASIO Control Panel' style='push' "
                                     "attach='left bottom'/>"
                                     "</col>"
                                     "</decor>"
                                     "<decor style='groupframe' title='MIDI' attach='left right bottom'>"
                                     "<col attach='all'>"
                                     "<view size='0,0,300,1' attach='left right top'/>"
                                     "<checkbox name='hybridMode' title='Enable Hybrid Rewire Mode (requires "
                                     "restart!)'/>"
                                     "<optmenu name='midiInput' size='0,0,300,22' title='MIDI Input' "
                                     "style='border title-left' "
                                     "displaywidth='200' attach='left bottom'/>"
                                     "<switch name='midiReset' title='Reset MIDI' style='push' attach='left "
                                     "bottom'/>"
                                     "</col>"
                                     "</decor>"
                                     "<decor style='groupframe' title='TEMPO' attach='left right bottom'>"
                                     "<view size='0,0,300,1' attach='left right top'/>"
                                     "<row>"
                                     "<label title='Tempo'/>"
                                     "<valuebox name='tempo' size='0,0,49,25' style='border popup-slider "
                                     "horiz-valuebar'/>"
                                     "<view size='0,0,20,25'/>"
                                     "<label title='Time Sign.'/>"
                                     "<valuebox name='sigNumerator' size='0,0,45,25' style='border popup-slider "
                                     "horiz-valuebar'/>"
                                     "<valuebox name='sigDenominator' size='0,0,45,25' style='border "
                                     "popup-slider horiz-valuebar'/>"
                                     "</row>"
                                     "</decor>"
                                     "</variant>"
                                     "<variant condition='NOT asioMode'>"
                                     "<decor style='groupframe' title='MIDI' attach='all'>"
                                     "<col attach=''>"
                                     "<checkbox name='hybridMode' title='Enable Hybrid Rewire Mode (requires "
                                     "restart!)'/>"
                                     "<optmenu name='midiInput' size='0,0,300,22' title='MIDI Input' "
                                     "style='border title-left' "
                                     "displaywidth='200' attach=''/>"
                                     "<switch name='midiReset' title='Reset MIDI' style='push' attach=''/>"
                                     "</col>"
                                     "</decor>"
                                     "</variant>"
                                     "<align size='0,0,300,30' style='right bottom' attach='right bottom left'>"
                                     "<switch name='close' title='Close' style='push'/>"
                                     "</align>"
                                     "</col>"
                                     "</template>"
                                     "</templates></skin>";

// Nothing refers to this object by name; it exists so that its construction hands
// registerDescription to the initializer mechanism.
[[maybe_unused]] FInitializer setupInitializer(&KestrelSetupDialog::registerDescription, "KestrelSetup");

constexpr int32_t kPanelStyle = 0x430F3;
constexpr uint64_t kMatrixStyle = 0x6001A;
constexpr int32_t kScrollBarWidth = 16;

// Standard colours of the rows by speaker.
constexpr int32_t kWhite = 1, kGray5 = 2, kGray20 = 4, kLightRed = 13, kLightBlue = 19;

// Null both without an audio client and when the client has no plug-in. The callers turn either
// case into a grid with zero rows.
PluginInstance* routedPlugin()
{
    AudioClient* client = getAudioClient();
    return client ? client->getPlugin() : nullptr;
}

} // namespace kestrelsetupdialog

using namespace kestrelsetupdialog;

// ---- The dialog ----

const char* KestrelSetupDialog::getDescriptionText()
{
    return kDescription;
}

bool KestrelSetupDialog::registerDescription()
{
    std::string text(kDescription);
    // Every apostrophe is replaced, not just those around attributes: name='tempo' becomes
    // name="tempo". A title in the description therefore can't contain an apostrophe of its own.
    std::replace(text.begin(), text.end(), '\'', '"');
    // The current wizard is preferred because the dialog's constructor looks the template up
    // there; the shared instance serves when none is current.
    UIWizard* wizard = UIWizard::getCurrent() ? UIWizard::getCurrent() : UIWizard::instance();
    wizard->addDescriptionText(text.c_str());
    return true;
}

KestrelSetupDialog::KestrelSetupDialog()
    : UPanel(URect(40, 60, 380, 400), kPanelStyle, FString(translateText("Preferences")))
{
    auto* controller = new KestrelSetup;
    UIWizard* wizard = UIWizard::getCurrent();
    // Without a current wizard, or when no view comes back, the panel stays empty but is still a
    // valid window.
    UView* view = wizard ? wizard->createViewFromTemplate(kTemplateName, controller, nullptr) : nullptr;
    controller->setWindow(this);
    // Gives up the reference from new. From here the controller lives only through references
    // taken while the view was built, so setWindow has to come before this line.
    controller->release();
    if (view) {
        addView(view);
        autoSize(0, 0);
        view->setAttachment(0xF00);
        // Read after autoSize, because the fitted size becomes the lower limit. A panel fitted to
        // 320 by 380 may grow to 370 by 530 and can't shrink below its start size.
        const int32_t width = getWidth(), height = getHeight();
        setSizeLimits(URect(width, height, width + 50, height + 150));
    }
    setTopmost(true);
}

// ---- The routing matrix ----

RoutingMatrixDef::RoutingMatrixDef()
{
    PluginInstance* plugin = routedPlugin();
    // A negative count is treated as zero, so both loops below are skipped and no call reaches a
    // null plug-in.
    const int32_t count = plugin ? std::max(plugin->getNumOutputs(), 0) : 0;
    for (int32_t n = 0; n < count; ++n) {
        std::string name;
        plugin->getOutputName(name, n);
        outputNames.push_back(name);
    }
    // An arrangement reported on the first output of a group names every
    // output of the group.
    for (int32_t start = 0; start < count;) {
        // Walks group by group, not output by output. With three outputs reported as a pair and a
        // single, start goes 0, 2, 3 and three speaker names result. A last group wider than the
        // outputs left adds names beyond the count, so the two lists can differ in length and
        // drawCell checks each one separately.
        const int32_t channels = plugin->getOutputChannelCount(start);
        // A group without channels still takes one row, named as mono. Stepping by one here also
        // keeps the loop moving, since adding a zero channel count would never end it.
        if (channels < 1) {
            speakerNames.emplace_back("M");
            start += 1;
            continue;
        }
        for (int32_t i = 0; i < channels; ++i) {
            std::string speaker;
            // The speaker is asked for by the group's first output plus the position inside the
            // group, not by the output's own index.
            plugin->getSpeakerName(speaker, start, i);
            speakerNames.push_back(speaker);
        }
        start += channels;
    }
    fillChannelNames();
}

// The caller gets the definition through def as well as the view, so that it can refill the
// channel names later without searching the view for it.
UMatrixView* RoutingMatrixDef::createView(const URect& rect, RoutingMatrixDef*& def)
{
    auto* columns = new UColumnList(3);
    // The columns must be added in the order of the Column values, because drawCell and editCell
    // tell them apart by index. The narrow untitled one holds the speaker.
    columns->addColumn(100, translateText("VSTi Output"));
    columns->addColumn(15, "");
    columns->addColumn(300, translateText("ASIO Output"));
    def = new RoutingMatrixDef;
    auto* view = new UMatrixView(rect, kMatrixStyle, def, columns, kScrollBarWidth, 0);
    PluginInstance* plugin = routedPlugin();
    // The row count is fixed here from the same plug-in the definition took its names from.
    // Another plug-in with more or fewer outputs needs a new view.
    view->setRowCount(plugin ? std::max(plugin->getNumOutputs(), 0) : 0);
    return view;
}

void RoutingMatrixDef::fillChannelNames()
{
    // Clearing first allows repeated calls, for example after a driver change. The position in the
    // list is the driver channel's index, which both drawing and the menu depend on.
    channelNames.clear();
    AsioEngine* engine = getAsioEngine();
    const int32_t count = engine ? engine->getOutputCount() : 0;
    for (int32_t n = 0; n < count; ++n) {
        // Zeroed so that a call that writes no name leaves an empty string instead of random
        // bytes.
        char name[256] = {};
        engine->getOutputChannelInfo(name, n);
        char text[300];
        // Shown numbers start at one while the index starts at zero: channel 0 called "Main"
        // becomes "01: Main". The buffer has room for a full 255 character name with its number.
        std::snprintf(text, sizeof text, "%02d: %s", int(n + 1), name);
        channelNames.emplace_back(text);
    }
}

int32_t RoutingMatrixDef::speakerColor(const std::string& speaker)
{
    // A case-sensitive search for a part of the name, so the order of the tests decides. "Lfe" has
    // to be tested before "L", which it also contains, and "Lc" takes the colour of the left side
    // because "L" comes before "C". An empty name matches nothing and ends as white.
    auto has = [&](const char* part) { return speaker.find(part) != std::string::npos; };
    if (has("M"))
        return kWhite;
    if (has("Lfe"))
        return kLightRed;
    if (has("L"))
        return kGray20;
    if (has("R"))
        return kGray5;
    if (has("C"))
        return kLightBlue;
    return kWhite;
}

int32_t RoutingMatrixDef::channelOf(int32_t row)
{
    // Asked anew at each call, so a routing changed elsewhere shows at the next draw. The -1 also
    // covers a missing client and leaves the channel cell blank.
    AudioClient* client = getAudioClient();
    if (!client || row < 0 || row >= client->getRouting().getCount())
        return -1;
    return client->getRouting().getChannel(row);
}

bool RoutingMatrixDef::drawCell(UDrawPort& port, const URect& cell, int32_t column, int32_t row)
{
    const bool inList = row >= 0 && size_t(row) < speakerNames.size();
    const std::string speaker = inList ? speakerNames[size_t(row)] : std::string();
    // The background is filled for every column before any text, so the speaker's colour runs
    // across the whole row. A row beyond the speaker list is white.
    port.setBrushColor(speakerColor(speaker));
    port.fillRect(cell);
    std::string text;
    switch (column) {
    case kOutputColumn:
        if (row >= 0 && size_t(row) < outputNames.size())
            text = outputNames[size_t(row)];
        break;
    case kSpeakerColumn:
        text = speaker;
        break;
    case kChannelColumn:
        // The routing may name a channel the present driver doesn't have; the size check then
        // leaves the cell blank.
        if (const int32_t channel = channelOf(row); channel >= 0 && size_t(channel) < channelNames.size())
            text = channelNames[size_t(channel)];
        break;
    default:
        return true;
    }
    if (!text.empty())
        port.drawStringAligned(text.c_str(), cell, 1, 2);
    return true;
}

bool RoutingMatrixDef::editCell(const URect& cell, int32_t column, int32_t row, bool)
{
    if (column != kChannelColumn)
        return true;
    // The menu lists the channels in index order, so the chosen position is itself the channel
    // number and needs no translation.
    const int32_t current = channelOf(row);
    auto* menu = new UMenu;
    for (const std::string& name : channelNames)
        menu->addItem(name.c_str());
    // The menu opens at the lower left corner of the cell. The point starts in the matrix's own
    // coordinates and is turned into screen coordinates, which the popup needs.
    UPoint where(cell.left, cell.bottom);
    if (UMatrixView* view = getView())
        if (UMatrixClient* client = view->getMatrixClient())
            client->getScreenPosition(where);
    const int32_t chosen = menu->popup(where, current);
    menu->release();
    // Fetched only after the menu has closed. A negative choice means nothing was picked, and
    // picking the present channel leaves the routing and the driver untouched.
    AudioClient* client = getAudioClient();
    if (chosen < 0 || chosen == current || !client)
        return true;
    if (row >= 0 && row < client->getRouting().getCount()) {
        // The audio thread reads the routing in every block: it gets a new one.
        OutputRouting next = client->getRouting();
        // Only the copy is changed: if row 2 moves from channel 0 to 5, all other rows keep their
        // channels in the new routing.
        next.setChannel(row, chosen);
        client->setRouting(next);
    }
    // Has to follow setRouting, so that the client activates outputs for the new routing. A
    // channel that is already active needs no such call.
    if (AsioEngine* engine = getAsioEngine(); engine && !engine->isOutputActive(chosen))
        client->activateRoutedOutputs();
    if (UMatrixView* view = getView())
        view->invalidateRow(row);
    return true;
}
