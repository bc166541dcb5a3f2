/*
 * Edits one data folder whose row the opener has already put into insert or edit. ReadRow() fills
 * the fields from that row, and SaveRow(), RowPending() and CancelRow() are the hooks through
 * which the base dialog saves or drops it. Changes are tracked in bDataChanged, which code that
 * sets a field on the user's behalf must set itself.
 */
#include "fcDirDet.h"

#include "RefListUi.h"

#include "client/common/widgets/fcFindRecord.h"
#include "client/common/widgets/fcSelect.h"
#include "client/refdata/ucDataFolders.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace vx::client {

Tfc_DirDet::Tfc_DirDet(Tdm_main &dm, TDataFolders &folders, QWidget *parent)
    : TCatalogueDialog(dm, QStringLiteral("File Folder Maintenance"), true, parent), folders_(folders)
{
    resize(620, 250);
    dbeDirname = AddEdit("dbeDirname", QStringLiteral("Folder Name"), 30);
    dbeServerPath = AddEdit("dbeServerPath", QStringLiteral("Execution File Path"), 256);
    // Built by hand because it shares its form row with a button. It therefore needs its own
    // length limit, focus entry and change tracking. textEdited reports typing but not setText(),
    // so filling the field in ReadRow() does not count as a change.
    dbeClientPath = new QLineEdit(clientArea());
    dbeClientPath->setObjectName(QStringLiteral("dbeClientPath"));
    dbeClientPath->setMaxLength(256);
    connect(dbeClientPath, &QLineEdit::textEdited, this, [this] { bDataChanged = true; });
    btnClientPath = new QToolButton(clientArea());
    btnClientPath->setObjectName(QStringLiteral("btnClientPath"));
    btnClientPath->setText(QStringLiteral("..."));
    auto *clientRow = new QHBoxLayout();
    clientRow->addWidget(dbeClientPath, 1);
    clientRow->addWidget(btnClientPath);
    Form()->addRow(QStringLiteral("Design File Path"), clientRow);
    FocusOn(QStringLiteral("Design File Path"), dbeClientPath);
    DBEdit4 = AddEdit("DBEdit4", QStringLiteral("Description"), 100);
    dbProcSvr = new QComboBox(clientArea());
    dbProcSvr->setObjectName(QStringLiteral("dbProcSvr"));
    dbProcSvr->addItems(folders_.ProcessingServers());
    dbProcSvr->setStyleSheet(QStringLiteral("QComboBox { background: white; }"));
    btnProcSvr = new QToolButton(clientArea());
    btnProcSvr->setObjectName(QStringLiteral("btnProcSvr"));
    btnProcSvr->setText(QStringLiteral("..."));
    auto *serverRow = new QHBoxLayout();
    serverRow->addWidget(dbProcSvr, 1);
    serverRow->addWidget(btnProcSvr);
    Form()->addRow(QStringLiteral("Processing Server"), serverRow);
    FocusOn(QStringLiteral("Processing Server"), dbProcSvr);
    // activated is sent for a user's choice only, not for setCurrentIndex(), so loading the row
    // leaves bDataChanged alone.
    connect(dbProcSvr, &QComboBox::activated, this, [this] { bDataChanged = true; });
    connect(btnClientPath, &QToolButton::clicked, this, [this] { btnClientPathClick(); });
    connect(btnProcSvr, &QToolButton::clicked, this, [this] { btnProcSvrClick(); });
    // Comes last because it writes to the widgets created above and looks the server up in the
    // filled box.
    ReadRow();
}

void Tfc_DirDet::ReadRow()
{
    const TFolderFields f = folders_.Current();
    dbeDirname->setText(f.sDirName);
    dbeServerPath->setText(f.sPath);
    dbeClientPath->setText(f.sClientPath);
    DBEdit4->setText(f.sDescription);
    // A server no longer registered is still shown as the row holds it.
    if (!f.sProcSvr.isEmpty() && dbProcSvr->findText(f.sProcSvr) < 0)
        dbProcSvr->addItem(f.sProcSvr);
    // If the row has no server and the box no empty item, findText() gives -1 and the box shows no
    // selection rather than the first server.
    dbProcSvr->setCurrentIndex(dbProcSvr->findText(f.sProcSvr));
}

TRefOutcome Tfc_DirDet::SaveRow(bool add)
{
    // The values are matched by position and are all strings, so the compiler would not notice two
    // swapped. The description comes before the paths here, unlike in the form.
    return folders_.Save({dbeDirname->text(), dbProcSvr->currentText(), DBEdit4->text(), dbeServerPath->text(),
                          dbeClientPath->text()},
                         add);
}

bool Tfc_DirDet::RowPending() const
{
    return folders_.Pending();
}

void Tfc_DirDet::CancelRow()
{
    folders_.Cancel();
}

void Tfc_DirDet::btnClientPathClick(QString folder)
{
    if (folder.isEmpty())
        folder = PickFolder(this);
    if (folder.isEmpty())
        return;
    dbeClientPath->setText(folder);
    // setText() does not send textEdited, so the change is recorded by hand.
    bDataChanged = true;
}

void Tfc_DirDet::btnProcSvrClick()
{
    // Borrows the data module's general query, closing whatever it held; a caller must not rely on
    // its earlier contents afterwards. The alias Processing_Server is the column name the picker's
    // data set carries.
    TQueryDataSet &general = *dm_.qry_General;
    general.Close();
    general.SetSQL(QStringLiteral("select sProcSvr as Processing_Server from Sys_Proc_Svr "));
    general.Open();
    Tfc_FindRecord findRecord;
    Tfc_Select select(general, findRecord, this);
    select.setWindowTitle(QStringLiteral("Processing Servers"));
    select.resize(300, select.height());
    select.exec();
    // "Clear" answers "0": only a registered server is taken.
    const int index = dbProcSvr->findText(select.sColumn_1);
    if (select.sColumn_1.isEmpty() || index < 0)
        return;
    // With the servers A and B in the box, picking B finds index 1 and selects it. As no activated
    // signal follows, bDataChanged is set here.
    dbProcSvr->setCurrentIndex(index);
    bDataChanged = true;
}

} // namespace vx::client
