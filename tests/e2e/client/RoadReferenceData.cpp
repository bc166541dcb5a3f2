/*
 * Creates the demo's country table through the client's translation table windows and fills it
 * from a CSV file. ImportCountryNames takes the pairs from the demo template, writes them to a
 * file, and has the client import that file. It then checks the result twice: in the window's
 * titles and grid, and in the repository itself. The same list of pairs feeds the file and both
 * checks, so the expected values follow the demo template when it changes.
 */
#include "RoadReferenceData.h"

#include "ClientDriver.h"
#include "ClientRoadInstallation.h"
#include "DemoTemplates.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/refdata/widgets/fcImportCSV.h"
#include "client/refdata/widgets/fcRefListDialog.h"
#include "client/refdata/widgets/fcRefLists.h"
#include "client/shell/widgets/CommandStrip.h"
#include "client/shell/widgets/fcMain.h"
#include "common/vxSqlStatement.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace e2eclient {

namespace {

// Used as the dictionary's name in the demo template, the name typed for the new table, the file's
// name and the key of the final query, so these must agree.
const QString kTable = QStringLiteral("COUNTRY_NAMES");

// The pairs of the demo's translation table that the template's rules read.
QList<std::pair<QString, QString>> countryNames()
{
    for (const vx::demo::Dictionary &d : vx::demo::DemoTemplate().dictionaries)
        if (d.name == kTable)
            return d.items;
    // The empty list returned after this failure makes ImportCountryNames stop at its first
    // ASSERT.
    ADD_FAILURE() << "the demo template has no table " << kTable.toStdString();
    return {};
}

// CSV quoting: a quote inside the value is doubled, so a "b" c becomes "a ""b"" c". The
// replacement works on a copy because QString::replace changes the string in place.
QString quoted(const QString &value) { return '"' + QString(value).replace('"', "\"\"") + '"'; }

// The file as the suite's own "Export List" writes one: titles From and To, every value quoted.
QString writeCountryFile(const ClientRoadInstallation &inst, const QList<std::pair<QString, QString>> &pairs)
{
    // mkpath also succeeds when the folder already exists, and opening with WriteOnly empties a
    // file left from before, so the step can be repeated.
    QDir().mkpath(inst.path(QStringLiteral("lists")));
    const QString name = inst.path(QStringLiteral("lists/") + kTable + QStringLiteral(".csv"));
    QFile f(name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
    QString text = QStringLiteral("\"From\",\"To\"\r\n");
    for (const auto &[from, to] : pairs)
        text += quoted(from) + ',' + quoted(to) + QStringLiteral("\r\n");
    // The three bytes in front are the UTF-8 byte order mark, which tells a reader how names with
    // accents are encoded. The file is closed when f goes out of scope at the return, so its
    // content is complete before the import opens it.
    f.write("\xEF\xBB\xBF" + text.toUtf8());
    return name;
}

} // namespace

void ImportCountryNames(vx::client::Tfc_main *main, const ClientRoadInstallation &inst)
{
    const QList<std::pair<QString, QString>> pairs = countryNames();
    // With no pairs the import would have nothing to prove, so the road ends before a window is
    // opened.
    ASSERT_FALSE(pairs.isEmpty());
    const QString file = writeCountryFile(inst, pairs);

    WithModal(
        [&] { ClickCommand(main, QStringLiteral("button:Translation Tables")); },
        [&](QWidget *w) {
            auto *tables = qobject_cast<vx::client::Tfc_RefLists *>(w);
            ASSERT_TRUE(tables) << w->metaObject()->className();
            Picture(tables, QStringLiteral("02_translation_tables"));

            // A new table: its name and description in the maintenance dialog.
            WithModal([&] { QTest::mouseClick(tables->btnNew, Qt::LeftButton); },
                      [&](QWidget *d) {
                          auto *header = qobject_cast<vx::client::Tfc_RefListDialog *>(d);
                          ASSERT_TRUE(header) << d->metaObject()->className();
                          QTest::keyClicks(header->Edit(QStringLiteral("sName")), kTable);
                          QTest::keyClicks(header->Edit(QStringLiteral("sDesc")), QStringLiteral("Country names"));
                          Picture(header, QStringLiteral("02_translation_table_new"));
                          QTest::mouseClick(header->btnSave, Qt::LeftButton);
                      },
                      QStringLiteral("Translation Table Maintenance"));
            // The count of 1 requires a repository that held no translation table before. The new
            // table must also be the chosen one, still without items, as the import goes into the
            // chosen table.
            EXPECT_EQ(tables->grpHeaders->title(), " Translation Tables ( 1 ) ");
            EXPECT_EQ(tables->grpItems->title(), " Translation Items ( 0 ) ");
            ASSERT_TRUE(tables->btnImport->isEnabled()) << "\"Import List\" stays disabled with a table chosen";

            // "Import List": the file picked in the file dialog, then loaded.
            WithModal(
                [&] { QTest::mouseClick(tables->btnImport, Qt::LeftButton); },
                [&](QWidget *m) {
                    auto *import = qobject_cast<vx::client::Tfc_ImportCSV *>(m);
                    ASSERT_TRUE(import) << m->metaObject()->className();
                    // The format shown must match the order of the titles and values that
                    // writeCountryFile writes.
                    EXPECT_EQ(import->edtFilrFormat->text(), "From, To");
                    WithModal([&] { QTest::mouseClick(import->SpeedButton2, Qt::LeftButton); },
                              [&](QWidget *f) { TypeFileName(f, file, QStringLiteral("02_import_file_dialog")); });
                    EXPECT_EQ(import->edFileName->text(), file);
                    // Not set here: the box has to be checked from the start, because the file's
                    // first line holds titles and not a pair.
                    EXPECT_TRUE(import->chbHasHdr->isChecked());
                    Picture(import, QStringLiteral("02_import_from_csv"));
                    QTest::mouseClick(import->btnImport, Qt::LeftButton);
                    // The import window closing by itself is the sign that the import is done; it
                    // gets 30 seconds. If it stays open, its text goes into the failure message
                    // and it is closed below, so that the handler can end.
                    EXPECT_TRUE(QTest::qWaitFor([&] { return !import->isVisible(); }, 30000))
                        << "the import window stayed open: " << WindowText(import).toStdString();
                    if (import->isVisible())
                        import->close();
                },
                QStringLiteral("Import Translation Table Items"));

            // The title is built from the number of pairs, so 3 pairs would give " Translation
            // Items ( 3 ) ". It is waited for because the list may be refreshed a moment after the
            // import window has closed.
            const QString items = QStringLiteral(" Translation Items ( %1 ) ").arg(pairs.size());
            EXPECT_TRUE(QTest::qWaitFor([&] { return tables->grpItems->title() == items; }, 5000))
                << tables->grpItems->title().toStdString();
            EXPECT_EQ(tables->dbgItems->model()->rowCount(), pairs.size());
            Picture(tables, QStringLiteral("02_translation_items"));
            QTest::mouseClick(tables->btnClose, Qt::LeftButton);
        });

    // What the import stored: the table with exactly the file's pairs.
    auto repo = inst.openRepository();
    vx::SqlStatement q(*repo);
    // The join gives one row per stored item, each with its table's description, so the
    // description is checked along with every pair. A table without items gives no rows, and the
    // comparison at the end then fails.
    q.setSql(QStringLiteral("select h.sDesc, d.sSrcValue, d.sDestValue from Sys_Dic_Hdr h join Sys_Dic_Det d on "
                            "d.iDicCode = h.iDicCode where h.sName = :name order by d.sSrcValue"));
    q.setValue(u"name", kTable);
    q.exec();
    QStringList stored, expected;
    while (q.next()) {
        EXPECT_EQ(q.value(0).toString(), "Country names");
        stored << q.value(1).toString() + "=" + q.value(2).toString();
    }
    for (const auto &[from, to] : pairs)
        expected << from + "=" + to;
    expected.sort();
    // Whole lists are compared, so a missing, changed, extra or doubled pair fails the check, not
    // just a wrong count.
    EXPECT_EQ(stored, expected);
}

} // namespace e2eclient
