#pragma once
// The open template editors as the main window keeps them: the editors in opening order
// (lstList), each with its tag, its Window-menu item and its entry in the open-templates
// drop-down; the last active one; opening, finding, showing, minimising and restoring them. An
// editor is any QObject that also implements TTemplateEditor (the template window, or a test's).
#include "ucMainState.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>

namespace vx {
class DbConnection;
}

namespace vx::client {

// What the main window asks of a template editor window.
class TTemplateEditor {
public:
    virtual ~TTemplateEditor() = default;

    // Set before the editor is shown: the template it opens (not for a new one), its tag, whether
    // it submits the next job of a chain, and the folder that receives a new template's shortcut
    // (0: the root).
    virtual void setTemplateKey(double iMainCode, double iVerNum) = 0;
    virtual double iMainCode() const = 0;
    virtual double iVerNum() const = 0;
    virtual void setTag(int tag) = 0;
    virtual int tag() const = 0;
    virtual void setSubmitNext(bool bSubmitNext) = 0;
    virtual void setTargetNode(double iTempGrpCode) = 0;

    // The mode the editor read from Open_type while it loaded.
    virtual TMyOpenType openType() const = 0;
    virtual QString caption() const = 0;
    // Gives the editor its name in the open-templates drop-down.
    virtual void SetTemplateList(const QString &caption) = 0;

    virtual void show() = 0;
    virtual void restoreAndShow() = 0;
    virtual void minimize() = 0;
    // The connection of the editor's private copy of the version (its edit buffer); null for an
    // editor without one.
    virtual const vx::DbConnection *EditBufferConnection() const { return nullptr; }
};

// One Window-menu item or drop-down entry.
struct TEditorEntry {
    QString caption;
    int tag = 0;
    QObject *editor = nullptr;
};

class TTemplateEditors {
public:
    // Makes an editor window; it reads state.Open_type while it loads. May return null or raise
    // while the editor builds itself: no editor is then opened.
    using TEditorFactory = std::function<QObject *()>;

    TTemplateEditors(TMainState &state, TEditorFactory factory);

    static TTemplateEditor *editorOf(QObject *window);

    // Runs after an editor was listed or left the list, so that the window showing the Window
    // menu and the drop-down can redraw them.
    std::function<void()> ListChanged;

    // Opens an editor in the mode state.Open_type for the template (ignored for a new one) with
    // the next tag. A listed editor gets a Window-menu item, a drop-down entry (the first entry
    // selected) and the target folder; an unlisted one (the chained submission) is only shown.
    // Null when the editor could not be built.
    QObject *Open(bool listed, bool bSubmitNext, double iMainCode, double iVerNum, double targetFolder);
    // An editor that closes leaves the list, the menu and the drop-down.
    void Remove(QObject *editor);
    // The editor's drop-down entry takes the caption and becomes the selected entry; nothing
    // happens when the editor has no entry.
    void SetTemplateList(QObject *editor, const QString &caption);

    // The open editors of one template, in opening order.
    QList<TTemplateEditor *> EditorsOf(double iMainCode, double iVerNum) const;
    // Restores and shows every open editor of the template; true when there was one.
    bool ShowOpenedTemplate(double iMainCode, double iVerNum);
    // True when any open editor is in the new, edit or submit mode.
    bool AnyEditing() const;
    bool IsEmpty() const { return state_.lstList.isEmpty(); }

    void SetLastactiveConfigForm(int pi_TagID) { state_.iLastActiveConfigForm = pi_TagID; }
    // Restores and shows the first editor with the last active tag.
    void ActivatelastactiveConfigForm();
    // Minimise / restore every open editor; both stop at the first failure.
    void MinimizeTemplateEditors();
    void RestoreTemplateEditors();
    // Restores and shows the editor of the drop-down's first entry, when there is one.
    void ShowLastTemplate();
    // The Window-menu item or drop-down entry chosen: restores and shows its editor.
    void ShowEntry(const TEditorEntry &entry);
    // Where the cascade places `count` editors in opening order: the first at `first`, every
    // next one a caption height and 2 pixels lower and further right than the one before.
    static QList<QPoint> CascadePositions(int count, QPoint first, int captionHeight);

    // The Window menu's items and the drop-down's entries, in order, and the selected entry.
    const QList<TEditorEntry> &WindowMenu() const { return windowMenu_; }
    const QList<TEditorEntry> &TemplatesDropDown() const { return dropDown_; }
    int DropDownIndex() const { return dropDownIndex_; }

private:
    void eachEditorUntilFailure(const std::function<void(TTemplateEditor &)> &step);

    TMainState &state_;
    TEditorFactory factory_;
    QList<TEditorEntry> windowMenu_;
    QList<TEditorEntry> dropDown_;
    int dropDownIndex_ = -1;
};

} // namespace vx::client
