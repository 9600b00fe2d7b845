/*
 * Builds a row of optional label, text field and optional browse button around one path and one
 * text value. The field edits the value directly; the view is the value's dependent, so an edit
 * arrives in update, where takeText turns it into the path or restores the old text. The button
 * targets the view too and leads to browse, whose result goes back through applyPath. Path and
 * value are both held by reference and are never null after construction.
 */
#include "framework/gui/controls/UPathSelectorView.h"

#include "framework/core/FFileType.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/controls/UFileSelector.h"
#include "framework/gui/controls/ULabel.h"
#include "framework/gui/controls/UTextEdit.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UScheme.h"
#include "framework/persistence/FNFileSystem.h"

namespace {

constexpr int32_t kSelectorFieldStyle = 0x81, kSelectorAltFieldStyle = 0x89;
constexpr int32_t kSelectorButtonType = 0;
constexpr int32_t kSelectorAlignLeft = 1;

FString selectorTextOf(const UValue* value)
{
    FString text;
    if (value)
        value->toString(text);
    return text;
}

} // namespace

UPathSelectorView::UPathSelectorView(const URect& size, int32_t f, FNPath* given, const char* label,
                                     const char* buttonTitle, UValue* value)
    : UView(size, FString()), flags(f)
{
    fileTypes.setOwnership(CmContainer::kOwned);
    const int16_t kind = isFolderMode() ? kPathFolder : kPathFile;
    // A given value takes precedence: the path is made from its text and the path argument is not
    // used. Without one, the given path is shared, not copied, so later edits change the caller's
    // object.
    if (value) {
        value->addRef();
        textValue = value;
        const FString text = selectorTextOf(value);
        path = text.isEmpty() ? new FNPath(kind) : new FNPath(text.text(), kind);
    } else {
        textValue = new UStringValue();
        if (given)
            given->addRef();
        path = given ? given : new FNPath(kind);
    }
    // Runs before the view becomes a dependent, so this first text does not return through update.
    applyPath();
    textValue->addDependent(this);
    layout(label, buttonTitle);
}

UPathSelectorView::UPathSelectorView(const UPathSelectorView& other)
    : UView(other), flags(other.flags), path(other.path), textValue(other.textValue), fileTypes(other.fileTypes)
{
    // The copy starts without sub-views: the original's button is not ours to reach.
    path->addRef();
    // The copy shares path and value with the original, and as a dependent of the same value it
    // follows edits made through either view.
    textValue->addRef();
    textValue->addDependent(this);
}

UPathSelectorView::~UPathSelectorView()
{
    // Must precede the release: others may keep the value alive, and it would go on notifying a
    // destroyed view.
    textValue->removeDependent(this);
    textValue->release();
    path->release();
}

void UPathSelectorView::layout(const char* label, const char* buttonTitle)
{
    UScheme* scheme = getScheme();
    // Without a scheme these measures are all 0, and no button is made either.
    const int32_t margin = scheme ? scheme->getMetric(0) : 0;
    const int32_t buttonHeight = scheme ? scheme->getMetric(1) : 0;
    const int32_t fieldHeight = scheme ? scheme->getMetric(3) : 0;
    const int32_t width = getWidth();
    URect field(0, 0, width, fieldHeight);
    if (label) {
        auto* l = new ULabel(URect(0, 0, 10, fieldHeight), FString(label), kSelectorAlignLeft, ULabel::kSizeToText);
        l->autoSize(0, 0);
        const URect r = l->getSize();
        addView(l);
        if (flags & kLabelAbove) {
            field.top = margin / 2 + r.bottom;
            field.left = 0;
        } else {
            // Beside the label, the field begins one margin after it: a label ending at 60 and a
            // margin of 8 give 68.
            field.left = r.right + margin;
            field.top = 0;
        }
    }
    if (buttonTitle && scheme) {
        if (UControl* button = scheme->createControl(kSelectorButtonType, URect(), 0, nullptr, buttonTitle)) {
            button->autoSize(0, 0);
            const int32_t w = button->getSize().getWidth(), h = button->getSize().getHeight();
            // The button sits against the right edge and the field ends one margin before it. With
            // a width of 300, a button of 70 and a margin of 8, the button spans 230 to 300 and
            // the field ends at 222.
            button->setSize(URect(width - w, field.top, width, field.top + h), false);
            button->setTarget(this, kBrowseTag);
            button->setAttachment(kAttachRight);
            addView(button);
            button->enable(textValue->isEnabled());
            browseButton = button;
            field.right = button->getSize().left - margin;
        }
    }
    field.bottom = field.top + fieldHeight;
    // Centres a field lower than the button beside it: heights of 18 and 24 move it down by 3. The
    // button was placed before this and stays put.
    if (browseButton && fieldHeight < buttonHeight)
        field.offset(0, (buttonHeight - fieldHeight) / 2);
    const int32_t style = (flags & kAltFieldStyle) ? kSelectorAltFieldStyle : kSelectorFieldStyle;
    // The field works on the view's own value, which is how typing reaches update.
    auto* edit = new UTextEdit(field, style, textValue, FString(), 0);
    edit->setTextAlignment(kSelectorAlignLeft);
    // Attached at both sides, the field takes up a change of width while the button keeps to the
    // right.
    edit->setAttachment(kAttachLeft | kAttachRight);
    addView(edit);
}

