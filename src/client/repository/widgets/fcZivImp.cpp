/*
 * Lists the templates held in one repository file and moves them between that file and the main
 * repository. The first showing opens the file, puts a data set over it into the grid and, when an
 * editor is the caller and its version is not yet in the file, exports that version. Export and
 * import follow one pattern: read the list to its end, run a worker behind the wait form, restore
 * the cursor, then show the result. Deletion works directly on the open file object. The grid
 * reads from the data set and the data set from the file's connection, so they are always released
 * in that order.
 */
#include "fcZivImp.h"

#include "MainWindowPanes.h"

#include "client/common/ucPrompter.h"
#include "client/common/ucQueryDataSet.h"
#include "client/common/widgets/GridServices.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/foundation/dmMain.h"
#include "client/foundation/ucWaitWork.h"
#include "client/foundation/widgets/fcPleaseWait.h"
#include "client/repository/ucRepositoryFile.h"
#include "client/repository/ucRepositoryFileDelete.h"
#include "client/repository/ucTemplateExport.h"
#include "client/repository/ucTemplateImport.h"
#include "client/shell/ucMainState.h"
#include "client/shell/widgets/AdminWindowParts.h"
#include "client/templates/widgets/SequenceEditorCaller.h"
#include "platform/vxError.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace vx::client {

namespace {

// Takes the stored exception rather than being called in a catch block, so that the callers can
// restore the cursor before they show the text.
QString ErrorText(std::exception_ptr error) { return WaitErrorText(ExceptionText(error)); }

} // namespace

