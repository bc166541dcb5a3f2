#pragma once
// "Function": asks for the parameters of a catalogue entry, one row per parameter (at most
// five), and leaves the finished call text in edttemp ("Ok"), or nothing ("Cancel").
#include "client/mapping/ucFunctionParams.h"

#include <QDialog>
#include <vector>

class QComboBox;
class QLabel;

namespace vx::client {

class Tdm_main;

class Tfc_MappingFunParam : public QDialog {
    Q_OBJECT
public:
    Tfc_MappingFunParam(Tdm_main &dm, QWidget *parent = nullptr);

    // Stores the entry and lays out its rows; sequences are read from the data module when a
    // row asks for them.
    void SetMappingFunction(const QString &entry, TParamSources sources);
    QString MappingFunction() const { return sMappingFunction_; }

    QLabel *lbFullFun;
    std::vector<QLabel *> labels;
    std::vector<QComboBox *> fields;
    QString edttemp;

    void btnSaveClick();
    void btnCancelClick();

private:
    Tdm_main &dm_;
    QString sMappingFunction_;
    std::vector<TParamRow> rows_;
};

} // namespace vx::client
