#pragma once
// The folder chooser answered as a person would, through the file dialogs
// of test mode: each folder dialog is answered with the folder given (an
// empty one cancels it), and the titles asked are kept. Made and dropped
// around a test; the dialogs are the program's own again after it.

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FNPath.h"
#include "framework/persistence/FFileDialogHook.h"

namespace testsupport {

class FolderChooserAnswer
{
public:
    explicit FolderChooserAnswer(std::string folder) : previous(getFileDialogFunction())
    {
        state() = {std::move(folder), {}};
        setFileDialogFunction(&answer);
    }
    ~FolderChooserAnswer() { setFileDialogFunction(previous); }
    FolderChooserAnswer(const FolderChooserAnswer&) = delete;
    FolderChooserAnswer& operator=(const FolderChooserAnswer&) = delete;

    // The folder the next dialogs answer; empty: they are cancelled.
    void answerWith(std::string folder) { state().folder = std::move(folder); }
    const std::vector<std::string>& titles() const { return state().titles; }

private:
    struct State
    {
        std::string folder;
        std::vector<std::string> titles;
    };
    static State& state()
    {
        static State s;
        return s;
    }
    static int32_t answer(const FFileDialogRequest& request, CmLinkedList& results)
    {
        state().titles.emplace_back(request.title ? request.title : "");
        if (state().folder.empty())
            return 0;
        auto* path = new FNPath(state().folder.c_str(), kPathFolder);
        results.add(path);
        path->removeReference();
        return 1;
    }

    FFileDialogFunction previous;
};

} // namespace testsupport
