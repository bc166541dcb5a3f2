/*
 * Exports datasets as delimited text. The public forms store separator and quote, open the file,
 * collect the exportable fields into lstFieldsName, then write a title line and one line per
 * record from that list. Grid forms wrap this in RunThenRestore to put the screen back; dataset
 * forms only drop the file on an error. A file of several lists needs PrepareOpenFile first, then
 * one WriteToFileDirectFromQuery per list, then CloseCSVFile. file_ is the shared state: it is set
 * only while a file is open.
 */
#include "ucExportToFile.h"

#include "client/common/ucPrompter.h"
#include "platform/vxAnsiCodec.h"
#include "platform/vxError.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace vx::client {

namespace {

// The least time between two rounds of event handling during an export, so that short rows do not
// each pay for one.
constexpr int kEventsEveryMs = 50;
constexpr qint64 kAppendBlock = 4096;

// A title is written up to its first "=", as the suite's exports have always written it (their
// column list pairs title and field name as "title=field").
QString TitleOfColumn(const QString &title)
{
    // "Customer=CUST_NAME" gives "Customer"; a title without "=" is kept whole.
    const qsizetype eq = title.indexOf(u'=');
    return eq < 0 ? title : title.left(eq);
}

QString CannotOpen(const QString &verb, const QFile &file)
{
    return QStringLiteral("Cannot %1 file \"%2\". %3").arg(verb, file.fileName(), file.errorString());
}

// Runs the export, then puts the grid or dataset back as it was. On an error the export's error
// is the one the caller gets; one raised while putting back is dropped.
template <class Body, class Restore>
bool RunThenRestore(Body &&body, Restore &&restore)
{
    bool result = false;
    try {
        result = body();
    } catch (...) {
        try {
            restore();
        } catch (...) {
        }
        throw;
    }
    // Outside the try on purpose: after a successful body an error from restoring reaches the
    // caller, and restore is not run a second time.
    restore();
    return result;
}

} // namespace

// Decides which columns an export contains. Both collectors ask it, so a type not listed loses its
// title and its values together and the lines stay aligned.
bool IsExportedFieldType(TFieldType type)
{
    switch (type) {
    case ftUnknown: case ftString: case ftSmallint: case ftInteger: case ftWord: case ftBoolean: case ftFloat:
    case ftCurrency: case ftBCD: case ftDate: case ftTime: case ftDateTime: case ftAutoInc: case ftMemo:
    case ftParadoxOle: case ftFixedChar: case ftWideString: case ftLargeint: case ftOraClob: case ftVariant:
    case ftGuid: case ftTimeStamp: case ftFMTBcd: case ftFixedWideChar: case ftWideMemo: case ftOraTimeStamp:
    case ftOraInterval: case ftLongWord: case ftShortint: case ftByte:
        return true;
    default:
        return false;
    }
}

TExportToFile::TExportToFile(const QString &pi_sFilename, TExportEncoding encoding)
    : sFileName(pi_sFilename), encoding_(encoding)
{
}

TExportToFile::~TExportToFile()
{
    // A multi-list export left open: whatever was written stays.
    dropFile();
}

// ---- the grid forms ----

bool TExportToFile::WriteToFileDirect(TExportGrid &pi_db_grid, const QString &pi_sep, const QString &pi_qt)
{
    // Only the address is kept, so the grid must still exist whenever the call-back form is run.
    db_grid = &pi_db_grid;
    sSep = pi_sep;
    sQt = pi_qt;
    return CallBackWriteToFileDirect();
}

// Needs db_grid, sSep and sQt from an earlier call. gridDataSet raises before anything is switched
// off, so that failure needs no restoring.
bool TExportToFile::CallBackWriteToFileDirect()
{
    TQueryDataSet &dataSet = gridDataSet();
    // Walking the records must not repaint the grid at every step.
    dataSet.DisableControls();
    iRecordCount = 0;
    db_grid->SetBusy(true);
    return RunThenRestore([&] { return writeGridFile(quotedForm()); },
                          [&] {
                              // After a success closeFile has already released the file and this
                              // does nothing; after an error it closes the partly written one.
                              dropFile();
                              // Pairs with DisableControls above; leaving it out on any path would
                              // keep the grid from following its dataset.
                              dataSet.EnableControls();
                              dataSet.First();
                              db_grid->Refresh();
                              db_grid->SetBusy(false);
                          });
}

bool TExportToFile::WriteToFile(TExportGrid &pi_db_grid, const QString &pi_sep, const QString &pi_qt,
                                bool pi_bReplaceSpace)
{
    return WriteToFileDLL(pi_db_grid, pi_sep, pi_qt, pi_bReplaceSpace);
}

