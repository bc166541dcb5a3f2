/*
 * Edits the test value of a single source column as plain text. The constructor loads the value
 * from the current row of the caller's column list, and OK writes it back to that same row. The
 * list is held by reference, so it must outlive the dialog and must not move to another row while
 * the dialog is open.
 */
#include "fcSrcFldTestVal.h"

#include "client/common/ucPrompter.h"
#include "client/common/ucQueryDataSet.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx::client {

Tfc_SrcFldTestVal::Tfc_SrcFldTestVal(TQueryDataSet &columns, const QString &columnName, QWidget *parent)
    : QDialog(parent), columns_(columns)
{
    setObjectName(QStringLiteral("fc_SrcFldTestVal"));
    setWindowTitle(QStringLiteral("Source Field:") + QStringLiteral(" [ ") + columnName + QStringLiteral(" ]"));
    resize(420, 220);
    auto *layout = new QVBoxLayout(this);
    dbmMemo = new QPlainTextEdit(this);
    dbmMemo->setObjectName(QStringLiteral("dbmMemo"));
    // A test value may hold tabs.
    dbmMemo->setTabChangesFocus(false);
    dbmMemo->setPlainText(columns_.Text(QStringLiteral("SFLDDEFVALUE")));
    layout->addWidget(dbmMemo);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    for (QPushButton *b : {btnOk, btnClose}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &Tfc_SrcFldTestVal::btnOkClick);
    // Close goes straight to reject, so bRefreshValues stays false and the row is untouched.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

// Posts the value only if it differs from the row's, so an unchanged text never puts the list into
// edit state. If posting throws, the pending edit is cancelled before the error is shown, and the
// dialog stays open for another try.
void Tfc_SrcFldTestVal::btnOkClick()
{
    const QString value = dbmMemo->toPlainText();
    if (value != columns_.Text(QStringLiteral("SFLDDEFVALUE"))) {
        try {
            columns_.Edit();
            columns_.SetFieldValue(columns_.FieldIndex(QStringLiteral("SFLDDEFVALUE")), value);
            columns_.Post();
        } catch (const std::exception &e) {
            // The value stays typed; the editor is not told to reload.
            if (columns_.State() != TDataSetState::Browse)
                columns_.Cancel();
            DisplayErrorBox(QString::fromUtf8(e.what()));
            return;
        }
    }
    // Set before accept so that the caller finds it once the dialog returns. It is set for an
    // unchanged value too.
    bRefreshValues = true;
    accept();
}

} // namespace vx::client
