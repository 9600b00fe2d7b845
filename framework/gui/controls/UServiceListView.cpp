#include "framework/gui/controls/UServiceListView.h"

#include <algorithm>
#include <string>

#include "framework/foundation/FComponentRegistry.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FServiceManager.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/foundation/FUrl.h"
#include "framework/gui/controls/UColumnList.h"
#include "framework/gui/draw/UCursor.h"
#include "framework/gui/draw/UFont.h"
#include "framework/gui/draw/UTextLayout.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/GHTMLBrowser.h"

namespace uservicelist {

constexpr int32_t kListFont = 9;
constexpr int32_t kTitleFont = 4;
constexpr int32_t kLinkColor = 35;
constexpr int32_t kLinkCursor = 4;
constexpr int32_t kPadding = 8;
constexpr int32_t kRowHeight = 16;
constexpr uint64_t kListStyle = 0x6001B;
constexpr const char* kTitles[UServiceListDef::kColumnCount] = {"Active", "Name",    "Vendor",  "File",
                                                                 "Path",   "Website", "Contact", "Version"};
constexpr const char* kFailedToStart = "The Component failed to initialize!";

const char* orEmpty(const char* text) { return text ? text : ""; }

int32_t widthOf(const char* text, const UFont& font)
{
    UPoint size;
    UTextLayout::measureTextSize(orEmpty(text), font, size);
    return size.x;
}

// The text after the prefix when it starts with it.
const char* withoutPrefix(const char* text, const char* prefix)
{
    const FString s(orEmpty(text));
    const int32_t n = int32_t(std::char_traits<char>::length(prefix));
    return s.compareN(prefix, n) == 0 ? orEmpty(text) + n : orEmpty(text);
}

UScheme* schemeOf(UMatrixView* view)
{
    UScheme* scheme = view ? view->getScheme() : nullptr;
    return scheme ? scheme : UScheme::getCurrent();
}

} // namespace uservicelist

// ---- cell texts ----

const char* getServiceCellText(FComponentDescription* d, int32_t column)
{
    static FString path;
    if (!d)
        return "";
    switch (column) {
    case UServiceListDef::kName: return uservicelist::orEmpty(d->getName());
    case UServiceListDef::kVendor: return uservicelist::orEmpty(d->getVendor());
    case UServiceListDef::kFile: {
        static FString module;
        module = d->getModuleName();
        return uservicelist::orEmpty(module.text());
    }
    case UServiceListDef::kPath: {
        path.assign("");
        if (const FNPath* p = d->getModulePath())
            p->getFullPath(path);
        const int32_t n = path.length();
        if (n > 0 && path.text()[n - 1] == '\\')
            path = FString(path.text(), n - 1);
        return uservicelist::orEmpty(path.text());
    }
    case UServiceListDef::kWebsite: return uservicelist::orEmpty(d->getUrl());
    case UServiceListDef::kContact: return uservicelist::orEmpty(d->getEmail());
    case UServiceListDef::kVersion: return uservicelist::orEmpty(d->getVersion().text());
    default: return "";
    }
}

int32_t getServiceColumnWidth(const CmContainer& descriptions, int32_t column, const UFont& font)
{
    if (descriptions.isEmpty())
        return 0;
    int32_t widest = 0;
    CmIterator* it = descriptions.newIterator();
    while (CmObject* o = it->next())
        if (auto* d = cmCast<FComponentDescription>(o))
            widest = std::max(widest, uservicelist::widthOf(getServiceCellText(d, column), font));
    delete it;
    return widest + uservicelist::kPadding;
}

// ---- UServiceListDef ----

UServiceListDef::UServiceListDef() : descriptions(0, 10)
{
    if (FServiceManager* manager = getServiceManager())
        manager->collectServiceComponents(descriptions);
}

UServiceListDef::UServiceListDef(const UServiceListDef& other) : UMatrixDef(other), descriptions(0, 10)
{
    for (int32_t i = 0; i < other.descriptions.count(); ++i)
        descriptions.add(other.descriptions.at(i));
}

UServiceListDef::~UServiceListDef() { descriptions.removeAll(); }

FComponentDescription* UServiceListDef::getDescription(int32_t row) const
{
    return row >= 0 ? cmCast<FComponentDescription>(descriptions.at(row)) : nullptr;
}

void UServiceListDef::setView(UMatrixView* v)
{
    if (v)
        v->setRowCount(descriptions.count());
    UMatrixDef::setView(v);
}

