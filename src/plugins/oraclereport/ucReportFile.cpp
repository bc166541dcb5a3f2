/*
 * Collects a download in a part file and gives it the target name only in Commit, so an unfinished
 * download never replaces an existing target. Write strips a leading UTF-8 mark if asked, and put
 * converts line ends; both carry state from one chunk to the next, so chunks must arrive in order.
 */
#include "plugins/oraclereport/ucReportFile.h"

#include "platform/vxError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vx::plugins {

namespace {
const QByteArray kUtf8Bom("\xEF\xBB\xBF", 3);
}

TReportFile::TReportFile(const QString &target, bool skipUtf8Bom, bool lfToCrLf)
    : target_(target), part_(PartFileName(target)), skipBom_(skipUtf8Bom), lfToCrLf_(lfToCrLf), headDone_(!skipUtf8Bom)
{
    if (!part_.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EInOutError(QStringLiteral("Can not create file %1: %2").arg(part_.fileName(), part_.errorString()));
}

TReportFile::~TReportFile()
{
    // Without a successful Commit the part file is discarded, also when an exception unwinds the
    // owner.
    if (!committed_) {
        part_.close();
        part_.remove();
    }
}

void TReportFile::Write(const QByteArray &chunk)
{
    if (headDone_) {
        put(chunk);
        return;
    }
    head_ += chunk;
    // With chunks EF BB and BF 41, the first is held back, then the mark is dropped and only 41 is
    // written.
    if (head_.size() < kUtf8Bom.size() && kUtf8Bom.startsWith(head_))
        return; // could still become a mark: wait for more bytes
    headDone_ = true;
    put(head_.startsWith(kUtf8Bom) ? head_.mid(kUtf8Bom.size()) : head_);
    head_.clear();
}

void TReportFile::put(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    QByteArray out;
    const QByteArray *data = &bytes;
    if (lfToCrLf_) {
        out.reserve(bytes.size() + bytes.size() / 16);
        for (const char c : bytes) {
            // lastWasCr_ outlives the call, so "a\r" followed by "\nb" stays "a\r\nb" without a
            // second CR.
            if (c == '\n' && !lastWasCr_)
                out.append('\r');
            out.append(c);
            lastWasCr_ = (c == '\r');
        }
        data = &out;
    }
    if (part_.write(*data) != data->size())
        throw EInOutError(QStringLiteral("Can not write file %1: %2").arg(part_.fileName(), part_.errorString()));
}

void TReportFile::Commit()
{
    if (!headDone_) {
        headDone_ = true;
        put(head_); // a download shorter than a mark is kept as it came
        head_.clear();
    }
    if (!part_.flush())
        throw EInOutError(QStringLiteral("Can not write file %1: %2").arg(part_.fileName(), part_.errorString()));
    part_.close();
    // rename() replaces an existing target in one step.
    if (std::rename(QFile::encodeName(part_.fileName()).constData(), QFile::encodeName(target_).constData()) != 0)
        throw EInOutError(QStringLiteral("Can not create file %1: %2")
                              .arg(target_, QString::fromLocal8Bit(std::strerror(errno))));
    // Set last, so that a failed flush or rename still leaves the part file to the destructor.
    committed_ = true;
}

} // namespace vx::plugins
