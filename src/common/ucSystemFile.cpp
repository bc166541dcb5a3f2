#include "common/ucSystemFile.h"

#include "common/ucNumberBase.h"
#include "platform/vxAnsiCodec.h"
#include "platform/vxError.h"
#include "platform/vxPaths.h"

#include <limits>

namespace vx {

namespace {
constexpr qint64 kChunkSize = 64 * 1024;
} // namespace

TSystemFile::~TSystemFile()
{
    FCloseFile();
}

void TSystemFile::open(const QString &fileName, int32_t fileType)
{
    FCloseFile();
    file_.setFileName(platform::toLocalPath(fileName));
    // Our own chunk buffer does the buffering; a second one inside QFile would only copy twice.
    if (!file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file_.errorString()));
    sFileName = fileName;
    iFileType = fileType;
    chunk_.clear();
    chunkPos_ = 0;
    fileAtEnd_ = false;
    iNumRead = 0;
    bFileOpend = true;
    bFirstRecord = true;
    bLastRecord = false;
    _Eof = false;
    bPartialRecord = false;
}

int32_t TSystemFile::FInitBin(const QString &pi_sFileName, int32_t pi_iRecLength, const QString &pi_sRecInd,
                              const QString &pi_sRecTerm)
{
    open(pi_sFileName, 0);
    iRecLength = pi_iRecLength;
    sRecInd = pi_sRecInd;
    sRecTerm = pi_sRecTerm;
    recInd_ = platform::toAnsi(sRecInd);
    recTerm_ = platform::toAnsi(sRecTerm);
    ReadBuf = QByteArray(iRecLength < 1 ? 1 : iRecLength, '\0');
    return 1;
}

int32_t TSystemFile::FInitText(const QString &pi_sFileName)
{
    open(pi_sFileName, 1);
    return 1;
}

bool TSystemFile::FCloseFile()
{
    if (!bFileOpend)
        return false;
    file_.close();
    chunk_.clear();
    chunkPos_ = 0;
    bFileOpend = false;
    return true;
}

bool TSystemFile::fill()
{
    if (fileAtEnd_)
        return false;
    // Handed-out bytes go first, so the buffer never holds more than one record and a chunk.
    if (chunkPos_ > 0) {
        chunk_.remove(0, chunkPos_);
        chunkPos_ = 0;
    }
    const qsizetype old = chunk_.size();
    chunk_.resize(old + kChunkSize);
    const qint64 n = file_.read(chunk_.data() + old, kChunkSize);
    if (n < 0) {
        chunk_.resize(old);
        throw EInOutError(QStringLiteral("Cannot read file \"%1\". %2").arg(sFileName, file_.errorString()));
    }
    chunk_.resize(old + n);
    if (n == 0)
        fileAtEnd_ = true;
    return n > 0;
}

bool TSystemFile::atEnd()
{
    return chunkPos_ >= chunk_.size() && !fill();
}

bool TSystemFile::ensure(qsizetype count)
{
    while (chunk_.size() - chunkPos_ < count)
        if (!fill())
            return false;
    return true;
}

QByteArray TSystemFile::take(qsizetype count)
{
    ensure(count);
    const qsizetype n = qMin(count, chunk_.size() - chunkPos_);
    QByteArray out = chunk_.mid(chunkPos_, n);
    chunkPos_ += n;
    return out;
}

QByteArray TSystemFile::takeUntil(QByteArrayView delimiter, bool &found)
{
    // Bytes after chunkPos_ that are known to hold no start of the delimiter.
    qsizetype searched = 0;
    for (;;) {
        const qsizetype at = QByteArrayView(chunk_).indexOf(delimiter, chunkPos_ + searched);
        if (at >= 0) {
            QByteArray out = chunk_.mid(chunkPos_, at - chunkPos_);
            chunkPos_ = at + delimiter.size();
            found = true;
            return out;
        }
        searched = qMax<qsizetype>(0, chunk_.size() - chunkPos_ - delimiter.size() + 1);
        if (!fill()) {
            QByteArray out = chunk_.mid(chunkPos_);
            chunkPos_ = chunk_.size();
            found = false;
            return out;
        }
    }
}

QByteArray TSystemFile::readDelimitedRecord()
{
    if (recInd_.isEmpty() && recTerm_.isEmpty())
        return take(std::numeric_limits<qsizetype>::max());
    bool found = false;
    if (!recInd_.isEmpty()) {
        // The indicator that opens the file begins the first record; it does not end an empty one.
        if (bFirstRecord && ensure(recInd_.size()) && QByteArrayView(chunk_).sliced(chunkPos_).startsWith(recInd_))
            chunkPos_ += recInd_.size();
        return takeUntil(recInd_, found);
    }
    QByteArray record = takeUntil(recTerm_, found);
    // A terminated file ends with its terminator: what follows the last one lacks it.
    bPartialRecord = !found;
    return record;
}

QString TSystemFile::ReadBinRecord(int32_t pi_iBase)
{
    if (bLastRecord) {
        _Eof = true;
        return {};
    }
    // Checked before reading, so that a wrong base does not swallow a record.
    if (pi_iBase != 0 && pi_iBase != 2 && pi_iBase != 16)
        throw EConvertError(QStringLiteral("Invalid Base number"));
    if (!bFileOpend)
        throw EInOutError(QStringLiteral("File not open"));

    bPartialRecord = false;
    if (atEnd()) {
        // Only an empty file gets here: every other read sets the last-record flag itself.
        bLastRecord = true;
        _Eof = true;
        iNumRead = 0;
        bFirstRecord = false;
        return {};
    }
    if (iRecLength >= 1) {
        ReadBuf = take(iRecLength);
        bPartialRecord = ReadBuf.size() < iRecLength;
    } else {
        ReadBuf = readDelimitedRecord();
    }
    iNumRead = bPartialRecord ? 0 : 1;
    bFirstRecord = false;
    // The read that leaves nothing behind is the last one, so n whole records give n records.
    if (bPartialRecord || atEnd())
        bLastRecord = true;

    // One character per byte, its code the byte's value.
    const QString record = QString::fromLatin1(ReadBuf);
    switch (pi_iBase) {
    case 16:
        return TextToHexCodes(record);
    case 2:
        return HexToBinaryText(TextToHexCodes(record));
    default:
        return record;
    }
}

QString TSystemFile::FNext(int32_t pi_iBase)
{
    if (bLastRecord) {
        _Eof = true;
        return {};
    }
    if (iFileType == 0)
        return ReadBinRecord(pi_iBase);
    if (!bFileOpend)
        throw EInOutError(QStringLiteral("File not open"));

    bool found = false;
    QByteArray line = takeUntil("\n", found);
    if (found && line.endsWith('\r'))
        line.chop(1);
    bFirstRecord = false;
    if (atEnd())
        bLastRecord = true;

    const QString text = platform::fromAnsi(line);
    switch (pi_iBase) {
    case 0:
        return text;
    case 16:
        return TextToHexCodes(text);
    case 2:
        return HexToBinaryText(TextToHexCodes(text));
    case 10:
        return HexToDecText(TextToHexCodes(text));
    default:
        return {};
    }
}

} // namespace vx
