#pragma once
// Readers that ask the user (overwrite, damaged file) get the first answer
// without a dialog while a target runs.

#include <cstdint>

#include "framework/persistence/FAlertHook.h"

namespace fuzzsupport {

class SilentQuestions
{
public:
    SilentQuestions() { setQuestionAlertFunction(&firstAnswer); }
    ~SilentQuestions() { setQuestionAlertFunction(nullptr); }
    SilentQuestions(const SilentQuestions&) = delete;
    SilentQuestions& operator=(const SilentQuestions&) = delete;

private:
    static int32_t firstAnswer(const char*, const char*, const char*, const char*, bool*) { return 1; }
};

} // namespace fuzzsupport
