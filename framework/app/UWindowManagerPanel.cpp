#include "framework/app/UWindowManagerPanel.h"

#include "framework/core/CmClassRecord.h"

#include <cstdio>
#include <new>

#include "framework/app/UWindowLayout.h"
#include "framework/app/UWindowManager.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UColumnList.h"
#include "framework/gui/controls/IViewTemplateBuilder.h"
#include "framework/gui/controls/ULabel.h"
#include "framework/gui/controls/UTextEdit.h"
#include "framework/gui/skin/UIViewElement.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UScheme.h"
#include "framework/persistence/FAlertHook.h"

namespace {

constexpr uint64_t kListStyle = 0x908001A;

UWindowManager* manager() { return UWindowManager::instance(); }

FString numberText(int64_t n)
{
    char text[24];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(n));
    return FString(text);
}

UWindowLayout* entryOf(bool workspaces, int32_t row)
{
    return workspaces ? manager()->getWorkspace(row) : manager()->getLayout(row);
}

std::vector<int32_t> selectedRows(UMatrixView* list)
{
    std::vector<int32_t> rows;
    for (int32_t row = 0; list && row < list->getRowCount(); ++row)
        if (list->isRowSelected(row))
            rows.push_back(row);
    return rows;
}

} // namespace

void UWindowManager::openOrganizer() { UWindowManagerPanel::open(); }

// ---- the list definition ----

UWindowLayoutListDef::UWindowLayoutListDef(UValue* k, bool w) : keepOpen(k), workspaces(w) {}

const char* UWindowLayoutListDef::getCellText(int32_t row)
{
    cellText = workspaces ? manager()->getWorkspaceName(row) : manager()->getLayoutName(row);
    return cellText.text();
}

bool UWindowLayoutListDef::drawCell(UDrawPort& port, const URect& cell, int32_t column, int32_t row)
{
    UWindowLayout* entry = entryOf(workspaces, row);
    UMatrixView* view = getView();
    UScheme* scheme = view ? view->getScheme() : UScheme::getCurrent();
    if (!entry || !scheme)
        return false;
    const bool ids = manager()->useLayoutIds();
    UFont font = port.getFont();
    auto drawText = [&](const FString& text, int32_t flags, bool greyed) {
        UFont f = font;
        if (greyed)
            f.setColor(scheme->getColor(7));
        port.setFont(f);
        port.drawStringAligned(text.text(), cell, flags, 3);
        port.setFont(font);
    };
    switch (column) {
    case UWindowLayoutListDef::kNumber:
        if (workspaces && entry == manager()->getActiveWorkspace()) {
            URect mark = cell;
            mark.inset(1);
            port.setBrush(scheme->getBrush(19));
            port.fillRect(mark);
        }
        drawText(numberText(row + 1), 2, workspaces && ids);
        break;
    case UWindowLayoutListDef::kName: drawText(entry->getName(), 1, false); break;
    case UWindowLayoutListDef::kLock: {
        const int32_t side = cell.getHeight() - 4;
        URect box(cell.left + 2, cell.top + 2, cell.left + 2 + side, cell.top + 2 + side);
        port.setBrush(scheme->getBrush(28));
        port.fillRect(box);
        port.setPen(UPen(UColor()));
        port.frameRect(box);
        if (entry->isLocked()) {
            UPen cross(scheme->getColor(18));
            cross.width = 2;
            port.setPen(cross);
            port.moveTo(UPoint(box.left + 2, box.top + 2));
            port.lineTo(UPoint(box.right - 2, box.bottom - 2));
            port.moveTo(UPoint(box.right - 2, box.top + 2));
            port.lineTo(UPoint(box.left + 2, box.bottom - 2));
        }
        break;
    }
    case UWindowLayoutListDef::kId:
        if (entry->getId() >= 0)
            drawText(numberText(entry->getId()), 1, !ids);
        else if (ids)
            drawText(FString("-"), 1, false);
        break;
    default: break;
    }
    return true;
}

bool UWindowLayoutListDef::editCell(const URect& cell, int32_t column, int32_t row, bool direct)
{
    if (row < 0)
        return false;
    UController* controller = UController::getInstance();
    const bool doubleClick = controller && controller->isDoubleClick();
    switch (column) {
    case kNumber:
        if (!direct && doubleClick)
            activateRow(row);
        break;
    case kName:
        if (direct || doubleClick)
            editName(cell, row);
        break;
    case kLock:
        if (!direct)
            for (int32_t selected : selectedRows(getView()))
                workspaces ? manager()->toggleWorkspaceLock(selected) : manager()->toggleLayoutLock(selected);
        break;
    case kId:
        if (!direct && manager()->useLayoutIds()) {
            UPoint where(cell.left, cell.bottom);
            if (UMatrixView* view = getView())
                view->getScreenPosition(where);
            int32_t id = -1;
            if (chooseId(row, where, id)) {
                workspaces ? manager()->setWorkspaceId(row, id) : manager()->setLayoutId(row, id);
                manager()->updateMenus();
                manager()->setModified();
            }
        }
        break;
    default: break;
    }
    return true;
}

