// TbcImp_Dest_Tbl: destination files (text files with header, body and footer, one binary file
// per record, XML file names) and the export journal.
#include "DataClasses.h"

#include "common/ucDBRoutines.h"
#include "common/ucDateRoutines.h"
#include "common/ucTextRoutines.h"
#include "platform/vxAnsiCodec.h"
#include "platform/vxError.h"
#include "platform/vxFileInsideFolder.h"
#include "platform/vxPaths.h"
#include "server/dmMain.h"
#include "server/ucIncrementalField.h"

#include <QDir>
#include <QFileInfo>
#include "ucFileSteps.h"
#include <algorithm>
#include <cmath>

namespace vx::server {

namespace {

// Gives the text for the job's error message: an EVxError carries it as a QString, while the
// what() bytes of other exceptions are read as UTF-8.
QString errorText(const std::exception &e)
{
    const auto *vxe = dynamic_cast<const EVxError *>(&e);
    return vxe ? vxe->message() : QString::fromUtf8(e.what());
}

// Makes an SQL string literal of a value, doubling the quotes inside so that they do not end it
// early: O'Neil becomes 'O''Neil'.
QString quoted(const QString &value)
{
    QString v = value;
    v.replace("'", "''");
    return "'" + v + "'";
}

QString numberText(double v)
{
    // A whole number prints without fraction or exponent, so a job code held as the double 1200000
    // gives 1200000 and not 1.2e+06; the bound keeps the cast within the range of qint64. Other
    // values, such as 2.5, take up to 15 significant digits.
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        return QString::number(qint64(v));
    return QString::number(v, 'g', 15);
}

// Appends a file's bytes to `out` without a leading byte-order mark (a held file of an earlier run
// has one), ending with a line break so that the next file's first line stays a line of its own.
// Copied as bytes, a line break inside a quoted value stays the break the value holds.
void appendFileBody(QFile &out, const QString &name)
{
    QFile f(name);
    // A missing part adds nothing to the joined file and is no error; a part that exists but
    // cannot be opened is one.
    if (!f.exists())
        return;
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError("Cannot open file " + name);
    const auto put = [&](const QByteArray &bytes) {
        // A short write counts as a failure, so a full disk cannot pass for a complete copy.
        if (FileStepWrite(out, bytes) != bytes.size())
            throw EInOutError("Cannot write to file " + out.fileName());
    };
    bool first = true;
    // Starting as a line break makes an empty file, or one holding only the byte-order mark, add
    // no blank line to the output.
    char last = '\n';
    while (!f.atEnd()) {
        // Reading in pieces of 1 MiB keeps memory use flat for large files. The mark can only
        // stand at the very start, so the first piece alone is checked for it.
        QByteArray chunk = f.read(1 << 20);
        if (first && chunk.startsWith("\xEF\xBB\xBF"))
            chunk.remove(0, 3);
        first = false;
        if (chunk.isEmpty())
            continue;
        last = chunk.back();
        put(chunk);
    }
    // Only the last byte is looked at, so both LF and CRLF endings count as finished: a file
    // ending in "abc" gets CRLF added, one ending in "abc\r\n" is left as it is.
    if (last != '\n')
        put("\r\n");
}

// Puts the values of the name=value lines into a statement, every occurrence of a name
// (case-insensitive): inside a string literal the value itself with its quotes doubled, so that
// 'GV_NAME.xml' stays one literal; outside one a quoted literal. Where several names match, the
// longest is meant (GV_AB, not GV_A followed by B).
QString ReplaceGlobalsInStatement(const QString &sql, const QStringList &nameValues)
{
    QList<QPair<QString, QString>> vars;
    for (const QString &line : nameValues) {
        // The first equals sign splits the line, so GV_X=a=b gives the value a=b. Lines with no
        // name are dropped: an empty name would match at every position without moving the scan
        // forward, and the loop would not end.
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            vars.append({line.left(eq), line.mid(eq + 1)});
    }
    // Longest names come first because the scan takes the first match. The sort is stable, so
    // among lines with the same name the earlier one wins.
    std::stable_sort(vars.begin(), vars.end(),
                     [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
    QString out;
    bool inLiteral = false;
    for (qsizetype i = 0; i < sql.size();) {
        const QChar c = sql[i];
        if (c == '\'') {
            // A doubled quote inside a literal is part of it; otherwise a quote opens or closes one.
            if (inLiteral && i + 1 < sql.size() && sql[i + 1] == '\'') {
                out += "''";
                i += 2;
                continue;
            }
            inLiteral = !inLiteral;
            out += c;
            ++i;
            continue;
        }
        bool replaced = false;
        for (const auto &v : vars) {
            // Near the end of the statement mid() gives a shorter view, which cannot equal the
            // name, so no separate bounds check is needed.
            if (QStringView(sql).mid(i, v.first.size()).compare(v.first, Qt::CaseInsensitive) != 0)
                continue;
            // With GV_NAME=O'Neil, the literal 'GV_NAME.xml' becomes 'O''Neil.xml', while a bare
            // GV_NAME becomes 'O''Neil' with quotes of its own.
            if (inLiteral) {
                QString value = v.second;
                out += value.replace("'", "''");
            } else {
                out += quoted(v.second);
            }
            // The scan moves past the name in the source text, and the inserted value is not
            // scanned again: a variable name or a quote inside a value neither triggers another
            // replacement nor flips inLiteral.
            i += v.first.size();
            replaced = true;
            break;
        }
        if (!replaced) {
            out += c;
            ++i;
        }
    }
    return out;
}

// Turns a failed flush into an exception, so that callers cannot go on with lines that are still
// only in the buffer.
void flushOrRaise(QFile &file)
{
    if (!FileStepFlush(file))
        throw EInOutError("Cannot write to file " + file.fileName());
}

// Raises when the rename fails, because the callers count on the new name holding the file from
// then on. The message gives the bare file names without their folders.
void renameOrRaise(const QString &from, const QString &to)
{
    if (!FileStepRename(from, to))
        throw EInOutError("Cannot rename " + QFileInfo(from).fileName() + " to " + QFileInfo(to).fileName()
                          + ": the file exists or cannot be written");
}

} // namespace

QString FileInsideFolder(const QString &folderPath, const QString &name, const QString &kind)
{
    // The platform:: prefix is needed: without it the function would call itself.
    return platform::FileInsideFolder(folderPath, name, kind);
}

// Uses sFilePath as it stands, so the folder must have been read from the directory code before a
// name is resolved.
QString TbcImp_Dest_Tbl::insideFolder(const QString &name) const
{
    return FileInsideFolder(sFilePath, name, QStringLiteral("destination"));
}

void TbcImp_Dest_Tbl::writeLine(QFile &file, const QString &line)
{
    // Text is written as UTF-8 or in the ANSI code page. In the second case the characters
    // replaced in each line are added up in iAnsiReplaced over all files of this destination.
    qsizetype replaced = 0;
    QByteArray bytes = bUTF_8 ? line.toUtf8() : platform::toAnsi(line, &replaced);
    iAnsiReplaced += replaced;
    bytes += "\r\n";
    // The comparison is with the encoded bytes, line break included, and not with the number of
    // characters, which differs in UTF-8.
    if (FileStepWrite(file, bytes) != bytes.size())
        throw EInOutError("Cannot write to file " + file.fileName());
}

// Gives the open header file or raises, so that the writing code needs no null check of its own.
QFile &TbcImp_Dest_Tbl::headerFile()
{
    if (!fh_Header || !fh_Header->isOpen())
        throw EInOutError("The header file is not open");
    return *fh_Header;
}

// Opens the body for appending, so rows that are already in the _B file stay and new ones follow
// them. The flag is set only after the open has succeeded; InsertRec reads it to decide whether
// there are files to close.
void TbcImp_Dest_Tbl::openBodyForAppend()
{
    fh_Body = std::make_unique<QFile>(sFileName + "_B");
    if (!fh_Body->open(QIODevice::WriteOnly | QIODevice::Append))
        throw EInOutError("Cannot open file " + fh_Body->fileName());
    bBodyFileOpened = true;
}

// A blank path gives an empty string, which the callers take as "keep the sFilePath we have".
static QString folderOf(SqlStatement &q, int dirCode)
{
    const QString path = ReadDirPath(q, dirCode);
    return IsBlank(path) ? QString() : AddTrailingBackslash(path);
}

void TbcImp_Dest_Tbl::SetTableObject(SqlStatement &pi_QryMainTemp, const QStringList *pi_lstParam_Name_Value,
                                     const QStringList *pi_lstParam_Types)
{
    // The name must be resolved first: OpenFiles derives the held, header and body names from
    // sFileName.
    ResolveFileName(pi_QryMainTemp, pi_lstParam_Name_Value, pi_lstParam_Types);
    OpenFiles();
}

// The name under which an earlier output waits while the new one is built, in the same folder:
// out/a.csv becomes out/###_a.csv.
QString TbcImp_Dest_Tbl::HeldFileName() const
{
    return QFileInfo(sFileName).path() + "/###_" + QFileInfo(sFileName).fileName();
}

void TbcImp_Dest_Tbl::ResolveFileName(SqlStatement &pi_QryMainTemp, const QStringList *pi_lstParam_Name_Value,
                                      const QStringList *pi_lstParam_Types)
{
    // Only the pointers are kept. The lists belong to the caller and must live as long as
    // SetUserParams can be called; a null name list means no user parameters.
    lstParam_Name_Value = pi_lstParam_Name_Value;
    lstParam_Types = pi_lstParam_Types;
    const QString folder = folderOf(pi_QryMainTemp, iDestDirCode);
    if (!folder.isEmpty())
        sFilePath = folder;
    QString name;
    // The setting is either a query that returns the name or the name itself. Text starting with
    // SELECT and a space, in upper or lower case and after leading blanks, is run as a query with
    // the system parameters filled in.
    if (UTrimLeft(sSqlFileName).toUpper().startsWith("SELECT "))
        name = RunFileNameQuery(pi_QryMainTemp, sSqlFileName, [this](SqlStatement &q) { ReplaceSystemParams(q); });
    else
        name = sSqlFileName;
    if (IsBlank(name)) {
        // Without a name there is no file to write header, body and footer to: the job fails
        // here rather than at the finishing step.
        sFileName = sFilePath;
        bBodyFileOpened = false;
        RaiseError("Configuration ID: [" + QString::number(iCfgCode) + "] Table : [" + sTblName
                   + "] The file-name statement gives no file name");
    }
    sFileName = insideFolder(name);
}

// Moves an existing output out of the way, then opens the two working files. With sPurge "Yes" the
// old file goes to its held name, to be joined with the new lines at the end; otherwise it is kept
// for good under a time-stamped name.
void TbcImp_Dest_Tbl::OpenFiles()
{
    const QString fileName = QFileInfo(sFileName).fileName();
    if (QFile::exists(sFileName)) {
        if (sPurge == "Yes") {
            const QString held = HeldFileName();
            // A held file that is already there is not replaced, since it still holds lines
            // waiting to be joined.
            if (!QFile::exists(held))
                renameOrRaise(sFileName, held);
        } else {
            // In this pattern mm is the month and nn the minutes. The stamp goes in front of the
            // name, so a.csv keeps its extension and the old copies sort by time.
            const QString stamp = FormatDateTimeText("yyyy_mm_dd_hh_nn_ss", NowDateTime());
            renameOrRaise(sFileName, QFileInfo(sFileName).path() + "/" + stamp + "_" + fileName);
        }
    }
    // The header is emptied on opening because the finishing step writes it afresh, whereas the
    // body is appended to and keeps the rows of a run that is being resumed.
    fh_Header = std::make_unique<QFile>(sFileName + "_H");
    if (!fh_Header->open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EInOutError("Cannot create file " + fh_Header->fileName());
    openBodyForAppend();
}

// Sets only the folder and the parameter lists. No file is opened here because CreateBinFile opens
// one for each record.
void TbcImp_Dest_Tbl::SetBinaryFileObjects(SqlStatement &pi_QryMainTemp, const QStringList *pi_lstParam_Name_Value,
                                           const QStringList *pi_lstParam_Types)
{
    lstParam_Name_Value = pi_lstParam_Name_Value;
    lstParam_Types = pi_lstParam_Types;
    const QString folder = folderOf(pi_QryMainTemp, iDestDirCode);
    if (!folder.isEmpty())
        sFilePath = folder;
}

bool TbcImp_Dest_Tbl::Set_Filename(SqlStatement &pi_QryMainTemp, const QStringList &pi_fGlobalVars)
{
    const QString folder = folderOf(pi_QryMainTemp, iDestDirCode);
    if (!folder.isEmpty())
        sFilePath = folder;
    QString name;
    if (UTrimLeft(sSqlFileName).toUpper().startsWith("SELECT ")) {
        // The global variables go into the text before the query runs; the system parameters are
        // filled in by the callback afterwards.
        sSqlFileName = ReplaceGlobalsInStatement(sSqlFileName, pi_fGlobalVars);
        name = RunFileNameQuery(pi_QryMainTemp, sSqlFileName, [this](SqlStatement &q) { ReplaceSystemParams(q); });
    } else {
        name = sSqlFileName;
    }
    // Unlike ResolveFileName, a blank name is no error here: sFileName is then the bare folder,
    // and the check for an existing file is skipped.
    sFileName = IsBlank(name) ? sFilePath : insideFolder(name);
    if (!IsBlank(name) && QFile::exists(sFileName)) {
        const QString stamp = FormatDateTimeText("yyyy_mm_dd_hh_nn_ss", NowDateTime());
        renameOrRaise(sFileName, QFileInfo(sFileName).path() + "/" + stamp + "_" + QFileInfo(sFileName).fileName());
    }
    return true;
}

// Formats one field for the body line. The order of the cases matters: a blob is wrapped as it is,
// without doubling, even when the field is also marked as bytes.
QString TbcImp_Dest_Tbl::QuoteFileValue(const QString &value, const QString &quote, bool bytes, bool blob)
{
    if (blob)
        return quote + value + quote;
    // Each UTF-16 unit is written as four hex digits in the byte order of the machine, so "A"
    // gives 4100 on a little-endian one. Hex digits need no doubling of quotes.
    if (bytes) {
        QByteArray raw(reinterpret_cast<const char *>(value.utf16()), value.size() * 2);
        return quote + QString::fromLatin1(raw.toHex().toUpper()) + quote;
    }
    if (quote.isEmpty())
        return value;
    if (!value.contains(quote))
        return quote + value + quote;
    QString v = value;
    // With a double quote as the quote text, a"b is written as "a""b", so a reader can tell the
    // inner quote from the closing one.
    v.replace(quote, quote + quote);
    return quote + v + quote;
}

// Writes the current field values as one body line, in the order of doaImp_Dest_Fld. The count
// goes up only after the write succeeds; it later feeds @_REC_COUNT and the export journal.
int TbcImp_Dest_Tbl::InsertRec()
{
    try {
        QStringList values;
        for (const auto &f : doaImp_Dest_Fld)
            values << QuoteFileValue(f->sValue, sBodyQt, f->bBytes, f->bBlob);
        if (!fh_Body || !fh_Body->isOpen())
            throw EInOutError("The body file is not open");
        writeLine(*fh_Body, values.join(sBodySep));
        iBodyRecCount += 1;
        return 1;
    } catch (const std::exception &e) {
        if (bBodyFileOpened) {
            try {
                // An error while closing is dropped on purpose, so that the first error, the one
                // that explains the failure, is the one reported.
                CloseFiles();
            } catch (...) {
            }
        }
        bBodyFileOpened = false;
        RaiseError("Configuration ID: [" + QString::number(iCfgCode) + "] Table : [" + sTblName
                   + "] DB-FILE-Body: " + errorText(e));
    }
}

int TbcImp_Dest_Tbl::CreateBinFile()
{
    try {
        if (IsBlank(sBinaryFile_Name))
            throw EInOutError("No file name for the binary file");
        QFile f(sBinaryFile_Name);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw EInOutError("Cannot create file " + sBinaryFile_Name);
        // Without a blob value the record still gets its file, with no bytes in it.
        const QByteArray data = FldBlobvalue ? *FldBlobvalue : QByteArray();
        if (FileStepWrite(f, data) != data.size())
            throw EInOutError("Cannot write to file " + sBinaryFile_Name);
        return 1;
    } catch (const std::exception &e) {
        RaiseError("Configuration ID: [" + QString::number(iCfgCode) + "] Table : [" + sTblName + "] : "
                   + errorText(e));
    }
}

QString TbcImp_Dest_Tbl::formatQueryField(const QVariant &v, const QString &quote) const
{
    QString text;
    // Dates and times follow the destination's formats, not the source's. A pure date gets a time
    // part too, that of midnight.
    if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate)
        text = FormatDateTimeText(sDestDateFmt + " " + sDestTimeFmt, QDateTimeToDateTime(v.toDateTime()));
    else
        text = TRowSet::VariantText(v);
    // Quotes inside the text are doubled only for a quote of one character; with an empty or
    // longer quote the text goes out unchanged.
    if (quote.size() == 1)
        text.replace(quote, quote + quote);
    return quote + text + quote;
}

// Writes a query's rows to the header file or, for the footer, to the end of the body file, and
// raises the matching counter for each row. Footer rows thus need no file of their own, but the
// body has to be cut back afterwards.
int TbcImp_Dest_Tbl::writeQueryRows(TRowSet &rows, const QString &sep, bool header, const QString &quote)
{
    QFile *file = header ? fh_Header.get() : fh_Body.get();
    if (!file || !file->isOpen())
        throw EInOutError("The destination file is not open");
    const int columns = int(rows.FieldNames().size());
    for (rows.First(); !rows.Eof(); rows.Next()) {
        QStringList fields;
        for (int i = 0; i < columns; ++i)
            fields << formatQueryField(rows.Value(i), quote);
        writeLine(*file, fields.join(sep));
        if (header)
            iHeaderRecCount += 1;
        else
            iFooterRecCount += 1;
    }
    return 1;
}

// Returns true only when a header was written. In test mode nothing is written and just
// pio_RecCount is set: 1 for plain text, the row count for a query.
bool TbcImp_Dest_Tbl::Export_DB_FILE_Hdr(SqlStatement &query, bool pi_Test, int &pio_RecCount)
{
    pio_RecCount = 0;
    const QString header = ldm_Main->qry_Imp_Cfg.Text("sSqlHeader");
    try {
        if (IsBlank(header))
            return false;
        // A header without "SELECT " anywhere in it is plain text and goes out as a single line.
        if (!header.toUpper().contains("SELECT ")) {
            pio_RecCount = 1;
            if (pi_Test)
                return false;
            writeLine(headerFile(), header);
            iHeaderRecCount = 1;
            // Flushing here makes a write failure surface as a header error and not later, when
            // the files are closed.
            flushOrRaise(headerFile());
            iInserted += 1;
            return true;
        }
        query.setSql(header);
        ReplaceSystemParams(query);
        SetUserParams(query, "H_");
        TRowSet rows;
        rows.Open(query);
        pio_RecCount = rows.RecordCount();
        if (pi_Test)
            return false;
        writeQueryRows(rows, sHeaderSep, true, sHeaderQt);
        flushOrRaise(headerFile());
        // Header and footer rows count as inserted too. The finishing step looks at this sum when
        // it decides what to do with the held file.
        iInserted += pio_RecCount;
        return true;
    } catch (const std::exception &e) {
        query.close();
        try {
            CloseFiles();
        } catch (...) {
        }
        RaiseError("Configuration ID: [" + QString::number(iCfgCode) + "] Table : [" + sTblName
                   + "] DB-FILE-Header: " + errorText(e));
    }
}

// The finishing step of a text export: header, footer, closing, joining under the final name,
// merging with the held file, then the journal row. On failure pio_sWhich tells the caller whether
// the header or the footer was at fault. The result is true only when both were written.
bool TbcImp_Dest_Tbl::Export_DB_FILE_Ftr(SqlStatement &pi_QrySource, SqlStatement &pi_QryMainTemp, bool pi_Test,
                                         double pi_iJobRunSeq, int &pio_RecCount, QString &pio_sWhich)
{
    pio_sWhich.clear();
    bool header = false;
    try {
        // The header goes first because it resets pio_RecCount, to which the footer then adds its
        // rows.
        header = Export_DB_FILE_Hdr(pi_QrySource, pi_Test, pio_RecCount);
    } catch (...) {
        pio_sWhich = "_File_Header_";
        throw;
    }
    bool footer = false;
    qint64 bodyLength = -1;  // where the footer's lines begin in the body file
    const QString footerSql = ldm_Main->qry_Imp_Cfg.Text("sSqlFooter");
    if (IsNotBlank(footerSql)) {
        try {
            pi_QrySource.setSql(footerSql);
            ReplaceSystemParams(pi_QrySource);
            SetUserParams(pi_QrySource, "F_");
            TRowSet rows;
            rows.Open(pi_QrySource);
            pio_RecCount += rows.RecordCount();
            if (pi_Test)
                return false;
            if (fh_Body && fh_Body->isOpen()) {
                // The body is flushed before it is measured, so that the length covers rows still
                // in the buffer. This length is the point to which joinFinishedFile cuts the body
                // back.
                flushOrRaise(*fh_Body);
                bodyLength = fh_Body->size();
            }
            writeQueryRows(rows, sFooterSep, false, sFooterQt);
            iInserted += rows.RecordCount();
            footer = true;
        } catch (const std::exception &e) {
            pio_sWhich = "_File_Footer_";
            if (bBodyFileOpened) {
                try {
                    CloseFiles();
                } catch (...) {
                }
            }
            RaiseError("Configuration ID: [" + QString::number(iCfgCode) + "] Table : [" + sTblName
                       + "] DB-FILE-Footer: " + errorText(e));
        }
    }
    if (pi_Test)
        return false;
    // The parts are read again by name for the join, so they must be closed and fully written
    // first; a failed flush raises here, before an incomplete file can be joined.
    CloseFiles();
    joinFinishedFile(bodyLength);
    const QString held = HeldFileName();
    bHeldJoined = false;
    if (sPurge == "Yes" && QFile::exists(held)) {
        if (iInserted == 0) {
            // The new empty file keeps its name; the held file stays beside it.
            renameOrRaise(held, sFileName);
        } else {
            // The held lines come first and the new ones after them. The held file itself stays in
            // place until the commit.
            MergeFiles(held, sFileName);
            bHeldJoined = true;
        }
    }
    InsertExportJrnl(pi_QryMainTemp, pi_iJobRunSeq);
    // Until the commit that journals the file has landed, the body and the held file stay: a
    // resume after a lost commit joins the file again from them.
    ldm_Main->AfterRepositoryCommit([body = BodyFileName(), held, heldJoined = bHeldJoined] {
        // Works on names captured by value, so it does not depend on what this object holds by the
        // time the commit lands.
        FileStepRemove(body);
        if (heldJoined)
            FileStepRemove(held);
    });
    return header && footer;
}

// Header, body and footer joined under the file's name; the body file is left as the body alone.
void TbcImp_Dest_Tbl::joinFinishedFile(qint64 bodyLength)
{
    const QString body = BodyFileName();
    // A body that cannot take the final name would leave the output missing or stale.
    if (QFile::exists(sFileName))
        throw EInOutError("Cannot rename " + QFileInfo(body).fileName() + " to " + QFileInfo(sFileName).fileName()
                          + ": the file exists or cannot be written");
    // The parts are joined in a temporary file and renamed only when complete, so the final name
    // does not show a half-written file.
    renameOrRaise(joinIntoTemp({sFileName + "_H", body}, sFileName), sFileName);
    // Takes the footer lines off the body again: with 5000 bytes of rows and 40 of footer, it is
    // cut back to 5000. Otherwise a later join would carry the footer twice. A length of -1 means
    // that no footer was written.
    if (bodyLength >= 0 && !FileStepResize(body, bodyLength))
        throw EInOutError("Cannot cut file " + body);
    FileStepRemove(sFileName + "_H");
}

bool TbcImp_Dest_Tbl::InsertExportJrnl(SqlStatement &, double pi_iJobRunSeq)
{
    // Job code and run number are held as doubles and are rounded, not cut, to whole numbers.
    const qint64 job = qint64(std::llround(iJobCode));
    const int run = int(std::llround(pi_iJobRunSeq));
    // The values are copied into locals so that the lambda captures them and not this object: the
    // row keeps the counts of this moment even if the write runs later.
    const int cfg = iCfgCode, tbl = iTblCode, h = iHeaderRecCount, b = iBodyRecCount, f = iFooterRecCount;
    const QString file = sFileName;
    ldm_Main->RepositoryWrite([=](DbConnection &conn) {
        SqlStatement q(conn);
        q.setSql("Insert into Sys_DestTbl_Jnl (iJobCode,iJobRunSeq,iCfgCode,iTblCode,iHeaderRecCount,iBodyRecCount,"
                 "iFooterRecCount,sFileName)\n Values (:iJobCode,:iJobRunSeq,:iCfgCode,:iTblCode,:iHeaderRecCount,"
                 ":iBodyRecCount,:iFooterRecCount,:sFileName)");
        q.setValue(u"iJobCode", job);
        q.setValue(u"iJobRunSeq", run);
        q.setValue(u"iCfgCode", cfg);
        q.setValue(u"iTblCode", tbl);
        q.setValue(u"iHeaderRecCount", h);
        q.setValue(u"iBodyRecCount", b);
        q.setValue(u"iFooterRecCount", f);
        q.setValue(u"sFileName", file);
        q.exec();
    });
    return true;
}

// Joins both files into a temporary one, which then takes the place of the second. The first file
// is left for the caller to remove.
void TbcImp_Dest_Tbl::MergeFiles(const QString &first, const QString &second)
{
    const QString temp = joinIntoTemp({first, second}, second);
    // Frees the name for the rename; by now the temporary file already holds the contents of both.
    FileStepRemove(second);
    renameOrRaise(temp, second);
}

// Joins the parts in the given order into target.tmp beside the target and returns that name; the
// caller does the rename. Missing parts are skipped.
QString TbcImp_Dest_Tbl::joinIntoTemp(const QStringList &parts, const QString &target)
{
    const QString temp = target + ".tmp";
    QFile out(temp);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EInOutError("Cannot create file " + temp);
    try {
        // The mark is written once at the front. The parts lose theirs in appendFileBody, so none
        // ends up in the middle of the text.
        if (bUTF_8_BOM && FileStepWrite(out, QByteArrayLiteral("\xEF\xBB\xBF")) != 3)
            throw EInOutError("Cannot write to file " + temp);
        for (const QString &name : parts)
            appendFileBody(out, name);
        flushOrRaise(out);
        out.close();
    } catch (...) {
        // The file is closed before it is removed, as Windows does not delete an open file, and
        // the original error goes on to the caller.
        out.close();
        QFile::remove(temp);
        throw;
    }
    return temp;
}

// A file whose last lines did not reach the disk must not be taken as whole.
static void closeFile(const std::unique_ptr<QFile> &file)
{
    if (file && file->isOpen()) {
        // The result is kept until after close(), so the file is released even when the flush
        // failed. A null or closed file is passed over, which lets CloseFiles run more than once.
        const bool flushed = FileStepFlush(*file);
        file->close();
        if (!flushed)
            throw EInOutError("Cannot write to file " + file->fileName());
    }
}

void TbcImp_Dest_Tbl::CloseFiles()
{
    closeFile(fh_Header);
    closeFile(fh_Body);
}

void TbcImp_Dest_Tbl::CloseFilesWhenExep()
{
    // The job has failed already: the files are closed, whatever they still held.
    for (const auto *file : {&fh_Body, &fh_Header})
        if (*file && (*file)->isOpen())
            (*file)->close();
}

// Writes out the buffered body rows and raises when that fails; without an open body it does
// nothing.
void TbcImp_Dest_Tbl::FlushBoadyFile()
{
    if (fh_Body && fh_Body->isOpen())
        flushOrRaise(*fh_Body);
}

// Closes the body with a checked flush and opens it again for appending, so writing goes on after
// the last row.
void TbcImp_Dest_Tbl::RefreshBoadyFile()
{
    if (fh_Body && fh_Body->exists()) {
        closeFile(fh_Body);
        openBodyForAppend();
    }
}

// Replaces the @_ names in the statement's text with quoted literals, then binds :_INC_FLD_VAL as
// a real parameter. Binding comes last because it needs the final text in the query.
void TbcImp_Dest_Tbl::ReplaceSystemParams(SqlStatement &query)
{
    QString sql = query.sql();
    const TRowSet &cfg = ldm_Main->qry_Imp_Cfg;
    // The clock is read once, so date and time within one statement belong to the same moment.
    const TDateTime now = NowDateTime();
    const TIncrementalField incField(cfg.Text("sIncFieldType"), sSrcDateFmt, sSrcTimeFmt);
    // The names are replaced in this order, so a longer name must stand before one it begins with:
    // were @_SYSDATE first, @_SYSDATETIME would turn into a quoted date followed by TIME. The
    // functions delay the work until a name is found in the text.
    const QList<QPair<QString, std::function<QString()>>> params{
        {"@_RUN_COUNTER", [&] { return cfg.Text("iCurrentCounter"); }},
        {"@_SYSDATETIME", [&] { return FormatDateTimeText(sSrcDateFmt + " " + sSrcTimeFmt, now); }},
        {"@_SYSDATE", [&] { return FormatDateTimeText(sSrcDateFmt, now); }},
        {"@_SYSTIME", [&] { return FormatDateTimeText(sSrcTimeFmt, now); }},
        {"@_REC_COUNT", [&] { return QString::number(iBodyRecCount); }},
        {"@_JOBID", [&] { return numberText(iJobCode); }},
        {"@_JOB_RUN_SEQ", [&] { return numberText(iJobRunSeq); }},
        {"@_DESCRIPTION", [&] { return cfg.Text("sDescription"); }},
        {"@_INC_FLD_VAL", [&] { return incField.PlaceholderText(cfg.Text("sIncFieldLastValue")); }},
        {"@_FILE_NAME", [&] { return QFileInfo(sFileName).fileName(); }},
        {"@_FILE_DIR", [&] { return sFilePath; }},
    };
    // Numbers are put in as literals too: with 12 body rows, @_REC_COUNT becomes '12'.
    for (const auto &p : params)
        if (sql.contains(p.first, Qt::CaseInsensitive))
            sql.replace(p.first, quoted(p.second()), Qt::CaseInsensitive);
    if (sql != query.sql())
        query.setSql(sql);
    if (sql.contains(":_INC_FLD_VAL", Qt::CaseInsensitive) && do_Cfg_Jnl && IsNotBlank(do_Cfg_Jnl->sMinIncFieldValue))
        incField.Bind(query, "_INC_FLD_VAL", do_Cfg_Jnl->sMinIncFieldValue, sSrcDBType);
}

// Binds the job's parameters that carry the given prefix: with H_, the line H_REGION=North sets
// :REGION in the header query. Names the query does not use are skipped, so one list serves both
// header and footer.
void TbcImp_Dest_Tbl::SetUserParams(SqlStatement &query, const QString &prefix)
{
    if (!lstParam_Name_Value)
        return;
    for (int i = 0; i < lstParam_Name_Value->size(); ++i) {
        const QString line = lstParam_Name_Value->at(i);
        const qsizetype eq = line.indexOf('=');
        const QString name = eq < 0 ? line : line.left(eq);
        if (name.left(2) != prefix)
            continue;
        const QString param = name.mid(2).trimmed();
        if (!query.hasParam(param))
            continue;
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        // The types run parallel to the names by position. Where the type is missing or is none of
        // those below, the value is bound as text.
        const QString type = lstParam_Types && i < lstParam_Types->size() ? lstParam_Types->at(i) : QString();
        try {
            if (type == "INTEGER") {
                bool ok = false;
                const qint64 v = value.trimmed().toLongLong(&ok);
                if (!ok)
                    throw EConvertError("not an integer");
                query.setValue(param, v);
            } else if (type == "NUMBER" || type == "FLOAT" || type == "CURRENCY") {
                bool ok = false;
                const double v = value.trimmed().toDouble(&ok);
                if (!ok)
                    throw EConvertError("not a number");
                query.setValue(param, v);
            } else if (type == "DATE_TIME" || type == "DATE" || type == "TIME") {
                // The value is read with the source's formats, the one that fits the parameter's
                // type.
                const QString pattern = type == "DATE_TIME" ? sSrcDateTimeFormat : type == "DATE" ? sSrcDateFmt : sSrcTimeFmt;
                TDateTime dt = 0;
                if (!TryReadDateTimeByFormat(value, pattern, dt, FormatSettings))
                    throw EConvertError("not a date");
                const QDateTime q = DateTimeToQDateTime(dt);
                // Bound as plain date and time of day, without a time zone that could shift it.
                query.setWallClock(param, WallClock{q.date(), q.time()});
            } else {
                query.setValue(param, value);
            }
        } catch (const EConvertError &) {
            query.setValue(param, value);
            return;
        }
    }
}

} // namespace vx::server
