// The view builder over an arbitrary skin description: the text is read as
// a description, and every template of it is built against a controller that
// answers every value name (with a value of its own per name), every
// sub-controller name (with itself) and the conditions that begin with "y".
// Building must end, whatever the templates name (themselves included).
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/window/UView.h"
#include "tests/framework/gui/skin/AnsweringController.h"

// Text controls measure with fontconfig and Pango, which keep their caches
// for the life of the process (for the replay program of all targets too).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libpango\nleak:libharfbuzz\nleak:libglib\nleak:libcairo\n";
}

namespace skintemplatesfuzz {

using testskin::AnsweringController;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16))
        return 0;
    UIWizard* previous = UIWizard::getCurrent();
    {
        UIWizard wizard;
        UIWizard::setCurrent(&wizard);
        const std::string text(reinterpret_cast<const char*>(data), size);
        wizard.addDescriptionText(text.c_str());
        if (wizard.hasDescription()) {
            AnsweringController controller;
            UIElement* templates = wizard.getDescription()->getTemplates();
            for (int32_t i = 0; i < templates->countChildren() && i < 16; ++i) {
                UIElement* element = templates->getChild(i);
                if (UView* view = wizard.createViewFromTemplate(element->getName().text(), &controller, nullptr))
                    view->release();
            }
        }
        UIWizard::setCurrent(previous);
    }
    return 0;
}

} // namespace skintemplatesfuzz
