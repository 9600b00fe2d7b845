#pragma once
// The document the find tests search: a shown window with a text editor over
// a buffer holding "one two three two" (the caller closes the window and
// releases the buffer), and a word searched for as the user types it.

#include <cctype>
#include <string>
#include <tuple>

#include "framework/gui/controls/UTextEditorBuffer.h"
#include "framework/gui/controls/UTextEditorView.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Window.h"

namespace controlstest {

inline std::tuple<UWindow*, UTextEditorBuffer*, UTextEditorView*> openFindDocument()
{
    auto* window = new UWindow(URect(30, 30, 330, 230), UWindow::kTitle, FString("document"));
    auto* buffer = new UTextEditorBuffer;
    buffer->setTextBytes("one two three two", 17);
    auto* view = new UTextEditorView(URect(10, 10, 210, 110), buffer, 0);
    window->addView(view);
    window->show();
    return {window, buffer, view};
}

// Types the word into the focus and enters it, as one searches for it.
inline void typeAndEnter(const std::string& word)
{
    for (char c : word) {
        const int32_t vk = std::toupper(static_cast<unsigned char>(c));
        platform::injectKey(vk, true);
        platform::injectKey(vk, false);
    }
    platform::injectKey(platform::VK_RETURN, true);
    platform::injectKey(platform::VK_RETURN, false);
}

} // namespace controlstest
