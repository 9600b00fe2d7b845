/*
 * Runs the modal editor for a manager's preference tree and keeps its page, header and window size
 * in step with the selected entry. A new selection reaches update() from the tree viewer and leads
 * to showPage(), which takes the page from the pages map or has buildPage() make it. Building a
 * page flags its preferences as shown, and applyShown() applies only flagged ones, so the flags
 * are cleared on opening and on closing. setMarkMode() opens a second tree column, where the
 * informer draws and toggles the folder marks that limit what a preset stores.
 */
#include "framework/app/GPreferenceEditor.h"

#include <algorithm>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/core/CmClassRecord.h"
#include "framework/app/GPreference.h"
#include "framework/app/GPreferenceManager.h"
#include "framework/app/GTree.h"
#include "framework/app/GTreeIterator.h"
#include "framework/app/GTreeView.h"
#include "framework/app/GTreeViewer.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/controls/UCheckBox.h"
#include "framework/gui/controls/UColumnList.h"
#include "framework/gui/controls/UFrame.h"
#include "framework/gui/controls/ULabel.h"
#include "framework/gui/controls/UOptionMenu.h"
#include "framework/gui/controls/UPresetListValue.h"
#include "framework/gui/controls/UTextDisplay.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UScheme.h"
#include "framework/persistence/FPresetPool.h"

CM_REGISTER_CLASS(GPreferenceEditor);

namespace {

// The destructor writes the index of the selected page under this group and key and the
// constructor reads it back, so both must keep using the same pair.
constexpr const char* kEditorGroup = "PreferenceEditor";
constexpr const char* kFocusKey = "FocusEntry";
constexpr int32_t kPreferencesWidth = 550, kPreferencesHeight = 350;
constexpr int32_t kDialogStyle = 0x430F3;
constexpr int32_t kCheckColor = 10;

// An empty folder still counts as a page as long as it may have children, while a value item added
// through addPreference() has that property cleared and is left out. pageIndexOf() and pageAt()
// both filter by this test, so changing it shifts the meaning of an index already stored.
bool isPageEntry(const GTreeEntry* entry)
{
    return entry->getFirstChild() || entry->mayHaveChildren();
}

// The recursion follows only entries that may have children, so folders take the mark and the
// value items in them are passed over. includeTop is false for callers that have already marked
// the top entry or want the root left alone; the nested calls pass true.
void markFoldersBelow(GTreeEntry* top, bool state, bool includeTop)
{
    if (includeTop)
        top->setMarked(state);
    for (GTreeEntry* child = top->getFirstChild(); child; child = child->getNextSibling())
        if (child->mayHaveChildren())
            markFoldersBelow(child, state, true);
}

} // namespace

// ---- GPreferenceTreeInformer ----

bool GPreferenceTreeInformer::drawCell(GTreeEntry* entry, UDrawPort& port, const URect& rect, int32_t columnId,
                                       int32_t row)
{
    if (columnId != kStoreColumn)
        return GTreeInformer::drawCell(entry, port, rect, columnId, row);
    if (entry && entry->isMarked()) {
        // With no current scheme the default one draws the mark, and with neither the cell stays
        // blank.
        UScheme* scheme = UScheme::getCurrent();
        if (!scheme)
            scheme = UScheme::getDefault();
        if (scheme) {
            // Centres a mark 8 high in the row: for a row from 100 to 120 the top is 100 + (20 -
            // 8) / 2 = 106 and the bottom 114.
            const int32_t top = rect.top + (rect.getHeight() - 8) / 2;
            scheme->drawCheckMark(port, URect(rect.left, top, rect.left + 30, top + 8), scheme->getColor(kCheckColor));
        }
    }
    return true;
}

bool GPreferenceTreeInformer::editCell(GTreeEntry* entry, const URect& cell, int32_t columnId, CmObject* viewer,
                                       int32_t kind)
{
    if (columnId != kStoreColumn)
        return false;
    (void)cell;
    (void)kind;
    // A click in the column that hits no entry counts as handled but changes nothing.
    if (!entry)
        return true;
    // The new state comes from the clicked entry alone and is copied to the other folders, not
    // inverted for each of them. A partly marked branch is therefore uniform after one click.
    const bool state = !entry->isMarked();
    entry->setMarked(state);
    UController* controller = UController::getInstance();
    // The clicked entry has its mark by now, so both branches pass false for includeTop. In the
    // first branch this also keeps the root unmarked.
    if (controller && controller->getModifiers() != 0) {
        if (GTree* t = entry->getTree())
            markFoldersBelow(t->getRoot(), state, false);
    } else {
        markFoldersBelow(entry, state, false);
    }
    if (auto* view = cmCast<UView>(viewer))
        view->invalidate();
    return true;
}

