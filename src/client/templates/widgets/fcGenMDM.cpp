/*
 * Runs an import into the edit buffer of the template window that opened this dialog. The first
 * show opens the list of systems on the master-data connection and binds it to the grid; the radio
 * buttons decide the import kind, and with it the caption and visibility of the check box. Import
 * gathers the system id, the kind, a schema name and the target's codes and formats, hands them to
 * TCorvaneImport, and then reopens the sequence query so that the template window follows. The
 * opener must set Ofc_Config before Import is pressed, or the click does nothing.
 */
#include "fcGenMDM.h"
#include "fcConfig.h"

#include "client/common/ucPrompter.h"
#include "client/common/ucQueryDataSet.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/foundation/dmMain.h"
#include "client/foundation/ucWaitWork.h"
#include "client/foundation/widgets/fcPleaseWait.h"
#include "client/shell/ucMainState.h"
#include "client/templates/ucColumnMapping.h"
#include "client/templates/ucCorvaneImport.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vx::client {

Tfc_GenMDM::Tfc_GenMDM(const TShellContext &context, QWidget *parent) : Tfc_base(parent), context_(context)
{
    setObjectName(QStringLiteral("Tfc_GenMDM"));
    setWindowTitle(QStringLiteral(" Import from Corvane "));
    resize(620, 420);
    auto *column = new QVBoxLayout(clientArea());
    dbgrdSystems = new TMyDBGrid(clientArea());
    dbgrdSystems->setObjectName(QStringLiteral("dbgrdSystems"));
    column->addWidget(dbgrdSystems, 1);
    rdImport = new QGroupBox(QStringLiteral(" Corvane TDM "), clientArea());
    rdImport->setObjectName(QStringLiteral("rdImport"));
    auto *items = new QHBoxLayout(rdImport);
    rdParties = new QRadioButton(QStringLiteral(" Parties"), rdImport);
    rdRelationships = new QRadioButton(QStringLiteral(" Relationships"), rdImport);
    rdTransactions = new QRadioButton(QStringLiteral("Actions/Transactions"), rdImport);
    // The three buttons share one handler, run only for the button that comes on: a change of
    // choice fires toggled twice, once for the button going off and once for the one coming on.
    for (QRadioButton *b : {rdParties, rdRelationships, rdTransactions}) {
        items->addWidget(b, 1);
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                rdImportClick();
        });
    }
    column->addWidget(rdImport);
    chCreateTable = new QCheckBox(rdImport);
    chCreateTable->setObjectName(QStringLiteral("chCreateTable"));
    // The layout makes the box a child of the client area, so it stands below the group and not
    // inside it.
    column->addWidget(chCreateTable);
    // Parties are chosen at start: the check box is hidden.
    rdParties->setChecked(true);
    btnGenerate = new QPushButton(QStringLiteral("Import"), BottomPanelBase);
    btnGenerate->setObjectName(QStringLiteral("btnGenerate"));
    btnGenerate->setAutoDefault(false);
    btnGenerate->setFixedSize(85, 25);
    connect(btnGenerate, &QPushButton::clicked, this, [this] { btnGenerateClick(); });
    // A double-click on a system does the same as Import. The button's state is tested here
    // because btnGenerateClick does not look at it, and the button is off while an import runs.
    connect(dbgrdSystems, &QAbstractItemView::doubleClicked, this, [this] {
        if (btnGenerate->isEnabled())
            btnGenerateClick();
    });
    setTabOrder(dbgrdSystems, rdParties);
    setTabOrder(rdParties, chCreateTable);
    setTabOrder(chCreateTable, btnGenerate);
    setTabOrder(btnGenerate, pbtnCloseBase);
}

Tfc_GenMDM::~Tfc_GenMDM()
{
    // The grid lets go of the systems before they are freed.
    dbgrdSystems->SetDataSet(nullptr);
}

QObject *Tfc_GenMDM::ofcConfig() const { return Ofc_Config_.data(); }

// An object of another class becomes null here, and btnGenerateClick then returns at once.
void Tfc_GenMDM::setOfcConfig(QObject *window) { Ofc_Config_ = qobject_cast<Tfc_Config *>(window); }

// The numbers are cast straight to TCorvaneImportKind, so they must stay equal to that enum's
// values. With neither of the tested buttons on, the answer is 0.
int Tfc_GenMDM::ImportIndex() const
{
    return rdRelationships->isChecked() ? 1 : rdTransactions->isChecked() ? 2 : 0;
}

// Any index other than 1 or 2 chooses parties. A change of choice fires toggled, so rdImportClick
// updates the check box without a call here.
void Tfc_GenMDM::SetImportIndex(int index)
{
    (index == 1 ? rdRelationships : index == 2 ? rdTransactions : rdParties)->setChecked(true);
}

void Tfc_GenMDM::rdImportClick()
{
    const auto kind = TCorvaneImportKind(ImportIndex());
    chCreateTable->setText(TCorvaneImport::CreateTableCaption(kind));
    chCreateTable->setVisible(kind != TCorvaneImportKind::Parties);
}

