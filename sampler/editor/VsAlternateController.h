#pragma once
// The alternate page: the current program's list of key-switch steps that the
// sampler steps through as notes play, its mode, minimum time, control keys
// and flags. The list shows as rows of the skin's "alternate:slot", whose
// values are made per step on the rows' request; the playing step is lit
// from the copy the audio thread advances.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sampler/editor/VsEditorController.h"

class Alternate;
class UScrollView;
class UValue;
class UView;
class VstSamplerPatch;

class VsAlternateController : public VsEditorController
{
    CM_DECLARE_CLASS(VsAlternateController, VsEditorController)
public:
    enum Tag : int32_t
    {
        kAddAutomaticTag = 0,
        kAddTag = 1,
        kRemoveTag = 2,
        kMoveUpTag = 3,
        kMoveDownTag = 4,
        kDownModeTag = 5,
        kUpModeTag = 6,
        kRandomModeTag = 7,
        kMinTimeTag = 8,
        kResetKeyTag = 9,
        kStopKeyTag = 10,
        kStartKeyTag = 11,
        kEnableTag = 12,
        kStopTag = 13,
        kModeKeyTag = 14,
        kPerKeyTag = 15,
        kTestTag = 16,
    };
    // Row values of step n carry these bases + n.
    static constexpr int32_t kSelectTagBase = 999;
    static constexpr int32_t kNameTagBase = 4999;
    static constexpr int32_t kKeyTagBase = 9999;
    // The three bases leave room for this many steps each; the list and the
    // page's own additions stop there.
    static constexpr int32_t kMaxRows = 999;
    static constexpr const char* kRowTemplate = "alternate:slot";
    static constexpr const char* kNothingFound =
        "Nothing to add. Please check that you have folders with assigned 'KeySwitch' (CondTrig).";

    explicit VsAlternateController(TesselEditor* editor);
    VsAlternateController(const VsAlternateController& other);
    ~VsAlternateController() override;

    UValue* getParameter(const char* name) override;
    IController* getController(const char*) override { return nullptr; }
    UView* createView(UIViewElement* element, UIDescription* description) override;
    int32_t notify(FMessage& message) override;
    void update(CmObject* sender, int32_t code) override;

    UScrollView* getStepList(int32_t index) const { return index == 0 ? stepListA : index == 1 ? stepListB : nullptr; }
    int32_t getCurrentStep() const { return currentStep; }
    int32_t countRows() const { return int32_t(rows.size()); }
    UValueContainer& getStepValues() { return stepValues; }

    void rebuildRows();
    void refreshValues();

protected:
    void onWatchedGone(CmObject* object) override;

private:
    struct Row
    {
        UValue* select = nullptr;
        UValue* name = nullptr;
        UValue* key = nullptr;
    };

    VstSamplerPatch* program() const;
    Alternate* alternate() const;
    // Edits the program's alternate (made when missing) through the
    // sampler's hand-over, starting from the rotation the voices are at.
    void edit(const std::function<void(Alternate&)>& change);
    void refreshFrom(const Alternate* alternate);
    void onRowValue(UValue* value, int32_t tag);
    void onPageValue(UValue* value, int32_t tag);
    bool addFromFolders(Alternate& alternate);
    void addStep();
    void forgetRows();
    UValue* makeRowValue(const std::string& name, int32_t step);

    UValueContainer stepValues;
    std::map<std::string, UValue*> stepValueNames;
    std::vector<Row> rows; // by step - 1, as far as the rows asked
    UScrollView* stepListA = nullptr;
    UScrollView* stepListB = nullptr;
    int32_t buildingStep = 0;
    int32_t currentStep = 0;
    bool idleInstalled = false;
};
