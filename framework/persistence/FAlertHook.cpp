#include "framework/persistence/FAlertHook.h"

#include <atomic>
#include <cstdio>

namespace {

std::atomic<FQuestionAlertFunction> questionFunction{nullptr};

int32_t answerHeadless(const char* message, const char* firstButton, const char* secondButton,
                       const char* thirdButton)
{
    std::fprintf(stderr, "Question: %s [%s%s%s%s%s] -> %s\n", message ? message : "", firstButton ? firstButton : "OK",
                 secondButton ? " / " : "", secondButton ? secondButton : "", thirdButton ? " / " : "",
                 thirdButton ? thirdButton : "", firstButton ? firstButton : "OK");
    return 1;
}

} // namespace

void setQuestionAlertFunction(FQuestionAlertFunction function)
{
    questionFunction.store(function);
}

int32_t showQuestionAlert(const char* message, const char* firstButton, const char* secondButton,
                          const char* thirdButton, bool* dontAskAgain)
{
    if (FQuestionAlertFunction function = questionFunction.load())
        return function(message, firstButton, secondButton, thirdButton, dontAskAgain);
    return answerHeadless(message, firstButton, secondButton, thirdButton);
}
