#pragma once
// What the find and the replace dialog share: a borderless window on top of the others with a
// coloured title panel that moves it and a close panel; "Find what:" and the two option boxes;
// the editor it searches and the editor window that bound it; the search itself.
#include "client/common/widgets/CodeEditor.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace vx::client {

class TFindDialogBase : public QDialog {
    Q_OBJECT
public:
    // The editor to search and the editor window that shows it (set on each of its activations).
    QPointer<CodeEditor> OBCEditor;
    QPointer<QWidget> OCaller;
    bool bFirstSearch = true;
    bool bFirstShow = true;

    QLabel *pnlTitle;
    QLabel *pnlClose;
    QLineEdit *edtText;
    QCheckBox *chkWHoleWord;
    QCheckBox *chkCase;

    // "Find", "Find Next" and Enter in "Find what:".
    void Find();
    // The search options of this dialog's next search.
    TSearchOptions SearchOptions() const;

protected:
    TFindDialogBase(const QString &caption, const QString &title, bool replaceDialog);
    // The other dialog, closed when this one becomes active.
    virtual TFindDialogBase *Other() const = 0;
    QGridLayout *fieldsLayout() const { return fields_; }
    QVBoxLayout *buttonsLayout() const { return buttons_; }

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeOnFirstShow();
    void setClosePanelHot(bool hot);

    bool replaceDialog_;
    QGridLayout *fields_;
    QVBoxLayout *buttons_;
    QPoint dragOffset_;
    bool dragging_ = false;
};

// Binds both dialogs to an editor window and its editor (the window's activation), and closes
// both (the window's closing).
void BindFindDialogs(QWidget *caller, CodeEditor *editor);
void CloseFindDialogs();

} // namespace vx::client