bool TExportToFile::WriteToFileDLL(TExportGrid &pi_db_grid, const QString &pi_sep, const QString &pi_qt,
                                   bool pi_bReplaceSpace)
{
    db_grid = &pi_db_grid;
    sSep = pi_sep;
    sQt = pi_qt;
    bReplaceSpace = pi_bReplaceSpace;
    return CallBackWriteToFile();
}

bool TExportToFile::CallBackWriteToFile()
{
    TQueryDataSet &dataSet = gridDataSet();
    iRecordCount = 0;
    // This form disables the grid control itself and leaves the dataset's controls connected,
    // unlike CallBackWriteToFileDirect.
    db_grid->SetControlEnabled(false);
    // Quotes inside values are doubled here too: a value's own quote would otherwise end its
    // item early.
    return RunThenRestore([&] { return writeGridFile(bReplaceSpace ? TValueForm::Placeholders : quotedForm()); },
                          [&] {
                              dropFile();
                              dataSet.First();
                              db_grid->SetControlEnabled(true);
                              db_grid->Refresh();
                          });
}

// Turns a missing grid or dataset into one error, so callers can work with a reference.
TQueryDataSet &TExportToFile::gridDataSet() const
{
    TQueryDataSet *dataSet = db_grid ? db_grid->DataSet() : nullptr;
    if (!dataSet)
        throw EVxError(QStringLiteral("The grid has no dataset to export."));
    return *dataSet;
}

bool TExportToFile::writeGridFile(TValueForm form)
{
    if (!createFile())
        return false;
    TQueryDataSet &dataSet = gridDataSet();
    dataSet.First();
    // Must come before the title and the rows, since both are written from lstFieldsName.
    collectGridFields();
    writeTitleLine();
    writeDataSetRows(dataSet, form);
    closeFile();
    return true;
}

// ---- the dataset forms ----

bool TExportToFile::DataSetWriteToFileDirect(TQueryDataSet &pi_Dataset, const QString &pi_sep, const QString &pi_qt)
{
    ADO_DataSet = &pi_Dataset;
    sSep = pi_sep;
    sQt = pi_qt;
    return DataSetCallBackWriteToFileDirect();
}

// The argument is ignored; the result is the plain dataset export.
bool TExportToFile::DataSetCallBackWriteToFileDirectRemoveString(const QString &)
{
    return DataSetCallBackWriteToFileDirect();
}

bool TExportToFile::DataSetCallBackWriteToFileDirect()
{
    if (!ADO_DataSet)
        throw EVxError(QStringLiteral("No dataset to export."));
    iRecordCount = 0;
    // Covers every exit, including errors from the row loop; after closeFile it has nothing left
    // to do.
    const auto dropOnError = qScopeGuard([this] { dropFile(); });
    if (!createFile())
        return false;
    collectDataSetFields(*ADO_DataSet);
    writeTitleLine();
    writeDataSetRows(*ADO_DataSet, quotedForm());
    closeFile();
    return true;
}

bool TExportToFile::WriteToFileDirectMasterDetail(TQueryDataSet &pi_MstrQry, TQueryDataSet &pi_DetQry,
                                                  const QString &pi_SearchKey, const QString &pi_SearchKeyVal,
                                                  const QString &pi_MstrKey, const QString &pi_DetKey,
                                                  const QString &pi_sep, const QString &pi_qt)
{
    sSep = pi_sep;
    sQt = pi_qt;
    // The query is closed before its parameter changes and reopened so that it runs with the new
    // search value.
    pi_MstrQry.Close();
    pi_MstrQry.SetParam(pi_SearchKey, pi_SearchKeyVal);
    pi_MstrQry.Open();
    // Unlike the other forms, which show a message and return false, a file that cannot be created
    // raises here.
    createFileOrRaise();
    const auto dropOnError = qScopeGuard([this] { dropFile(); });
    bool firstTime = true;
    for (pi_MstrQry.First(); !pi_MstrQry.Eof(); pi_MstrQry.Next()) {
        pi_DetQry.Close();
        // The detail query runs once per master record with that record's key as text: masters 10
        // and 20 give the details of 10 followed by those of 20.
        pi_DetQry.SetParam(pi_DetKey, pi_MstrQry.Text(pi_MstrKey));
        pi_DetQry.Open();
        WriteToFileDirectDetail(pi_DetQry, pi_sep, pi_qt, firstTime);
        // Cleared after the first detail set, so the file gets one title line. With no master
        // records the file stays without titles.
        firstTime = false;
    }
    closeFile();
    return true;
}

// Writes into a file that is already open; otherwise writeLine raises. The fields are collected
// anew for each detail set, and iRecordCount ends as the count of the last one.
bool TExportToFile::WriteToFileDirectDetail(TQueryDataSet &pi_DetQry, const QString &pi_sep, const QString &pi_qt,
                                            bool pi_bFirstTime)
{
    sSep = pi_sep;
    sQt = pi_qt;
    iRecordCount = 0;
    collectDataSetFields(pi_DetQry);
    if (pi_bFirstTime)
        writeTitleLine();
    writeDataSetRows(pi_DetQry, quotedForm());
    return true;
}

