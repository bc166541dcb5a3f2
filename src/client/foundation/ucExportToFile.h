#pragma once
// TExportToFile: writes what a list shows to a delimited text file. A caller creates one
// exporter per export command for the file the user chose, calls one write operation (or one
// multi-list sequence) and frees it. The grid forms take a grid through TExportGrid (the widgets
// library adapts TMyDBGrid); the others take the client's datasets directly.
//
// The file: one line per record, CR LF line ends, Windows-1252 without a byte-order mark (UTF-8
// with the mark on request, as reference lists are written); the title line first. Each item is
// the quote text, the value, the quote text, joined by the separator; with the quote text a
// single double quote, double quotes inside values are doubled. Values are the fields' values
// as text (null empty, dates and times in the suite's display formats); binary fields are left
// out.
#include "client/common/ucQueryDataSet.h"

#include <QElapsedTimer>
#include <QString>
#include <memory>
#include <vector>

class QFile;

namespace vx::client {

enum class TExportEncoding {
    Ansi,     // Windows-1252, characters without a form there written as "?"
    Utf8Bom,  // UTF-8 beginning with the byte-order mark
};

// Whether values of a field of this kind are exported; binary kinds (bytes, blobs, graphics,
// OLE objects, cursors, nested and reference kinds, extended) are skipped.
bool IsExportedFieldType(TFieldType type);

// A grid column as the export sees it. The dataset column is named by position: two columns of
// a join may share a name and still show different values.
struct TExportColumn {
    int Field = -1;  // the dataset column the grid column shows; -1 for none
    QString Title;
    bool Visible = true;
};

// What the exporter needs of a data grid: its dataset, its columns in display order, and the
// control, which is kept from the user and repainted around the export.
class TExportGrid {
public:
    virtual ~TExportGrid() = default;
    virtual TQueryDataSet *DataSet() const = 0;
    // Every column in the order shown; hidden ones carry Visible false.
    virtual std::vector<TExportColumn> Columns() const = 0;
    // The control taken from the user while the rows are walked (the queued form), and given back.
    virtual void SetControlEnabled(bool enabled) = 0;
    // The control shows its dataset again from the current record.
    virtual void Refresh() = 0;
    // The busy cursor over the export.
    virtual void SetBusy(bool busy) = 0;
};

class TExportToFile {
public:
    explicit TExportToFile(const QString &pi_sFilename, TExportEncoding encoding = TExportEncoding::Ansi);
    ~TExportToFile();
    TExportToFile(const TExportToFile &) = delete;
    TExportToFile &operator=(const TExportToFile &) = delete;

    const QString &FileName() const { return sFileName; }

    // The grid's visible columns and rows, with quote doubling. False when the file cannot be
    // created (its error shown in the error box).
    bool WriteToFileDirect(TExportGrid &pi_db_grid, const QString &pi_sep, const QString &pi_qt);
    // The queued grid form: with pi_bReplaceSpace, blanks and double quotes in values become
    // "%32%" and "%34%" instead of being doubled. WriteToFile runs its worker at once, as
    // WriteToFileDLL does. The grid forms work on the window's grid and its dataset, which belong
    // to the main thread: behind the wait form they run as a main-thread step of the work, never
    // on the wait form's worker thread.
    bool WriteToFile(TExportGrid &pi_db_grid, const QString &pi_sep, const QString &pi_qt, bool pi_bReplaceSpace);
    bool WriteToFileDLL(TExportGrid &pi_db_grid, const QString &pi_sep, const QString &pi_qt, bool pi_bReplaceSpace);

    // Every exported field of the dataset, from its first record; the cursor ends past the last.
    bool DataSetWriteToFileDirect(TQueryDataSet &pi_Dataset, const QString &pi_sep, const QString &pi_qt);
    // The same for the dataset of the last dataset export; the text is not used.
    bool DataSetCallBackWriteToFileDirectRemoveString(const QString &RemoveString);

