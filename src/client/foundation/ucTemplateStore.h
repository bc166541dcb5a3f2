#pragma once
// Tuc_Config: the template store. It opens a template version into an editor's datasets, starts
// a new template, turns a finalised version into a new editable one by copying every row of it,
// clones a processing sequence inside the version being edited, hands out version and sequence
// numbers; and it moves versions to the recycle bin and back, deletes them for good with their
// run log table, deletes single rows with what hangs below them, moves rows in numbered lists,
// asks the save question and releases the edit lock.
//
// The store works on the repository connection it is given for new codes and versions, the
// version copy, recycling, restoring, the final delete and the lock release; on the editor's edit
// buffer for the clone, the row deletes and the moves. It holds no transaction beyond one call.
#include "ucTemplateEditorLink.h"
#include "ucTemplateRows.h"

#include <QString>

namespace vx::client {

class Tdm_main;

// The next processing-sequence number of a version on the connection that holds its rows: one
// more than the highest, 1 for a version without sequences.
qint64 NextCfgSeq(DbConnection &db, qint64 pi_TemplateID, qint64 pi_VersionNo);

class Tuc_Config {
public:
    static constexpr qint64 kAllCodes = TTemplateRows::kAllCodes;

    // frm may be null for the operations that need no editor (recycle, restore, final delete,
    // lock release, numbers); the others raise without one.
    Tuc_Config(Tdm_main &dm, DbConnection &repository, TTemplateEditorLink *frm = nullptr);

    qint64 iMainCode = 0;
    qint64 iVerNum_Current = 0;   // the version the editor works on (the new one after a copy)
    qint64 iVerNum_Previous = 0;  // the version copied from (set by a version copy only)
    TTemplateEditorLink *frm;
    // Table-name suffixes of the old and new version for templates with an XML source ("_12_2",
    // "_12_3"); empty otherwise.
    QString sOldTblExt, sNewTblExt;
    bool bNewVersion = false;

    // Opening. set_edit and set_view take the template list's current row (dm.qry_Imp_Main).
    void set_new();
    // A "Ready" version is copied into version max+1 with the status "Edit"; any other is opened
    // in place.
    void set_edit();
    void set_view();
    void Open_tables(qint64 pi_ID, qint64 pi_version);

    // The largest version among the rows of the table whose column equals the value, plus 1 (1
    // without rows). Only the template tables and their iMainCode column are accepted.
    qint64 get_count(const QString &pi_table_name, const QString &pi_ID_name, qint64 pi_ID_value);
    // The next processing-sequence number of a version (1 for a version without sequences): on
    // the edit buffer while an editor is bound, the version being edited lives there; else on
    // the repository.
    qint64 get_cfgSeq(qint64 pi_TemplateID, qint64 pi_VersionNo);

    // The version copy from iVerNum_Previous to iVerNum_Current: one repository transaction,
    // rolled back and raised again when any row fails (a concurrent copy of the same version
    // meets the template's primary key and fails whole).
    void Edit_tables();
    // Its steps, each inside that transaction.
    void data_copy();
    void copy_configurations();
    void copy_SourceFields(qint64 iCFGCode);
    void copy_DestTables(qint64 iCFGCode);
    void copy_DestFields(qint64 iCfgCode, qint64 iVerNumOld);
    void copy_Rules(qint64 iCFGCode, qint64 iVerNumOld, qint64 iVerNumNew);

    // Clones the editor's current processing sequence inside the version being edited (edit
    // buffer, one transaction there): new sequence and rule codes, table and column codes kept.
    void copy_SingleConfiguration();

    bool Validate() { return true; }

    // Recycle bin (true) or final delete (false). The version's rows change in one repository
    // transaction; the template log row follows on the same connection and the run log table is
    // dropped after the commit.
    void Delete_Template(qint64 iMainCode, qint64 iVerNum, bool pi_bRecycleBin);
    void Restore_Template(qint64 iMainCode, qint64 iVerNum);

    // Single rows of the version being edited, in the edit buffer (see TTemplateRows).
    void Delete_DBSource(qint64 iMainCode, qint64 iVerNum);
    void Delete_DBDestination(qint64 iMainCode, qint64 iVerNum);
    void Delete_DBConfiguration(qint64 iMainCode, qint64 iVerNum, qint64 iCfgCode);
    void Delete_DBSrcFld(qint64 iMainCode, qint64 iVerNum, qint64 iCfgCode, qint64 iFldCode);
    void Delete_DBDestTabl(qint64 iMainCode, qint64 iVerNum, qint64 iCfgCode, qint64 iTblCode);
    void Delete_DBDestFld(qint64 iMainCode, qint64 iVerNum, qint64 iCfgCode, qint64 iTblCode, qint64 iFldCode);
    void Delete_FldRule(qint64 iMainCode, qint64 iVerNum, qint64 iCfgCode, qint64 iFldCode);
    void Delete_CfgRule(qint64 iVerNum, qint64 iCfgCode);
    void Delete_XML_List(qint64 iMainCode, qint64 iVerNum);

    // Swap the current row with its neighbour in a numbered list (the data module's move).
    bool MoveRecUp(TQueryDataSet &pi_ADODataset, const QString &pi_sFieldName);
    bool MoveRecDown(TQueryDataSet &pi_ADODataset, const QString &pi_sFieldName);

    // Message 4 with Yes and No (bTerminate) or Yes, No and Cancel; the modal result.
    int CloseWithoutSave(bool bTerminate);
    // Releases the version's edit lock; sLockedBy keeps the last holder.
    void UpdateLockedBy(qint64 iMainCode, qint64 iVerNum);

private:
    TTemplateEditorLink &editor() const;
    DbConnection &buffer() const { return editor().EditBuffer(); }
    // The key of the template list's current row.
    void readTemplateListRow(QString *status);
    qint64 nextCode(const QString &counter);
    void dropRunLogTable(qint64 code, qint64 version);

    Tdm_main &dm_;
    DbConnection &repository_;
};

} // namespace vx::client