// ---- GPreferenceEditor ----

GPreferenceEditor::GPreferenceEditor() : UModalDialog(URect(0, 0, kPreferencesWidth, kPreferencesHeight), kDialogStyle, nullptr) {}

// Lays out the dialog from the scheme's metrics, clears old shown flags and opens the first page.
// The manager and its tree are held as plain pointers without a reference, so both must outlive
// the dialog. A null manager leaves the tree null and the configurations row out.
GPreferenceEditor::GPreferenceEditor(GPreferenceManager* manager, int32_t pageIndex)
    : UModalDialog(URect(0, 0, kPreferencesWidth, kPreferencesHeight), kDialogStyle, translateText("Preferences")),
      manager(manager), tree(manager ? manager->getTree() : nullptr)
{
    const int32_t m = UScheme::getDialogMetric("margin");
    const int32_t bh = UScheme::getDialogMetric("buttonheight");
    const int32_t bw = UScheme::getDialogMetric("buttonwidth");
    const int32_t W = getWidth(), H = getHeight();
    const bool withConfigurations = manager && manager->isConfigurationsEnabled();
    const int32_t rowHeight = bh + 2 * m;

    // Space is taken from the bottom upwards. With H 350, margin 10 and button height 20, the main
    // frame ends at 310; with configurations it ends at 310 - (40 + 10) = 260, and their row then
    // fills 270 to 310, above the dialog buttons.
    int32_t mainBottom = H - (bh + 2 * m);
    if (withConfigurations)
        mainBottom -= rowHeight + m;
    auto* mainFrame = new UFrame(URect(m, m, W - m, mainBottom), UFrame::kDialogFrame, FString());
    mainFrame->setAttachment(kAttachLeft | kAttachTop | kAttachRight | kAttachBottom);
    addView(mainFrame);
    const int32_t cw = mainFrame->getWidth(), ch = mainFrame->getHeight();

    informer = new GPreferenceTreeInformer(tree);
    treeView = new GTreeView(URect(m, m, m + kTreeWidth, ch - m), informer, 11, 0x13, 16);
    treeView->setAttachment(kAttachLeft | kAttachTop | kAttachBottom);
    mainFrame->addView(treeView);
    viewer = treeView->getViewer();
    if (viewer) {
        // Makes the viewer report its changes to update(); the destructor takes the registration
        // back.
        viewer->addDependent(this);
        URect needed;
        // The tree only ever grows here: content 220 wide moves the right edge by 220 - 180 = 40,
        // while narrower content leaves kTreeWidth as it is.
        if (viewer->measureContent(needed) && needed.getWidth() > kTreeWidth) {
            URect wider = treeView->getSize();
            wider.right += needed.getWidth() - kTreeWidth;
            treeView->setSize(wider, false);
        }
    }
    // Read back after the possible widening, so that header and page frame start beside the tree's
    // final edge.
    const int32_t pageLeft = treeView->getSize().right + m;
    header = new UTextDisplay(URect(pageLeft, m, cw - m, m + kHeaderHeight), 2, nullptr, FString(), -1);
    header->setAttachment(kAttachLeft | kAttachRight);
    if (UScheme* scheme = UScheme::getDialogOrCurrent())
        header->setFont(scheme->getFont(6));
    mainFrame->addView(header);
    pageFrame = new UFrame(URect(pageLeft, m + kHeaderHeight + m, cw - m, ch - m), UFrame::kGroupFrame, FString());
    pageFrame->setAttachment(kAttachLeft | kAttachTop | kAttachRight | kAttachBottom);
    mainFrame->addView(pageFrame);

    if (withConfigurations) {
        auto* row = new UFrame(URect(m, mainBottom + m, W - m, mainBottom + m + rowHeight), UFrame::kDialogFrame,
                               FString());
        row->setAttachment(kAttachLeft | kAttachRight | kAttachBottom);
        addView(row);
        int32_t x = m;
        const int32_t y = (row->getHeight() - bh) / 2;
        auto* label = new ULabel(URect(x, y, x + 50, y + bh), FString(translateText("Preference Presets")),
                                 ULabel::kLeft, ULabel::kSizeToText);
        row->addView(label);
        // The label sizes itself to its translated text, so the next control is placed from its
        // real right edge and not from the 50 passed in.
        x = label->getSize().right + m;
        FPresetPool& pool = FPresetPool::getGlobal();
        if (FPresetList* list = pool.getList("Configurations", 2)) {
            configurations = new UPresetListValue(manager, list, 1);
            list->releaseList();
        }
        // The pool may yield no list; the option menu is then left out and the preset buttons find
        // a null pointer in update().
        if (configurations) {
            row->addView(new UOptionMenu(URect(x, y, x + 110, y + bh), 0x10003, configurations, FString(), 110));
            x += 110 + m;
        }
        for (auto [title, tag] : {std::pair{"Store", kStoreTag}, {"Rename", kRenameTag}, {"Delete", kDeleteTag}}) {
            UControl* button = addButton(URect(x, y, x + bw, y + bh), title, tag);
            if (button) {
                button->setAttachment(kAttachLeft | kAttachBottom);
                row->addView(button);
                x = button->getSize().right + m;
            }
        }
        auto* markOnly = new UCheckBox(URect(x, y, row->getWidth() - m, y + bh), nullptr,
                                       translateText("Store marked preferences only"));
        markOnly->setTarget(this, kMarkModeTag);
        row->addView(markOnly);
    }

    addHelpButton("preferences");
    UPoint okAt;
    addButtons(1, -1, &okAt);
    // Apply and Defaults are placed from OK towards the left. With OK at 400, margin 10 and button
    // width 80, Apply spans 310 to 390 and Defaults 220 to 300, provided the created buttons keep
    // the requested size.
    int32_t right = okAt.x - m;
    for (auto [title, tag] : {std::pair{"Apply", kApplyTag}, {"Defaults", kDefaultsTag}}) {
        if (UControl* button = addButton(URect(right - bw, okAt.y, right, okAt.y + bh), title, tag)) {
            button->setAttachment(kAttachRight | kAttachBottom);
            addView(button);
            right = button->getSize().left - m;
        }
    }

    // Flags may still be set from elsewhere, as restoreAttributes() sets them too. Without this,
    // applyShown() would also apply preferences that this dialog has neither shown nor restored.
    forEachPreference(tree, [](GPreference& p) { p.setShown(false); });

    // With nothing stored yet the index stays 0, the first page.
    if (pageIndex == -1) {
        int32_t remembered = 0;
        getDefaultPool()->findInt(kEditorGroup, kFocusKey, remembered);
        pageIndex = remembered;
    }
    GTreeEntry* entry = pageAt(tree, pageIndex);
    // An index that no longer fits, for instance because the tree now has fewer pages, falls back
    // to the first page.
    if (!entry)
        entry = pageAt(tree, 0);
    if (entry && viewer) {
        viewer->setCurrentEntry(entry, false, true);
        showPage();
    }
    setSizeLimits(URect(500, 300, 50000, 50000));
}