void Tfc_GenMDM::resizeEvent(QResizeEvent *event)
{
    Tfc_base::resizeEvent(event);
    // The base has to place Close first, as Import is measured from it: with Close at x 500,
    // Import is 85 wide and goes to 500 - 85 - 6 = 409.
    btnGenerate->move(pbtnCloseBase->x() - btnGenerate->width() - 6, pbtnCloseBase->y());
}

void Tfc_GenMDM::showEvent(QShowEvent *event)
{
    Tfc_base::showEvent(event);
    // A window can be shown again, for example after being minimized; the query and the columns
    // are set up only once.
    if (opened_)
        return;
    opened_ = true;
    if (context_.state) {
        dbgrdSystems->setStyleSheet(
            QStringLiteral("QHeaderView::section { background-color: %1; color: %2; }")
                .arg(context_.state->FirstSchemGridTopColor.name(), context_.state->FirstSchemGridFontColor.name()));
    }
    if (!context_.dm || !context_.dm->dbMDM)
        return;
    try {
        qry_MTDSystems = std::make_unique<TQueryDataSet>(*context_.dm->dbMDM);
        qry_MTDSystems->SetSQL(TCorvaneQueries::qry_MTDSystems);
        qry_MTDSystems->Open();
        dbgrdSystems->SetDataSet(qry_MTDSystems.get());
        // This is a copy of the grid's columns, taken after the query is bound; the changes below
        // count only once SetColumns hands it back.
        std::vector<TGridColumnInfo> columns = dbgrdSystems->Columns();
        for (TGridColumnInfo &c : columns) {
            // Upper case makes the match independent of the case in which the database reports its
            // field names.
            const QString field = c.FieldName.toUpper();
            c.Visible = field == u"SYSTEM_NAME" || field == u"QV_TEMPLATE_NAME";
            if (field == u"SYSTEM_NAME") {
                c.Title = QStringLiteral("Corvane Registered System");
                c.Width = 280;
            } else if (field == u"QV_TEMPLATE_NAME") {
                c.Title = QStringLiteral("Source Template");
                c.Width = 280;
            }
        }
        dbgrdSystems->SetColumns(columns);
    } catch (const std::exception &e) {
        DisplayErrorBox(QString::fromUtf8(e.what()));
    }
    dbgrdSystems->setFocus();
}

void Tfc_GenMDM::btnGenerateClick()
{
    if (!Ofc_Config_ || !context_.dm || !context_.dm->dbMDM)
        return;
    TConfigSession &session = Ofc_Config_->Session();
    const auto kind = TCorvaneImportKind(ImportIndex());
    // SYSTEM_ID is read from the query's current row, although its column is hidden in the grid.
    // With no row to read, the import receives an invalid QVariant.
    const QVariant systemId = qry_MTDSystems && !qry_MTDSystems->IsEmpty() && !qry_MTDSystems->Eof()
                                  ? qry_MTDSystems->Value(QStringLiteral("SYSTEM_ID"))
                                  : QVariant();
    QString schema;
    // The schema is asked before anything is disabled or resized, so backing out here leaves the
    // window as it was.
    if (kind != TCorvaneImportKind::Parties && !TCorvaneImport::AskSchemaName(schema))
        return;
    const Tuc_Config &store = session.uc_Config();
    const TCorvaneTarget target{store.iMainCode, store.iVerNum_Current, SDBTYPE, Ofc_Config_->DestDateFormat(),
                                Ofc_Config_->DestTimeFormat()};
    // Kept before the window is shrunk below, because a failed import has to bring the window back
    // at its old place and size.
    const QRect geometryBefore = geometry();
    setEnabled(false);
    btnGenerate->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    resize(0, 0);
    Tdm_main &dm = *context_.dm;
    TCorvaneImport import(session.EditBuffer(), *dm.dbMDM, target,
                          [&dm](const QString &counter) { return qint64(dm.get_sequence(counter)); });
    // Used after success and after failure alike, since a failed import may already have added
    // sequences.
    const auto followAgain = [&] {
        // The template window's lists show what was added, from the first sequence.
        TQueryDataSet &cfg = session.qry_Imp_Cfg();
        cfg.Close();
        cfg.Open();
        cfg.First();
        session.OpenDestTblSrcFlds(false);
    };
    try {
        // The rows go into the template window's buffer on this thread (its connections belong
        // here); the wait form shows while they are written.
        CreatePleaseWait().CallBack(this, [&](TWaitWorkContext &work) {
            work.OnMainThread([&] { import.Run(kind, systemId, schema, chCreateTable->isChecked()); });
        });
    } catch (const std::exception &e) {
        // The wait cursor goes and the lists are reloaded before the error box opens, so the
        // person reads the message over up-to-date lists.
        QApplication::restoreOverrideCursor();
        try {
            followAgain();
        } catch (const std::exception &) {
            // The import's own error is the one the person is shown.
        }
        // The window is given its size back so that the person sees it again.
        setGeometry(geometryBefore);
        setEnabled(true);
        btnGenerate->setEnabled(true);
        DisplayErrorBox(QString::fromUtf8(e.what()));
        return;
    }
    followAgain();
    QApplication::restoreOverrideCursor();
    close();
}

} // namespace vx::client