bool UWindowLayoutListDef::chooseId(int32_t row, const UPoint& where, int32_t& id)
{
    UWindowLayout* entry = entryOf(workspaces, row);
    auto* menu = new (std::nothrow) UMenu();
    if (!entry || !menu) {
        if (menu)
            menu->release();
        return false;
    }
    menu->addItem(translateText("Undefined"), 1);
    menu->addItem(UMenuItem::kSeparatorTitle);
    for (int32_t i = 1; i <= 9; ++i)
        menu->addItem(numberText(i).text(), i + 1);
    const int32_t current = entry->getId();
    const int32_t marked = current == -1 ? 0 : current >= 1 && current <= 9 ? current + 1 : -1;
    if (marked >= 0)
        if (UMenuItem* item = menu->getItem(marked))
            item->setChecked(true);
    int32_t tag = 0;
    const bool chosen = menu->popup(where, -1, &tag) >= 0 && tag > 0;
    menu->release();
    if (!chosen)
        return false;
    id = tag == 1 ? -1 : tag - 1;
    return true;
}

void UWindowLayoutListDef::editName(const URect& cell, int32_t row)
{
    UMatrixView* view = getView();
    UWindowLayout* entry = entryOf(workspaces, row);
    if (!view || !entry)
        return;
    auto* edit = new (std::nothrow) UTextEdit(cell, 0, entry->getName().text(), FString(), 0);
    if (!edit)
        return;
    if (UScheme* scheme = view->getScheme()) {
        edit->setFont(scheme->getFont(9));
        edit->setBrush(scheme->getBrush(28));
    }
    edit->setTextAlignment(1);
    if (UValue* value = edit->getValue())
        value->setTarget(this, kRenameTag + row, false);
    view->setEditControl(edit, true);
}

void UWindowLayoutListDef::update(CmObject* sender, int32_t)
{
    auto* value = cmCast<UStringValue>(sender);
    if (!value || value->getTag() < kRenameTag || value->getTag() >= kRenameTag + 1000)
        return;
    FString text;
    value->toString(text);
    const int32_t row = value->getTag() - kRenameTag;
    workspaces ? manager()->renameWorkspace(row, text) : manager()->renameLayout(row, text);
}

bool UWindowLayoutListDef::onKeyDown(const UKeyCode& key)
{
    if (key.code == 4 || key.code == 19) {
        std::vector<int32_t> rows = selectedRows(getView());
        if (!rows.empty())
            activateRow(rows.front());
        return true;
    }
    if (key.code == 6) {
        if (UMatrixView* view = getView())
            UWindow::postCloseMessage(view->getWindow());
        return true;
    }
    return false;
}

void UWindowLayoutListDef::activateRow(int32_t row)
{
    workspaces ? manager()->activateWorkspace(row) : manager()->restoreLayout(row);
    UMatrixView* view = getView();
    UWindow* window = view ? view->getWindow() : nullptr;
    if (!window)
        return;
    if (!keepOpen || keepOpen->getValue() == 0) {
        UWindow::postCloseMessage(window);
        return;
    }
    if (UDesktop* desktop = UDesktop::getInstance())
        if (UWindow* front = desktop->getFrontDocWindow()) {
            front->setOffscreenDrawn(false);
            front->redraw(false);
        }
    window->toFront();
}

// ---- the panel ----