// Lets the preferences drop their controls first, while the pages holding those controls still
// exist, and only then releases the pages. The selected entry is read before the base class takes
// the views down.
GPreferenceEditor::~GPreferenceEditor()
{
    forEachPreference(tree, [](GPreference& p) {
        p.discardControl();
        p.setShown(false);
    });
    // Gives back the reference showPage() added for the page on display; the loop below then
    // releases the one that the map holds for every page built, including this one.
    if (currentPage && pageFrame)
        pageFrame->removeView(currentPage);
    if (currentPage)
        currentPage->release();
    currentPage = nullptr;
    for (auto& [entry, page] : pages)
        page->release();
    pages.clear();
    if (viewer) {
        viewer->removeDependent(this);
        // pageIndexOf() answers -1 when nothing or a non-page entry is selected, and max() stores
        // that as 0.
        getDefaultPool()->setInt(kEditorGroup, kFocusKey, std::max(0, pageIndexOf(tree, viewer->getCurrentEntry())));
    }
    // Ends marked-only storing together with the dialog, so that a later storeAttributes() on this
    // manager covers the whole tree again.
    if (manager)
        manager->setStoreMarkedOnly(false);
    if (configurations) {
        configurations->release();
        configurations = nullptr;
    }
    if (informer)
        informer->release();
}

