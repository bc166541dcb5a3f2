#pragma once
// What the template store reads and writes of the template editor window it serves: the
// editor's datasets, its edit buffer, the user, the two password boxes, the reopening of the
// current sequence's detail lists and the switch to read-only. The editor window implements it;
// tests hand the store a small editor of their own.
#include "client/common/ucQueryDataSet.h"

#include <QString>

namespace vx::client {

class TTemplateEditorLink {
public:
    virtual ~TTemplateEditorLink() = default;

    // Rows of their table for the parameters IMAINCODE and IVERNUM.
    virtual TQueryDataSet &qry_IMP_MAIN() = 0;
    virtual TQueryDataSet &qry_IMP_SRC() = 0;
    virtual TQueryDataSet &qry_IMP_DEST() = 0;
    virtual TQueryDataSet &qry_xml_List() = 0;
    // The version's processing sequences by ICFGSEQ.
    virtual TQueryDataSet &qry_Imp_Cfg() = 0;
    // The current sequence's source columns, destination tables, and the current table's
    // destination columns.
    virtual TQueryDataSet &qry_Imp_Src_Fld() = 0;
    virtual TQueryDataSet &qry_Imp_Dest_Tbl() = 0;
    virtual TQueryDataSet &qry_Imp_Dest_Fld() = 0;
    // The validation message sets.
    virtual TQueryDataSet &tb_Sys_ErrorsSet() = 0;

    // The private database the editor's datasets read and write while the version is edited.
    virtual DbConnection &EditBuffer() = 0;
    // The store is about to open this version into the datasets (after a version copy, the new
    // version): an editor that works on an edit buffer fills it from the repository here.
    virtual void VersionOpening(qint64 iMainCode, qint64 iVerNum)
    {
        Q_UNUSED(iMainCode);
        Q_UNUSED(iVerNum);
    }

    // The logged-on user.
    virtual QString sUserId() const = 0;
    // The password boxes of the source and the destination connection (edSrcPassword,
    // edtDestPassword), given the passwords in clear.
    virtual void setSrcPassword(const QString &password) = 0;
    virtual void setDestPassword(const QString &password) = 0;

    // Reopens the current sequence's source columns (by position, or by name when that sort is
    // in use and pi_UseCurrentSort is true), destination tables and the current table's columns;
    // writes nothing.
    virtual void OpenDestTblSrcFlds(bool pi_UseCurrentSort) = 0;
    // Makes the editor's own controls read-only (the save button hidden, the edit controls
    // disabled): a version opened for viewing.
    virtual void setReadOnly() = 0;
};

} // namespace vx::client
