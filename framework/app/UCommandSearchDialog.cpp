#include "framework/app/UCommandSearchDialog.h"

#include "framework/app/GCommandManager.h"
#include "framework/app/GKeyCommand.h"
#include "framework/app/UListKeyDialog.h"
#include "framework/app/UMatrixKeyView.h"
#include "framework/core/CmRegularExpression.h"
#include "framework/core/FString.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UTextEdit.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UScheme.h"

#include <cstring>

namespace commandsearch {

constexpr int32_t kDialogStyle = 0x430F3;
constexpr int32_t kFieldWidth = 200, kFieldHeight = 20, kFieldTextWidth = 100;
constexpr int32_t kMinWidth = 300, kMinHeight = 100, kMaxSize = 5000;

// Restores the framework's case switch however the search ends.
class CaseInsensitiveScope
{
public:
    CaseInsensitiveScope() : saved(isDefaultCaseSensitive()) { setDefaultCaseSensitive(false); }
    ~CaseInsensitiveScope() { setDefaultCaseSensitive(saved); }
    CaseInsensitiveScope(const CaseInsensitiveScope&) = delete;
    CaseInsensitiveScope& operator=(const CaseInsensitiveScope&) = delete;

private:
    bool saved;
};

} // namespace commandsearch

UCommandSearchDialog::UCommandSearchDialog()
    : UModalDialog(URect(0, 0, commandsearch::kMinWidth, 400), commandsearch::kDialogStyle,
                   translateText("Search Key Command"))
{
    results.setOwnership(CmContainer::kOwned);
    const int32_t m = UScheme::getDialogMetric("margin");
    const int32_t buttonHeight = UScheme::getDialogMetric("buttonheight");
    searchText = new UStringValue;
    auto* field =
        new UTextEdit(URect(m, m, m + commandsearch::kFieldWidth, m + commandsearch::kFieldHeight), 0, searchText,
                      FString(translateText("Search Key Command")), commandsearch::kFieldTextWidth);
    addView(field); // the window takes our reference
    URect area(0, m + commandsearch::kFieldHeight, getWidth(), getHeight());
    area.inset(m);
    resultView = UListKeyDialog::createListView(area, &results);
    resultView->addReference();
    addView(resultView);
    sizeAroundViews(m, buttonHeight + 2 * m);
    addButtons(kOkTag, -2);
    addHelpButton("Search Key Commands");
    setSizeLimits(
        URect(commandsearch::kMinWidth, commandsearch::kMinHeight, commandsearch::kMaxSize, commandsearch::kMaxSize));
    searchText->setTarget(this, 0, false);
}

UCommandSearchDialog::UCommandSearchDialog(const UCommandSearchDialog& other)
    : UModalDialog(other), searchText(new UStringValue(*other.searchText)), results(other.results)
{
    // A copy of a window has no views of its own, so no result view either.
    searchText->setTarget(this, 0, false);
}

UCommandSearchDialog::~UCommandSearchDialog()
{
    if (searchText) {
        searchText->setTarget(nullptr, 0, false);
        searchText->release();
    }
    if (resultView) {
        resultView->setKeyCommands(nullptr);
        if (auto* def = dynamic_cast<KeyCommandListDef*>(resultView->getDefinition()))
            def->setSource(nullptr);
        resultView->setRowCount(0);
        resultView->removeReference();
    }
    results.removeAll();
}

void UCommandSearchDialog::update(CmObject* sender, int32_t)
{
    if (sender == searchText) {
        search();
        return;
    }
    if (auto* value = cmCast<UValue>(sender); value && value->getTag() == kOkTag)
        closeWindow();
}

void UCommandSearchDialog::makePattern(const char* text, FString& out)
{
    const size_t length = text ? std::strlen(text) : 0;
    out.assign("");
    if (length == 0 || text[0] != '*')
        out.append("*");
    out.append(text ? text : "");
    if (length == 0 || text[length - 1] != '*')
        out.append("*");
}

void UCommandSearchDialog::search()
{
    results.removeAll();
    const FString& text = searchText->getString();
    if (!text.isEmpty()) {
        FString pattern;
        makePattern(text.text(), pattern);
        commandsearch::CaseInsensitiveScope noCase;
        const CmRegularExpression expression(pattern.text(), false);
        GCommandManager* manager = GCommandManager::getGlobal();
        for (int32_t c = 0; manager && c < manager->getCategoryCount(); ++c) {
            GCommandCategory* category = manager->getCategoryAt(c);
            const bool categoryMatches = expression.matches(category->getTitle().text());
            for (GCommand* command : category->getCommands()) {
                if (!categoryMatches && !expression.matches(command->getTitle().text()))
                    continue;
                CmLinkedList keys;
                UKeyCode key;
                if (manager->findKeyCommands(category->getName().text(), command->getName().text(), keys))
                    key = static_cast<GKeyCommand*>(keys.at(0))->getKey();
                results.add(new GKeyCommand(category->getTitle().text(), command->getTitle().text(), key));
            }
        }
    }
    resultView->deselectAll();
    resultView->setRowCount(results.count());
    resultView->invalidate();
}

bool UCommandSearchDialog::getSelectedResult(FString& category, FString& title) const
{
    const int32_t row = resultView ? resultView->getFirstSelectedRow() : -1;
    auto* record = row >= 0 && row < results.count() ? cmCast<GKeyCommand>(results.at(row)) : nullptr;
    if (!record)
        return false;
    category = record->getCategory();
    title = record->getName();
    return true;
}
