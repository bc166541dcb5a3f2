// TbcImp_Dest_Tbl: destination values (typed parameters, values written into statement text,
// blobs, binary-file values, BigQuery placeholders) and the outbound data plug-in.
#include "DataClasses.h"

#include "common/ucDateRoutines.h"
#include "common/ucTextRoutines.h"
#include "common/vxSqlDialectText.h"
#include "expr/ucExprNumbers.h"
#include "platform/vxAnsiCodec.h"
#include "platform/vxDynamicLibrary.h"
#include "platform/vxError.h"
#include "server/dmMain.h"

#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace vx::server {

namespace {

// Blanks are no date either: only an empty value stands for none (it is Null).
TDateTime parseDate(const QString &value, const QString &pattern, const TFormatSettings &settings, const char *what)
{
    TDateTime dt = 0;
    if (!TryReadDateTimeByFormat(value, pattern, dt, settings))
        throw EConvertError(QString("'%1' is not a valid %2").arg(value, QLatin1String(what)));
    return dt;
}

WallClock wallClock(TDateTime dt)
{
    const QDateTime q = DateTimeToQDateTime(dt);
    return {q.date(), q.time()};
}

qint64 integerValue(const QString &value)
{
    bool ok = false;
    const qint64 v = value.trimmed().toLongLong(&ok);
    if (!ok)
        throw EConvertError(QString("'%1' is not a valid integer value").arg(value));
    return v;
}

[[noreturn]] void notANumber(const QString &value)
{
    throw EConvertError(QString("'%1' is not a valid floating point value").arg(value));
}

// A currency amount is kept exact to four decimals and bound as a decimal text; an amount
// beyond the type's range is refused, not approximated.
QString currencyText(const QString &value)
{
    std::optional<QString> text = CurrencyAmountText(value);
    if (!text)
        notANumber(value);
    return *text;
}

// A NUMBER or FLOAT value is bound as its own text, so that a numeric column keeps every digit;
// what is not a finite number never reaches a database that would keep it as a text.
QString numberText(const QString &value)
{
    if (!IsFiniteNumberText(value))
        notANumber(value);
    return value.trimmed();
}

// A wall-clock value as SqlStatement::setWallClock binds it.
QVariant wallClockParam(const WallClock &value)
{
    return value.isNull() ? QVariant() : QVariant(WallClockText(value));
}

// The first ":name " outside quoted literals (letter case ignored), or -1.
qsizetype findPlaceholder(const QString &text, const QString &placeholder)
{
    bool inQuote = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == '\'') {
            inQuote = !inQuote;
            continue;
        }
        if (!inQuote && c == ':' && text.mid(i, placeholder.size()).compare(placeholder, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

void TbcImp_Dest_Tbl::Set_DBDestParamValue(const QString &pi_sFldName, TQVFieldType pi_sFldType,
                                           const QString &pi_sValue, bool pi_bIsNull,
                                           TdcImp_Dest_Fld *pi_doImp_Dest_Fld)
{
    setDestParam(pi_sFldName, pi_sFldType, pi_sValue, pi_bIsNull, pi_doImp_Dest_Fld, false);
}

void TbcImp_Dest_Tbl::Set_DBDestFieldValue(TdcImp_Dest_Fld *f, const QString &pi_sValue, bool pi_bIsNull)
{
    try {
        setDestParam(f->sFldName, f->ftFldType, pi_sValue, pi_bIsNull, f, true);
    } catch (const EDestValueError &) {
        throw;
    } catch (const EConvertError &e) {
        throw EDestValueError(f->sFldName, f->sFldMap, e.message());
    }
}

namespace {

bool asciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The bytes without the blanks QString::trimmed takes off, for a value of plain ASCII.
QByteArrayView trimmedAscii(QByteArrayView b)
{
    while (!b.isEmpty() && asciiSpace(b.front()))
        b = b.sliced(1);
    while (!b.isEmpty() && asciiSpace(b.back()))
        b.chop(1);
    return b;
}

bool isAscii(QByteArrayView b)
{
    for (const char c : b)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

bool TbcImp_Dest_Tbl::Set_DBDestFieldUtf8(SqlStatement &q, TdcImp_Dest_Fld *f, QByteArrayView utf8)
{
    // A NUL goes through the text, which a destination that cannot store it refuses.
    if (!bUseSQLParams || utf8.isEmpty() || (refusesNul() && utf8.contains('\0')))
        return false;
    const int at = DestParamIndex(q, *f);
    if (at < 0)
        return false;
    switch (f->ftFldType) {
    case ftQVString:
    case ftQVMemo:
    case ftQVClob:
    case ftQVnClob: q.setUtf8At(at, utf8); return true;
    case ftQVNumber:
    case ftQVFloat: {
        // Checked as numberText checks the text; anything but a short ASCII text goes there.
        constexpr qsizetype kMax = 64;
        if (utf8.size() > kMax || !isAscii(utf8))
            return false;
        char16_t text[kMax];
        for (qsizetype i = 0; i < utf8.size(); ++i)
            text[i] = char16_t(utf8[i]);
        if (!IsFiniteNumberText(QStringView(text, utf8.size())))
            return false;
        q.setUtf8At(at, trimmedAscii(utf8));
        return true;
    }
    case ftQVInt: {
        // [sign] digits only, as integerValue reads them; any other form goes there.
        QByteArrayView digits = trimmedAscii(utf8);
        if (!isAscii(utf8) || digits.isEmpty())
            return false;
        const bool minus = digits.front() == '-';
        if (digits.front() == '+' || minus)
            digits = digits.sliced(1);
        if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        quint64 v = 0;
        const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
        if (r.ec != std::errc() || v > quint64(std::numeric_limits<qint64>::max()) + (minus ? 1 : 0))
            return false;
        q.setValueAt(at, QVariant(minus ? qint64(0 - v) : qint64(v)));
        return true;
    }
    default: return false;
    }
}

int TbcImp_Dest_Tbl::DestParamIndex(const SqlStatement &q, TdcImp_Dest_Fld &f)
{
    if (f.paramTextId != q.textId()) {
        f.paramIndex = q.paramIndex(f.sFldName);
        f.paramTextId = q.textId();
    }
    return f.paramIndex;
}

bool TbcImp_Dest_Tbl::refusesNul()
{
    if (!ldm_Main->HasDestination())
        return false;
    const SqlDialect &d = ldm_Main->Destination().dialect();
    if (nulDialect_ != &d) {
        nulDialect_ = &d;
        refusesNul_ = !StoresNulInText(d);
    }
    return refusesNul_;
}

void TbcImp_Dest_Tbl::setDestParam(const QString &pi_sFldName, TQVFieldType pi_sFldType, const QString &pi_sValue,
                                   bool pi_bIsNull, TdcImp_Dest_Fld *pi_doImp_Dest_Fld, bool ownParam)
{
    // The destination first: most store the character, and the value need not be searched.
    if (refusesNul() && pi_sValue.contains(QChar(0)))
        throw EUnstorableValue(pi_sFldName);
    if (!bUseSQLParams) {
        Set_DBDestTextValue(pi_sFldName, pi_sFldType, pi_bIsNull, pi_sValue);
        return;
    }
    SqlStatement &q = qry_Dest();
    // The field's own parameter goes by its position, found once per statement text; any other
    // (the key parameters) by name. An unknown name raises as setValue would, when it is set.
    const auto set = [&](QVariant &&value) {
        if (!ownParam) {
            q.setValue(pi_sFldName, std::move(value));
            return;
        }
        const int at = DestParamIndex(q, *pi_doImp_Dest_Fld);
        if (at < 0)
            throw EVxError("Parameter '" + pi_sFldName + "' not found");
        q.setValueAt(at, std::move(value));
    };
    // A blob comes from the mapped source column's stream; an empty stream binds NULL.
    const auto bindBlob = [&] {
        FldBlobvalue = &GetSrcBlobValue(pi_doImp_Dest_Fld);
        if (FldBlobvalue->size() > 0)
            set(QVariant(*FldBlobvalue));
        else
            set(QVariant());
    };
    if (pi_sValue.isEmpty()) {
        switch (pi_sFldType) {
        case ftQVString:
        case ftQVMemo:
        case ftQVClob:
        case ftQVnClob:
            if (pi_bIsNull)
                set(QVariant());
            else
                set(QVariant(QString("")));
            break;
        case ftQVBlob: bindBlob(); break;
        default: set(QVariant()); break;
        }
        return;
    }
    switch (pi_sFldType) {
    case ftQVString:
    case ftQVMemo:
    case ftQVClob:
    case ftQVnClob: set(QVariant(pi_sValue)); break;
    case ftQVNumber:
    case ftQVFloat: set(QVariant(numberText(pi_sValue))); break;
    case ftQVDateTime: {
        sFormatedDateValue = NormalizeDateText(pi_sValue, sSrcDateTimeFormat, FormatSettings);
        const TDateTime dt = parseDate(pi_sValue, sSrcDateTimeFormat, FormatSettings, "date and time");
        if (ParamType(pi_sFldName) == ptString)
            set(QVariant(FormatDateTimeText("yyyy-mm-dd hh:nn:ss.zzz", dt)));
        else
            set(wallClockParam(wallClock(dt)));
        break;
    }
    case ftQVDate: {
        sFormatedDateValue = NormalizeDateText(pi_sValue, sSrcDateFmt, FormatSettings);
        const TDateTime dt =
            parseDate(pi_sValue, bSrcIsTextFile ? sSrcDateFmt : FormatSettings.ShortDateFormat, FormatSettings, "date");
        set(QVariant(wallClock(std::floor(dt)).date));
        break;
    }
    case ftQVTime: {
        sFormatedDateValue = NormalizeDateText(pi_sValue, sSrcTimeFmt, FormatSettings);
        const TDateTime dt =
            parseDate(pi_sValue, bSrcIsTextFile ? sSrcTimeFmt : FormatSettings.ShortTimeFormat, FormatSettings, "time");
        // The table that collects an XML file's rows keeps times in a date-time column: there a
        // time is the date-time of day 0, which the file's writer reads back as a time.
        if (MyDestFileType == File_Type_XML_RS || MyDestFileType == File_Type_XML_ADO_RS)
            set(wallClockParam(wallClock(dt - std::floor(dt))));
        else
            set(QVariant(wallClock(dt - std::floor(dt)).time));
        break;
    }
    case ftQVInt: set(QVariant(integerValue(pi_sValue))); break;
    case ftQVCurrency: set(QVariant(currencyText(pi_sValue))); break;
    case ftQVBlob: bindBlob(); break;
    case ftQVBytes: set(QVariant(QString::fromLatin1(platform::toAnsi(pi_sValue).toHex().toUpper()))); break;
    default: set(QVariant(pi_sValue)); break;
    }
}

void TbcImp_Dest_Tbl::Set_DBDestTextValue(const QString &pi_sFldName, TQVFieldType pi_sFldType, bool,
                                          const QString &pi_sValue)
{
    QString value = pi_sValue;
    if (!value.isEmpty()) {
        if (pi_sFldType == ftQVDateTime) {
            sFormatedDateValue = FormatDateTimeText(
                sSrcDateTimeFormat, parseDate(value, sSrcDateTimeFormat, FormatSettings, "date and time"), FormatSettings);
            value = sFormatedDateValue;
        } else if (pi_sFldType == ftQVDate) {
            value = FormatDateTimeText(sSrcDateFmt, parseDate(value, sSrcDateFmt, FormatSettings, "date"), FormatSettings);
        } else if (pi_sFldType == ftQVTime) {
            value = FormatDateTimeText(sSrcTimeFmt, parseDate(value, sSrcTimeFmt, FormatSettings, "time"), FormatSettings);
        }
    }
    // Placeholders are searched outside quoted literals only, so a value written in before
    // can never be mistaken for a placeholder.
    const QString placeholder = ":" + pi_sFldName + " ";
    const qsizetype at = findPlaceholder(destText_, placeholder);
    if (at < 0)
        return;
    value.replace("'", "''");
    const QString text = destText_.left(at) + "'" + value + "'" + destText_.mid(at + placeholder.size() - 1);
    destText_ = text;
}

const QByteArray &TbcImp_Dest_Tbl::GetSrcBlobValue(TdcImp_Dest_Fld *f)
{
    const QString map = f->sFldMap.trimmed();
    if (lstSrcFld) {
        for (TdcImp_Src_Fld *s : *lstSrcFld)
            if (s->sFldName.compare(map, Qt::CaseInsensitive) == 0)
                return s->BlobValue;
    }
    throw EVxError(f->sFldName + ":" + f->sFldMap + ": Invalid field mapping");
}

void TbcImp_Dest_Tbl::Set_BinaryFileValues(const QString &pi_sFldName, TQVFieldType pi_sFldType,
                                           const QString &pi_sValue, bool, TdcImp_Dest_Fld *f)
{
    if (pi_sValue.isEmpty())
        return;
    if (pi_sFldType == ftQVString) {
        f->sValue = pi_sValue;
        if (pi_sFldName.compare(sBinaryFileNameCol, Qt::CaseInsensitive) == 0)
            sBinaryFile_Name = insideFolder(pi_sValue);
    } else if (pi_sFldType == ftQVBlob) {
        if (pi_sFldName.compare(sBinaryDataCol, Qt::CaseInsensitive) == 0)
            FldBlobvalue = &GetSrcBlobValue(f);
    } else {
        f->sValue = pi_sValue;
    }
}

void TbcImp_Dest_Tbl::Set_GoogleBigQueryParams(const QString &pi_sFldName, TQVFieldType, const QString &pi_sValue,
                                               bool, TdcImp_Dest_Fld *)
{
    // The values are written into statement text that cannot take parameters: the data set and
    // table must be names, and no value may close a literal or start another statement.
    const bool name = pi_sFldName.compare("DataSet", Qt::CaseInsensitive) == 0
        || pi_sFldName.compare("TableName", Qt::CaseInsensitive) == 0;
    if (name)
        CheckSqlIdentifier(pi_sValue, "BigQuery " + pi_sFldName);
    static const QRegularExpression unsafe(R"(['"`\\;\r\n])");
    if (pi_sValue.contains(unsafe))
        throw EVxError("Invalid value for the BigQuery parameter @" + pi_sFldName);
    const QString placeholder = "@" + pi_sFldName;
    sBigQueryCreateExtTbl_WithParam.replace(placeholder, pi_sValue, Qt::CaseInsensitive);
    sBigQueryLoadFromExtTbl_WithParam.replace(placeholder, pi_sValue, Qt::CaseInsensitive);
    sBigQueryDeleteExtTbl_WithParam.replace(placeholder, pi_sValue, Qt::CaseInsensitive);
    if (pi_sFldName.compare("DataSet", Qt::CaseInsensitive) == 0)
        sGBigQueryDataSet = pi_sValue;
    if (pi_sFldName.compare("TableName", Qt::CaseInsensitive) == 0)
        sGBigQueryTableName = pi_sValue;
}

int TbcImp_Dest_Tbl::CreateGoogleBigQueryTable()
{
    for (const QString &text :
         {sBigQueryCreateExtTbl_WithParam, sBigQueryLoadFromExtTbl_WithParam, sBigQueryDeleteExtTbl_WithParam}) {
        SetDestText({text});
        ExecDest();
    }
    CheckSqlIdentifier(sGBigQueryDataSet + "." + sGBigQueryTableName, "BigQuery table");
    SetDestText({"SELECT COUNT(*) AS Record_Count FROM " + sGBigQueryDataSet + "." + sGBigQueryTableName});
    SqlStatement &q = qry_Dest();
    q.exec();
    const int count = q.next() ? int(q.numberValue(0)) : 0;
    q.close();
    return count;
}

void TbcImp_Dest_Tbl::SetDLLInterface(const QString &pi_sPath, int pi_iResume, const QString &pi_sQuery)
{
    ClearDLLInterface();
    // The plug-in's name comes from a template row: it must be a bare name inside the folder.
    const QString library = platform::ResolveLibraryInFolder(pi_sPath, sTblName);
    ODestDLLInterface = std::make_unique<TDLLInterface>(library, false, 5);
    ODestDLLInterface->Open(pi_sQuery, pi_iResume);
}

void TbcImp_Dest_Tbl::ClearDLLInterface()
{
    if (!ODestDLLInterface)
        return;
    auto adapter = std::move(ODestDLLInterface);
    adapter->Close();
}

int TbcImp_Dest_Tbl::InsertIntoPlugin()
{
    try {
        if (!ODestDLLInterface)
            throw EVxError("The plug-in is not open");
        for (const auto &f : doaImp_Dest_Fld)
            ODestDLLInterface->SetFieldByName(f->sFldName, f->sValue);
        int r = 0;
        int *counter = nullptr;
        if (sMethod == "Insert" || sMethod == "Plug-in") {
            r = ODestDLLInterface->Insert();
            counter = &iInserted;
        } else if (sMethod == "Update") {
            r = ODestDLLInterface->Update();
            counter = &iUpdated;
        } else if (sMethod == "Update/Insert") {
            r = ODestDLLInterface->Update_Insert();
            counter = &iUpdated;
        } else if (sMethod == "Delete") {
            r = ODestDLLInterface->Delete();
            counter = &iDeleted;
        } else {
            return 0;
        }
        if (r > 0)
            *counter += r;
        else if (r == 0)
            iRejcted += 1;
        return r;
    } catch (const std::exception &e) {
        const auto *vxe = dynamic_cast<const EVxError *>(&e);
        const QString message = vxe ? vxe->message() : QString::fromUtf8(e.what());
        try {
            ClearDLLInterface();
        } catch (...) {
        }
        RaiseError("Configuration ID: [" + QString::number(iCfgCode) + "] Plugin : [" + sTblName + "] : " + message);
    }
}

QString TbcImp_Dest_Tbl::GetFieldByName(const QString &pi_sFldName) const
{
    for (const auto &f : doaImp_Dest_Fld)
        if (f->sFldName.compare(pi_sFldName, Qt::CaseInsensitive) == 0)
            return f->sValue;
    return {};
}

} // namespace vx::server
