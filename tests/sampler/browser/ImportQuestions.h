#pragma once
// The questions of an import answered by the test: a timer tick inside a
// dialog's modal loop records what the key-mapping or import dialog showed
// and answers it (values set, then OK or Cancel); alerts are recorded and
// answered with the button the test queued.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "framework/gui/controls/UModalDialog.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "platform/gui/Window.h"
#include "sampler/editor/VstImportDialog.h"
#include "sampler/editor/VstMappingDialog.h"

namespace importquestions {

// What a question of the import showed.
struct Shown
{
    std::string dialog;
    int32_t mode = -1;
    bool useRootKey = false;
    int32_t target = -1;
};
// How the test answers the next dialog: values set, then OK or Cancel.
struct Answer
{
    bool cancel = false;
    std::function<void(VstDialogController&)> choose;
};

inline std::vector<Shown> gShown;
inline std::deque<Answer> gAnswers;
inline UWindow* gAnswered = nullptr;
inline std::vector<std::string> gAlerts;
inline std::deque<int32_t> gAlertAnswers;

// A timer tick inside the dialog's loop: the dialog up is answered once.
inline void answerDialog(platform::WindowHandle, uint32_t, uintptr_t, uint32_t)
{
    UController* controller = UController::getInstance();
    auto* window =
        controller && controller->getDesktop() ? cmCast<UModalDialog>(controller->getDesktop()->getModalWindow()) : nullptr;
    if (!window) {
        gAnswered = nullptr;
        return;
    }
    if (window == gAnswered)
        return;
    IController* owner = window->getController();
    auto* dialog = owner ? cmCast<VstDialogController>(owner->getObject()) : nullptr;
    if (!dialog)
        return;
    gAnswered = window;
    Shown shown{dialog->getDialogName() ? dialog->getDialogName() : ""};
    if (auto* mapping = cmCast<VstMappingDialog>(dialog)) {
        shown.mode = mapping->getMappingType();
        shown.useRootKey = mapping->getUseRootKey();
    }
    if (auto* import = cmCast<VstImportDialog>(dialog))
        shown.target = import->getTargetIndex();
    gShown.push_back(shown);
    // A question the test did not expect is cancelled.
    Answer answer{true, {}};
    if (!gAnswers.empty()) {
        answer = gAnswers.front();
        gAnswers.pop_front();
    }
    if (answer.choose)
        answer.choose(*dialog);
    if (answer.cancel)
        dialog->getValues().getValue("cancel")->setValue(1);
    dialog->closeDialog();
}

inline int32_t answerAlert(const char* message, const char*, const char*, const char*, bool* dontAsk)
{
    if (dontAsk)
        *dontAsk = false;
    gAlerts.emplace_back(message ? message : "");
    if (gAlertAnswers.empty())
        return 1;
    const int32_t answer = gAlertAnswers.front();
    gAlertAnswers.pop_front();
    return answer;
}

inline Answer mappingAnswer(int32_t mode, int32_t firstKey, bool useRootKey)
{
    return {false, [=](VstDialogController& dialog) {
                UValueContainer& values = dialog.getValues();
                for (int32_t t = VstMappingDialog::kFirstType; t <= VstMappingDialog::kLastType; ++t)
                    values.setIntValueOf(t, t == VstMappingDialog::kFirstType + mode ? 1 : 0);
                values.setIntValueOf(VstMappingDialog::kOctaveStart, firstKey / 12);
                values.setIntValueOf(VstMappingDialog::kNoteStart, firstKey % 12);
                values.setIntValueOf(VstMappingDialog::kUseRootKey, useRootKey ? 1 : 0);
            }};
}

inline Answer importAnswer(int32_t target, bool merge)
{
    return {false, [=](VstDialogController& dialog) {
                dialog.getValues().setIntValueOf(VstImportDialog::kTarget, target);
                dialog.getValues().setIntValueOf(VstImportDialog::kMerge, merge ? 1 : 0);
            }};
}

// Empties the records and the queued answers.
inline void resetQuestions()
{
    gShown.clear();
    gAnswers.clear();
    gAnswered = nullptr;
    gAlerts.clear();
    gAlertAnswers.clear();
}

inline std::vector<std::string> shownDialogs()
{
    std::vector<std::string> names;
    for (const Shown& s : gShown)
        names.push_back(s.dialog);
    return names;
}

} // namespace importquestions