// Answers null when there is no scheme or the scheme creates no control, so callers test the
// result before placing it. The tag set here is what update() switches on when the button fires.
UControl* GPreferenceEditor::addButton(const URect& r, const char* title, int32_t tag)
{
    UScheme* scheme = UScheme::getDialogOrCurrent();
    UControl* button = scheme ? scheme->createControl(0, r, 0, nullptr, translateText(title)) : nullptr;
    if (button)
        button->setTarget(this, tag);
    return button;
}

// The inverse of pageAt(): both walk the tree in the same order and skip the same entries. If the
// walk yields folder A, a value in A, folder B and then B's subfolder C, their indexes are A 0, B
// 1 and C 2, and the value has none. The answer is -1 for a null argument or an entry that is not
// a page.
int32_t GPreferenceEditor::pageIndexOf(GTree* tree, GTreeEntry* entry)
{
    if (!tree || !entry)
        return -1;
    int32_t index = 0;
    for (GTreeIterator it(tree, kIterAll | kIterRecursive); !it.isDone();) {
        GTreeEntry* e = it.next();
        if (e == tree->getRoot() || !isPageEntry(e))
            continue;
        if (e == entry)
            return index;
        ++index;
    }
    return -1;
}

GTreeEntry* GPreferenceEditor::pageAt(GTree* tree, int32_t index)
{
    if (!tree || index < 0)
        return nullptr;
    int32_t count = 0;
    for (GTreeIterator it(tree, kIterAll | kIterRecursive); !it.isDone();) {
        GTreeEntry* e = it.next();
        if (e == tree->getRoot() || !isPageEntry(e))
            continue;
        // The comparison uses the count before it is raised, so index 0 matches the first page
        // entry.
        if (count++ == index)
            return e;
    }
    return nullptr;
}

// Makes the controls for one entry and flags their preferences as shown. A folder without an
// object of its own gets a column of its direct value items; otherwise the entry's own preference
// supplies the whole page. Null means there is nothing to show, and showPage() puts a hint in its
// place.
UView* GPreferenceEditor::buildPage(GTreeEntry* entry, const URect& pageRect)
{
    if (!entry)
        return nullptr;
    std::vector<GPreference*> rows;
    if (!entry->getDataObject()) {
        for (GTreeEntry* child = entry->getFirstChild(); child; child = child->getNextSibling())
            if (auto* preference = cmCast<GPreference>(child->getDataObject()); preference && preference->isValueItem())
                rows.push_back(preference);
    }
    if (!rows.empty()) {
        // Preferences with equal sort keys keep the order they have in the tree, which is why the
        // sort has to be stable.
        std::stable_sort(rows.begin(), rows.end(), [](GPreference* a, GPreference* b) {
            return a->getSortKey().compare(b->getSortKey().text()) < 0;
        });
        const int32_t m = UScheme::getDialogMetric("margin");
        const int32_t h = UScheme::getDialogMetric("datafieldheight");
        URect row(m, m, pageRect.getWidth() - 2 * m, m + h);
        std::vector<UView*> views;
        for (GPreference* preference : rows) {
            UView* view = preference->createControl(row);
            // A preference without a control takes no space and stays unflagged, so Apply passes
            // over it.
            if (!view)
                continue;
            preference->setShown(true);
            views.push_back(view);
            // The step follows the control's actual height, so tall controls do not overlap the
            // next one. With margin 10, a first control 20 high at 10 puts the second at 40.
            row.offset(0, view->getSize().getHeight() + m);
        }
        if (views.empty())
            return nullptr;
        auto* page = new UView(URect(0, 0, pageRect.getWidth(), pageRect.getHeight()), FString());
        for (UView* view : views)
            page->addView(view);
        // Fits the page to its controls, and showPage() then compares its edges with the frame to
        // decide how far the window must grow.
        page->autoSize(m, m);
        return page;
    }
    if (auto* preference = cmCast<GPreference>(entry->getDataObject())) {
        UView* view = preference->createControl(pageRect);
        if (view)
            preference->setShown(true);
        return view;
    }
    return nullptr;
}

