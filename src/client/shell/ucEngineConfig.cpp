/*
 * Carries four engine settings between SYS_ENG_CFG and a window's lists. FormShow reads the stored
 * texts, keeps them in the public fields and turns them into list positions; Save turns positions
 * back into texts through the same item lists. Save compares the logging switch and the phrase
 * length with the kept fields, so FormShow has to run first. FormShow lets a database exception
 * through, while Save answers it with false.
 */
#include "ucEngineConfig.h"

#include "client/foundation/dmMain.h"
#include "common/ucRepositoryRows.h"
#include "common/vxSqlStatement.h"

namespace vx::client {

namespace {

const QString kActionType = QStringLiteral("Change System Parameter");
const QString kFileRefresh = QStringLiteral("FILE_REFRESH_EVERY");
const QString kFileFlush = QStringLiteral("FILE_FLUSH_EVERY");

QString Quoted(const QString &value)
{
    return QLatin1Char('"') + value + QLatin1Char('"');
}

} // namespace

TEngineConfig::TEngineConfig(Tdm_main &dm) : dm_(dm) {}

QStringList TEngineConfig::LogItems()
{
    return {QStringLiteral("ON"), QStringLiteral("OFF")};
}

QStringList TEngineConfig::PhraseLengthItems()
{
    QStringList items;
    // Position i holds the number i + 1, which FormShow relies on when it takes words - 1 as the
    // index.
    for (int i = 1; i <= 15; ++i)
        items << QString::number(i);
    return items;
}

QStringList TEngineConfig::RefreshItems()
{
    QStringList items;
    // Save looks the value up here by the index FormShow found, so the list must give the same
    // entries in the same order on each call.
    for (int n : {1000, 5000, 10000, 20000, 30000, 40000, 50000, 60000, 70000, 80000, 90000, 100000, 150000, 200000,
                  300000, 400000, 500000, 600000, 700000, 800000, 900000, 1000000})
        items << QString::number(n);
    return items;
}

QStringList TEngineConfig::FlushItems()
{
    QStringList items{QStringLiteral("5")};
    for (int n = 10; n <= 100; n += 10)
        items << QString::number(n);
    return items;
}

QString TEngineConfig::read(const QString &name, bool &found)
{
    // A missing row and an empty stored value both come back as an empty string; only found tells
    // them apart.
    SqlStatement q(*dm_.dbMain);
    q.setSql(QStringLiteral("select * from SYS_ENG_CFG where sParamName =:sParamName"));
    q.setValue(u"sParamName", name);
    q.exec();
    found = q.next();
    return found ? q.value(QStringLiteral("sParamValue")).toString() : QString();
}

TEngineChoice TEngineConfig::FormShow()
{
    TEngineChoice c;
    bool found = false;
    sLogStatus = read(QStringLiteral("QV_JOB_LOG"), found);
    // Any text other than exactly "ON", a missing row included, shows as OFF. The field keeps the
    // raw text, which is what Save compares with.
    c.logStatus = sLogStatus == QLatin1String("ON") ? QStringLiteral("ON") : QStringLiteral("OFF");

    sMaxLength = read(QStringLiteral("SEARCH_WORD_COUNT"), found);
    bool ok = false;
    const int words = sMaxLength.trimmed().toInt(&ok);
    // A stored "7" gives index 6, while "0", "16" or "abc" gives -1, which Save leaves alone.
    c.phraseIndex = ok && words >= 1 && words <= PhraseLengthItems().size() ? words - 1 : -1;

    // The references let one loop fill both the kept fields and the indexes in c, without copying
    // back.
    struct FileSetting {
        const QString &name;
        const char *defaultValue;
        const char *description;
        QString &kept;
        QStringList items;
        int &index;
    } files[] = {
        {kFileRefresh, "50000", "Refresh destination file every X records", sFileRefreshCount, RefreshItems(),
         c.refreshIndex},
        {kFileFlush, "50", "Flush records to disk every X records", sFileFlushCount, FlushItems(), c.flushIndex},
    };
    for (FileSetting &f : files) {
        f.kept = read(f.name, found);
        if (!found) {
            // The default goes into the kept field first, because the insert and the index lookup
            // below both use it: 50000 lands on index 6 of the refresh list, 50 on index 5 of the
            // flush list.
            f.kept = QString::fromLatin1(f.defaultValue);
            InsertEngineSettingIfAbsent(*dm_.dbMain, f.name, f.kept, QString::fromLatin1(f.description));
        }
        // The match is on exact text, so a stored 25000 gives -1 and stays as it is on Save.
        f.index = int(f.items.indexOf(f.kept));
    }
    return c;
}

void TEngineConfig::write(const QString &name, const QString &value, const QString &action)
{
    // The action is logged after the update, so an update that throws leaves no log row.
    SqlStatement q(*dm_.dbMain);
    q.setSql(QStringLiteral("update SYS_ENG_CFG set sParamValue =:sParamValue where sParamName =:sParamName"));
    q.setValue(u"sParamValue", value);
    q.setValue(u"sParamName", name);
    q.exec();
    dm_.InsertActionLog(kActionType, action);
}

bool TEngineConfig::Save(const TEngineChoice &choice)
{
    // The writes are separate and the kept fields are not updated here, so another Save without a
    // new FormShow compares with the old values again.
    try {
        if (choice.logStatus != sLogStatus)
            write(QStringLiteral("QV_JOB_LOG"), choice.logStatus,
                  QStringLiteral("Set record IDs logging to ") + Quoted(choice.logStatus));
        // A list showing no entry writes nothing: the column takes no empty value.
        const QString words = PhraseLengthItems().value(choice.phraseIndex);
        if (choice.phraseIndex >= 0 && words != sMaxLength) {
            QString text = QStringLiteral("Change classification phrase length from ") + Quoted(sMaxLength);
            // The two lengths differ at this point, so at most one of them is "1". Going from 1 to
            // 3 gives: from "1" word to "3" words.
            if (sMaxLength == QLatin1String("1"))
                text += QStringLiteral(" word to ") + Quoted(words) + QStringLiteral(" words");
            else if (words == QLatin1String("1"))
                text += QStringLiteral(" words to ") + Quoted(words) + QStringLiteral(" word");
            else
                text += QStringLiteral(" words to ") + Quoted(words) + QStringLiteral(" words");
            write(QStringLiteral("SEARCH_WORD_COUNT"), words, text);
        }
        // Unlike the two settings above, the file settings are not compared with their kept
        // values: confirming an unchanged choice still updates the row and logs it.
        if (choice.refreshIndex >= 0) {
            const QString value = RefreshItems().value(choice.refreshIndex);
            write(kFileRefresh, value,
                  QStringLiteral("Set ") + Quoted(QStringLiteral(" Refresh destination file every")) + " to " + Quoted(value));
        }
        if (choice.flushIndex >= 0) {
            const QString value = FlushItems().value(choice.flushIndex);
            write(kFileFlush, value,
                  QStringLiteral("Set ") + Quoted(QStringLiteral(" Flush destination file every")) + " to " + Quoted(value));
        }
    } catch (const std::exception &) {
        // The window stays open with what was written so far.
        return false;
    }
    return true;
}

} // namespace vx::client
