/*
 * Routes a question to whichever alert function is installed, or, while none is, answers it at
 * once with the first button and logs it to stderr.
 */
#include "framework/persistence/FAlertHook.h"

#include <atomic>
#include <cstdio>

namespace {

// Constant-initialized to null, so a function installed during another file's static
// initialization is not overwritten later.
std::atomic<FQuestionAlertFunction> questionFunction{nullptr};

} // namespace

int32_t answerAlertHeadless(const char* message, const char* firstButton, const char* secondButton,
                            const char* thirdButton, bool* dontAskAgain)
{
    // Null buttons drop out with their separator: "Save", "Discard", null prints [Save / Discard]
    // -> Save.
    std::fprintf(stderr, "Question: %s [%s%s%s%s%s] -> %s\n", message ? message : "", firstButton ? firstButton : "OK",
                 secondButton ? " / " : "", secondButton ? secondButton : "", thirdButton ? " / " : "",
                 thirdButton ? thirdButton : "", firstButton ? firstButton : "OK");
    if (dontAskAgain)
        *dontAskAgain = false;
    return 1;
}

void setQuestionAlertFunction(FQuestionAlertFunction function)
{
    questionFunction.store(function);
}

FQuestionAlertFunction getQuestionAlertFunction() { return questionFunction.load(); }

int32_t showQuestionAlert(const char* message, const char* firstButton, const char* secondButton,
                          const char* thirdButton, bool* dontAskAgain)
{
    // One load serves both test and call, so a concurrent reset to null cannot slip in between.
    if (FQuestionAlertFunction function = questionFunction.load())
        return function(message, firstButton, secondButton, thirdButton, dontAskAgain);
    return answerAlertHeadless(message, firstButton, secondButton, thirdButton, dontAskAgain);
}

int32_t showAlert(const char* message, const char* firstButton, const char* secondButton, const char* thirdButton,
                  bool* dontAskAgain)
{
    return showQuestionAlert(message, firstButton, secondButton, thirdButton, dontAskAgain);
}
