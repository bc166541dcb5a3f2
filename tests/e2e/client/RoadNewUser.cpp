/*
 * Drives the client's windows from registering a folder to reading the rejections of the finished
 * job. LoadUbuntuReleases runs the helpers in a fixed order: the folder and the rule message come
 * first, because BuildSource and BuildDestination later pick them by name. Saving, editing,
 * finalising and submitting follow. A modal window is handled by a lambda given to WithModal along
 * with the click that opens it, so nested dialogs read as nested lambdas. An ASSERT_ leaves just
 * the lambda or helper it stands in, which is why LoadUbuntuReleases asks HasFatalFailure after
 * the two build steps.
 */
#include "RoadNewUser.h"

#include "ClientDriver.h"
#include "ClientRoadInstallation.h"
#include "RoadJobs.h"
#include "RoadTemplate.h"
#include "WindowStacking.h"
#include "client/common/ucQueryDataSet.h"
#include "client/common/widgets/ClientControls.h"
#include "client/common/widgets/CodeEditor.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/common/widgets/fcSelect.h"
#include "client/jobs/widgets/fcJobJnl.h"
#include "client/mapping/widgets/fcAcceptedTbl.h"
#include "client/mapping/widgets/fcDestFld.h"
#include "client/mapping/widgets/fcDestTables.h"
#include "client/mapping/widgets/fcDestTbl.h"
#include "client/mapping/widgets/fcFindDialog.h"
#include "client/mapping/widgets/fcMapping.h"
#include "client/mapping/widgets/fcMemoEdit.h"
#include "client/mapping/widgets/fcRule.h"
#include "client/refdata/widgets/fcDir.h"
#include "client/refdata/widgets/fcDirDet.h"
#include "client/shell/widgets/TemplateListPane.h"
#include "client/shell/widgets/ImageButton.h"
#include "client/shell/widgets/fcMain.h"
#include "client/templates/widgets/fcCfg.h"
#include "client/templates/widgets/fcConfig.h"
#include "common/vxDbConnection.h"
#include "common/vxSqlStatement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vx::client;

