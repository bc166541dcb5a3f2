/*
 * Binds controls to dataset fields through stored show functions. Each Bind adds a link whose
 * function loads the control from the row, and connects the control's change signal to write.
 * Nothing here listens to the dataset, so the owner calls Refresh after binding and whenever the
 * row moves or changes. While Refresh runs, refreshing_ makes write return at once, because
 * several of the connected signals also fire for values set by the program.
 */
#include "FieldControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>

namespace vx::client {

namespace {

QVariant TextValue(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace

// The show function and the signal handlers keep the control and row by address, so both must
// outlive their use here.
void TFieldControls::add(QWidget *control, TQueryDataSet &row, const QString &field, std::function<void()> show)
{
    links_.push_back({control, &row, field, std::move(show)});
}

void TFieldControls::write(TQueryDataSet &row, const QString &field, const QVariant &value)
{
    if (refreshing_)
        return;
    // Only a browsing row needs Edit(); one being inserted or edited stays as it is.
    if (row.State() == TDataSetState::Browse)
        row.Edit();
    row.SetFieldValue(row.FieldIndex(field), value);
    if (Changed)
        Changed(row);
}

void TFieldControls::Bind(QLineEdit *edit, TQueryDataSet &row, const QString &field)
{
    add(edit, row, field, [edit, &row, field] { edit->setText(row.Text(field)); });
    connect(edit, &QLineEdit::textEdited, this, [this, &row, field](const QString &text) { write(row, field, TextValue(text)); });
}

void TFieldControls::BindNumber(QLineEdit *edit, TQueryDataSet &row, const QString &field)
{
    // At most 12 digits pass, so the largest value, 999999999999, fits toLongLong() with room to
    // spare.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,12}")), edit));
    add(edit, row, field, [edit, &row, field] { edit->setText(row.Text(field)); });
    connect(edit, &QLineEdit::textEdited, this, [this, &row, field](const QString &text) {
        write(row, field, text.isEmpty() ? QVariant() : QVariant(text.toLongLong()));
    });
}

void TFieldControls::Bind(QPlainTextEdit *memo, TQueryDataSet &row, const QString &field)
{
    add(memo, row, field, [memo, &row, field] { memo->setPlainText(row.Text(field)); });
    // setPlainText also raises textChanged; refreshing_ is what stops Refresh from writing the
    // text back.
    connect(memo, &QPlainTextEdit::textChanged, this,
            [this, memo, &row, field] { write(row, field, TextValue(memo->toPlainText())); });
}

void TFieldControls::Bind(QComboBox *box, TQueryDataSet &row, const QString &field)
{
    add(box, row, field, [box, &row, field] {
        const QString value = row.Text(field);
        if (box->isEditable())
            box->setEditText(value);
        else
            box->setCurrentIndex(box->findText(value, Qt::MatchFixedString | Qt::MatchCaseSensitive));
    });
    if (box->isEditable()) {
        connect(box->lineEdit(), &QLineEdit::textEdited, this,
                [this, &row, field](const QString &text) { write(row, field, TextValue(text)); });
    }
    connect(box, &QComboBox::textActivated, this,
            [this, &row, field](const QString &text) { write(row, field, TextValue(text)); });
}

void TFieldControls::BindKey(QComboBox *box, TQueryDataSet &row, const QString &field)
{
    add(box, row, field, [box, &row, field] {
        const QString key = row.Text(field);
        // Without MatchCaseSensitive the key is compared regardless of case: a stored "ab" finds
        // an item keyed "AB". An empty key skips the search and shows no choice.
        box->setCurrentIndex(key.isEmpty() ? -1 : box->findData(key, Qt::UserRole, Qt::MatchFixedString));
    });
    connect(box, &QComboBox::activated, this, [this, box, &row, field](int index) {
        if (index >= 0)
            write(row, field, box->itemData(index));
    });
}

void TFieldControls::Bind(QCheckBox *box, TQueryDataSet &row, const QString &field, const QVariant &checked,
                          const QVariant &unchecked)
{
    add(box, row, field, [box, &row, field, checked] { box->setChecked(row.Text(field) == checked.toString()); });
    // toggled fires for setChecked too, so this also relies on refreshing_.
    connect(box, &QCheckBox::toggled, this,
            [this, &row, field, checked, unchecked](bool on) { write(row, field, on ? checked : unchecked); });
}

void TFieldControls::Refresh()
{
    refreshing_ = true;
    for (const Link &link : links_) {
        // A control whose dataset is closed or has no current row keeps what it last showed.
        if (link.row->Active() && !link.row->Eof())
            link.show();
    }
    refreshing_ = false;
}

} // namespace vx::client