// No file is opened here: sDBFilePath and bBulkExport are set after construction, so everything
// that depends on them waits for FormShow.
Tfc_ZivImp::Tfc_ZivImp(const TShellContext &context, QWidget *parent, TMainWindowTemplates *main)
    : Tfc_base(parent), context_(context), main_(main)
{
    setObjectName(QStringLiteral("fc_ZivImp"));
    setWindowTitle(QStringLiteral("External Repository:  "));
    resize(1012, 600);
    setMinimumWidth(700);
    // Without a given main window object the one made from the context is used. ownMain_ keeps it
    // alive; main_ merely points to whichever is in use and may still be null.
    if (!main_) {
        ownMain_ = MainWindowTemplatesOf(context.mainWindow);
        main_ = ownMain_.get();
    }

    auto *row = new QHBoxLayout(clientArea());
    row->setContentsMargins(6, 6, 6, 6);
    dbgTemplates = new TMyDBGrid(clientArea());
    dbgTemplates->setObjectName(QStringLiteral("dbgTemplates"));
    dbgTemplates->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgTemplates->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgTemplates->setSelectionMode(QAbstractItemView::SingleSelection);
    row->addWidget(dbgTemplates, 1);

    // The buttons on a panel on the right, Close kept at its bottom.
    pnlButtons_ = new QWidget(clientArea());
    pnlButtons_->setFixedWidth(110);
    auto *buttons = new QVBoxLayout(pnlButtons_);
    buttons->setContentsMargins(4, 0, 0, 0);
    // Fills the member passed by reference and appends the button to the layout, so the order of
    // the calls below is the order on the panel. The stretch added before Close is what pushes it
    // to the bottom.
    const auto button = [&](QPushButton *&b, const char *name, const char *caption) {
        b = new QPushButton(QString::fromLatin1(caption), pnlButtons_);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumSize(95, 25);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    };
    button(btnImport, "btnImport", "Import");
    button(btnImportAll, "btnImportAll", "Import All");
    button(btnDelete, "btnDelete", "Delete");
    button(btnDeleteAll, "btnDeleteAll", "Delete All");
    button(btnSave, "btnSave", "Export");
    // Stays hidden: FormShow starts the export, not a click.
    btnSave->setVisible(false);
    buttons->addStretch(1);
    button(btnClose, "btnClose", "Close");
    row->addWidget(pnlButtons_);

    // Puts off closing by 100 ms, so that close() runs from the event loop and not inside a show
    // or activation event. bExit is tested again when the timer fires.
    tmClose = new QTimer(this);
    tmClose->setInterval(100);
    tmClose->setSingleShot(true);
    connect(tmClose, &QTimer::timeout, this, [this] {
        if (bExit)
            close();
    });
    connect(btnImport, &QPushButton::clicked, this, [this] { btnImportClick(); });
    // A double click also works while the Import button is disabled, so btnImportClick has to
    // check for a current row itself.
    connect(dbgTemplates, &QAbstractItemView::doubleClicked, this, [this] { btnImportClick(); });
    connect(btnImportAll, &QPushButton::clicked, this, [this] { btnImportAllClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    connect(btnDeleteAll, &QPushButton::clicked, this, [this] { btnDeleteAllClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
}

// Releases in the same order as closeEvent, for a window destroyed without having been closed.
// After a close the pointers are already null and the resets do nothing.
Tfc_ZivImp::~Tfc_ZivImp()
{
    dbgTemplates->SetDataSet(nullptr);
    tb_IMP_MAIN_ZivImp_.reset();
    file_.reset();
}

// False as well while no file is open: before the first showing, after a failed opening and after
// closing.
bool Tfc_ZivImp::bHasFolderName() const { return file_ && file_->bHasFolderName; }

// Looks first at OCaller and then at the dynamic property Ofc_Config. Null means that no sequence
// editor opened the window, and then nothing is exported.
TSequenceEditorCaller *Tfc_ZivImp::editor() const
{
    TSequenceEditorCaller *caller = SequenceEditorCallerOf(QVariant::fromValue<QObject *>(OCaller.data()));
    return caller ? caller : SequenceEditorCallerOf(property("Ofc_Config"));
}

// Qt sends a show event each time the window reappears; shown_ makes sure that the file is opened,
// and the export run, just once.
void Tfc_ZivImp::showEvent(QShowEvent *event)
{
    Tfc_base::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

bool Tfc_ZivImp::event(QEvent *event)
{
    // Activations before the first showing are passed over, as the list does not exist yet. With
    // bExit set the window is hidden at once and the timer started again, so it closes 100 ms
    // after the latest activation.
    if (event->type() == QEvent::WindowActivate && shown_) {
        if (bExit) {
            QApplication::restoreOverrideCursor();
            hide();
            tmClose->start();
        } else {
            RefreshButtons();
        }
    }
    return Tfc_base::event(event);
}

void Tfc_ZivImp::FormShow()
{
    if (bExit)
        return;
    if (bBulkExport) {
        setWindowFlag(Qt::FramelessWindowHint, true);
        resize(0, 0);
    }
    // Only the opening of the file is covered. bExit is set before the box appears, because the
    // window can be activated again when the box closes, and event() must then hide it instead of
    // refreshing the buttons.
    try {
        file_ = std::make_unique<TRepositoryFile>(sDBFilePath);
    } catch (const EVxError &e) {
        QApplication::restoreOverrideCursor();
        bExit = true;
        DisplayErrorBox(e.message());
        // Closed once the showing has ended, as a window cannot close while it is being shown.
        tmClose->start();
        return;
    }
    if (!bBulkExport)
        HideBaseControls();
    // Built on the connection that file_ owns, so file_ must outlive this data set.
    tb_IMP_MAIN_ZivImp_ = std::make_unique<TQueryDataSet>(file_->db());
    tb_IMP_MAIN_ZivImp_->SetSQL(QStringLiteral("select * from Imp_Main"));
    dbgTemplates->SetDataSet(tb_IMP_MAIN_ZivImp_.get());
    OpenFileTables();
    // The two values only receive current()'s output; its result is what counts. For a file that
    // starts empty Import is disabled here and stays so even if the export below adds a template,
    // since RefreshButtons never enables a button.
    double code = 0, ver = 0;
    // Checked before the export, which may add the first template.
    if (!current(code, ver))
        btnImport->setEnabled(false);
    // CanExport shows the duplicate message itself. btnSaveClick reopens the list when it is done,
    // so the grid already holds the exported template when the buttons are refreshed.
    if (editor() && CanExport())
        btnSaveClick();
    ApplyGridStyle(dbgTemplates);
    RefreshButtons();
}

// Runs the query again, which is how rows written by a worker on another connection get into the
// grid. Does nothing until FormShow has created the data set.
void Tfc_ZivImp::OpenFileTables()
{
    if (!tb_IMP_MAIN_ZivImp_)
        return;
    try {
        tb_IMP_MAIN_ZivImp_->Close();
        tb_IMP_MAIN_ZivImp_->Open();
        // Reading every row ends the query's cursor, which would otherwise keep a worker from
        // writing to the file.
        tb_IMP_MAIN_ZivImp_->FetchAll();
    } catch (const EVxError &) {
        // The list then shows what could be opened.
    }
    // Reopening gives the grid the data set's columns afresh: the list's own three again.
    ShowAdminGrid(dbgTemplates, {{"iMainCode", "Template ID", 100}, {"iVerNum", "Version #", 65},
                                 {"sName", "Template Name", 709}});
    // The name takes what the list's width leaves, so that the list never scrolls sideways.
    if (TQueryDataSet *list = dbgTemplates->DataSet(); list && list->FieldIndex(QStringLiteral("sName")) >= 0)
        dbgTemplates->horizontalHeader()->setSectionResizeMode(list->FieldIndex(QStringLiteral("sName")),
                                                               QHeaderView::Stretch);
    // Columns are found by field name and not by position, so the two number columns are centred
    // wherever the grid places them.
    for (int c = 0; c < int(dbgTemplates->Columns().size()); ++c) {
        const QString field = dbgTemplates->ColumnFieldName(c);
        if (field.compare(u"iMainCode", Qt::CaseInsensitive) == 0 || field.compare(u"iVerNum", Qt::CaseInsensitive) == 0) {
            dbgTemplates->SetColumnAlignment(c, Qt::AlignHCenter);
            dbgTemplates->SetTitleAlignment(c, Qt::AlignHCenter);
        }
    }
}

// The data set is not closed, in spite of the name: the remaining rows are read, which finishes
// the query and frees the file for a worker. Call it before each operation that writes to the
// file.
void Tfc_ZivImp::closeList()
{
    if (tb_IMP_MAIN_ZivImp_)
        tb_IMP_MAIN_ZivImp_->FetchAll();
}

// The two outputs are written only when the result is true, so callers must not use them after
// false. A missing data set, a closed one, an empty one and a position past the last row all count
// as having no current template.
bool Tfc_ZivImp::current(double &iMainCode, double &iVerNum) const
{
    TQueryDataSet *list = tb_IMP_MAIN_ZivImp_.get();
    if (!list || !list->Active() || list->RecordCount() == 0 || list->Eof())
        return false;
    iMainCode = list->Number(QStringLiteral("iMainCode"));
    iVerNum = list->Number(QStringLiteral("iVerNum"));
    return true;
}

void Tfc_ZivImp::RefreshButtons()
{
    // Both values are thrown away. When the only template of a file has been deleted, current()
    // gives false and all four buttons go off; Close is not among them.
    double code = 0, ver = 0;
    if (!current(code, ver)) {
        // Only ever from enabled to disabled while the window is open.
        for (QPushButton *b : {btnDelete, btnImport, btnDeleteAll, btnImportAll})
            b->setEnabled(false);
    }
}

// ---- export ---------------------------------------------------------------------------------

bool Tfc_ZivImp::CanExport()
{
    // Without a calling editor or an open file there is nothing to export, and false is returned
    // without a message.
    TSequenceEditorCaller *caller = editor();
    if (!caller || !file_)
        return false;
    TTemplateEditBuffer &buffer = caller->Session().Buffer();
    // Code and version are looked up together: a file holding version 1 of a template still takes
    // its version 2.
    if (!TTemplateExport::FileHolds(file_->db(), double(buffer.MainCode()), double(buffer.VerNum())))
        return true;
    if (!bBulkExport)
        DisplayErrorBox(TTemplateExport::DuplicateMessage(double(buffer.MainCode()), double(buffer.VerNum())));
    return false;
}

void Tfc_ZivImp::btnSaveClick()
{
    TSequenceEditorCaller *caller = editor();
    if (!caller || !file_ || !context_.dm)
        return;
    // Code, version and path are copied before the worker starts, so that it need not read the
    // window's members from its own thread.
    TTemplateEditBuffer &buffer = caller->Session().Buffer();
    const double code = double(buffer.MainCode()), ver = double(buffer.VerNum());
    const DbConnection *repositoryBase = context_.dm->dbMain.get();
    const QString path = sDBFilePath;
    // Has to come before the worker starts, as it writes to the same file over another connection.
    closeList();
    std::exception_ptr error;
    try {
        // The worker reads the editor's buffer on a connection of its own (its unsaved changes
        // included); the repository, for the folder names, on another; the file on a third, in
        // one transaction.
        CreatePleaseWait(window()).CallBack(
            this,
            [&](TWaitWorkContext &worker) {
                // Opened inside the worker and owned by this block, so the connection is closed
                // when the export ends, by an exception too.
                const std::unique_ptr<DbConnection> repository = repositoryBase->openSibling();
                TTemplateExport(*repository, path).Export(worker.Connection(), code, ver);
            },
            &buffer.Connection());
    } catch (...) {
        // Kept instead of shown here, so that the cursor is restored before any box opens, whether
        // the export failed or not.
        error = std::current_exception();
    }
    QApplication::restoreOverrideCursor();
    if (error)
        DisplayErrorBox(ErrorText(error));
    else if (!bBulkExport)
        DisplayInformationBox(QStringLiteral("Template was exported successfully"));
    // Reopened after a failure as well, so the grid shows what the file really holds.
    OpenFileTables();
}

// ---- import ---------------------------------------------------------------------------------

void Tfc_ZivImp::afterImport(const TImportedTemplate &t)
{
    // Without a main window the import still stands; only the entry there is left out.
    if (main_)
        main_->AddImportedTemplate(t.iMainCode, t.iVerNum, t.sName, QStringLiteral("Edit"));
}

// Hands the error back instead of throwing it, so that callers can restore the cursor and deal
// with finished imports first. The callers must have checked context_.dm, which is dereferenced at
// once. The lambdas capture locals by reference, which relies on CallBack returning only after the
// work has ended.
std::exception_ptr Tfc_ZivImp::runImport(const std::function<void(TTemplateImport &)> &work)
{
    Tdm_main &dm = *context_.dm;
    // Read before the worker starts; empty when the context has no state.
    const QString user = context_.state ? context_.state->sUserID : QString();
    const QString path = sDBFilePath;
    try {
        CreatePleaseWait(window()).CallBack(
            this,
            [&](TWaitWorkContext &worker) {
                // The file is opened a second time for the worker alone. It is declared before the
                // importer that uses it and is therefore destroyed after it.
                TRepositoryFile file(path);
                DbConnection &repository = worker.Connection();
                // Each template's log entry follows its commit, on the worker's connection.
                TTemplateImport importer(file, repository, user, [&](const TImportedTemplate &t) {
                    dm.InsertTemplateLog(repository, QStringLiteral("Local Import"), t.iMainCode, t.iVerNum);
                });
                // Runs on the worker's thread: the callers' functions may fill their own locals
                // but must not touch widgets.
                work(importer);
            },
            dm.dbMain.get());
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

void Tfc_ZivImp::btnImportClick()
{
    // The key of the row is taken before the question, so the import keeps to the template chosen
    // at the click.
    double fileCode = 0, fileVer = 0;
    if (!current(fileCode, fileVer) || !context_.dm)
        return;
    QString answer;
    AskWarningYesNo(QStringLiteral("Import template from local repository, are you sure ?"), answer);
    // Anything but "Yes" leaves both the file and the repository untouched.
    if (answer != u"Yes")
        return;
    closeList();
    // Filled by the worker and read only when no error came back; after a failure it holds just
    // its defaults.
    TImportedTemplate imported;
    const std::exception_ptr error =
        runImport([&](TTemplateImport &importer) { imported = importer.Import(fileCode, fileVer); });
    QApplication::restoreOverrideCursor();
    if (error) {
        DisplayErrorBox(ErrorText(error));
    } else {
        DisplayInformationBox(QStringLiteral("Template was imported successfully"));
        // Runs after the success message with error handling of its own, so trouble in the main
        // window is not reported as a failed import.
        RunShowingError([&] { afterImport(imported); });
    }
    OpenFileTables();
    ApplyGridStyle(dbgTemplates);
}

void Tfc_ZivImp::btnImportAllClick()
{
    double fileCode = 0, fileVer = 0;
    if (!current(fileCode, fileVer) || !context_.dm)
        return;
    QString answer;
    AskWarningYesNo(QStringLiteral("Import all templates from local repository, are you sure ?"), answer);
    if (answer != u"Yes")
        return;
    closeList();
    // Assigned only when ImportAll returns. If it throws, result stays empty, both loops below are
    // skipped and just the one error is shown. With two entries in imported and one in errors, two
    // templates are added to the main window and then one box appears.
    TImportAllResult result;
    const std::exception_ptr error = runImport([&](TTemplateImport &importer) { result = importer.ImportAll(); });
    QApplication::restoreOverrideCursor();
    // What was imported gets its shortcut and a place in the main list before any error is shown.
    for (const TImportedTemplate &t : result.imported)
        RunShowingError([&] { afterImport(t); });
    for (const QString &text : result.errors)
        DisplayErrorBox(WaitErrorText(text));
    if (error)
        DisplayErrorBox(ErrorText(error));
    DisplayWarningBox(QStringLiteral("All imported templates must be finalised before processing!"));
    ApplyGridStyle(dbgTemplates);
    // The list is not reopened here, because closing releases the data set and the file anyway.
    close();
}

// ---- delete ---------------------------------------------------------------------------------

void Tfc_ZivImp::btnDeleteClick()
{
    double code = 0, ver = 0;
    if (!current(code, ver) || !context_.dm)
        return;
    QString answer;
    // The keys are held as doubles; going through qint64 prints them as whole numbers, so code
    // 1005 and version 2 read "1005" and "2" in the question.
    AskWarningYesNo(context_.dm->Get_Message(12, QString::number(qint64(code)), QString::number(qint64(ver))), answer);
    if (answer != u"Yes")
        return;
    // Needed here too: a cursor still open on the list could get in the way of the deletion.
    closeList();
    // A failed deletion is rolled back without a message; the template stays in the list.
    TRepositoryFileDelete(*file_, *context_.dm).DeleteOne(code, ver);
    OpenFileTables();
    ApplyGridStyle(dbgTemplates);
    RefreshButtons();
}

void Tfc_ZivImp::btnDeleteAllClick()
{
    // No current row is needed, only an open file, as the deletion does not depend on the
    // selection.
    if (!file_ || !context_.dm)
        return;
    QString answer;
    AskWarningYesNo(QStringLiteral("All templates will be deleted , are you sure ?"), answer);
    if (answer != u"Yes")
        return;
    closeList();
    TRepositoryFileDelete(*file_, *context_.dm).DeleteAll();
    OpenFileTables();
    ApplyGridStyle(dbgTemplates);
    // Once the list is empty this switches off the import and delete buttons.
    RefreshButtons();
}

// The grid lets go of the data set before it is destroyed, and the data set goes before the file
// whose connection it uses. Afterwards List() is null and current() gives false, so a late click
// does nothing.
void Tfc_ZivImp::closeEvent(QCloseEvent *event)
{
    dbgTemplates->SetDataSet(nullptr);
    tb_IMP_MAIN_ZivImp_.reset();
    file_.reset();
    Tfc_base::closeEvent(event);
}

} // namespace vx::client