bool UServiceListDef::drawCell(UDrawPort& port, const URect& cell, int32_t column, int32_t row)
{
    FComponentDescription* d = getDescription(row);
    if (!d)
        return false;
    UMatrixView* v = getView();
    UScheme* scheme = uservicelist::schemeOf(v);
    UFont font = scheme ? scheme->getFont(uservicelist::kListFont) : UFont();
    font.setColor(port.getFont().getColor());
    UFont link = font;
    link.setStyle(4);
    if (scheme && !(v && v->isRowSelected(row)))
        link.setColor(scheme->getColor(uservicelist::kLinkColor));
    port.setFont(font);
    const char* text = nullptr;
    switch (column) {
    case kActive: {
        if (!scheme)
            return true;
        URect box = cell;
        box.inset(1);
        UColor black;
        scheme->drawCheckBox(port, box, false, black, 0);
        if (d->isAvailable())
            scheme->drawCheckMark(port, box, black);
        return true;
    }
    case kWebsite:
        text = uservicelist::orEmpty(d->getUrl());
        if (isValidUrl(text))
            port.setFont(link);
        text = uservicelist::withoutPrefix(text, "http://");
        break;
    case kContact:
        text = uservicelist::orEmpty(d->getEmail());
        if (isValidEmailAddress(text))
            port.setFont(link);
        text = uservicelist::withoutPrefix(text, "mailto:");
        break;
    default: text = getServiceCellText(d, column); break;
    }
    port.drawStringAligned(text, cell, 1, 0);
    return true;
}

bool UServiceListDef::editCell(const URect&, int32_t column, int32_t row, bool)
{
    FComponentDescription* d = getDescription(row);
    if (!d)
        return false;
    FServiceManager* manager = getServiceManager();
    switch (column) {
    case kActive: {
        if (!manager)
            return false;
        const bool wasOn = d->isAvailable();
        d->setAvailable(!wasOn);
        if (wasOn) {
            if (!manager->stopServiceById(d->getClassId()))
                d->setAvailable(true);
        } else if (!manager->startServiceById(d->getClassId())) {
            showQuestionAlert(translateText(uservicelist::kFailedToStart), translateText("OK"), nullptr);
            d->setAvailable(false);
        }
        manager->saveAvailability();
        if (UMatrixView* v = getView())
            v->invalidateRow(row);
        break;
    }
    case kWebsite:
        if (isValidUrl(d->getUrl()))
            if (GHTMLBrowser* browser = GHTMLBrowser::createInstance())
                browser->openUrl(d->getUrl());
        break;
    case kContact:
        if (isValidEmailAddress(d->getEmail()))
            if (GHTMLBrowser* browser = GHTMLBrowser::createInstance())
                browser->sendMail(d->getEmail(), d->getName(), nullptr, nullptr);
        break;
    default: break;
    }
    return false;
}

bool UServiceListDef::onMouseOverCell(int32_t column, int32_t row)
{
    UMatrixView* v = getView();
    if (!v)
        return true;
    FComponentDescription* d = getDescription(row);
    const bool overLink = d && ((column == kWebsite && isValidUrl(d->getUrl())) ||
                                (column == kContact && isValidEmailAddress(d->getEmail())));
    v->setCursor(overLink ? UCursor::get(uservicelist::kLinkCursor) : nullptr);
    return true;
}

// ---- makeServicesListView ----

UMatrixView* makeServicesListView(FServiceManager* manager, UView* parent)
{
    if (!manager)
        return nullptr;
    CmArray collected(0, 10);
    manager->collectServiceComponents(collected);
    if (collected.isEmpty())
        return nullptr;
    UScheme* scheme = UScheme::getCurrent();
    if (!scheme)
        scheme = UScheme::getDefault();
    const UFont titleFont = scheme ? scheme->getFont(uservicelist::kTitleFont) : UFont();
    const UFont listFont = scheme ? scheme->getFont(uservicelist::kListFont) : UFont();
    auto* columns = new UColumnList(UColumnList::kMovable | UColumnList::kMouse);
    columns->addColumn(uservicelist::widthOf(translateText("Active"), titleFont) + uservicelist::kPadding,
                       uservicelist::kTitles[0]);
    for (int32_t c = 1; c < UServiceListDef::kColumnCount; ++c)
        columns->addColumn(getServiceColumnWidth(collected, c, listFont), uservicelist::kTitles[c]);
    collected.removeAll();
    auto* view = new UMatrixView(parent ? URect(0, 0, parent->getWidth(), parent->getHeight()) : URect(0, 0, 400, 200),
                                 uservicelist::kListStyle, new UServiceListDef, columns);
    view->setRowHeight(uservicelist::kRowHeight);
    view->setAttachment(UView::kAttachLeft | UView::kAttachTop | UView::kAttachRight | UView::kAttachBottom);
    if (parent)
        parent->addView(view);
    return view;
}