// ---- several lists in one file ----

bool TExportToFile::PrepareOpenFile(const QString &pi_sep, const QString &pi_qt)
{
    sSep = pi_sep;
    sQt = pi_qt;
    return createFile();
}

// With separator "," and a double quote as quote text, a record A, B of the second list becomes
// "2","A","B". The title line is written for the first list only, so later lists should have the
// same columns.
void TExportToFile::WriteToFileDirectFromQuery(bool pi_firstList, TQueryDataSet &pi_Qry)
{
    iRecordCount = 0;
    ++iRecordSeq;
    collectDataSetFields(pi_Qry);
    // The list number keeps its own quotes and comma whatever the export's separator and quote.
    if (pi_firstList)
        writeTitleLine(QStringLiteral("\"List_Number\","));
    writeDataSetRows(pi_Qry, quotedForm(), u'"' + QString::number(iRecordSeq) + QStringLiteral("\","));
}

// Lines may still be buffered until this call, so it can raise when the disk is full.
void TExportToFile::CloseCSVFile()
{
    closeFile();
}

// ---- appending ----

void TExportToFile::AppendFiles(const QString &pi_FromFile, const QString &pi_ToFile)
{
    QFile from(pi_FromFile);
    QFile to(pi_ToFile);
    if (!from.exists())
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". The file does not exist.").arg(pi_FromFile));
    // Checked because opening for append would create a missing target.
    if (!to.exists())
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". The file does not exist.").arg(pi_ToFile));
    // A file appended to itself would grow for as long as it is read.
    if (QFileInfo(pi_FromFile).canonicalFilePath() == QFileInfo(pi_ToFile).canonicalFilePath())
        throw EInOutError(QStringLiteral("Cannot append file \"%1\" to itself.").arg(pi_FromFile));
    if (!from.open(QIODevice::ReadOnly))
        throw EInOutError(CannotOpen(QStringLiteral("open"), from));
    if (!to.open(QIODevice::WriteOnly | QIODevice::Append))
        throw EInOutError(CannotOpen(QStringLiteral("open"), to));
    QByteArray block(kAppendBlock, Qt::Uninitialized);
    for (;;) {
        // A source of 10000 bytes is read as 4096, 4096 and 1808 bytes; the next read gives 0 and
        // ends the loop.
        const qint64 read = from.read(block.data(), kAppendBlock);
        if (read < 0)
            throw EInOutError(CannotOpen(QStringLiteral("read"), from));
        if (read == 0)
            break;
        // A short write is a full disk or a lost device: the tail would be missing.
        if (to.write(block.constData(), read) != read)
            throw EInOutError(CannotOpen(QStringLiteral("write"), to));
    }
    // The last bytes may still sit in QFile's buffer; flushing here lets their failure be
    // reported.
    if (!to.flush())
        throw EInOutError(CannotOpen(QStringLiteral("write"), to));
}

// ---- columns and lines ----

void TExportToFile::collectGridFields()
{
    lstFieldsName.clear();
    const TQueryDataSet &dataSet = *db_grid->DataSet();
    for (const TExportColumn &column : db_grid->Columns()) {
        const int field = column.Field;
        // The range test must stand before FieldDef, so that a column bound to no field, such as
        // one with index -1, is never looked up. Titles keep the order of the grid's columns.
        if (column.Visible && field >= 0 && field < dataSet.FieldCount()
            && IsExportedFieldType(dataSet.FieldDef(field).DataType))
            lstFieldsName.push_back({TitleOfColumn(column.Title), field});
        processPendingEvents();
    }
}

// Takes the fields in dataset order with their field names as titles; visibility plays no part
// here.
void TExportToFile::collectDataSetFields(const TQueryDataSet &dataSet)
{
    lstFieldsName.clear();
    for (int i = 0; i < dataSet.FieldCount(); ++i)
        if (IsExportedFieldType(dataSet.FieldDef(i).DataType))
            lstFieldsName.push_back({TitleOfColumn(dataSet.FieldDef(i).Name), i});
}

TExportToFile::TValueForm TExportToFile::quotedForm() const
{
    // The published CSV rule: only a double quote as quote text is escaped, by doubling it.
    return sQt == u"\"" ? TValueForm::QuotesDoubled : TValueForm::AsIs;
}

void TExportToFile::writeTitleLine(const QString &prefix)
{
    // The prefix is written as given and must bring its own separator, because none is put before
    // the first column.
    QString line = prefix;
    for (size_t i = 0; i < lstFieldsName.size(); ++i) {
        if (i > 0)
            line += sSep;
        line += sQt + lstFieldsName[i].Title + sQt;
    }
    writeLine(line);
}

