#pragma once
// Asks the user for files or a folder through the common dialogs: open (one
// or several files), save, and the folder browser with its "Create" button.
// The selector builds the filter list from its file types, translates the
// dialogs' texts, keeps the caption naming the current folder, remembers
// where the dialog stood, and can show a view of the application (a preview)
// inside the file dialogs, which it tells of every change of selection with
// "FileSelector" messages.

#include <cstdint>
#include <string>

#include "framework/core/CmLinkedList.h"
#include "framework/core/FString.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Window.h"

class FFileType;
class FNPath;
class FPath;

// The child window that holds the application's view inside a file dialog.
class UAddedWindow : public UWindow
{
    CM_DECLARE_CLASS(UAddedWindow, UWindow)
public:
    // The window takes the view's rectangle and a reference to the view,
    // which follows all four of its edges.
    explicit UAddedWindow(UView* view);
    // Hosts the same view.
    UAddedWindow(const UAddedWindow& other);
    ~UAddedWindow() override;

    int32_t notify(FMessage& message) override;
    bool show() override;
    UScheme* getScheme() override;
    // The native child "Added Window" inside `parent`, `width` wide and as
    // high as the view.
    bool createNativeWindow(platform::WindowHandle parent, int32_t width);
    bool createNativeWindow() override { return handle != nullptr; }

    UView* getView() const { return view; }
    // The one that exists now (the window lookup under a point answers it first).
    static UAddedWindow* getCurrent();

private:
    static platform::LResult addedWindowProc(platform::WindowHandle hwnd, uint32_t message, platform::WParam wParam,
                                             platform::LParam lParam);
    UView* view = nullptr;
};

class UFileSelector : public CmObject
{
    CM_DECLARE_CLASS(UFileSelector, CmObject)
public:
    enum Kind : int32_t
    {
        kOpenFile = 0,
        kOpenFiles = 1,
        kSaveFile = 2,
        kSelectFolder = 3,
        kCreateFolder = 4,
    };

    // An empty list of file types that owns its entries.
    UFileSelector(int32_t kind, const char* title, FNPath* startPath);
    // An owning list with a copy of the type.
    UFileSelector(int32_t kind, const char* title, const FFileType& type, FNPath* startPath);
    // The list is referenced and used as it is (a new owning list when null).
    UFileSelector(int32_t kind, const char* title, CmLinkedList* fileTypes, int16_t typeIndex, FNPath* startPath);
    // Shares the file types and the added view, copies the title and the results.
    UFileSelector(const UFileSelector& other);
    UFileSelector& operator=(const UFileSelector&) = delete;
    ~UFileSelector() override;

    void setParentWindow(UWindow* window) { parentWindow = window; }
    // The view shown inside the file dialogs; referenced.
    void setHandler(UView* view);

    // Runs the dialog of the kind; the number of chosen paths.
    int32_t run();
    bool runOpenDialog();
    bool runSaveDialog();
    bool runFolderDialog();

    FNPath* getPath(int32_t index) const;
    int32_t countPaths() const { return results.count(); }
    FFileType* getFileType(int32_t index) const;
    FFileType* findFileType(int32_t macType) const;
    FFileType* getChosenFileType() const { return fileType; }
    int32_t getTypeIndex() const { return typeIndex; }
    int32_t getKind() const { return kind; }
    const FString& getTitle() const { return title; }
    CmLinkedList& getResults() { return results; }
    CmLinkedList* getFileTypes() const { return fileTypes; }
    UAddedWindow* getAddedWindow() const { return addedWindow; }

    // The filter entries of the open dialog (description, patterns), and
    // typeIndex moved to the combined entry when it is -1 and there is one.
    void buildOpenFilters(std::vector<std::pair<std::string, std::string>>& out);
    // The save dialog's entries: only types with an extension; `positions`
    // holds each entry's index in the file types.
    void buildSaveFilters(std::vector<std::pair<std::string, std::string>>& out, std::vector<int32_t>& positions);

    // The caption: the title, " - [", the folder, "]".
    static std::string dialogTitle(const std::string& title, const std::string& folder);
    // The dialog's current path (for several names the first), or false.
    bool getDialogPath(platform::WindowHandle dialog, std::string& out) const;
    void sendSelectorMessage(const char* type, FNPath* path, FFileType* type2, bool withType);

    // The "Create" button's prompt for a current folder.
    static std::string createPrompt(const std::string& folder);
    // A name that may become a folder below the current one: no separator, not "." or "..".
    static bool isValidFolderName(const std::string& name);

private:
    friend struct FileSelectorHooks;
    platform::WindowHandle ownerHandle() const;
    void embedAddedView(platform::WindowHandle hook);
    void destroyAddedWindow();
    void updateDialogTitle(platform::WindowHandle dialog);
    void placeDialog(platform::WindowHandle dialog);
    void saveDialogLocation(platform::WindowHandle dialog);
    void sendPathMessage(const std::string& text);

    FFileType* fileType = nullptr;
    int32_t typeIndex = 0;
    uint8_t saving = 0;
    int32_t kind = kOpenFile;
    FString title;
    FNPath* startPath = nullptr;
    CmLinkedList* fileTypes = nullptr;
    CmLinkedList results;
    UWindow* parentWindow = nullptr;
    UAddedWindow* addedWindow = nullptr;
    UView* addedView = nullptr;
    std::vector<int32_t> shownTypes; // the save dialog's entries as positions in fileTypes
};
