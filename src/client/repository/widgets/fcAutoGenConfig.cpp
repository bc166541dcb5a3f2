/*
 * Asks for an SQL statement in a dialog and keeps the answer both in the window and in the shell
 * state. Both copies are emptied at each show and filled only by OK, so a caller reads them after
 * the dialog has closed and takes an empty text as no answer.
 */
#include "fcAutoGenConfig.h"

#include "client/shell/ucMainState.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx::client {

Tfc_AutoGenConfig::Tfc_AutoGenConfig(const TShellContext &context, QWidget *parent)
    : Tfc_base(parent), context_(context)
{
    setObjectName(QStringLiteral("fc_AutoGenConfig"));
    setWindowTitle(QStringLiteral("SQL Statement"));
    // Qt::CustomizeWindowHint drops the default title bar buttons, so only the title is left.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(560, 300);
    auto *column = new QVBoxLayout(clientArea());
    edtStatement = new QPlainTextEdit(clientArea());
    edtStatement->setObjectName(QStringLiteral("edtStatement"));
    column->addWidget(edtStatement, 1);
    auto *row = new QHBoxLayout();
    row->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("OK"), clientArea());
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setAutoDefault(false);
    row->addWidget(btnOK);
    column->addLayout(row);
    pbtnCloseBase->setText(QStringLiteral("Cancel"));
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
}

void Tfc_AutoGenConfig::showEvent(QShowEvent *event)
{
    Tfc_base::showEvent(event);
    // Reset at each show, not in the constructor, so that a dialog shown again cannot hand back
    // its earlier answer.
    edtStatement->setPlainText(QStringLiteral("SELECT * FROM _TableName_"));
    statement_.clear();
    if (context_.state)
        context_.state->sGeneral.clear();
}

void Tfc_AutoGenConfig::btnOKClick()
{
    statement_ = edtStatement->toPlainText();
    if (context_.state)
        context_.state->sGeneral = statement_;
    close();
}

} // namespace vx::client
