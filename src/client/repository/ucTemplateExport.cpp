/*
 * Copies one template version row by row from a source connection into a repository file. Export
 * stores the source and the key, opens the file transaction, checks for a duplicate, then writes
 * the main row, connections and links, and after them the XML elements and the sequences with
 * their details. Selects on the template go through selectRows and inserts through TypedRowWriter,
 * where given values replace those of the source row. ExportTemplateVersion wraps this for one
 * version and chooses which buffer the rows come from.
 */
#include "client/repository/ucTemplateExport.h"

#include "client/templates/ucEditBuffer.h"
#include "common/vxDbConnection.h"

namespace vx::client {

namespace {

// A file table's columns less those an export leaves out.
QStringList ColumnsWithout(const QString &table, const QStringList &left)
{
    // This is a copy, so removing names leaves the shared column list intact. A name the table
    // does not have is simply ignored.
    QStringList columns = RepositoryFileColumns(table);
    for (const QString &c : left)
        columns.removeIf([&](const QString &x) { return x.compare(c, Qt::CaseInsensitive) == 0; });
    return columns;
}

// The cast keeps long codes whole: QString::number on the double 1234567 would give "1.23457e+06",
// on the integer "1234567".
QString CodeText(double code) { return QString::number(qint64(code)); }

} // namespace

// Opening the file already changes it: PrepareLinkTables adds missing link tables and empties
// IMP_MAP and IMP_MAP_2, even when no export follows.
TTemplateExport::TTemplateExport(DbConnection &repository, const QString &sDBFilePath)
    : repository_(repository), file_(sDBFilePath)
{
}

QString TTemplateExport::DuplicateMessage(double iMainCode, double iVerNum)
{
    return "Duplicate Template ID and Version Number: [ " + CodeText(iMainCode) + ":" + CodeText(iVerNum) + " ]";
}

bool TTemplateExport::FileHolds(DbConnection &file, double iMainCode, double iVerNum)
{
    return RunStatement(file, "select * from Imp_Main where iMainCode = :iMainCode and iVerNum = :iVerNum ",
                        {{"iMainCode", qint64(iMainCode)}, {"iVerNum", qint64(iVerNum)}})
        ->next();
}

void TTemplateExport::Export(DbConnection &templateRows, double iMainCode, double iVerNum)
{
    // The export steps read these three members, so they are set before the transaction starts.
    // The connection is only borrowed and must stay open until Export returns.
    rows_ = &templateRows;
    iMainCode_ = qint64(iMainCode);
    iVerNum_ = qint64(iVerNum);
    // The check runs inside the write transaction, so that two exports into one file cannot both
    // find the template missing.
    file_.db().inOwnTransaction([&] {
        if (!CanExport(iMainCode, iVerNum))
            throw EDuplicateTemplate(DuplicateMessage(iMainCode, iVerNum));
        ExportTemplateMain();
        ExportSequences();
    });
}

QString TTemplateExport::folderName(const QVariant &dirCode) const
{
    // A null folder code is looked up as 0. A code without a row in SYS_DIR gives a null string,
    // not an error.
    auto q = RunStatement(repository_, "select SDIRNAME from SYS_DIR where IDIRCODE = :IDIRCODE",
                          {{"IDIRCODE", dirCode.isNull() ? QVariant(qint64(0)) : dirCode}});
    return q->next() ? q->value(0).toString() : QString();
}

std::unique_ptr<SqlStatement> TTemplateExport::selectRows(const QString &sql, const QVariant &cfgCode) const
{
    // iVerNum is passed every time, so each select given here must name :iVerNum. iMainCode is
    // passed only when the text contains it, in either case, because the links select spells it
    // :IMAINCODE and the one on Imp_Dest_Fld does not use it.
    TRowValues params = {{"iVerNum", iVerNum_}};
    if (sql.contains(u":iMainCode", Qt::CaseInsensitive))
        params.emplace_back("iMainCode", iMainCode_);
    // Without a sequence code no such parameter is passed, so the text must not name :iCfgCode
    // then.
    if (!cfgCode.isNull())
        params.emplace_back("iCfgCode", cfgCode);
    return RunStatement(*rows_, sql, params);
}

void TTemplateExport::ExportTemplateMain()
{
    DbConnection &file = file_.db();
    const QString byVersion = QStringLiteral(" where iMainCode = :iMainCode and iVerNum = :iVerNum");
    const QString folder = QStringLiteral("sFolderName");

    // 1: the version row; the export time, and -1 as the original version.
    auto main = selectRows("select * from Imp_Main" + byVersion);
    // The main row is read first, so an unknown version raises before anything is inserted.
    if (!main->next())
        throw EVxError("Template ID and Version Number not found: [ " + QString::number(iMainCode_) + ":" +
                       QString::number(iVerNum_) + " ]");
    // A column left out here is not named in the insert, so the file's table gives it its default.
    // sNotes must be left out when the file lacks it, or the insert would fail.
    QStringList mainLeft = {"dtCreated"};
    if (!file_.bHasNotes)
        mainLeft << "sNotes";
    TypedRowWriter(file, "Imp_Main", ColumnsWithout("Imp_Main", mainLeft))
        .insert(*main, {{"dtStatusdate", QDateTime::currentDateTime()}, {"iOrigVerNum", qint64(-1)}});

    // 2 and 3: the connections, their passwords empty, also those inside a connection string:
    // the file is made to be handed on.
    const QString noPassword = QStringLiteral("");
    // A null connection string stays null and is written as the column kind's empty value; only a
    // stored one is passed through the password removal.
    const auto connStrOf = [](const SqlStatement &row) {
        const QVariant stored = row.value(QStringLiteral("sDBConnStr"));
        return stored.isNull() ? stored : QVariant(ConnectionStringWithoutPassword(stored.toString()));
    };
    auto src = selectRows("select * from Imp_Src" + byVersion);
    // At most one source row and one destination row are written, and a template without either is
    // still exported.
    if (src->next()) {
        TRowValues set = {{"sDBPassword", noPassword}, {"sDBConnStr", connStrOf(*src)}};
        QStringList left;
        // The name goes beside the copied iSrcDirCode because SYS_DIR is read from the repository.
        // The column can be named only when the file has it.
        if (file_.bHasFolderName)
            set.emplace_back(folder, folderName(src->value(QStringLiteral("iSrcDirCode"))));
        else
            left << folder;
        TypedRowWriter(file, "IMP_SRC", ColumnsWithout("IMP_SRC", left)).insert(*src, set);
    }
    auto dest = selectRows("select * from Imp_Dest" + byVersion);
    if (dest->next())
        TypedRowWriter(file, "IMP_DEST", RepositoryFileColumns("IMP_DEST"))
            .insert(*dest, {{"sDBPassword", noPassword}, {"sDBConnStr", connStrOf(*dest)}, {"iDestDirCode", qint64(0)}});

    // 4: the parallel links the template has.
    if (file_.bIMP_MAIN_PRL) {
        // The flag tells of the file's table, while the links themselves are read from the
        // template's rows.
        auto links = selectRows("Select * from IMP_MAIN_PRL where IMAINCODE = :IMAINCODE and IVERNUM = :IVERNUM");
        TypedRowWriter writer(file, "IMP_MAIN_PRL", RepositoryFileColumns("IMP_MAIN_PRL"));
        while (links->next())
            writer.insert(*links);
    }
}

void TTemplateExport::ExportSequences()
{
    DbConnection &file = file_.db();
    const TRowValues version = {{"iMainCode", iMainCode_}, {"iVerNum", iVerNum_}};
    // Takes its list by value and appends the key, leaving `version` unchanged: for template 12:3,
    // {iCfgCode 7} becomes {iCfgCode 7, iMainCode 12, iVerNum 3}.
    const auto with = [&](TRowValues more) {
        more.insert(more.end(), version.begin(), version.end());
        return more;
    };
    const QString byVersion = QStringLiteral(" where iMainCode = :iMainCode and iVerNum = :iVerNum");

    // 5: the XML elements.
    auto xml = selectRows("select * from Xml_List" + byVersion, {});
    TypedRowWriter xmlWriter(file, "Xml_List", RepositoryFileColumns("Xml_List"));
    while (xml->next())
        xmlWriter.insert(*xml, version);

    // 6: every sequence in its order, each with its columns, tables and rules before the next.
    TypedRowWriter cfgWriter(file, "IMP_CFG",
                             ColumnsWithout("IMP_CFG", {"sSrcKey1Type", "sSrcKey2Type", "sSrcKey3Type"}));
    // The writers are made once before the loop and serve all sequences; each is bound to one
    // table and a fixed column list.
    TypedRowWriter srcFldWriter(file, "IMP_SRC_FLD", RepositoryFileColumns("IMP_SRC_FLD"));
    TypedRowWriter destTblWriter(file, "IMP_DEST_TBL",
                                 ColumnsWithout("IMP_DEST_TBL", file_.bHasFolderName ? QStringList()
                                                                                     : QStringList{"sFolderName"}));
    TypedRowWriter destFldWriter(file, "Imp_Dest_Fld", RepositoryFileColumns("Imp_Dest_Fld"));
    TypedRowWriter ruleWriter(file, "Imp_Rules",
                              {"iRuleCode", "iCfgCode", "iFldCode", "iMainCode", "iVerNum", "iRuleType", "sRuleName",
                               "iErrorNum", "sRulZiv"});
    // This select stays open while the loop runs further selects on the same connection, each
    // through a statement of its own.
    auto cfg = selectRows("select * from Imp_Cfg" + byVersion + " order by iCfgSeq", {});
    while (cfg->next()) {
        const QVariant cfgCode = cfg->value(QStringLiteral("iCfgCode"));
        cfgWriter.insert(*cfg, version);

        // 6a
        auto srcFld = selectRows("select * from Imp_Src_Fld" + byVersion + " and iCfgCode = :iCfgCode order by iFldPosInFile",
                             cfgCode);
        while (srcFld->next())
            srcFldWriter.insert(*srcFld, with({{"iCfgCode", cfgCode}}));
        // 6b
        auto destTbl = selectRows("select * from Imp_Dest_Tbl" + byVersion + " and iCfgCode = :iCfgCode order by iTblSeq",
                              cfgCode);
        while (destTbl->next()) {
            // The folder code is written as 0, yet the name below is found by the source row's own
            // code, which `set` does not alter.
            TRowValues set = with({{"iDestDirCode", qint64(0)}});
            if (file_.bHasFolderName)
                set.emplace_back("sFolderName", folderName(destTbl->value(QStringLiteral("iDestDirCode"))));
            destTblWriter.insert(*destTbl, set);
        }
        // 6c: the destination columns of all the sequence's tables (sequence codes are unique).
        auto destFld = selectRows("Select * from Imp_Dest_Fld where iCfgCode = :iCfgCode and iVerNum = :iVerNum", cfgCode);
        // The select does not filter by iMainCode, so `version` sets the code on each written row.
        while (destFld->next())
            destFldWriter.insert(*destFld, version);
        // 6d: the rules of source and destination columns alike, codes unchanged.
        auto rules = selectRows("Select * from Imp_Rules where iCFGCode = :iCfgCode and iVerNum = :iVerNum\n"
                            "and iMainCode = :iMainCode",
                            cfgCode);
        // iMainCode needs no override, as the condition already ties it to the exported template.
        // Only the nine columns named for ruleWriter are written.
        while (rules->next())
            ruleWriter.insert(*rules, {{"iVerNum", iVerNum_}});
    }
}

bool ExportTemplateVersion(Tdm_main &dm, DbConnection &repository, const DbConnection *editorBuffer,
                           const QString &sDBFilePath, double iMainCode, double iVerNum)
{
    TTemplateExport exporter(repository, sDBFilePath);
    // Checked before any rows are loaded, to spare that work for a version the file holds. Export
    // checks again inside its transaction, so a version added in between raises EDuplicateTemplate
    // instead of returning false.
    if (!exporter.CanExport(iMainCode, iVerNum))
        return false;
    if (editorBuffer) {
        // The sibling connection is held here until Export has finished reading from it.
        const std::unique_ptr<DbConnection> rows = editorBuffer->openSibling();
        exporter.Export(*rows, iMainCode, iVerNum);
    } else {
        // The buffer owns the rows being exported, so it has to outlive the Export call; it goes
        // away at the end of this branch.
        TTemplateEditBuffer buffer(dm, repository, false);
        buffer.Load(qint64(iMainCode), qint64(iVerNum));
        exporter.Export(buffer.Connection(), iMainCode, iVerNum);
    }
    return true;
}

} // namespace vx::client
