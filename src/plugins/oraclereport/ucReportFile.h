#pragma once
// TReportFile: the target file of one report download. Chunks are written to target + ".part"
// and the finished file replaces the target only at Commit(), so a failed download never leaves
// a half-written report under the name a job reads. A UTF-8 byte-order mark at the start can be
// dropped, and bare line feeds can be widened to CR LF; both keep their state across chunk
// edges.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace vx::plugins {

class TReportFile {
public:
    TReportFile(const QString &target, bool skipUtf8Bom, bool lfToCrLf);
    // Removes the part file when the download did not reach Commit().
    ~TReportFile();
    TReportFile(const TReportFile &) = delete;
    TReportFile &operator=(const TReportFile &) = delete;

    void Write(const QByteArray &chunk);
    void Commit();

    static QString PartFileName(const QString &target) { return target + QStringLiteral(".part"); }

private:
    void put(const QByteArray &bytes);

    QString target_;
    QFile part_;
    bool skipBom_;
    bool lfToCrLf_;
    QByteArray head_;     // the first bytes, held until it is known whether they are a BOM
    bool headDone_;
    bool lastWasCr_ = false;
    bool committed_ = false;
};

} // namespace vx::plugins
