/*
 * Shows the notes of a template in a plain text editor and hands changed text back to the caller's
 * template row. showEvent loads the text and puts a browsing row into edit state unless the
 * template is only viewed. Save and a Yes on closing both go through keepNotes, which writes to
 * the row but does not post it.
 */
#include "fcTemplateNotes.h"

#include "client/common/ucPrompter.h"
#include "client/foundation/dmMain.h"
#include "client/foundation/ucTemplateStore.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vx::client {

Tfc_TemplateNotes::Tfc_TemplateNotes(TTemplateDialogCaller &caller, Tdm_main &dm, QWidget *parent)
    : TClosingStepForm(parent), caller_(caller), dm_(dm)
{
    setObjectName(QStringLiteral("fc_TemplateNotes"));
    StatusBarBase->hide();
    setWindowTitle(QStringLiteral("Template Notes"));
    auto *column = new QVBoxLayout(clientArea());
    column->setContentsMargins(8, 8, 8, 4);
    memNotes = new QPlainTextEdit(clientArea());
    memNotes->setObjectName(QStringLiteral("memNotes"));
    memNotes->setLineWrapMode(QPlainTextEdit::NoWrap);
    memNotes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memNotes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    column->addWidget(memNotes);
    btnSave = new QPushButton(QStringLiteral("Save"), BottomPanelBase);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setFixedSize(85, 25);
    btnSave->setAutoDefault(false);
    resize(560, 380);

    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    setTabOrder(memNotes, btnSave);
    setTabOrder(btnSave, pbtnCloseBase);
}

// Also false when the caller has no row set, so code behind this check may use the pointer.
bool Tfc_TemplateNotes::rowEditing() const
{
    const TQueryDataSet *main = caller_.qry_IMP_MAIN();
    return main && (main->State() == TDataSetState::Edit || main->State() == TDataSetState::Insert);
}

void Tfc_TemplateNotes::showEvent(QShowEvent *event)
{
    TClosingStepForm::showEvent(event);
    btnSave->move(pbtnCloseBase->x() - btnSave->width() - 6, pbtnCloseBase->y());
    // A spontaneous show comes from the window system, for example after minimising. Loading again
    // then would overwrite typed text with the row's.
    if (event->spontaneous())
        return;
    TQueryDataSet *main = caller_.qry_IMP_MAIN();
    memNotes->setPlainText(main ? main->Text(QStringLiteral("sNotes")) : QString());
    if (caller_.Open_type() == mytView) {
        memNotes->setReadOnly(true);
        btnSave->hide();
        // A row already in edit or insert state is left as it is.
        setWindowTitle(windowTitle() + QStringLiteral(" (Read Only)"));
    } else if (main && main->State() == TDataSetState::Browse) {
        main->Edit();
    }
    memNotes->setFocus();
}

// Unchanged text returns early, so TemplateChanged is called only for a real difference.
void Tfc_TemplateNotes::keepNotes()
{
    if (!rowEditing())
        return;
    TQueryDataSet &main = *caller_.qry_IMP_MAIN();
    const QString text = memNotes->toPlainText();
    if (text == main.Text(QStringLiteral("sNotes")))
        return;
    // Posted with the template by the window's Save.
    main.SetFieldValue(main.FieldIndex(QStringLiteral("sNotes")), text);
    caller_.TemplateChanged();
}

void Tfc_TemplateNotes::btnSaveClick()
{
    keepNotes();
    CloseDone();
}

// Closes without a question when there is nothing to keep. Yes keeps the text, No drops it, and
// another answer returns false.
bool Tfc_TemplateNotes::CloseStep()
{
    if (!rowEditing() || memNotes->toPlainText() == caller_.qry_IMP_MAIN()->Text(QStringLiteral("sNotes")))
        return true;
    const int answer = Tuc_Config(dm_, *dm_.dbMain).CloseWithoutSave(false);
    if (answer == mrYes)
        keepNotes();
    return answer == mrYes || answer == mrNo;
}

} // namespace vx::client
