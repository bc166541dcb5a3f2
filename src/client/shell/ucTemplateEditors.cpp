/*
 * Keeps the list of open editor windows in step with a Window menu and a drop-down, which hold
 * their own entries for the same windows. Open builds a window through the factory, enters a
 * listed one in all three and shows it; Remove takes it out of all three. Both run ListChanged
 * once the three agree. The methods that find editors walk the shared lstList and skip windows
 * that do not implement TTemplateEditor.
 */
#include "ucTemplateEditors.h"

namespace vx::client {

TTemplateEditors::TTemplateEditors(TMainState &state, TEditorFactory factory)
    : state_(state), factory_(std::move(factory))
{
}

TTemplateEditor *TTemplateEditors::editorOf(QObject *window)
{
    // QObject and TTemplateEditor are unrelated types, so a run-time cast is needed to cross
    // between them; it gives null for a null window and for one that is no editor.
    return dynamic_cast<TTemplateEditor *>(window);
}

QObject *TTemplateEditors::Open(bool listed, bool bSubmitNext, double iMainCode, double iVerNum, double targetFolder)
{
    QObject *window = nullptr;
    try {
        window = factory_ ? factory_() : nullptr;
    } catch (...) {
        // An editor that fails while it builds itself is not opened.
        window = nullptr;
    }
    TTemplateEditor *editor = editorOf(window);
    if (!editor)
        return nullptr;
    if (state_.Open_type != mytNew)
        editor->setTemplateKey(iMainCode, iVerNum);
    editor->setTag(state_.iTag);
    editor->setSubmitNext(bSubmitNext);
    if (listed) {
        state_.lstList.append(window);
        windowMenu_.append({editor->caption(), state_.iTag, window});
        // The counter moves on for a listed editor alone: with iTag at 5 this editor keeps 5 and
        // the next gets 6, while an unlisted one leaves 5 to be used again.
        ++state_.iTag;
        dropDown_.append({editor->caption(), editor->tag(), window});
        dropDownIndex_ = 0;
        editor->setTargetNode(targetFolder);
    }
    editor->SetTemplateList(editor->caption());
    if (listed && ListChanged)
        ListChanged();
    editor->show();
    return window;
}

void TTemplateEditors::Remove(QObject *editor)
{
    state_.lstList.removeAll(editor);
    const auto isEditor = [editor](const TEditorEntry &e) { return e.editor == editor; };
    windowMenu_.removeIf(isEditor);
    dropDown_.removeIf(isEditor);
    // With three entries and index 2, removing one leaves two, so the index falls back to 0; with
    // none left it becomes -1.
    if (dropDownIndex_ >= dropDown_.size())
        dropDownIndex_ = dropDown_.isEmpty() ? -1 : 0;
    if (ListChanged)
        ListChanged();
}

void TTemplateEditors::SetTemplateList(QObject *editor, const QString &caption)
{
    for (int i = 0; i < dropDown_.size(); ++i) {
        if (dropDown_[i].editor != editor)
            continue;
        if (dropDown_[i].caption == caption && dropDownIndex_ == i)
            return;
        dropDown_[i].caption = caption;
        dropDownIndex_ = i;
        if (ListChanged)
            ListChanged();
        return;
    }
}

QList<TTemplateEditor *> TTemplateEditors::EditorsOf(double iMainCode, double iVerNum) const
{
    QList<TTemplateEditor *> out;
    for (QObject *window : state_.lstList)
        if (TTemplateEditor *e = editorOf(window); e && e->iMainCode() == iMainCode && e->iVerNum() == iVerNum)
            out.append(e);
    return out;
}

bool TTemplateEditors::ShowOpenedTemplate(double iMainCode, double iVerNum)
{
    // EditorsOf returns a list of its own, so showing a window cannot disturb this walk if lstList
    // changes meanwhile.
    const QList<TTemplateEditor *> open = EditorsOf(iMainCode, iVerNum);
    for (TTemplateEditor *e : open)
        e->restoreAndShow();
    return !open.isEmpty();
}

bool TTemplateEditors::AnyEditing() const
{
    for (QObject *window : state_.lstList)
        if (TTemplateEditor *e = editorOf(window); e && e->openType() != mytView)
            return true;
    return false;
}

void TTemplateEditors::ActivatelastactiveConfigForm()
{
    for (QObject *window : state_.lstList)
        if (TTemplateEditor *e = editorOf(window); e && e->tag() == state_.iLastActiveConfigForm) {
            e->restoreAndShow();
            return;
        }
}

void TTemplateEditors::eachEditorUntilFailure(const std::function<void(TTemplateEditor &)> &step)
{
    try {
        for (QObject *window : state_.lstList)
            if (TTemplateEditor *e = editorOf(window))
                step(*e);
    } catch (...) {
        // The first editor that fails ends the round; the rest stay as they are.
    }
}

void TTemplateEditors::MinimizeTemplateEditors()
{
    eachEditorUntilFailure([](TTemplateEditor &e) { e.minimize(); });
}

void TTemplateEditors::RestoreTemplateEditors()
{
    eachEditorUntilFailure([](TTemplateEditor &e) { e.restoreAndShow(); });
}

void TTemplateEditors::ShowLastTemplate()
{
    if (!dropDown_.isEmpty())
        ShowEntry(dropDown_.first());
}

void TTemplateEditors::ShowEntry(const TEditorEntry &entry)
{
    if (TTemplateEditor *e = editorOf(entry.editor); e && state_.lstList.contains(entry.editor))
        e->restoreAndShow();
}

QList<QPoint> TTemplateEditors::CascadePositions(int count, QPoint first, int captionHeight)
{
    QList<QPoint> out;
    // With a caption height of 20 the step is 22, so from (0, 0) the editors land at 0, 22 and 44
    // on both axes; a count of 0 gives an empty list.
    const int step = captionHeight + 2;
    for (int i = 0; i < count; ++i)
        out << first + QPoint(i * step, i * step);
    return out;
}

} // namespace vx::client
