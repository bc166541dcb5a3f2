/*
 * Edits users and their links directly through the host, with no save step. Choosing a user makes
 * userChanged() refill the three check lists, and ticking an item sends that single change to the
 * host at once. The lists are then read again, so they show what the host holds and not what was
 * clicked. The index of a list in lists_ is also its LinkKind value, and loading_ separates
 * filling the lists from the user's own clicks.
 */
#include "fcSecAdmin.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>

namespace vx::permgate {

namespace {
// Indexed like lists_, so the order must follow the LinkKind values.
const char *const kTitles[] = {"Domains", "Systems", "Function rights"};
}

TfcSecAdmin::TfcSecAdmin(UiHost &host, QWidget *parent) : QDialog(parent), host_(host)
{
    setWindowTitle("System Security");
    auto *grid = new QGridLayout(this);
    users_ = new QListWidget;
    users_->setObjectName("lstUsers");
    grid->addWidget(new QLabel("Users"), 0, 0);
    grid->addWidget(users_, 1, 0);
    for (int i = 0; i < 3; ++i) {
        lists_[i] = new QListWidget;
        grid->addWidget(new QLabel(kTitles[i]), 0, i + 1);
        grid->addWidget(lists_[i], 1, i + 1);
        connect(lists_[i], &QListWidget::itemChanged, this, &TfcSecAdmin::itemChanged);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    auto *add = buttons->addButton("New User...", QDialogButtonBox::ActionRole);
    auto *reset = buttons->addButton("Reset Password...", QDialogButtonBox::ActionRole);
    connect(add, &QPushButton::clicked, this, &TfcSecAdmin::addUser);
    connect(reset, &QPushButton::clicked, this, &TfcSecAdmin::resetPassword);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, 2, 0, 1, 4);
    // Connected before loadUsers(), whose row selection then fills the lists for the first user.
    // The three lists must exist by now, because userChanged() clears them.
    connect(users_, &QListWidget::currentRowChanged, this, &TfcSecAdmin::userChanged);
    loadUsers();
}

QString TfcSecAdmin::currentUser() const
{
    return users_->currentItem() ? users_->currentItem()->text() : QString();
}

// Selects the first row again after each reload, whichever user was chosen before; with no users,
// no row is selected.
void TfcSecAdmin::loadUsers()
{
    users_->clear();
    users_->addItems(host_.users());
    if (users_->count())
        users_->setCurrentRow(0);
}

void TfcSecAdmin::userChanged()
{
    // Items are created inside their list, so setting their data and check state emits
    // itemChanged. The flag keeps those signals from being sent to the host as edits.
    loading_ = true;
    const QString user = currentUser();
    for (int i = 0; i < 3; ++i) {
        lists_[i]->clear();
        for (const CheckItem &c : host_.userLinks(user, LinkKind(i))) {
            // The label joins key and text, as in "A1  Sales" for key "A1", so the bare key is
            // stored under UserRole for itemChanged() to send.
            auto *item = new QListWidgetItem(c.key + (c.text.isEmpty() ? QString() : "  " + c.text), lists_[i]);
            item->setData(Qt::UserRole, c.key);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(c.checked ? Qt::Checked : Qt::Unchecked);
        }
    }
    loading_ = false;
}

void TfcSecAdmin::itemChanged(QListWidgetItem *item)
{
    if (loading_)
        return;
    // One slot serves all three lists; the position of the item's own list gives the kind.
    int kind = 0;
    while (kind < 3 && lists_[kind] != item->listWidget())
        ++kind;
    QString message;
    if (host_.setUserLink(currentUser(), LinkKind(kind), item->data(Qt::UserRole).toString(),
                          item->checkState() == Qt::Checked, message)
        != 1)
        QMessageBox::warning(this, windowTitle(), message);
    // Reloading also takes back a tick the host refused. It deletes the lists' items, so item must
    // not be used after this call.
    userChanged();
}

void TfcSecAdmin::addUser()
{
    QDialog d(this);
    d.setWindowTitle("New User");
    auto *form = new QFormLayout(&d);
    auto *id = new QLineEdit;
    id->setMaxLength(30);
    auto *description = new QLineEdit;
    auto *password = new QLineEdit;
    password->setEchoMode(QLineEdit::Password);
    auto *admin = new QCheckBox("Security administrator");
    form->addRow("User ID", id);
    form->addRow("Description", description);
    form->addRow("Password", password);
    form->addRow(admin);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    form->addRow(buttons);
    // Cancel returns before the host is asked, so nothing is added.
    if (d.exec() != QDialog::Accepted)
        return;
    QString message;
    if (host_.addUser(id->text().trimmed(), password->text(), description->text(), admin->isChecked(), message) != 1)
        QMessageBox::warning(this, windowTitle(), message);
    // Runs after a refusal too, and moves the selection back to the first user.
    loadUsers();
}

void TfcSecAdmin::resetPassword()
{
    const QString user = currentUser();
    if (user.isEmpty())
        return;
    // Tells Cancel from OK with an empty entry, since both can give an empty string; the latter
    // goes on to the host.
    bool ok = false;
    const QString password = QInputDialog::getText(this, "Reset Password", "New password for " + user,
                                                   QLineEdit::Password, {}, &ok);
    if (!ok)
        return;
    QString message;
    if (host_.resetPassword(user, password, message) != 1)
        QMessageBox::warning(this, windowTitle(), message);
}

} // namespace vx::permgate
