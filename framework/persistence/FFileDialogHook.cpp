/*
 * Keeps one process-wide dialog function; null, its starting value, means that none is installed.
 */
#include "framework/persistence/FFileDialogHook.h"

namespace {
FFileDialogFunction dialogFunction = nullptr;
} // namespace

void setFileDialogFunction(FFileDialogFunction function) { dialogFunction = function; }
FFileDialogFunction getFileDialogFunction() { return dialogFunction; }