void TExportToFile::writeRecordLine(const TQueryDataSet &dataSet, TValueForm form, const TFormatSettings &settings,
                                    const QString &prefix)
{
    QString line = prefix;
    for (size_t i = 0; i < lstFieldsName.size(); ++i) {
        const int column = lstFieldsName[i].Column;
        QString value = TQueryDataSet::FormatValue(dataSet.Value(column), dataSet.FieldDef(column).DataType,
                                                   QString(), settings);
        // With a double quote as quote text the value 5" is written as "5""". In placeholder form
        // the value a "b becomes a%32%%34%b.
        if (form == TValueForm::QuotesDoubled)
            value.replace(u'"', QStringLiteral("\"\""));
        else if (form == TValueForm::Placeholders)
            value.replace(u' ', QStringLiteral("%32%")).replace(u'"', QStringLiteral("%34%"));
        if (i > 0)
            line += sSep;
        line += sQt + value + sQt;
    }
    writeLine(line);
}

void TExportToFile::writeDataSetRows(TQueryDataSet &dataSet, TValueForm form, const QString &prefix)
{
    // Read once for the whole set, so dates and numbers keep one format even if the defaults
    // change while events are handled.
    const TFormatSettings settings = FormatSettingsDefaults();
    // Starts from the first record wherever the dataset stood, and leaves it at the end.
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        processPendingEvents();
        writeRecordLine(dataSet, form, settings, prefix);
        ++iRecordCount;
    }
}

// ---- the file ----

bool TExportToFile::createFile()
{
    // Turns an EVxError from createFileOrRaise into a message box and false, so callers must stop
    // without showing it again.
    try {
        createFileOrRaise();
        return true;
    } catch (const EVxError &e) {
        DisplayErrorBox(e.message());
        return false;
    }
}

// file_ takes the new file only once it is open, so a non-null file_ means an open one. The
// separate link test is needed because QFileInfo::exists follows links and answers false for one
// whose target is gone.
void TExportToFile::createFileOrRaise()
{
    file_.reset();
    // A file that exists is replaced, not written through: a link at the name stays unfollowed.
    if (QFileInfo(sFileName).isSymLink() || QFileInfo::exists(sFileName))
        QFile::remove(sFileName);
    auto file = std::make_unique<QFile>(sFileName);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EInOutError(CannotOpen(QStringLiteral("create"), *file));
    // The three bytes are the UTF-8 byte order mark, by which a reader can tell the encoding.
    if (encoding_ == TExportEncoding::Utf8Bom)
        file->write("\xEF\xBB\xBF");
    file_ = std::move(file);
}

void TExportToFile::writeLine(const QString &line)
{
    if (!file_)
        throw EInOutError(QStringLiteral("File not open."));
    // Lines end in CR LF on every platform, since the file is not opened in text mode.
    QByteArray bytes = encoding_ == TExportEncoding::Ansi ? platform::toAnsi(line) : line.toUtf8();
    bytes += "\r\n";
    if (file_->write(bytes) != bytes.size())
        throw EInOutError(CannotOpen(QStringLiteral("write"), *file_));
}

void TExportToFile::closeFile()
{
    if (!file_)
        return;
    // Buffered lines reach the disk here: a failure now is a failed export, not a finished one.
    const bool flushed = file_->flush();
    // Built while file_ still exists, because reset destroys the object that holds the name and
    // the error text.
    const QString error = CannotOpen(QStringLiteral("write"), *file_);
    file_->close();
    file_.reset();
    if (!flushed)
        throw EInOutError(error);
}

// Closes without reporting a failed flush. It runs in the destructor and while another error is on
// its way, where a second exception would end the program.
void TExportToFile::dropFile() noexcept
{
    if (file_)
        file_->close();
    file_.reset();
}

void TExportToFile::processPendingEvents()
{
    // The first call finds no started timer and handles events at once; later calls return until
    // 50 ms have passed.
    if (!QCoreApplication::instance() || (lastEvents_.isValid() && lastEvents_.elapsed() < kEventsEveryMs))
        return;
    QCoreApplication::processEvents();
    // Started after the events, so the time their handlers take does not count towards the next
    // interval.
    lastEvents_.start();
}

// Asks only when the file exists, and only mrNo stops the export. False therefore means either a
// refusal or a file that could not be created; later failures raise.
bool ExportGridAsCsv(TExportGrid &grid, const QString &fileName, const QString &replaceQuestion)
{
    if (QFileInfo::exists(fileName) && ConfirmYesNo(replaceQuestion) == mrNo)
        return false;
    TExportToFile exporter(fileName);
    return exporter.WriteToFileDirect(grid, QStringLiteral(","), QStringLiteral("\""));
}

} // namespace vx::client
