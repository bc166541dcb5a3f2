/*
 * Lets the user pick the engine's processing parameters from four drop-down lists and hands the
 * choice to TEngineConfig. The constructor fills the lists with their items but selects nothing;
 * the first show asks config_ for the current values and selects them. OK gathers the four
 * selections into one TEngineChoice and closes the window only if Save accepts it. The log status
 * travels as text, the other three as list positions, so the order of those items matters.
 */
#include "fcEngineConfig.h"

#include "client/common/widgets/ClientControls.h"
#include "client/foundation/dmMain.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx::client {

namespace {

QComboBox *List(const char *name, const QStringList &items, QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setItemDelegate(new TItemDelegate(TItemDelegate::Look::ComboSeparated, c));
    c->addItems(items);
    // Adding items to an empty combo box selects the first one. Resetting to -1 leaves the list
    // blank until showEvent sets the real value, so a default is not mistaken for a stored
    // setting.
    c->setCurrentIndex(-1);
    c->setMinimumWidth(90);
    return c;
}

} // namespace

// context.dm is dereferenced at once and must not be null.
Tfc_EngineConfig::Tfc_EngineConfig(const TShellContext &context, QWidget *parent)
    : Tfc_base(parent), config_(*context.dm)
{
    setObjectName(QStringLiteral("fc_EngineConfig"));
    setWindowTitle(QStringLiteral("  Global Processing Parameters"));
    resize(420, 300);
    pbtnCloseBase->setText(QStringLiteral("Cancel"));

    auto *column = new QVBoxLayout(clientArea());
    column->setContentsMargins(10, 10, 10, 6);

    auto *logGroup = new QGroupBox(QStringLiteral(" Record IDs logging "), clientArea());
    auto *logRow = new QHBoxLayout(logGroup);
    cmbLogStatus = List("cmbLogStatus", TEngineConfig::LogItems(), logGroup);
    logRow->addWidget(cmbLogStatus);
    logRow->addStretch(1);
    column->addWidget(logGroup);

    auto *phraseGroup = new QGroupBox(QStringLiteral(" Classification phrase length "), clientArea());
    auto *phraseRow = new QHBoxLayout(phraseGroup);
    cmbMaxLength = List("cmbMaxLength", TEngineConfig::PhraseLengthItems(), phraseGroup);
    phraseRow->addWidget(cmbMaxLength);
    phraseRow->addWidget(new QLabel(QStringLiteral("Words"), phraseGroup));
    phraseRow->addStretch(1);
    column->addWidget(phraseGroup);

    auto *fileGroup = new QGroupBox(QStringLiteral(" Destination file parameters "), clientArea());
    auto *fileGrid = new QGridLayout(fileGroup);
    cmbRefresh = List("cmbRefresh", TEngineConfig::RefreshItems(), fileGroup);
    cmbFlush = List("cmbFlush", TEngineConfig::FlushItems(), fileGroup);
    fileGrid->addWidget(new QLabel(QStringLiteral(" Refresh file every"), fileGroup), 0, 0);
    fileGrid->addWidget(cmbRefresh, 0, 1);
    fileGrid->addWidget(new QLabel(QStringLiteral("Records"), fileGroup), 0, 2);
    fileGrid->addWidget(new QLabel(QStringLiteral(" Write to disk every"), fileGroup), 1, 0);
    fileGrid->addWidget(cmbFlush, 1, 1);
    fileGrid->addWidget(new QLabel(QStringLiteral("Records"), fileGroup), 1, 2);
    fileGrid->setColumnStretch(3, 1);
    column->addWidget(fileGroup);
    column->addStretch(1);

    // This button is placed by hand on the base window's bottom panel, outside the layout that
    // holds the groups.
    btnOK = new QPushButton(QStringLiteral("OK"), BottomPanelBase);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setFixedSize(85, 25);
    btnOK->setAutoDefault(false);
    btnOK->move(8, 4);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
}

void Tfc_EngineConfig::showEvent(QShowEvent *event)
{
    Tfc_base::showEvent(event);
    // A window can be shown again after being hidden; loading a second time would overwrite
    // selections not yet saved.
    if (shown_)
        return;
    shown_ = true;
    const TEngineChoice c = config_.FormShow();
    // findText gives -1 for a text that is not among the items, which leaves the list blank rather
    // than picking a wrong entry.
    cmbLogStatus->setCurrentIndex(cmbLogStatus->findText(c.logStatus));
    cmbMaxLength->setCurrentIndex(c.phraseIndex);
    cmbRefresh->setCurrentIndex(c.refreshIndex);
    cmbFlush->setCurrentIndex(c.flushIndex);
}

void Tfc_EngineConfig::btnOKClick()
{
    TEngineChoice c;
    // A list left blank is passed on as an empty text here, or as -1 for the three positions
    // below.
    c.logStatus = cmbLogStatus->currentText();
    c.phraseIndex = cmbMaxLength->currentIndex();
    c.refreshIndex = cmbRefresh->currentIndex();
    c.flushIndex = cmbFlush->currentIndex();
    // When Save returns false the window stays open with the selections intact.
    if (config_.Save(c))
        close();
}

} // namespace vx::client
