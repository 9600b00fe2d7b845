#pragma once
// Questions to the user belong to the dialog layer above; the lower layers
// ask through this hook, which the dialog layer installs at start-up.
// Without it (and in every headless run) the question is written to stderr
// and answered with its default button, the first, so nothing ever blocks.

#include <cstdint>

// Answers the number of the chosen button, 1 for the first; 0 when the alert
// was closed without a button. `dontAskAgain` may be null.
using FQuestionAlertFunction = int32_t (*)(const char* message, const char* firstButton, const char* secondButton,
                                           const char* thirdButton, bool* dontAskAgain);

void setQuestionAlertFunction(FQuestionAlertFunction function);
FQuestionAlertFunction getQuestionAlertFunction();

// A modal question with two or three buttons.
int32_t showQuestionAlert(const char* message, const char* firstButton, const char* secondButton,
                          const char* thirdButton = nullptr, bool* dontAskAgain = nullptr);
// A message with up to three buttons; none gives one "OK" button.
int32_t showAlert(const char* message, const char* firstButton = nullptr, const char* secondButton = nullptr,
                  const char* thirdButton = nullptr, bool* dontAskAgain = nullptr);

// The headless answer: the alert on stderr, the first button chosen and the
// flag, when given, false. Also what the GUI answers while it cannot show one.
int32_t answerAlertHeadless(const char* message, const char* firstButton, const char* secondButton,
                            const char* thirdButton, bool* dontAskAgain);
