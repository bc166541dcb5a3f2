/*
 * Shows the validation rules of a sequence's source columns, or of one destination table's
 * columns, in a read-only grid with a search row, so that a column can be picked or the list
 * exported. The list comes from a direct OpenList call or, when the window is shown without one,
 * from the current rows of the session behind the Ofc_Config property. A double click stores the
 * rule's column name in a field and in a property of the same name and accepts; the close button
 * empties both and rejects. A completed export accepts too, without touching the name.
 */
#include "fcAllRejRules.h"

#include "MappingHandOver.h"

#include "client/common/ucPrompter.h"
#include "client/common/ucQueryDataSet.h"
#include "client/common/widgets/FileDialogs.h"
#include "client/common/widgets/GridServices.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/foundation/dmMain.h"
#include "client/mapping/ucRuleListQueries.h"
#include "client/mapping/ucRuleRows.h"
#include "client/templates/ucConfigSession.h"
#include "client/templates/widgets/fcSrcFields.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx::client {

Tfc_AllRejRules::Tfc_AllRejRules(const TShellContext &context, QWidget *parent)
    : Tfc_base(parent), context_(context)
{
    setObjectName(QStringLiteral("fc_AllRejRules"));
    // Its opener owns it (the registry's opener sets deletion on close itself).
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral(" Source Column Validation Rules"));
    resize(820, 420);
    auto *layout = new QVBoxLayout(clientArea());
    auto *search = new QHBoxLayout;
    cboFieldSearch = new QComboBox(clientArea());
    cboFieldSearch->setObjectName(QStringLiteral("cboFieldSearch"));
    edtSearch = new QLineEdit(clientArea());
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    btnSearch = new QToolButton(clientArea());
    btnSearch->setText(QStringLiteral("Search"));
    search->addWidget(cboFieldSearch);
    search->addWidget(edtSearch, 1);
    search->addWidget(btnSearch);
    layout->addLayout(search);
    dbgrdRules = new TMyDBGrid(clientArea());
    dbgrdRules->setObjectName(QStringLiteral("dbgrdRules"));
    dbgrdRules->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgrdRules->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgrdRules->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(dbgrdRules, 1);
    // One search serves both the button and the Return key in the text box, so the two can't drift
    // apart.
    const auto find = [this] {
        SearchGridColumn(dbgrdRules, cboFieldSearch, edtSearch->text(), false,
                         [](const QString &text) { DisplayInformationBox(text); });
    };
    connect(btnSearch, &QToolButton::clicked, this, find);
    connect(edtSearch, &QLineEdit::returnPressed, this, find);
    connect(dbgrdRules, &QAbstractItemView::doubleClicked, this, [this] {
        // On an empty list the query stands at its end, so there is no row to take a name from and
        // the window stays open.
        if (!qry_IMP_RULES_ || qry_IMP_RULES_->Eof())
            return;
        sSrcDestColumnName = qry_IMP_RULES_->Text(QStringLiteral("SFLDNAME"));
        // Openers that hold this window only as a QWidget read the name through the property, as
        // Tfc_DestTables::RuleList does when the dialog finishes; it has to be set before
        // accept().
        setProperty("sSrcDestColumnName", sSrcDestColumnName);
        accept();
    });
    connect(dbgrdRules, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu menu;
        menu.addAction(QStringLiteral("Export"), this, [this] {
            const QString file = SaveFileName(this, QString(), QString(),
                                              QStringLiteral("Comma Delimited files (*.csv)"));
            // A name typed without a suffix gets one: "rules" becomes "rules.csv", while
            // "rules.txt" stays as it is. This happens before Export, so its question about
            // replacing a file is asked for the final name.
            if (!file.isEmpty())
                Export(QFileInfo(file).suffix().isEmpty() ? file + QStringLiteral(".csv") : file);
        });
        menu.exec(dbgrdRules->viewport()->mapToGlobal(pos));
    });
    // The close button hands back no column.
    disconnect(pbtnCloseBase, nullptr, this, nullptr);
    // Both copies are emptied before reject(), because a listener on finished reads the property
    // whatever the result was.
    connect(pbtnCloseBase, &QPushButton::clicked, this, [this] {
        sSrcDestColumnName.clear();
        setProperty("sSrcDestColumnName", QString());
        reject();
    });
}

