/*
 * Keeps controls and dataset columns in step in both directions. Each Link overload records the
 * control, shows the current value and connects the signal that reports a person's change to
 * write. Dataset signals lead back through Refresh to show. Two members stop the loop between
 * them: showing_ is set while show fills a control, and writing_ names the control whose value is
 * on its way to the dataset.
 */
#include "DataFieldLinks.h"

#include "client/common/ucQueryDataSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>

namespace vx::client {

void TDataFieldLinks::add(const TLink &link)
{
    links_.append(link);
    // Signals are connected once per dataset however many columns are linked; one refresh already
    // covers every link to that dataset.
    if (!watched_.contains(link.dataSet)) {
        watched_.append(link.dataSet);
        TQueryDataSet *ds = link.dataSet;
        const auto refresh = [this, ds] { Refresh(ds); };
        connect(ds, &TQueryDataSet::CurrentChanged, this, refresh);
        connect(ds, &TQueryDataSet::StateChanged, this, refresh);
        connect(ds, &TQueryDataSet::RowsChanged, this, refresh);
        connect(ds, &TQueryDataSet::RowUpdated, this, refresh);
    }
    show(link);
}

void TDataFieldLinks::Link(QLineEdit *edit, TQueryDataSet &dataSet, const QString &field)
{
    const TLink link{edit, &dataSet, field, {}, {}};
    add(link);
    // textEdited fires for typing but not for setText, so this needs no showing_ check.
    connect(edit, &QLineEdit::textEdited, this, [this, link](const QString &text) { write(link, text); });
}

void TDataFieldLinks::Link(QPlainTextEdit *memo, TQueryDataSet &dataSet, const QString &field)
{
    const TLink link{memo, &dataSet, field, {}, {}};
    add(link);
    // textChanged also fires when the program sets the text, hence the check that keeps a shown
    // value from being written back.
    connect(memo, &QPlainTextEdit::textChanged, this, [this, link, memo] {
        if (!showing_)
            write(link, memo->toPlainText());
    });
}

void TDataFieldLinks::Link(QCheckBox *box, TQueryDataSet &dataSet, const QString &field, const QVariant &checked,
                           const QVariant &unchecked)
{
    const TLink link{box, &dataSet, field, checked, unchecked};
    add(link);
    connect(box, &QCheckBox::clicked, this,
            [this, link](bool on) { write(link, on ? link.checked : link.unchecked); });
}

void TDataFieldLinks::Link(QComboBox *combo, TQueryDataSet &dataSet, const QString &field)
{
    const TLink link{combo, &dataSet, field, {}, {}};
    add(link);
    connect(combo, &QComboBox::activated, this, [this, link, combo](int index) {
        const QVariant data = combo->itemData(index);
        // An item without data stores its text instead.
        write(link, data.isValid() ? data : QVariant(combo->itemText(index)));
    });
    if (combo->isEditable())
        connect(combo, &QComboBox::editTextChanged, this, [this, link](const QString &text) {
            if (!showing_)
                write(link, text);
        });
}

void TDataFieldLinks::Refresh(const TQueryDataSet *dataSet)
{
    for (const TLink &link : links_)
        if (!dataSet || link.dataSet == dataSet)
            show(link);
}

void TDataFieldLinks::show(const TLink &link)
{
    // Setting the value can raise dataset signals that lead back here. Showing the control again
    // in mid-typing could replace the text with its formatted form and move the cursor.
    if (link.control == writing_)
        return;
    TQueryDataSet &ds = *link.dataSet;
    // Without a current row or the column, the control is shown blank, unchecked or without a
    // choice.
    const bool hasRow = ds.Active() && !ds.Eof() && ds.HasField(link.field);
    const QVariant value = hasRow ? ds.Value(link.field) : QVariant();
    const QString text = hasRow ? ds.DisplayText(ds.FieldIndex(link.field)) : QString();
    showing_ = true;
    QSignalBlocker block(link.control);
    if (auto *edit = qobject_cast<QLineEdit *>(link.control)) {
        // setText moves the cursor to the end, so an unchanged text is left alone.
        if (edit->text() != text)
            edit->setText(text);
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(link.control)) {
        if (memo->toPlainText() != text)
            memo->setPlainText(text);
    } else if (auto *box = qobject_cast<QCheckBox *>(link.control)) {
        box->setChecked(hasRow && TRowSet::VariantText(value) == TRowSet::VariantText(link.checked));
    } else if (auto *combo = qobject_cast<QComboBox *>(link.control)) {
        int index = -1;
        for (int i = 0; i < combo->count() && index < 0; ++i) {
            const QVariant data = combo->itemData(i);
            // Items with data are compared by the text of the stored value, so a number 3 and a
            // string "3" can match; items without data are compared by display text.
            if (data.isValid() ? TRowSet::VariantText(data) == TRowSet::VariantText(value) : combo->itemText(i) == text)
                index = i;
        }
        combo->setCurrentIndex(index);
        // An editable box can still show a value that is not in its list.
        if (combo->isEditable() && index < 0)
            combo->setEditText(text);
    }
    showing_ = false;
}

void TDataFieldLinks::write(const TLink &link, const QVariant &value)
{
    TQueryDataSet &ds = *link.dataSet;
    if (!ds.Active() || ds.Eof() || !ds.HasField(link.field))
        return;
    writing_ = link.control;
    try {
        // A row already being edited or inserted keeps its state.
        if (ds.State() == TDataSetState::Browse)
            ds.Edit();
        ds.SetFieldValue(ds.FieldIndex(link.field), value);
    } catch (...) {
        // Left set, this would keep the control from being shown again.
        writing_ = nullptr;
        throw;
    }
    writing_ = nullptr;
    // Runs after writing_ is cleared, so a Refresh from the handler also reaches the control just
    // changed.
    if (Changed)
        Changed(ds, link.field);
}

} // namespace vx::client
