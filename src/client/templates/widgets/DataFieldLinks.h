#pragma once
// Ties edit boxes, combo boxes, check boxes and memos to one column of a dataset's current row,
// as data-aware controls do: the control shows the current row's value whenever the dataset
// opens, moves or changes, and what the person types puts the row into edit state and becomes
// the column's value (posting is left to the owner).
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace vx::client {

class TQueryDataSet;

class TDataFieldLinks : public QObject {
    Q_OBJECT
public:
    explicit TDataFieldLinks(QObject *parent = nullptr) : QObject(parent) {}

    void Link(QLineEdit *edit, TQueryDataSet &dataSet, const QString &field);
    void Link(QPlainTextEdit *memo, TQueryDataSet &dataSet, const QString &field);
    // The check box writes `checked` or `unchecked`; it shows checked when the value's text
    // equals checked's.
    void Link(QCheckBox *box, TQueryDataSet &dataSet, const QString &field, const QVariant &checked,
              const QVariant &unchecked);
    // A look-up: the combo's item data are the stored values; an editable combo without data
    // stores its text.
    void Link(QComboBox *combo, TQueryDataSet &dataSet, const QString &field);

    // Shows every linked column of the dataset again (all datasets when null).
    void Refresh(const TQueryDataSet *dataSet = nullptr);
    // Runs after a person changed a linked value (the dataset, the column).
    std::function<void(TQueryDataSet &, const QString &)> Changed;

private:
    struct TLink {
        QWidget *control;
        TQueryDataSet *dataSet;
        QString field;
        QVariant checked, unchecked;
    };
    void add(const TLink &link);
    void show(const TLink &link);
    void write(const TLink &link, const QVariant &value);

    QList<TLink> links_;
    QList<TQueryDataSet *> watched_;
    bool showing_ = false;
    QWidget *writing_ = nullptr;  // the control whose value is being written: not shown again
};

} // namespace vx::client
