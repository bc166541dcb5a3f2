/*
 * Edits the current row of the processing servers' dataset through plain controls. The constructor
 * builds the controls, fills them from the row and only then connects their signals; from there
 * each change goes straight into the dataset through changed(). Validating, saving and asking
 * about unsaved changes is left to details_. The close button, Save, Escape and the close event
 * share closeApproved_, so that a close agreed once is not questioned again on its way through the
 * other handlers.
 */
#include "fcServerDtl.h"

#include "client/shell/ucProcessingServers.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vx::client {

namespace {

// Both ends are included: Numbers(1, 10) gives "1" to "10". The items are plain decimal text
// because showRow() finds the row's value by comparing text.
QStringList Numbers(int from, int to)
{
    QStringList items;
    for (int i = from; i <= to; ++i)
        items << QString::number(i);
    return items;
}

} // namespace

Tfc_ServerDtl::Tfc_ServerDtl(Tdm_main &dm, TProcessingServers &servers, QWidget *parent)
    : Tfc_base(parent), details_(dm, servers), servers_(servers)
{
    setObjectName(QStringLiteral("fc_ServerDtl"));
    setWindowTitle(QStringLiteral("Server Maintenance"));
    resize(420, 290);

    auto *grid = new QGridLayout(clientArea());
    grid->setContentsMargins(12, 12, 12, 6);
    grid->setHorizontalSpacing(8);
    auto label = [&](const char *text, int r) { grid->addWidget(new QLabel(QString::fromLatin1(text), clientArea()), r, 0); };
    auto combo = [&](const char *name, const QStringList &items) {
        auto *c = new QComboBox(clientArea());
        c->setObjectName(QString::fromLatin1(name));
        c->addItems(items);
        return c;
    };
    label("Server Name", 0);
    dbeServerName = new QLineEdit(clientArea());
    dbeServerName->setObjectName(QStringLiteral("dbeServerName"));
    dbeServerName->setReadOnly(true);
    grid->addWidget(dbeServerName, 0, 1, 1, 3);
    label("Status", 1);
    dbeStatus = new QLineEdit(clientArea());
    dbeStatus->setObjectName(QStringLiteral("dbeStatus"));
    dbeStatus->setReadOnly(true);
    grid->addWidget(dbeStatus, 1, 1);
    label("Max Concurrent Jobs ", 2);
    // Starts empty; showRow() adds the choices, which come from details_.
    dbcThreads = combo("dbcThreads", {});
    grid->addWidget(dbcThreads, 2, 1);
    label("Polling Interval", 3);
    dbePollEvery = new QLineEdit(clientArea());
    dbePollEvery->setObjectName(QStringLiteral("dbePollEvery"));
    dbePollEvery->setMaxLength(3);
    // The limit of three characters matches the top of 999. An empty field can still occur and is
    // handled where the edit is connected.
    dbePollEvery->setValidator(new QIntValidator(0, 999, dbePollEvery));
    grid->addWidget(dbePollEvery, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Seconds"), clientArea()), 3, 2);
    label("Processing Priority", 4);
    dbcPriority = combo("dbcPriority", {QStringLiteral("Normal"), QStringLiteral("High"), QStringLiteral("Highest")});
    grid->addWidget(dbcPriority, 4, 1);

    auto *range = new QGroupBox(QStringLiteral(" Process Job Priority "), clientArea());
    auto *rangeRow = new QHBoxLayout(range);
    rangeRow->addWidget(new QLabel(QStringLiteral(" From"), range));
    dbcFrom = combo("dbcFrom", Numbers(1, 10));
    rangeRow->addWidget(dbcFrom);
    rangeRow->addWidget(new QLabel(QStringLiteral("To"), range));
    dbcTo = combo("dbcTo", Numbers(1, 10));
    rangeRow->addWidget(dbcTo);
    rangeRow->addStretch(1);
    grid->addWidget(range, 5, 0, 1, 4);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(6, 1);

    btnSave = new QPushButton(QStringLiteral("Save"), BottomPanelBase);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setFixedSize(85, 25);
    btnSave->setAutoDefault(false);
    btnSave->move(8, 4);

    // Runs before the connections below, so the first filling raises no writes to the row.
    showRow();

    connect(dbcThreads, &QComboBox::currentTextChanged, this, [this](const QString &t) { changed("ITHREADS", t.toInt()); });
    // textEdited reports typing only, not setText(). An emptied field is stored as a null value,
    // since toInt() would turn it into 0.
    connect(dbePollEvery, &QLineEdit::textEdited, this,
            [this](const QString &t) { changed("iPollEvery", t.isEmpty() ? QVariant() : QVariant(t.toInt())); });
    connect(dbcPriority, &QComboBox::currentTextChanged, this, [this](const QString &t) { changed("sThreadsPriority", t); });
    connect(dbcFrom, &QComboBox::currentTextChanged, this, [this](const QString &t) { changed("IFMPRIORITY", t.toInt()); });
    connect(dbcTo, &QComboBox::currentTextChanged, this, [this](const QString &t) { changed("ITOPRIORITY", t.toInt()); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    // Drops whatever connections the base class made from this button to the window; otherwise
    // they would run beside the handler below and could close it without the question.
    disconnect(pbtnCloseBase, nullptr, this, nullptr);
    connect(pbtnCloseBase, &QPushButton::clicked, this, [this] {
        // The answer must be kept before close() is called, because closeEvent() reads it and
        // would otherwise ask again.
        closeApproved_ = details_.CloseButton();
        if (closeApproved_)
            close();
    });
}

void Tfc_ServerDtl::showRow()
{
    // While this is set, changed() ignores the signals the setters raise, so that filling the
    // controls neither puts the row into edit state nor marks it as changed.
    loading_ = true;
    const TQueryDataSet &row = servers_.List();
    const TDataSetState state = row.State();
    if (state == TDataSetState::Edit || state == TDataSetState::Insert)
        dbcThreads->addItems(details_.MaxThreadsItems());
    dbeServerName->setText(row.Text(QStringLiteral("SPROCSVR")));
    dbeStatus->setText(row.Text(QStringLiteral("SSTATUS")));
    // findText() gives -1 for a value that is not among the items, and index -1 leaves the box
    // blank instead of showing a wrong choice. The other boxes below work the same way.
    dbcThreads->setCurrentIndex(dbcThreads->findText(row.Text(QStringLiteral("ITHREADS"))));
    dbePollEvery->setText(row.Text(QStringLiteral("iPollEvery")));
    dbcPriority->setCurrentIndex(dbcPriority->findText(row.Text(QStringLiteral("sThreadsPriority"))));
    dbcFrom->setCurrentIndex(dbcFrom->findText(row.Text(QStringLiteral("IFMPRIORITY"))));
    dbcTo->setCurrentIndex(dbcTo->findText(row.Text(QStringLiteral("ITOPRIORITY"))));
    loading_ = false;
}

void Tfc_ServerDtl::changed(const char *field, const QVariant &value)
{
    if (loading_)
        return;
    TQueryDataSet &row = servers_.List();
    // Only a browsing row needs Edit(). A row being inserted or already edited keeps its state, so
    // a new server stays an insert while its fields are filled in.
    if (row.State() == TDataSetState::Browse)
        row.Edit();
    row.SetFieldValue(row.FieldIndex(QString::fromLatin1(field)), value);
    details_.bDataChanged = true;
}

void Tfc_ServerDtl::focusField(const QString &field)
{
    // The polling interval is the one field with its own target; a check that names another field
    // puts the focus on the server name.
    if (field.compare(QLatin1String("iPollEvery"), Qt::CaseInsensitive) == 0)
        dbePollEvery->setFocus();
    else
        dbeServerName->setFocus();
}

void Tfc_ServerDtl::btnSaveClick()
{
    // This check only decides where the focus goes. Whether the window closes depends on the
    // result of Save() alone.
    const TServerCheck check = details_.ValidateServer();
    if (!check.valid)
        focusField(check.field);
    if (details_.Save()) {
        // Approved before close(), so that closeEvent() does not ask about changes that were just
        // saved.
        closeApproved_ = true;
        close();
    }
}

void Tfc_ServerDtl::reject()
{
    // The close event of a closing window comes here too, already approved.
    if (closeApproved_ || details_.CanClose()) {
        // Set before the base call, so a close event that follows finds the approval in place.
        closeApproved_ = true;
        Tfc_base::reject();
    }
}

void Tfc_ServerDtl::closeEvent(QCloseEvent *event)
{
    if (closeApproved_ || details_.CanClose()) {
        // The base handling comes back through reject(); without the flag CanClose() would be
        // asked a second time for the same close.
        closeApproved_ = true;
        Tfc_base::closeEvent(event);
        return;
    }
    // A refused close keeps the window open, with the edits still in the row.
    event->ignore();
}

} // namespace vx::client
