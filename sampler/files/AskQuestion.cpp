#include "sampler/files/AskQuestion.h"

#include "framework/foundation/FTranslationHook.h"
#include "framework/persistence/FAlertHook.h"

bool askQuestion(const char* text, const char* title)
{
    // The alert hook has no title line; the dialog layer shows its own.
    (void)title;
    return showQuestionAlert(text ? text : "", translateText("No"), translateText("Yes")) == 2;
}