    // The detail rows of every master row: the master opened with its parameter pi_SearchKey
    // set to pi_SearchKeyVal, the detail reopened per master row with its parameter pi_DetKey
    // set to the master's field pi_MstrKey. One title line, from the first detail set. A file
    // that cannot be created raises.
    bool WriteToFileDirectMasterDetail(TQueryDataSet &pi_MstrQry, TQueryDataSet &pi_DetQry, const QString &pi_SearchKey,
                                       const QString &pi_SearchKeyVal, const QString &pi_MstrKey,
                                       const QString &pi_DetKey, const QString &pi_sep, const QString &pi_qt);
    // One detail set into the open file; the title line only when pi_bFirstTime.
    bool WriteToFileDirectDetail(TQueryDataSet &pi_DetQry, const QString &pi_sep, const QString &pi_qt,
                                 bool pi_bFirstTime);

    // Several lists in one file, each row led by its list's number: PrepareOpenFile, then
    // WriteToFileDirectFromQuery per list (titles with the first), then CloseCSVFile.
    // PrepareOpenFile answers false when the file cannot be created (its error shown).
    bool PrepareOpenFile(const QString &pi_sep, const QString &pi_qt);
    void WriteToFileDirectFromQuery(bool pi_firstList, TQueryDataSet &pi_Qry);
    void CloseCSVFile();

    // Appends the bytes of one existing file to another existing file. Raises EInOutError.
    static void AppendFiles(const QString &pi_FromFile, const QString &pi_ToFile);

    // The workers behind the forms above, over the grid or dataset, separator and quote stored
    // by them.
    bool CallBackWriteToFile();
    bool CallBackWriteToFileDirect();
    bool DataSetCallBackWriteToFileDirect();

    // The placeholder form of the queued grid export.
    bool bReplaceSpace = false;
    // Data lines written by the last export (by the last detail set in the master-detail form).
    int iRecordCount = 0;

private:
    // One exported column: its title (up to its first "=") and its dataset column.
    struct TExportField {
        QString Title;
        int Column = -1;
    };
    enum class TValueForm { AsIs, QuotesDoubled, Placeholders };

    // The grid's dataset; raises when the grid has none.
    TQueryDataSet &gridDataSet() const;
    // Creates the file and writes the grid's title line and rows; false when it cannot be created.
    bool writeGridFile(TValueForm form);
    // Quotes doubled when the quote text is a double quote, values as they are otherwise.
    TValueForm quotedForm() const;
    void collectGridFields();
    void collectDataSetFields(const TQueryDataSet &dataSet);
    void writeTitleLine(const QString &prefix = QString());
    void writeRecordLine(const TQueryDataSet &dataSet, TValueForm form, const TFormatSettings &settings,
                         const QString &prefix = QString());
    // Every record from the first, each line led by `prefix`, counted in iRecordCount.
    void writeDataSetRows(TQueryDataSet &dataSet, TValueForm form, const QString &prefix = QString());
    void writeLine(const QString &line);
    // Creates the file, replacing one that exists; false with the error shown in the error box.
    bool createFile();
    // Creates the file; raises EInOutError when it cannot.
    void createFileOrRaise();
    // Closes the file; raises EInOutError when the lines buffered cannot be written.
    void closeFile();
    // Closes the file after a failed export, keeping what was written.
    void dropFile() noexcept;
    // Lets the window answer while records are walked, at most every 50 ms.
    void processPendingEvents();

    QString sFileName;
    TExportEncoding encoding_;
    std::vector<TExportField> lstFieldsName;
    std::unique_ptr<QFile> file_;
    TExportGrid *db_grid = nullptr;
    TQueryDataSet *ADO_DataSet = nullptr;
    QString sSep;
    QString sQt;
    int iRecordSeq = 0;
    QElapsedTimer lastEvents_;
};

// A list's export as the list windows run it: an existing file is replaced only after Yes to
// `replaceQuestion` (the catalogue's message 13 with the file name), then the grid is written
// with "," between values and double quotes around them. False when nothing was written.
bool ExportGridAsCsv(TExportGrid &grid, const QString &fileName, const QString &replaceQuestion);

} // namespace vx::client
