/*
 * Gives rules access to files and to the columns of the current source record. Opening stores a
 * TSystemFile in the engine tables under the upper-cased identifier, where the read calls find it
 * until CloseFile removes it. The column functions share one path: column fetches the value and
 * marks it absent, binary or text, and the caller picks the matching byte or text routine. File
 * names given by a rule pass through ConfinedPath before they are used.
 */
#include "expr/ucRecordFiles.h"

#include "common/ucByteEncoding.h"
#include "common/ucSystemFile.h"
#include "expr/ucEngineTables.h"
#include "expr/ucExprFunctions.h"
#include "expr/ucExprRun.h"
#include "expr/ucUniCodeExpression.h"
#include "platform/vxAnsiCodec.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace vx {

namespace {

TEngineTables &tables(TExprRun &run) { return run.Engine().Tables(); }

// init holds what differs between binary and text files, and it receives the confined path instead
// of the one the rule gave.
QString openFile(TExprRun &run, const QString &id, const QString &path, int errorCode,
                 const std::function<void(TSystemFile &, const QString &)> &init)
{
    TEngineTables &t = tables(run);
    // "in1" and "IN1" name the same file, so readNext and CloseFile must build their key in the
    // same way.
    const QString key = id.toUpper();
    // Checked before anything is opened, because the insert below would replace the file already
    // stored under this key.
    if (t.Files().contains(key)) {
        run.RaiseExprError(QStringLiteral("File already opened: ") + path, errorCode);
        return {};
    }
    const QString local = t.ConfinedPath(path);
    auto file = std::make_shared<TSystemFile>();
    init(*file, local);
    // Inserted only after init has returned: if ConfinedPath or init throws, no half-prepared
    // entry remains and the identifier can be used again.
    t.Files().insert(key, std::move(file));
    return QStringLiteral("1");
}

QString readNext(TExprRun &run, const QString &id, int32_t base)
{
    auto &files = tables(run).Files();
    auto it = files.constFind(id.toUpper());
    if (it == files.constEnd())
        return {};
    return (*it)->FNext(base);
}

// The current source record's column: null when there is no record, no such column or a null value.
struct TColumn {
    // Kept apart from the content, so that an empty value that is not null still counts as present
    // and is written to a file. Only one of bytes and text is filled, as binary tells.
    bool present = false;
    bool binary = false;
    QByteArray bytes;
    QString text;
};

TColumn column(TExprRun &run, const QString &name)
{
    TColumn c;
    const TSourceRecord *record = tables(run).SourceRecord();
    QVariant v;
    // The order matters: the record pointer is tested before it is used, and v is looked at only
    // after ColumnValue has had the chance to fill it.
    if (!record || !record->ColumnValue(name, v) || v.isNull())
        return c;
    c.present = true;
    // The type of the variant decides, not its content: a text column holding Base64 is still
    // text.
    c.binary = v.metaType().id() == QMetaType::QByteArray;
    if (c.binary)
        c.bytes = v.toByteArray();
    else
        c.text = v.toString();
    return c;
}

QByteArray base64Of(const TColumn &c)
{
    return c.binary ? AnsiStrToBase64(c.bytes) : WideStrToBase64(c.text);
}

QString fnEncodeDirect(TExprRun &run, const TExprNode &node, const TFuncArgs &)
{
    // The argument names a column: if it evaluates to PHOTO, the content of column PHOTO is
    // encoded, not the word.
    return EncodeToBase64(run, run.EvalArgument(node));
}

QString fnDecodeDirect(TExprRun &run, const TExprNode &node, const TFuncArgs &)
{
    return DecodeFromBase64(run, run.EvalArgument(node));
}

} // namespace

QString OpenBinFile(TExprRun &run, const QString &id, const QString &path, int32_t recLength, const QString &recInd,
                    const QString &recTerm)
{
    return openFile(run, id, path, 1041, [&](TSystemFile &f, const QString &local) {
        f.FInitBin(local, recLength, recInd, recTerm);
    });
}

QString OpenTxtFile(TExprRun &run, const QString &id, const QString &path)
{
    return openFile(run, id, path, 1042, [](TSystemFile &f, const QString &local) { f.FInitText(local); });
}

QString CloseFile(TExprRun &run, const QString &id)
{
    auto &files = tables(run).Files();
    auto it = files.find(id.toUpper());
    if (it != files.end()) {
        (*it)->FCloseFile();
        // Erasing comes last because it invalidates the iterator. It also frees the identifier for
        // another open call.
        files.erase(it);
    }
    return QStringLiteral("1");
}

// Makes the same call as NextRec, so a rule may mix the two or start with either.
QString FirstRec(TExprRun &run, const QString &id, int32_t base) { return readNext(run, id, base); }
QString NextRec(TExprRun &run, const QString &id, int32_t base) { return readNext(run, id, base); }

QString SaveValueToFile(TExprRun &run, const QString &columnName, const QString &fileName, const QString &returnValue)
{
    const TColumn c = column(run, columnName);
    // Leaves before the path is resolved, so with an absent column even a path outside the roots
    // raises no error.
    if (!c.present)
        return {};
    const QString local = tables(run).ConfinedPath(fileName);
    if (c.binary)
        WriteAnsiToBinaryFile(local, c.bytes);
    else
        WriteTextToBinaryFile(local, c.text);
    return returnValue;
}

QString ColumnToHex(TExprRun &run, const QString &columnName)
{
    const TColumn c = column(run, columnName);
    if (!c.present)
        return {};
    return QString::fromLatin1(c.binary ? AnsiStrToHex(c.bytes) : WideStrToHex(c.text));
}

QString EncodeToBase64File(TExprRun &run, const QString &columnName, const QString &fileName,
                           const QString &returnValue)
{
    const TColumn c = column(run, columnName);
    if (!c.present)
        return {};
    const QString local = tables(run).ConfinedPath(fileName);
    // Base64 text is pure ASCII, so the Latin-1 conversion loses nothing. returnValue is reached
    // only when the write did not throw.
    WriteTextToBinaryFile(local, QString::fromLatin1(base64Of(c)));
    return returnValue;
}

QString EncodeToBase64(TExprRun &run, const QString &columnName)
{
    const TColumn c = column(run, columnName);
    return c.present ? QString::fromLatin1(base64Of(c)) : QString();
}

QString DecodeFromBase64(TExprRun &run, const QString &columnName)
{
    const TColumn c = column(run, columnName);
    if (!c.present)
        return {};
    // The decoder works on bytes, so a text column is turned into ANSI first. The decoded bytes
    // are returned as text for both kinds of column.
    const QByteArray bytes = c.binary ? AnsiBase64ToBytes(c.bytes) : AnsiBase64ToBytes(platform::toAnsi(c.text));
    return BytesToWideStr(bytes);
}

void RegisterRecordFileFunctions(TFunctionTable &t)
{
    t.Register({QStringLiteral("encodebase64("), 238, TArgMode::Direct, 1, true, 0, &fnEncodeDirect});
    t.Register({QStringLiteral("decodebase64("), 239, TArgMode::Direct, 1, true, 0, &fnDecodeDirect});
}

} // namespace vx