UWindowManagerPanel::UWindowManagerPanel()
    : UPanel(URect(100, 100, 400, 400), 0x430D3, FString(translateText("Organize Workspaces")))
{
    UWindowManager* m = manager();
    struct Entry
    {
        const char* name;
        int32_t tag;
        int32_t initial;
    } const entries[] = {
        {"newWorkspace", kNewWorkspace, 0},
        {"removeWorkspace", kRemoveWorkspace, 0},
        {"activateWorkspace", kActivateWorkspace, 0},
        {"newLayout", kNewLayout, 0},
        {"removeLayout", kRemoveLayout, 0},
        {"restoreLayout", kRestoreLayout, 0},
        {"useIDs", kUseIds, m->useLayoutIds() ? 1 : 0},
        {"keepOpen", kKeepOpen, 1},
        {"projectLayouts", kProjectLayouts, m->useProjectLayouts() ? 1 : 0},
        {"ok", kOk, 0},
        {"layout2workspace", kLayoutToWorkspace, 0},
        {"workspace2layout", kWorkspaceToLayout, 0},
        {"autoInstantiateLayouts", kAutoInstantiate, m->isAutoInstantiating() ? 1 : 0},
    };
    for (const Entry& e : entries)
        if (UValue* value = controller.addValue(nullptr, e.tag, e.name)) {
            value->setValue(e.initial);
            value->setTarget(this, e.tag, false);
        }
    UIWizard* wizard = UIWizard::getCurrent();
    if (UView* view = wizard ? wizard->createViewFromTemplate("WindowManagerPanel", &controller, nullptr) : nullptr) {
        addView(view);
        const int32_t margin = UScheme::getDialogMetric("margin");
        autoSize(margin, margin);
        view->setAttachment(0xF00);
        UScheme* s = getScheme();
        auto metric = [&](const char* name) { return s ? s->getMetric(UScheme::findMetricIndex(name)) : 0; };
        const int32_t button = metric("buttonwidth"), buttonHeight = metric("buttonheight");
        const int32_t margins = metric("margin"), check = metric("checkboxheight");
        setSizeLimits(URect(margins * 6 + button * 3 + 60, (check + margins * 6 + buttonHeight) * 2 + 150,
                            button * 6 + margins * 10 + 140, 10000));
    }
    m->addDependent(this);
    dependent = true;
}

UWindowManagerPanel::~UWindowManagerPanel()
{
    leaveManager();
    // The template's views hold the controller, which is one of our members.
    removeAllViews();
}

void UWindowManagerPanel::leaveManager()
{
    if (!dependent)
        return;
    dependent = false;
    if (UWindowManager* m = UWindowManager::peekInstance())
        m->removeDependent(this);
}

UWindowManagerPanel* UWindowManagerPanel::findOpen()
{
    UDesktop* desktop = UDesktop::getInstance();
    for (int32_t plane = 0; desktop && plane <= UDesktop::kDocPlane; ++plane)
        for (UView* view : desktop->getPlane(plane)->getSubViews())
            if (auto* panel = cmCast<UWindowManagerPanel>(view))
                return panel;
    return nullptr;
}

void UWindowManagerPanel::open()
{
    if (UWindowManagerPanel* panel = findOpen()) {
        panel->toFront();
        return;
    }
    auto* panel = new (std::nothrow) UWindowManagerPanel();
    if (!panel)
        return;
    panel->show();
    UController* c = UController::getInstance();
    if (c) {
        c->addPanel(panel);
        c->activateWindow(panel);
    }
    // The panel holds its own reference until it is closed.
}

bool UWindowManagerPanel::destroy()
{
    if (FDefaultPool* pool = getDefaultPool())
        pool->setInt(UWindowManager::kDefaultsGroup, "Keep Open", controller.getIntValueOf(kKeepOpen));
    leaveManager();
    return UPanel::destroy();
}

UMatrixView* UWindowManagerPanel::makeList(UIViewElement* element, bool workspaces)
{
    auto* columns = new (std::nothrow) UColumnList();
    auto* definition = new (std::nothrow) UWindowLayoutListDef(controller.getValueByTag(kKeepOpen), workspaces);
    if (!columns || !definition) {
        if (columns)
            columns->release();
        if (definition)
            definition->release();
        return nullptr;
    }
    columns->addColumn(25, "#", 15);
    columns->addColumn(185, translateText("Name"), 50);
    columns->addColumn(55, translateText("Locked"), 15);
    if (workspaces)
        columns->addColumn(25, translateText("ID"), 15);
    FString name;
    URect r;
    IViewTemplateBuilder::readElement(element, name, r);
    auto* list = new (std::nothrow) UMatrixView(r, kListStyle, definition, columns);
    if (!list)
        return nullptr;
    UWindowManager* m = manager();
    list->setRowCount(workspaces ? m->getWorkspaceCount() : m->getLayoutCount());
    const int32_t selected = workspaces ? m->getActiveWorkspaceIndex() : m->getCurrentLayoutIndex();
    if (selected >= 0)
        list->selectRow(selected);
    return list;
}

UView* UWindowManagerPanel::Controller::createView(UIViewElement* element, UIDescription*)
{
    FString name;
    URect r;
    if (!element || !IViewTemplateBuilder::readElement(element, name, r))
        return nullptr;
    if (name.compare("layoutList") == 0)
        return panel.layoutList = panel.makeList(element, false);
    if (name.compare("workspaceList") == 0)
        return panel.workspaceList = panel.makeList(element, true);
    return nullptr;
}

