#pragma once
// Edit controls bound to a field of a dataset row, as data-aware controls: Refresh shows the
// current row's values; a change the person makes puts the row in edit state (when it is
// browsing) and sets the field, then Changed runs. Values set by Refresh write nothing.
#include "client/common/ucQueryDataSet.h"

#include <QObject>
#include <QVariant>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace vx::client {

class TFieldControls : public QObject {
    Q_OBJECT
public:
    explicit TFieldControls(QObject *parent = nullptr) : QObject(parent) {}

    // Text boxes; an empty text writes null.
    void Bind(QLineEdit *edit, TQueryDataSet &row, const QString &field);
    void Bind(QPlainTextEdit *memo, TQueryDataSet &row, const QString &field);
    // A whole-number box: digits only, written as a number.
    void BindNumber(QLineEdit *edit, TQueryDataSet &row, const QString &field);
    // A pick list writes the chosen item's text and shows a stored value it does not list as no
    // choice; an editable box writes what is typed or chosen.
    void Bind(QComboBox *box, TQueryDataSet &row, const QString &field);
    // A look-up list whose items carry their keys as item data: choosing one writes its key, and
    // a stored key the list does not hold shows no choice.
    void BindKey(QComboBox *box, TQueryDataSet &row, const QString &field);
    // A check box writes one of two values; it is checked when the field holds `checked`
    // (compared as text).
    void Bind(QCheckBox *box, TQueryDataSet &row, const QString &field, const QVariant &checked,
              const QVariant &unchecked);

    void Refresh();

    // Runs after a control has set its field.
    std::function<void(TQueryDataSet &row)> Changed;

private:
    struct Link {
        QWidget *control;
        TQueryDataSet *row;
        QString field;
        std::function<void()> show;
    };
    void write(TQueryDataSet &row, const QString &field, const QVariant &value);
    void add(QWidget *control, TQueryDataSet &row, const QString &field, std::function<void()> show);

    std::vector<Link> links_;
    bool refreshing_ = false;
};

} // namespace vx::client
