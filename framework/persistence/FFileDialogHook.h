#pragma once
// The file and folder dialogs belong to the GUI above; the native file system
// reaches them through this hook, which the GUI installs at start-up. Without
// it no dialog shows and nothing is chosen.

#include <cstdint>

class CmLinkedList;
class CmObject;
class FNPath;

struct FFileDialogRequest
{
    int32_t kind = 0; // 0 open one file, 1 open several, 2 save, 3 choose a folder, 4 choose or create one
    const char* title = nullptr;
    CmLinkedList* fileTypes = nullptr; // of FFileType; may be null
    int16_t typeIndex = 0;
    FNPath* startPath = nullptr; // not referenced
    CmObject* handler = nullptr; // the view the dialog tells of the user's moves
    CmObject* parentWindow = nullptr;
};

// Adds the chosen paths (FNPath) to `results`, which references them, and
// answers their number; 0 when the user cancelled.
using FFileDialogFunction = int32_t (*)(const FFileDialogRequest& request, CmLinkedList& results);

void setFileDialogFunction(FFileDialogFunction function);
FFileDialogFunction getFileDialogFunction();