// Swaps the page in the frame for that of the viewer's current entry and enlarges the window where
// page or header text need more room. The window is never made smaller here.
void GPreferenceEditor::showPage()
{
    if (currentPage) {
        pageFrame->removeView(currentPage);
        currentPage->release();
        currentPage = nullptr;
    }
    GTreeEntry* entry = viewer ? viewer->getCurrentEntry() : nullptr;
    // Without a selection the first entry that has an object, or a direct child with one, becomes
    // the current entry.
    if (!entry) {
        header->setText("");
        for (GTreeIterator it(tree, kIterAll | kIterRecursive); !it.isDone();) {
            GTreeEntry* e = it.next();
            bool hasPage = e->getDataObject() != nullptr;
            for (GTreeEntry* c = e->getFirstChild(); c && !hasPage; c = c->getNextSibling())
                hasPage = c->getDataObject() != nullptr;
            if (hasPage) {
                viewer->setCurrentEntry(e, false, true);
                break;
            }
        }
        return;
    }
    const int32_t m = UScheme::getDialogMetric("margin");
    int32_t growWidth = 0, growHeight = 0;

    FString path;
    if (tree && tree->getPath(entry, path, '-')) {
        // Drops the first part of the path: "Preferences-Editing-Fonts" has its dash at 11, so 12
        // characters go and "Editing-Fonts" remains. A path without a dash is removed entirely,
        // leaving the header empty.
        const int32_t dash = path.find("-");
        path.remove(0, dash >= 0 ? dash + 1 : path.length());
    }
    header->setText(path.text());
    URect textBounds;
    UScheme* scheme = UScheme::getDialogOrCurrent();
    // Measured with the same font the constructor gave the header, otherwise the width would not
    // match the drawn text.
    UOffscreen::measureStringBounds(scheme ? scheme->getFont(6) : UFont(), path.text(), textBounds);
    if (header->getSize().getWidth() < textBounds.getWidth() + 2 * m)
        growWidth = textBounds.getWidth() + 2 * m - header->getSize().getWidth();

    const URect inside(0, 0, pageFrame->getWidth(), pageFrame->getHeight());
    UView* page = nullptr;
    // Built pages are kept until the dialog closes, so edits in their controls survive a change of
    // folder. The map is keyed by entry pointer, hence the entries must stay in the tree for as
    // long as the dialog is open.
    if (auto found = pages.find(entry); found != pages.end()) {
        page = found->second;
    } else {
        page = buildPage(entry, inside);
        if (!page) {
            const char* text = translateText("Select an entry...");
            page = new ULabel(URect(m, m, m + 10, m + 10), FString(text), ULabel::kLeft, ULabel::kSizeToText);
        }
        pages[entry] = page;
    }
    const uint32_t all = kAttachLeft | kAttachTop | kAttachRight | kAttachBottom;
    // A page attached to all four sides adapts to the frame. Any other page keeps its size and the
    // window grows instead: a page ending at 400 in a frame 340 wide asks for 60 more.
    if ((page->getFlags() & kAttachMask) == all) {
        page->setSize(inside, false);
    } else {
        growWidth = std::max(growWidth, page->getSize().right - inside.getWidth());
        growHeight = std::max(growHeight, page->getSize().bottom - inside.getHeight());
    }
    if (growWidth > 0 || growHeight > 0) {
        UPoint restored;
        getRestoredSize(restored);
        setWindowSize(UPoint(restored.x + std::max(0, growWidth), restored.y + std::max(0, growHeight)));
    }
    // The map keeps the first reference; this second one is matched by the release that follows
    // removeView(). Without it, leaving the page would destroy controls the map still points to.
    page->addRef();
    pageFrame->addView(page);
    currentPage = page;
}

void GPreferenceEditor::applyShown()
{
    forEachPreference(tree, [](GPreference& p) {
        if (p.isShown())
            p.apply();
    });
}