namespace e2eclient {

namespace {

// Typed as the folder's name in RegisterFolder and chosen by that name on the template's source
// page, so the two steps must share it.
const QString kFolder = QStringLiteral("DISTRO_DATA");
const QString kTable = QStringLiteral("UBUNTU_RELEASES");
// One text in three roles: AddRuleMessages registers it, the rule choice window is searched for
// its row, and the validation rule's name must then equal it.
const QString kMessage = QStringLiteral("Release without server end of life");

// The connection string with the value of `key` replaced, as a person edits a preset's
// placeholders.
QString withValue(QString connection, const QString &key, const QString &value)
{
    // The key counts only at the start of the string or right after a semicolon, so "Port" is not
    // found inside a longer key such as "Support". The two groups keep the separator and the key's
    // own spelling; the old value runs up to the next semicolon.
    const QRegularExpression pair(QStringLiteral("(^|;)(%1)=[^;]*").arg(QRegularExpression::escape(key)),
                                  QRegularExpression::CaseInsensitiveOption);
    // A missing key is recorded but does not stop the road: the replacement then matches nothing
    // and the string comes back unchanged.
    EXPECT_TRUE(pair.match(connection).hasMatch()) << "the preset has no " << key.toStdString() << ": "
                                                   << connection.toStdString();
    // With key "Port" and value "5433", "Server=a;Port=1;Uid=b" becomes
    // "Server=a;Port=5433;Uid=b". The value is part of the replacement text, where a backslash
    // followed by a digit means a group, and a semicolon would start a new pair, so values must
    // contain neither.
    return connection.replace(pair, QStringLiteral("\\1\\2=") + value);
}

// The generated source column standing for the file's column `fileColumn` ("eol-server").
QString sourceColumnFor(const QStringList &columns, const QString &fileColumn)
{
    // The comparison works on a copy: "EOL_Server" is compared as "EOL-Server" and matches
    // "eol-server" regardless of case. The generated name itself is returned untouched, since the
    // rules and the row clicks need its exact spelling.
    for (const QString &c : columns)
        if (QString(c).replace(u'_', u'-').compare(fileColumn, Qt::CaseInsensitive) == 0)
            return c;
    ADD_FAILURE() << "no source column for the file's \"" << fileColumn.toStdString() << "\" among "
                  << columns.join(", ").toStdString();
    // After the recorded failure the caller still gets a name that is not empty to go on with.
    return fileColumn;
}

// Collects one field over the rows of the grid's data set, in the data set's order, and answers an
// empty list when the grid has none. It moves the data set's own cursor and leaves it on the first
// row, not where it was, so a caller that depends on the current row must select it again.
QStringList gridColumn(TMyDBGrid *grid, const QString &field)
{
    QStringList values;
    TQueryDataSet *data = grid->DataSet();
    if (!data)
        return values;
    for (data->First(); !data->Eof(); data->Next())
        values << data->Text(field);
    data->First();
    return values;
}

// Two modal windows deep: the folder list belongs to the main window and the detail window to the
// list. The inner handler ends with Save, after which the list must be in front again before it is
// closed.
void RegisterFolder(Tfc_main *main, const QString &folder)
{
    WithModal([&] { ClickCommand(main, QStringLiteral("button:File Folders")); },
              [&](QWidget *w) {
                  // The cast proves that the expected kind of window came up. When it fails,
                  // ASSERT_TRUE leaves this handler and nothing more: RegisterFolder still returns
                  // normally, and the fatal failure stays on record for the later HasFatalFailure
                  // check. The other handlers follow the same pattern.
                  auto *folders = qobject_cast<Tfc_Dir *>(w);
                  ASSERT_TRUE(folders) << w->metaObject()->className();
                  ExpectInFront(folders, QStringLiteral("n02_file_folders_in_front"));
                  ExpectOwnedBy(folders, main);
                  WithModal([&] { folders->btnNew->click(); },
                            [&](QWidget *d) {
                                auto *detail = qobject_cast<Tfc_DirDet *>(d);
                                ASSERT_TRUE(detail) << d->metaObject()->className();
                                ExpectInFront(detail, QStringLiteral("n02_file_folder_in_front"));
                                ExpectOwnedBy(detail, folders);
                                QTest::keyClicks(detail->dbeDirname, kFolder);
                                // The same path is typed for the server and for the client, so the
                                // folder must be valid for both.
                                QTest::keyClicks(detail->dbeServerPath, folder);
                                QTest::keyClicks(detail->dbeClientPath, folder);
                                QTest::keyClicks(detail->DBEdit4, QStringLiteral("Releases of distro-info-data"));
                                Choose(detail->dbProcSvr, kMachine);
                                Picture(detail, QStringLiteral("n02_file_folder"));
                                detail->btnSave->click();
                            });
                  ExpectInFront(folders, QStringLiteral("n02_file_folders_again_in_front"));
                  folders->close();
              });
}

// The SQL Statement window opened from the sequence window, searched with its Find panel, and
// both closed, a few times over: each time the focus comes back to the window beneath.
void SearchAndClose(Tfc_Cfg *sequence)
{
    // Each round opens a new statement window and closes it without Save, so no statement reaches
    // the sequence from here.
    for (int round = 1; round <= 3; ++round)
        WithModal([&] { sequence->btnSqlStatement->click(); },
                  [&](QWidget *m) {
                      auto *memo = qobject_cast<Tfc_MemoEdit *>(m);
                      ASSERT_TRUE(memo) << m->metaObject()->className();
                      ExpectInFront(memo, QStringLiteral("n05_search_statement_in_front"));
                      QTest::keyClick(memo->txtEditor, Qt::Key_F, Qt::ControlModifier);
                      // Find is not handled through WithModal: the key press is followed by a wait
                      // of up to 5 seconds for it to become visible, while the statement window
                      // stays open beneath it.
                      Tfc_FindDialog &find = fc_FindDialog();
                      EXPECT_TRUE(QTest::qWaitFor([&] { return find.isVisible(); }, 5000)) << "Find did not open";
                      ExpectInFront(&find, QStringLiteral("n05_search_find_in_front"));
                      QTest::keyClicks(find.edtText, QStringLiteral("select"));
                      QTest::mouseClick(find.pnlClose, Qt::LeftButton);
                      // Checked after Find is closed and before the statement window is, so the
                      // focus must step back one window at a time: Find, statement, sequence.
                      ExpectInFront(memo, QStringLiteral("n05_search_statement_again_in_front"));
                      memo->close();
                  });
    ExpectInFront(sequence, QStringLiteral("n05_sequence_after_search_in_front"));
}

// A job window opened from the main window while a template window is open: the template window
// makes way for it without taking the main window along, and comes back in front afterwards,
// owned by the main window as before.
void JobWindowOverTemplate(Tfc_main *main, Tfc_Config *config)
{
    WithModal([&] { ClickCommand(main, QStringLiteral("button:Immediate Jobs/History")); },
              [&](QWidget *w) {
                  auto *history = qobject_cast<Tfc_JobJnl *>(w);
                  ASSERT_TRUE(history) << w->metaObject()->className();
                  // Checked while the history is still open. The main window owns the template
                  // window, and making way for the history must not minimise the owner as well.
                  ExpectNotMinimised(main);
                  ExpectInFront(history, QStringLiteral("n10_job_history_over_template_in_front"));
                  ExpectOwnedBy(history, main);
                  history->btnClose->click();
              },
              QStringLiteral("Job History"));
    ExpectInFront(config, QStringLiteral("n10_template_after_job_history_in_front"));
    ExpectOwnedBy(config, main);
}

// The source (the file's folder), the destination (the "PostgreSQL" preset with the test
// server's values), and the sequence whose query's first run generates the source columns.
void BuildSource(Tfc_main *main, Tfc_Config *config, const NewUserDestination &destination, const QString &name)
{
    ExpectInFront(config, QStringLiteral("n03_template_in_front"));
    ExpectOwnedBy(config, main);
    QTest::keyClicks(config->edtName, name);
    // The pages are filled in order: 1 is the source, 2 the destination, 3 the data mapping. The
    // mapping page must come last, because opening it uses the connection settings made on the
    // first two.
    ClickTab(config->PageControl, 1);
    Choose(config->dbcmboSrcDBType, QStringLiteral("Delimited"));
    Choose(config->cmbSrcDir, kFolder);
    // A click toggles the box, so it is clicked just when it is off. The file's first line then
    // counts as column names, not as data.
    if (!config->cbHasHdr->isChecked())
        ClickCheckBox(config->cbHasHdr);
    Picture(config, QStringLiteral("n03_source"));
    ExpectInFront(config, QStringLiteral("n03_source_in_front"));

    ClickTab(config->PageControl, 2);
    Choose(config->dbcmboDestDBType, QStringLiteral("OLE DB"));
    // Stays null when no button carries the name. The ASSERT below then leaves BuildSource, and
    // LoadUbuntuReleases stops at its check for fatal failures.
    QPushButton *preset = nullptr;
    for (QPushButton *b : config->destPresetButtons)
        if (b->text().trimmed() == QLatin1String("PostgreSQL"))
            preset = b;
    ASSERT_TRUE(preset && preset->isVisible()) << "the destination offers no \"PostgreSQL\" preset";
    QTest::mouseClick(preset, Qt::LeftButton);
    // The click has filled the field with the preset's text. Each call below works on the result
    // of the one before, and pairs not named here stay as the preset has them.
    QString connection = config->edtDestConnStr->text();
    connection = withValue(connection, QStringLiteral("Server"), destination.host);
    connection = withValue(connection, QStringLiteral("Port"), QString::number(destination.port));
    connection = withValue(connection, QStringLiteral("Database"), destination.database);
    connection = withValue(connection, QStringLiteral("Uid"), destination.user);
    connection = withValue(connection, QStringLiteral("Pwd"), destination.password);
    config->edtDestConnStr->setFocus();
    // With everything selected, the first typed character replaces the preset's text; otherwise
    // the new string would be typed into the old one. Typing also makes the line edit emit
    // textEdited, which setText would not.
    config->edtDestConnStr->selectAll();
    QTest::keyClicks(config->edtDestConnStr, connection);
    Picture(config, QStringLiteral("n04_destination_preset"));
    EXPECT_TRUE(config->TestConnection(false)) << "the PostgreSQL preset does not connect";
    ExpectInFront(config, QStringLiteral("n04_destination_tested_in_front"));

    // The Data Mapping page opens both connections.
    ClickTab(config->PageControl, 3);
    ExpectInFront(config, QStringLiteral("n04_data_mapping_in_front"));
    // Works through the new sequence: its name, the search rounds, the SQL statement, the key
    // column and Save. The steps after the statement need the columns that its first run
    // generates.
    WithModal([&] { QTest::mouseClick(config->btnSeqNew, Qt::LeftButton); },
              [&](QWidget *w) {
                  auto *sequence = qobject_cast<Tfc_Cfg *>(w);
                  ASSERT_TRUE(sequence);
                  ExpectInFront(sequence, QStringLiteral("n05_sequence_in_front"));
                  ExpectOwnedBy(sequence, config);
                  QTest::keyClicks(sequence->edtName, QStringLiteral("Releases"));
                  // Runs before a statement is written, so closing the editor unsaved has nothing
                  // to lose.
                  SearchAndClose(sequence);
                  WithModal([&] { sequence->btnSqlStatement->click(); },
                            [&](QWidget *m) {
                                auto *memo = qobject_cast<Tfc_MemoEdit *>(m);
                                ASSERT_TRUE(memo) << m->metaObject()->className();
                                ExpectInFront(memo, QStringLiteral("n05_sql_statement_in_front"));
                                ExpectOwnedBy(memo, sequence);
                                ExpectInsideScreen(memo);
                                // A statement that cannot run: the error box is in front of the editor.
                                memo->txtEditor->SetText(QStringLiteral("select * from [no_such_file.csv]"));
                                // The error box must be closed and the editor in front again
                                // before the working statement is set and validated in the same
                                // window. The failing statement is never saved.
                                WithModal([&] { memo->btnValidate->click(); },
                                          [&](QWidget *box) {
                                              ExpectInFront(box, QStringLiteral("n05_sql_error_in_front"));
                                              Picture(box, QStringLiteral("n05_sql_error"));
                                              box->close();
                                          });
                                ExpectInFront(memo, QStringLiteral("n05_sql_statement_after_error_in_front"));
                                memo->txtEditor->SetText(QStringLiteral("select * from [ubuntu.csv]"));
                                WithModal([&] { memo->btnValidate->click(); },
                                          [&](QWidget *rows) {
                                              ExpectInFront(rows, QStringLiteral("n05_sql_result_in_front"));
                                              ExpectOwnedBy(rows, memo);
                                              ExpectInsideScreen(rows);
                                              auto *grid = rows->findChild<QTableView *>();
                                              ASSERT_TRUE(grid);
                                              // The expected number of data rows, with the header
                                              // line not counted because the header box is
                                              // checked. A copy of ubuntu.csv with more or fewer
                                              // releases needs another number here.
                                              EXPECT_EQ(grid->model()->rowCount(), 44);
                                              Picture(rows, QStringLiteral("n05_sql_result"));
                                              rows->close();
                                          },
                                          QStringLiteral("Data Source SQL"));
                                ExpectInFront(memo, QStringLiteral("n05_sql_statement_again_in_front"));
                                // Save, not close() as in SearchAndClose, so that the sequence
                                // takes the statement over.
                                memo->btnSave->click();
                            });
                  ExpectInFront(sequence, QStringLiteral("n05_sequence_again_in_front"));
                  // Comes after the statement has run, since that run generates the source columns
                  // the key is chosen from.
                  Choose(sequence->cmbKey1, QStringLiteral("VERSION"));
                  sequence->btnSave->click();
                  // A window that Save left open is closed here, so that the handler does not
                  // leave a modal window standing in the way of the next steps.
                  if (sequence->isVisible())
                      sequence->close();
              });
    ExpectInFront(config, QStringLiteral("n05_template_after_sequence_in_front"));
    Picture(config, QStringLiteral("n05_source_columns"));
}

// The rule editor of the selected destination column: the rule tried, then taken.
void EditMapping(Tfc_DestTables *tables, const QString &rule, const QString &picture)
{
    // The rule is tried before it is taken. A result containing "ZIV-" counts as a failure, but
    // not a fatal one, so OK is pressed all the same. The picture name is also the stem of the
    // others: "n07_rule_editor" gives "n07_rule_editor_in_front" and "n07_rule_editor_result".
    WithModal([&] { QTest::mouseClick(tables->btnMapping, Qt::LeftButton); },
              [&](QWidget *m) {
                  auto *editor = qobject_cast<Tfc_Mapping *>(m);
                  ASSERT_TRUE(editor) << m->metaObject()->className();
                  ExpectInFront(editor, picture + QStringLiteral("_in_front"));
                  const QString result = TryRule(editor, rule, picture + QStringLiteral("_result"));
                  EXPECT_FALSE(result.contains(QStringLiteral("ZIV-"))) << rule.toStdString() << ": "
                                                                        << result.toStdString();
                  ExpectInFront(editor, picture + QStringLiteral("_after_test_in_front"));
                  Picture(editor, picture);
                  editor->btnOk->click();
              });
}

// The destination table made by the client's own script, its columns generated with their
// default rules, one rule written on the server end of life and the validation rule on it.
void BuildDestination(Tfc_Config *config, const QStringList &sourceColumns)
{
    // Looked up once, because the row clicks and both rules below need the same generated name,
    // for example "eol_server" for "eol-server".
    const QString eolServer = sourceColumnFor(sourceColumns, QStringLiteral("eol-server"));
    // The first of two visits to this window. This one creates the table and its columns; the
    // second, after all columns are mapped, reads the rules back and edits them.
    WithModal([&] { QTest::mouseClick(config->btnDestTable, Qt::LeftButton); }, [&](QWidget *w) {
        auto *tables = qobject_cast<Tfc_DestTables *>(w);
        ASSERT_TRUE(tables) << w->metaObject()->className();
        ExpectInFront(tables, QStringLiteral("n06_destination_tables_in_front"));
        ExpectOwnedBy(tables, config);
        // Kept as a named lambda because it is the first of the two handlers given to
        // WithModalThen below. It runs once New has opened the table dialog, before the question
        // about the columns appears.
        const auto tableDialog = [&](QWidget *d) {
            auto *table = qobject_cast<Tfc_DestTbl *>(d);
            ASSERT_TRUE(table) << d->metaObject()->className();
            ExpectInFront(table, QStringLiteral("n06_destination_table_in_front"));
            table->dbcbTblName->setFocus();
            // Typed into the combo box's line edit rather than chosen, since the destination
            // database is empty and the table does not exist until the script has run.
            QTest::keyClicks(table->dbcbTblName->lineEdit(), kTable);
            // "Copy" stands while the script window is used; "Insert" replaces it before Save, so
            // the table is saved with "Insert".
            Choose(table->dbcbMethod, QStringLiteral("Copy"));
            WithModal([&] { QTest::mouseClick(table->btnCreateDetailTable, Qt::LeftButton); },
                      [&](QWidget *s) {
                          auto *script = qobject_cast<Tfc_AcceptedTbl *>(s);
                          ASSERT_TRUE(script) << s->metaObject()->className();
                          ExpectInFront(script, QStringLiteral("n06_script_in_front"));
                          Picture(script, QStringLiteral("n06_script_window"));
                          // Declared outside the handlers because the text has to be read while
                          // the box is open and is checked after it has closed.
                          QString done;
                          // One click leads to two windows in turn: a question answered with
                          // "Yes", then the box that reports the result.
                          WithModalThen([&] { QTest::mouseClick(script->btnCreateTable, Qt::LeftButton); },
                                        [](QWidget *question) {
                                            ExpectInFront(question, QStringLiteral("n06_script_question_in_front"));
                                            ClickButton(question, QStringLiteral("Yes"));
                                        },
                                        QStringLiteral("Scripts executed successfully"),
                                        [&](QWidget *box) {
                                            ExpectInFront(box, QStringLiteral("n06_script_done_in_front"));
                                            done = WindowText(box);
                                            ClickButton(box, QStringLiteral("Close"));
                                        });
                          EXPECT_TRUE(done.contains("Scripts executed successfully")) << done.toStdString();
                      });
            ExpectInFront(table, QStringLiteral("n06_destination_table_again_in_front"));
            Choose(table->dbcbMethod, QStringLiteral("Insert"));
            // The table's columns as PostgreSQL named them.
            Choose(table->cmbKey1, QStringLiteral("version"));
            Picture(table, QStringLiteral("n06_destination_table"));
            QTest::mouseClick(table->btnSave, Qt::LeftButton);
            // A dialog still open after Save has not been accepted. The failure is recorded and
            // the dialog ended by hand, so that the modal call can return and the road does not
            // hang.
            if (table->isVisible()) {
                ADD_FAILURE() << "the destination table was not saved";
                table->done(QDialog::Rejected);
            }
        };
        // Saving the table leads to the question. "Yes" is needed here: the mapping and the second
        // visit work on the columns it generates.
        WithModalThen([&] { QTest::mouseClick(tables->btnTblNew, Qt::LeftButton); }, tableDialog,
                      QStringLiteral("Generate Destination Columns?"), [](QWidget *question) {
                          ExpectInFront(question, QStringLiteral("n06_generate_question_in_front"));
                          ClickButton(question, QStringLiteral("Yes"));
                      });
        ExpectInFront(tables, QStringLiteral("n06_destination_tables_again_in_front"));
        Picture(tables, QStringLiteral("n06_columns_generated"));
        tables->close();
    });
    ExpectInFront(config, QStringLiteral("n06_template_in_front"));

    // Every column mapped by the rule the client generates for it: its source column.
    AnswerBox([&] { QTest::mouseClick(config->btnMapAll, Qt::LeftButton); }, QString(), QStringLiteral("Yes"), nullptr,
              QStringLiteral("n07_map_all_question"));
    ExpectInFront(config, QStringLiteral("n07_template_mapped_in_front"));
    Picture(config, QStringLiteral("n07_data_mapping_mapped"));

    WithModal([&] { QTest::mouseClick(config->btnDestTable, Qt::LeftButton); }, [&](QWidget *w) {
        auto *tables = qobject_cast<Tfc_DestTables *>(w);
        ASSERT_TRUE(tables) << w->metaObject()->className();
        ExpectInFront(tables, QStringLiteral("n07_destination_tables_in_front"));
        QStringList names, rules;
        // Read through the window's logic, which leaves the cursor behind the last row. That does
        // no harm below, where ClickRow picks the column by name before each edit.
        TQueryDataSet &columns = tables->Logic().Columns();
        for (columns.First(); !columns.Eof(); columns.Next()) {
            names << columns.Text(QStringLiteral("sFldName"));
            rules << columns.Text(QStringLiteral("sFldMap"));
        }
        // Compared in row order and before names is sorted: each column's rule must be its own
        // name, as "series" for the column "series", and sorting one list alone would break the
        // pairs. It also has to come before EditMapping, whose trim rule differs from the column's
        // name.
        EXPECT_EQ(rules, names);
        names.sort();
        QStringList sorted = sourceColumns;
        sorted.sort();
        // Both lists are sorted because the order of the columns does not matter here, just that
        // source and destination have the same names, spelled alike.
        EXPECT_EQ(names, sorted);
        Picture(tables, QStringLiteral("n07_columns_mapped"));

        // One rule written by hand on the hyphenated column, tried in the rule editor.
        if (ClickRow(tables->dbg_Imp_Dest_Fld, eolServer))
            EditMapping(tables, QStringLiteral("trim(%1)").arg(eolServer), QStringLiteral("n07_rule_editor"));

        // The validation rule: a release without a server end of life is rejected.
        if (ClickRow(tables->dbg_Imp_Dest_Fld, eolServer))
            WithModal([&] { QTest::mouseClick(tables->btnFldEdit, Qt::LeftButton); }, [&](QWidget *f) {
                // Three levels open from here: the column, its new validation rule, and from the
                // rule first the message choice and then the expression editor. Each inner window
                // is saved or accepted before the one that opened it.
                auto *column = qobject_cast<Tfc_DestFld *>(f);
                ASSERT_TRUE(column) << f->metaObject()->className();
                ExpectInFront(column, QStringLiteral("n08_column_in_front"));
                WithModal([&] { QTest::mouseClick(column->btnRuleNew, Qt::LeftButton); }, [&](QWidget *d) {
                    auto *dialog = qobject_cast<Tfc_Rule *>(d);
                    ASSERT_TRUE(dialog) << d->metaObject()->className();
                    ExpectInFront(dialog, QStringLiteral("n08_validation_rule_in_front"));
                    WithModal([&] { QTest::mouseClick(dialog->spbtn_ErrorNum, Qt::LeftButton); },
                              [&](QWidget *s) {
                                  auto *select = qobject_cast<Tfc_Select *>(s);
                                  ASSERT_TRUE(select) << s->metaObject()->className();
                                  ExpectInFront(select, QStringLiteral("n08_rule_choice_in_front"));
                                  // The row exists because LoadUbuntuReleases registered the
                                  // message before the template was created.
                                  ClickRow(select->dbgrdSelect, kMessage);
                                  select->btnSelect->click();
                              });
                    // Nothing is typed into the name: choosing the message has to fill it in.
                    EXPECT_EQ(dialog->edtName->text(), kMessage);
                    WithModal([&] { QTest::mouseClick(dialog->spbtn_RuleExpression, Qt::LeftButton); },
                              [&](QWidget *m) {
                                  auto *editor = qobject_cast<Tfc_Mapping *>(m);
                                  ASSERT_TRUE(editor) << m->metaObject()->className();
                                  ExpectInFront(editor, QStringLiteral("n08_rule_expression_in_front"));
                                  // True means rejected. A blank or empty end of life trims to ""
                                  // and the release is rejected; a value such as "2030-04-01"
                                  // makes the comparison false and the release is loaded.
                                  const QString rule = QStringLiteral("trim(%1) = \"\"").arg(eolServer);
                                  const QString result = TryRule(editor, rule);
                                  EXPECT_FALSE(result.contains(QStringLiteral("ZIV-"))) << result.toStdString();
                                  editor->btnOk->click();
                              });
                    Picture(dialog, QStringLiteral("n08_validation_rule"));
                    dialog->btnSave->click();
                });
                ExpectInFront(column, QStringLiteral("n08_column_again_in_front"));
                column->btnSave->click();
                // As with the table dialog, a column window that Save did not close is recorded as
                // a failure and ended, so that the windows beneath it can go on.
                if (column->isVisible()) {
                    ADD_FAILURE() << "the column " << eolServer.toStdString() << " was not saved";
                    column->done(QDialog::Rejected);
                }
            });
        ExpectInFront(tables, QStringLiteral("n08_destination_tables_done_in_front"));
        Picture(tables, QStringLiteral("n08_destination_tables_done"));
        tables->close();
    });
    ExpectInFront(config, QStringLiteral("n08_template_in_front"));
}

} // namespace

// Answers an empty string as soon as a step fails that the next one cannot do without; other
// failures are recorded and the road goes on. The checks here are EXPECT_ because ASSERT_ can be
// used only in functions returning void.
QString LoadUbuntuReleases(Tfc_main *main, ClientRoadInstallation &inst, const QString &folder,
                           const NewUserDestination &destination, const QString &name, QStringList *rejections)
{
    ExpectInFront(main, QStringLiteral("n01_main_in_front"));
    RegisterFolder(main, folder);
    AddRuleMessages(main, {kMessage}, QStringLiteral("n02"));
    ExpectInFront(main, QStringLiteral("n02_main_again_in_front"));

    QTest::mouseClick(main->templateListPane()->pnlNewTemplate, Qt::LeftButton);
    // A guarded pointer, because the client deletes the template window when it closes. QPointer
    // then turns null, which the waits after Save and Finalise use as their sign that the window
    // is gone.
    QPointer<Tfc_Config> config = WaitForTopLevel<Tfc_Config>();
    if (!config)
        return {};
    BuildSource(main, config, destination, name);
    // Catches fatal failures from inside the helpers and their window handlers, which cannot stop
    // this function themselves. It also sees one recorded earlier in the same test, for instance
    // in RegisterFolder.
    if (testing::Test::HasFatalFailure() || !config)
        return {};
    // Read from the source grid once the sequence has generated the columns. BuildDestination
    // compares the destination's columns with this list.
    const QStringList sourceColumns = gridColumn(config->dbgSrcFields, QStringLiteral("sFldName"));
    // The file's nine columns, under names the rules and the destination's SQL can use as they
    // are.
    EXPECT_EQ(sourceColumns.size(), 9) << sourceColumns.join(", ").toStdString();
    for (const QString &c : sourceColumns)
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$")).match(c).hasMatch())
            << "the generated source column \"" << c.toStdString() << "\" is no plain name";
    BuildDestination(config, sourceColumns);
    if (testing::Test::HasFatalFailure() || !config)
        return {};

    // Saved, opened again for editing and finalised.
    QTest::mouseClick(config->btnSave, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !config; }, 10000)) << "Save did not close the template window";
    // Stopping here matters for the reopening below: with the old window still there,
    // WaitForTopLevel could answer it instead of the new one.
    if (config)
        return {};
    ExpectInFront(main, QStringLiteral("n09_main_after_save_in_front"));
    TTemplateListPane *list = main->templateListPane();
    if (!ClickRow(list->dbgTemplates, name))
        return {};
    // The popup is prepared for the clicked row, then its Edit action is triggered directly,
    // without a menu on the screen.
    list->PreparePopup();
    list->mnuEdit->trigger();
    config = WaitForTopLevel<Tfc_Config>();
    if (!config)
        return {};
    ExpectInFront(config, QStringLiteral("n09_template_edit_in_front"));
    AnswerBox([&] { QTest::mouseClick(config->btnFinalise, Qt::LeftButton); }, QString(), QStringLiteral("Yes"),
              nullptr, QStringLiteral("n09_finalise_question"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !config; }, 10000)) << "Finalise did not close the template window";

    // Submitted from the template window; the client's job history shows its rejections.
    Tfc_Config *view = OpenForView(main, name, QStringLiteral("n10_template_ready"));
    // OpenForView has already recorded the failure when it answers null.
    if (!view)
        return {};
    ExpectInFront(view, QStringLiteral("n10_template_ready_in_front"));
    // Done while the template window is open and before the job is submitted from it, since Submit
    // needs that window back in front.
    JobWindowOverTemplate(main, view);
    // No schedule is passed, so the job is immediate.
    const QString job = Submit(main, view, QStringLiteral("n10"));
    if (job.isEmpty())
        return {};
    auto repo = inst.openRepository();
    // Kept outside the polling lambda so that the last status read is still there for the check
    // below. The result of the wait can be ignored: after a timeout or an "Error" the status is
    // not "Completed" and the check fails.
    QString status;
    (void)QTest::qWaitFor(
        [&] {
            // Each poll runs a new query, for at most 300000 ms, that is five minutes. While the
            // job has no row yet the status is empty and the wait goes on.
            vx::SqlStatement q(*repo);
            q.setSql(QStringLiteral("select sStatus from Sys_Jobs_Jnl where iJobCode = :job"));
            q.setValue(u"job", job.toLongLong());
            q.exec();
            status = q.next() ? q.value(0).toString() : QString();
            return status == QLatin1String("Completed") || status == QLatin1String("Error");
        },
        300000);
    EXPECT_EQ(status, "Completed");
    // A caller that passes null skips the history windows altogether.
    if (rejections)
        *rejections = RejectionsShown(main, job, QStringLiteral("n11"));
    return job;
}

} // namespace e2eclient
