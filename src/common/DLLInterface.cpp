/*
 * Loads a plug-in library, looks up its exports by name and turns calls to them into a status or
 * an exception. The constructor binds the exports of one direction. The calling methods check
 * their binding, put the arguments into buffers with fill and run the export through invoke, which
 * throws when the call failed. The name, value, exception and folder buffers are members that
 * later calls reuse, so one call's contents do not outlast the next. A plug-in is opened before
 * rows are read or written, and Close clears the flag that blocks a second open.
 */
#include "common/DLLInterface.h"

#include "common/ucNumberBase.h"
#include "common/ucTextRoutines.h"
#include "platform/vxError.h"

#include <QFileInfo>

namespace vx {

namespace {

// GetFieldDef matches these names whole and case-sensitively, so "Date" is refused although "DATE"
// passes.
const QStringList kFieldTypes = {QStringLiteral("STRING"), QStringLiteral("INTEGER"), QStringLiteral("DATE_TIME"),
                                 QStringLiteral("DATE"), QStringLiteral("TIME"), QStringLiteral("FLOAT")};

// Text that TryParseIntText refuses raises EConvertError instead of leaving a length or scale at
// 0. The definition errors GetFieldDef raises itself are EVxError.
int toInteger(const QString &text)
{
    int32_t value = 0;
    if (!TryParseIntText(text, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

template <typename Fn>
Fn bind(platform::DynamicLibrary &lib, const char *name)
{
    return lib.function<Fn>(name);
}

} // namespace

TDLLInterface::TDLLInterface(const QString &pi_sDLLName, bool pi_bIn, int pi_iCallTimeout)
    : TDLLInterface(pi_sDLLName, pi_bIn, pi_iCallTimeout, false)
{
}

// The private constructor is out of reach for std::make_unique, hence the plain new, whose result
// is owned at once.
std::unique_ptr<TDLLInterface> TDLLInterface::CreateLib(const QString &pi_sDLLName, bool pi_bIn, int pi_iCallTimeout)
{
    return std::unique_ptr<TDLLInterface>(new TDLLInterface(pi_sDLLName, pi_bIn, pi_iCallTimeout, true));
}

TDLLInterface::TDLLInterface(const QString &pi_sDLLName, bool pi_bIn, int pi_iCallTimeout, bool libraryText)
    : sDLLName_(pi_sDLLName), iCallTimeout_(pi_iCallTimeout), bIn_(pi_bIn)
{
    // A failed load ends construction here, so an adapter that exists has its library loaded.
    if (!DLLHandle_.open(sDLLName_)) {
        throw EVxError(sDLLName_
                       + (libraryText ? QStringLiteral(" Library can not be loaded or not found.")
                                      : QStringLiteral(" Plug-in can not be loaded or not found."))
                       + DLLHandle_.errorText());
    }
    // Both forms of open are the same export: inbound plug-ins take four arguments, outbound
    // ones a fifth, their library name (see Open).
    DLLOpenFunc_ = bind<fnDllOpen>(DLLHandle_, "open");
    LibDllOpenFunc_ = bind<fnLibDllOpen>(DLLHandle_, "open");
    DLLCloseFunc_ = bind<fnDllClose>(DLLHandle_, "close");
    DLLGetFieldsDefFunc_ = bind<fnDLLGetFieldsDef>(DLLHandle_, "getfieldsdef");
    // Only one direction's exports are looked up; the other pointers keep their null initialisers.
    // Insert on an inbound adapter therefore ends in the "function not found" error of
    // requireBound, not in a call through null.
    if (bIn_) {
        DllNextFunc_ = bind<fnDllNext>(DLLHandle_, "next");
        DllGetFieldByNameFunc_ = bind<fnDllGetFieldByName>(DLLHandle_, "getfield");
    } else {
        DllInsertFunc_ = bind<fnDllInsert>(DLLHandle_, "insert");
        DllUpdateFunc_ = bind<fnDllUpdate>(DLLHandle_, "update");
        DllUpdate_InsertFunc_ = bind<fnDllUpdate_Insert>(DLLHandle_, "update_insert");
        // The suite's own outbound stub names its export "delete".
        DllDeleteFunc_ = bind<fnDlldelete>(DLLHandle_, "delete_record");
        // The second lookup runs only when the first found nothing, so a plug-in that exports both
        // names is called through delete_record.
        if (!DllDeleteFunc_)
            DllDeleteFunc_ = bind<fnDlldelete>(DLLHandle_, "delete");
        DllSetFieldByNameFunc_ = bind<fnDllSetFieldByName>(DLLHandle_, "setfield");
    }
}

// Destruction does not call the plug-in's close export; a caller that needs it to run calls Close
// before letting the adapter go.
TDLLInterface::~TDLLInterface() = default;

// The text is stored before the throw, so sErrMsg() still returns it once the exception has been
// caught. Errors from the constructor and from GetFieldDef do not pass through here and leave
// sErrMsg_ alone.
void TDLLInterface::fail(const QString &text)
{
    sErrMsg_ = sDLLName_ + text;
    throw EVxError(sErrMsg_);
}

// Takes the export as an untyped pointer so that one check serves the different signatures. It has
// to run before invoke, because the call itself does not test for null.
void TDLLInterface::requireBound(const void *fn, const char *notFoundText)
{
    if (!fn)
        fail(QString::fromLatin1(notFoundText));
}

// A text that does not fit raises an error giving the capacity, and since fill runs before invoke
// the plug-in is not called with it.
void TDLLInterface::fill(TPluginBuffer &buffer, const QString &text, const QString &prefix, const char *what)
{
    if (!buffer.assign(text))
        fail(prefix + QStringLiteral("the %1 does not fit its buffer of %2 bytes")
                          .arg(QString::fromLatin1(what))
                          .arg(buffer.capacity()));
}

int32_t TDLLInterface::invoke(const QString &prefix, const std::function<int32_t()> &call)
{
    pException_.clear();
    int32_t result = 0;
    QString error;
    // The four member buffers are handed over whichever export runs, which lets one invoke serve
    // the different signatures.
    const bool failed =
        CallPluginExport(call, {&pFieldName_, &pFieldValue_, &pException_, &pDLLPath_}, pException_, result, error);
    if (failed)
        fail(prefix + error);
    return result;
}

// The opened flag is set last: when a fill, the binding check or the call throws, it stays false
// and the open can be tried again. iFromRec_ has already taken the new position by then.
int32_t TDLLInterface::openWith(const QString &pi_sQuery, int32_t pi_iFromRec, const QString &libName, bool libForm)
{
    if (bOpened_)
        return VX_PLUGIN_FAILED;
    const QString prefix = libForm ? QStringLiteral(": openLib : ") : QStringLiteral(": open : ");
    iFromRec_ = pi_iFromRec;
    fill(pDLLPath_, AddTrailingBackslash(QFileInfo(sDLLName_).absolutePath()), prefix, "plug-in folder");
    // The source text travels in the buffer that field values use later, so it is gone after the
    // first field access.
    fill(pFieldValue_, pi_sQuery, prefix, "source text");
    if (libForm)
        requireBound(reinterpret_cast<const void *>(LibDllOpenFunc_), ": openLib function not found.");
    else
        requireBound(reinterpret_cast<const void *>(DLLOpenFunc_), ": open function not found.");

    // Open on an inbound plug-in passes four arguments; Open on an outbound one and OpenLib in
    // either direction pass five. Both pointers were bound from the same export, so the check of
    // DLLOpenFunc_ above also covers an outbound call through LibDllOpenFunc_.
    const bool passName = libForm || !bIn_;
    TPluginBuffer libBuffer(VX_PLUGIN_NAME_SIZE);
    if (passName)
        fill(libBuffer, libName, prefix, "library name");
    const int32_t result = invoke(prefix, [&] {
        if (passName)
            return LibDllOpenFunc_(pDLLPath_.ref(), iFromRec_, pFieldValue_.ref(), pException_.ref(), libBuffer.ref());
        return DLLOpenFunc_(pDLLPath_.ref(), iFromRec_, pFieldValue_.ref(), pException_.ref());
    });
    // An open without data still counts as opened: a further open is refused until Close has
    // succeeded.
    if (result == VX_PLUGIN_NO_DATA)
        bEOF_ = true;
    bOpened_ = true;
    return result;
}

// completeBaseName cuts at the last dot only, so "plugins/Orders.v2.dll" gives "Orders.v2". For an
// inbound plug-in openWith ignores the name.
int32_t TDLLInterface::Open(const QString &pi_sQuery, int32_t pi_iFromRec)
{
    // An outbound plug-in learns under which name it was loaded, so that one stub built under
    // several names accepts only its own.
    return openWith(pi_sQuery, pi_iFromRec, QFileInfo(sDLLName_).completeBaseName(), false);
}

int32_t TDLLInterface::OpenLib(const QString &pi_sQuery, int32_t pi_iFromRec, const QString &pi_sLibName)
{
    return openWith(pi_sQuery, pi_iFromRec, pi_sLibName, true);
}

// Shared path of the exports whose single argument is the exception buffer. The cast back is valid
// only because the callers' pointer types are aliases of vx_fn_exception_only; an export with
// another signature would compile here and be called wrongly.
int32_t TDLLInterface::simpleCall(void *fn, const char *notFoundText, const char *prefix)
{
    requireBound(fn, notFoundText);
    auto export_ = reinterpret_cast<vx_fn_exception_only>(fn);
    return invoke(QString::fromLatin1(prefix), [&] { return export_(pException_.ref()); });
}

int32_t TDLLInterface::Close()
{
    const int32_t result =
        simpleCall(reinterpret_cast<void *>(DLLCloseFunc_), ": close function not found.", ": close : ");
    // Reached only when close did not throw. After a failed close the adapter still counts as
    // open, and Open returns VX_PLUGIN_FAILED.
    bOpened_ = false;
    return result;
}

int32_t TDLLInterface::Next()
{
    const int32_t result = simpleCall(reinterpret_cast<void *>(DllNextFunc_), ": Next function not found.", ": Next : ");
    if (result == VX_PLUGIN_NO_DATA)
        bEOF_ = true;
    return result;
}

// No row data is passed, so the values must have reached the plug-in through SetFieldByName
// beforehand.
int32_t TDLLInterface::Insert()
{
    return simpleCall(reinterpret_cast<void *>(DllInsertFunc_), ": Insert function not found.", ": Insert : ");
}

int32_t TDLLInterface::Update()
{
    return simpleCall(reinterpret_cast<void *>(DllUpdateFunc_), ": Update function not found.", ": Update : ");
}

int32_t TDLLInterface::Update_Insert()
{
    return simpleCall(reinterpret_cast<void *>(DllUpdate_InsertFunc_), ": Update_Insert function not found.",
                      ": Update_Insert : ");
}

int32_t TDLLInterface::Delete()
{
    return simpleCall(reinterpret_cast<void *>(DllDeleteFunc_), ": Delete function not found.", ": Delete : ");
}

QString TDLLInterface::GetFieldsDef()
{
    requireBound(reinterpret_cast<const void *>(DLLGetFieldsDefFunc_), ": GetFieldsDef function not found.");
    // Emptied first so that a plug-in that writes nothing yields an empty list, not the text of an
    // earlier call.
    pFieldValue_.clear();
    invoke(QStringLiteral(": GetFieldsDef : "),
           [&] { return DLLGetFieldsDefFunc_(pFieldValue_.ref(), pException_.ref()); });
    const QString list = pFieldValue_.text();
    SplitText(list, u';', lstFldsDef_);
    // One less than the number of entries, which makes it the last valid index of lstFldsDef_:
    // three entries give 2, and an empty list gives -1, the value it has before the first call.
    iFldCnt_ = int(lstFldsDef_.size()) - 1;
    return list;
}

QString TDLLInterface::GetFieldByName(const QString &pi_sFldName)
{
    const QString prefix = QStringLiteral(": GetField : [") + pi_sFldName + QStringLiteral("] ");
    requireBound(reinterpret_cast<const void *>(DllGetFieldByNameFunc_), ": GetField function not found.");
    fill(pFieldName_, pi_sFldName, prefix, "field name");
    // Cleared so that a plug-in that writes nothing answers an empty value, not the last one.
    pFieldValue_.clear();
    // The status is dropped because a failure has already left invoke as an exception.
    invoke(prefix, [&] { return DllGetFieldByNameFunc_(pFieldName_.ref(), pFieldValue_.ref(), pException_.ref()); });
    return pFieldValue_.text();
}

// Returns true or throws, never false. Name and value are both placed before the call, so one that
// is too long leaves the plug-in untouched.
bool TDLLInterface::SetFieldByName(const QString &pi_sFldName, const QString &pi_sFldvalue)
{
    const QString prefix = QStringLiteral(": SetField function error ");
    requireBound(reinterpret_cast<const void *>(DllSetFieldByNameFunc_), ": SetField function not found.");
    fill(pFieldName_, pi_sFldName, prefix, "field name");
    fill(pFieldValue_, pi_sFldvalue, prefix, "field value");
    invoke(prefix, [&] { return DllSetFieldByNameFunc_(pFieldName_.ref(), pFieldValue_.ref(), pException_.ref()); });
    return true;
}

// "PRICE:FLOAT:10:2" gives PRICE, FLOAT, length 10 and scale 2; "ID:INTEGER" gives 0 for both
// numbers. The outputs are written as parsing proceeds, so after an exception they may already
// hold new values.
void TDLLInterface::GetFieldDef(const QString &pio_sSource, QString &pio_sFldName, QString &pio_sFldType,
                                int &iLength, int &iScale) const
{
    QStringList parts;
    SplitText(pio_sSource, u':', parts);
    // value() answers an empty string for a part that is not there, so a definition without a type
    // ends in the invalid-type error below.
    pio_sFldName = parts.value(0);
    pio_sFldType = parts.value(1);
    if (!kFieldTypes.contains(pio_sFldType))
        throw EVxError(pio_sFldName + QStringLiteral(": has invalid field type [") + pio_sFldType + u']');
    iLength = 0;
    iScale = 0;
    if (pio_sFldType == QLatin1String("STRING")) {
        if (parts.size() < 3)
            throw EVxError(pio_sFldName + QStringLiteral(": has Invalid definition"));
        iLength = toInteger(parts[2]);
    } else if (pio_sFldType == QLatin1String("FLOAT")) {
        // Checked before indexing, since parts[3] must exist. For FLOAT the scale is required:
        // "PRICE:FLOAT:10" has three parts and is refused.
        if (parts.size() < 4)
            throw EVxError(pio_sFldName + QStringLiteral(": has Invalid definition"));
        iLength = toInteger(parts[2]);
        iScale = toInteger(parts[3]);
    }
}

} // namespace vx
