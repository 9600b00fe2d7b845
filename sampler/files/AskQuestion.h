#pragma once
// The modal yes/no question of the sampler's file code, asked through the
// framework's alert hook.

// True only for a Yes from the user. "No" is the hook's first button, its
// default, so a headless run or a host without a GUI answers No: a question
// whose Yes gives something up never gives it up unasked. The title may be
// null ("Question").
bool askQuestion(const char* text, const char* title = nullptr);