bool UPathSelectorView::isPathEnabled() { return textValue->isEnabled(); }

bool UPathSelectorView::hasPath() const { return !path->getFullPathText().isEmpty(); }

void UPathSelectorView::setPath(FNPath* newPath)
{
    // Null is ignored and the old path stays, so the other methods can use the path unchecked.
    if (!newPath)
        return;
    if (newPath != path) {
        newPath->addRef();
        path->release();
        path = newPath;
    }
    // Runs for the same path too, so a path altered in place can be shown again.
    applyPath();
}

void UPathSelectorView::applyPath()
{
    textValue->getIValue2()->setText(path->getFullPathText().text());
    changed(kChanged);
}

bool UPathSelectorView::itemExists(FNPath* candidate) const
{
    FNFileSystem* fs = FNFileSystem::instance();
    // With no file system a must-exist view accepts nothing.
    if (!fs || !candidate)
        return false;
    return isFolderMode() ? fs->folderExists(candidate) : fs->exists(candidate);
}

bool UPathSelectorView::isPathAcceptable(FNPath* candidate) const
{
    return !(flags & kMustExist) || itemExists(candidate);
}

void UPathSelectorView::takeText()
{
    const FString text = selectorTextOf(textValue);
    const int16_t kind = isFolderMode() ? kPathFolder : kPathFile;
    auto* typed = text.isEmpty() ? new FNPath(kind) : new FNPath(text.text(), kind);
    if (!(flags & kMustExist) || itemExists(typed))
        path->assign(*typed);
    else
        textValue->getIValue2()->setText(path->getFullPathText().text());
    typed->release();
}

// Stores a copy on the heap, which the container frees because it owns its elements.
void UPathSelectorView::addFileType(const FFileType& type) { fileTypes.add(new FFileType(type)); }

void UPathSelectorView::setPathEnabled(bool state)
{
    textValue->getIValue2()->setEnabled(state);
    if (browseButton)
        browseButton->enable(state);
}

void UPathSelectorView::autoSize(int32_t h, int32_t v)
{
    // The flag is cleared afterwards whatever it was before, so it does not outlast this call.
    setFlag(kNoAutoLayout, true);
    UView::autoSize(h, v);
    setFlag(kNoAutoLayout, false);
}

void UPathSelectorView::update(CmObject* sender, int32_t code)
{
    // The value's enabled state can change along with its text, so the button is matched to it
    // before the text is taken.
    if (sender == textValue && code == kChanged) {
        if (browseButton)
            browseButton->enable(textValue->isEnabled());
        takeText();
        changed(kChanged);
        return;
    }
    // Other senders count only as the browse button: a value with the browse tag, and non-zero so
    // that its reset to 0 is ignored.
    if (auto* v = cmCast<UValue>(sender); v && v->getValue() != 0 && v->getIValue2()->getTag() == kBrowseTag)
        browse();
}

void UPathSelectorView::browse()
{
    takeText();
    const bool mustExist = flags & kMustExist;
    int32_t kind;
    // Two flags choose among four dialogs: a file that must exist is opened, otherwise saved to; a
    // folder that must exist is selected, otherwise it may be created.
    if (flags & kFileKind)
        kind = mustExist ? UFileSelector::kOpenFile : UFileSelector::kSaveFile;
    else
        kind = mustExist ? UFileSelector::kSelectFolder : UFileSelector::kCreateFolder;
    // Keeps the view while the dialog's loop runs.
    addRef();
    auto* selector = new UFileSelector(kind, nullptr, &fileTypes, 0, path);
    if (UWindow* window = getWindow())
        selector->setParentWindow(window);
    if (selector->run() > 0)
        if (FNPath* chosen = selector->getPath(0)) {
            // Copied while the selector is still alive, since the chosen path is not referenced
            // here.
            path->assign(*chosen);
            applyPath();
        }
    selector->release();
    // May be the last reference, so it stays the final statement.
    release();
}