// Picks the same value items as buildPage() does for a folder. An entry with a preference of its
// own resets that one instead, unless it is a value item, in which case nothing happens.
void GPreferenceEditor::resetCurrentPage()
{
    GTreeEntry* entry = viewer ? viewer->getCurrentEntry() : nullptr;
    if (!entry)
        return;
    if (auto* preference = cmCast<GPreference>(entry->getDataObject())) {
        if (!preference->isValueItem())
            preference->resetToDefault();
        return;
    }
    for (GTreeEntry* child = entry->getFirstChild(); child; child = child->getNextSibling())
        if (auto* preference = cmCast<GPreference>(child->getDataObject()); preference && preference->isValueItem())
            preference->resetToDefault();
}

void GPreferenceEditor::update(CmObject* sender, int32_t code)
{
    // Reports from the tree viewer end here whatever their code, and only a change of selection
    // rebuilds the page side.
    if (viewer && sender == viewer) {
        if (code == kChanged)
            showPage();
        return;
    }
    auto* value = cmCast<UValue>(sender);
    if (!value) {
        UModalDialog::update(sender, code);
        return;
    }
    UController* controller = UController::getInstance();
    switch (value->getTag()) {
    // OK (tag 1) and Apply share this path. The order matters for OK: edits must be in the live
    // settings before saveAll() writes those to the pool, the pool is saved after that, and the
    // window closes last.
    case 1:
    case kApplyTag:
        if (controller)
            controller->setWaitCursor(true);
        applyShown();
        if (value->getTag() == 1) {
            if (manager)
                manager->saveAll();
            getDefaultPool()->save(false);
        }
        if (controller)
            controller->setWaitCursor(false);
        if (value->getTag() == 1)
            closeWindow();
        break;
    case -1:
        closeWindow();
        break;
    case kDefaultsTag:
        resetCurrentPage();
        break;
    case kStoreTag:
        if (configurations)
            configurations->storePreset(nullptr);
        break;
    case kRenameTag:
        if (configurations)
            configurations->renamePreset();
        break;
    case kDeleteTag:
        if (configurations)
            configurations->removePreset();
        break;
    case kMarkModeTag:
        setMarkMode(value->getValue() > 0);
        break;
    default:
        UModalDialog::update(sender, code);
        break;
    }
}

// Shows or hides the Store column and switches the manager to marked-only storing along with it.
// Tree and window change by a relative amount, so calls have to alternate between on and off, as
// the check box does.
void GPreferenceEditor::setMarkMode(bool on)
{
    if (!treeView || !viewer)
        return;
    auto* columns = new UColumnList;
    columns->addColumn(treeView->getSize().getWidth(), translateText("Preferences"));
    if (on)
        columns->addColumn(kStoreColumnWidth, translateText("Store"));
    treeView->setColumnList(columns);
    columns->release();
    treeView->showColumnHeader(on);
    // Must follow the column: the informer's cells take clicks only while the open-edit ban is
    // lifted.
    if (informer)
        informer->setOpenEditForbidden(!on);
    if (manager)
        manager->setStoreMarkedOnly(on);
    // Tree and window get the same change, so the page area keeps its width: a window 550 wide
    // becomes 585 and returns to 550 when the mode is switched off.
    const int32_t delta = on ? kStoreColumnWidth : -kStoreColumnWidth;
    URect r = treeView->getSize();
    r.right += delta;
    treeView->setSize(r, true);
    UPoint restored;
    getRestoredSize(restored);
    setWindowSize(UPoint(restored.x + delta, restored.y));
    invalidate();
}

int32_t GPreferenceEditor::notify(FMessage& message)
{
    // The command that opens this dialog closes it when it arrives while the dialog is up.
    // Answering 1 marks the action as handled; other messages go on to the window.
    if (message.isNamed("Interpret"))
        if (auto* action = cmCast<GAction>(message.getObjectAttribute("Action"));
            action && action->getCategory().compare("File") == 0 && action->getName().compare("Preferences") == 0) {
            closeWindow();
            return 1;
        }
    return UWindow::notify(message);
}

// The manager's editor, opened on the remembered page.
void GPreferenceManager::openEditor(const char*)
{
    // The reference from new is held across runModal() and dropped afterwards; the destructor then
    // records the page for the next opening.
    auto* editor = new GPreferenceEditor(this, -1);
    editor->runModal();
    editor->release();
}