Tfc_AllRejRules::~Tfc_AllRejRules() = default;

// The sign of iTblCode picks the list: 0 or more opens that destination table's rules and changes
// the title, a negative code such as the default -1 opens the source rules.
void Tfc_AllRejRules::OpenList(DbConnection &db, double iCfgCode, double iVerNum, double iMainCode, double iTblCode)
{
    qry_IMP_RULES_ = std::make_unique<TQueryDataSet>(db);
    if (iTblCode >= 0) {
        setWindowTitle(QStringLiteral("Destination Column Validation Rules"));
        OpenDestinationRuleList(*qry_IMP_RULES_, iCfgCode, iVerNum, iMainCode, iTblCode);
    } else {
        OpenSourceRuleList(*qry_IMP_RULES_, iCfgCode, iVerNum, iMainCode);
    }
    // The grid gets a plain pointer while qry_IMP_RULES_ keeps ownership, so the query has to live
    // as long as the grid shows it.
    dbgrdRules->SetDataSet(qry_IMP_RULES_.get());
    // The rules under the captions of the windows that edit them, each after its column's name;
    // the keys stay out of sight.
    ShowGridFields(dbgrdRules, {{QStringLiteral("SFLDNAME"), QStringLiteral("Column Name"), 160},
                                {QStringLiteral("iErrorNum"), QStringLiteral("Rule ID"), 70},
                                {QStringLiteral("sRuleName"), QStringLiteral("Message"), 260},
                                {QStringLiteral("sRulZiv"), QStringLiteral("Validation Rule"), 300}});
    FillGridColumnsCombo(dbgrdRules, cboFieldSearch);
}

void Tfc_AllRejRules::showEvent(QShowEvent *event)
{
    // Show events can come more than once; a list opened earlier, by a caller or by a previous
    // show, is kept.
    Tfc_base::showEvent(event);
    // Opened by name: the template window's current sequence (and table) give the list.
    if (qry_IMP_RULES_)
        return;
    TConfigSession *session = SessionOf(property("Ofc_Config"));
    if (!session)
        return;
    TQueryDataSet &main = session->qry_IMP_MAIN();
    TQueryDataSet &cfg = session->qry_Imp_Cfg();
    if (main.Eof() || cfg.Eof())
        return;
    const bool destination = property("bDestination").toBool();
    TQueryDataSet &table = session->qry_Imp_Dest_Tbl();
    // The table's code is passed only when bDestination is set and the table query stands on a
    // row; in the other cases -1 selects the source list.
    OpenList(session->EditBuffer(), cfg.Value(QStringLiteral("iCfgCode")).toDouble(),
             main.Value(QStringLiteral("iVerNum")).toDouble(), main.Value(QStringLiteral("iMainCode")).toDouble(),
             destination && !table.Eof() ? table.Value(QStringLiteral("iTblCode")).toDouble() : -1);
}

bool Tfc_AllRejRules::Export(const QString &fileName)
{
    if (!qry_IMP_RULES_)
        return false;
    if (QFileInfo::exists(fileName)
        && Prompter().ConfirmYesNo(context_.dm->Get_Message(13, fileName)) != mrYes)
        return false;
    // The window is disabled while the file is written, so no second command can start on the same
    // query. A std::exception ends in the error box, and the window is enabled again below.
    setEnabled(false);
    bool done = false;
    try {
        const int records = ExportRuleList(*qry_IMP_RULES_, fileName);
        DisplayInformationBox(ExportCompletedText(records));
        done = true;
    } catch (const std::exception &e) {
        DisplayErrorBox(QStringLiteral("Export Error: \r") + QString::fromUtf8(e.what()));
    }
    setEnabled(true);
    pbtnCloseBase->setFocus();
    // Only a completed export closes the window; after an error it stays open for another try.
    if (done)
        accept();
    return done;
}

} // namespace vx::client