UView* UWindowManagerPanel::Controller::verifyView(UView* view, UIViewElement* element)
{
    FString name;
    URect r;
    if (element && IViewTemplateBuilder::readElement(element, name, r) && name.compare("layoutsTitle") == 0)
        if (auto* label = cmCast<ULabel>(view)) {
            panel.titleLabel = label;
            panel.setTitleText(panel.controller.getIntValueOf(kProjectLayouts) >= 1);
        }
    return view;
}

void UWindowManagerPanel::setTitleText(bool project)
{
    if (titleLabel)
        titleLabel->setName(
            FString(translateText(project ? "Workspace Presets (in Project)" : "Workspace Presets (Global)")));
}

void UWindowManagerPanel::refresh(UMatrixView* list, int32_t rows)
{
    if (!list)
        return;
    if (list->getRowCount() == rows) {
        list->invalidate();
        return;
    }
    list->setRowCount(rows);
    list->deselectAll();
}

void UWindowManagerPanel::refreshAll()
{
    refresh(workspaceList, manager()->getWorkspaceCount());
    refresh(layoutList, manager()->getLayoutCount());
    invalidate();
}

void UWindowManagerPanel::update(CmObject* sender, int32_t code)
{
    if (sender && sender == UWindowManager::peekInstance()) {
        refreshAll();
        return;
    }
    if (auto* value = cmCast<UValue>(sender))
        if (controller.indexOfValue(value) >= 0) {
            valueChanged(value);
            return;
        }
    UPanel::update(sender, code);
}

void UWindowManagerPanel::newEntry(bool workspace)
{
    UWindowManager* m = manager();
    const int32_t position = workspace ? m->newWorkspace(false) : m->newLayout(false);
    UMatrixView* list = workspace ? workspaceList : layoutList;
    if (position < 0 || !list)
        return;
    list->setRowCount(workspace ? m->getWorkspaceCount() : m->getLayoutCount());
    list->deselectAll();
    list->selectRow(position);
    if (auto* definition = cmCast<UWindowLayoutListDef>(list->getDefinition())) {
        const int32_t height = list->getRowHeight();
        UColumnList* columns = list->getColumnList();
        int32_t left = 0, right = 0;
        if (columns)
            columns->getColumnRange(UWindowLayoutListDef::kName, left, right);
        definition->editName(URect(left, height * position, right, height * (position + 1)), position);
    }
}

void UWindowManagerPanel::removeSelected(bool workspace)
{
    UMatrixView* list = workspace ? workspaceList : layoutList;
    if (!list)
        return;
    UWindowManager* m = manager();
    std::vector<int32_t> rows = selectedRows(list);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (!workspace) {
            m->removeLayout(*it);
        } else if (!m->removeWorkspace(*it)) {
            showAlert(translateText("The active workspace cannot be removed!"), translateText("OK"));
        }
    }
    list->setRowCount(workspace ? m->getWorkspaceCount() : m->getLayoutCount());
    list->deselectAll();
}

void UWindowManagerPanel::valueChanged(UValue* value)
{
    UWindowManager* m = manager();
    const int32_t tag = value->getTag();
    const bool pressed = value->getValue() >= value->getMax();
    switch (tag) {
    case kNewWorkspace:
    case kNewLayout:
        if (pressed)
            newEntry(tag == kNewWorkspace);
        break;
    case kRemoveWorkspace:
    case kRemoveLayout:
        if (pressed)
            removeSelected(tag == kRemoveWorkspace);
        break;
    case kActivateWorkspace:
    case kRestoreLayout:
        if (pressed) {
            std::vector<int32_t> rows = selectedRows(tag == kActivateWorkspace ? workspaceList : layoutList);
            if (!rows.empty())
                tag == kActivateWorkspace ? m->activateWorkspace(rows.front()) : m->restoreLayout(rows.front());
            if (controller.getIntValueOf(kKeepOpen) == 0)
                UWindow::postCloseMessage(this);
        }
        break;
    case kUseIds:
        m->setUseLayoutIds(value->getValue() > 0);
        if (workspaceList)
            workspaceList->invalidate();
        break;
    case kProjectLayouts:
        m->setUseProjectLayouts(value->getValue() > 0);
        refresh(layoutList, m->getLayoutCount());
        setTitleText(value->getValue() >= 1);
        break;
    case kAutoInstantiate: m->setAutoInstantiate(value->getValue() >= 1); break;
    case kOk:
        m->updateMenus();
        UWindow::postCloseMessage(this);
        break;
    case kLayoutToWorkspace:
        if (pressed && workspaceList && layoutList)
            for (int32_t row : selectedRows(layoutList))
                m->layoutToWorkspace(row);
        break;
    case kWorkspaceToLayout:
        if (pressed && workspaceList && layoutList)
            for (int32_t row : selectedRows(workspaceList))
                m->workspaceToLayout(row);
        break;
    default: break;
    }
}
