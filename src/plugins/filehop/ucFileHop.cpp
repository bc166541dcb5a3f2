#include "plugins/filehop/ucFileHop.h"

#include "common/ucIniFile.h"
#include "common/ucTextRoutines.h"
#include "platform/vxError.h"
#include "platform/vxPaths.h"
#include "plugins/filehop/ucFileOps.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>

namespace vx::plugins {

namespace {

constexpr int kWaitStepSeconds = 10;
constexpr int kDefaultSettleSeconds = 5;

bool isYes(const QString &value)
{
    return value.trimmed().toUpper() == QLatin1String("YES");
}

QString joinPath(const QString &folder, const QString &name)
{
    return AddTrailingBackslash(folder) + name;
}

} // namespace

TFileHop::TFileHop(const TProcessCall &call, TSleep sleep)
    : call_(call), sleep_(std::move(sleep)), sIniFile_(platform::toLocalPath(call.sConfigFile))
{
    if (!sleep_)
        sleep_ = [](int seconds) { QThread::sleep(seconds); };
}

QString TFileHop::section(int n) const
{
    return QStringLiteral("MASK_%1").arg(n);
}

QString TFileHop::claimPrefix() const
{
    return QStringLiteral("%1_%2_").arg(call_.iJobId).arg(call_.iSeq_Num);
}

QString TFileHop::claimedFile(const TEntry &e) const
{
    return joinPath(e.sOriginalFolder, claimPrefix() + e.sFileName);
}

QString TFileHop::templateFileName(const QString &name) const
{
    return joinPath(platform::toLocalPath(call_.sSourceFolder), name);
}

int TFileHop::readMaskCount()
{
    Tuc_IniFile ini(sIniFile_);
    const int count = ini.ReadInteger(QStringLiteral("MAIN"), QStringLiteral("MASK_COUNT"), 0);
    if (count <= 0)
        throw EVxError(QStringLiteral("MASK_COUNT must be greater than 0"));
    return count;
}

void TFileHop::StartProcess()
{
    const int count = readMaskCount();
    for (int n = 1; n <= count; ++n)
        ClaimMaskFile(n);
    CopyClaimedFiles();
}

void TFileHop::ClaimMaskFile(int n)
{
    Tuc_IniFile ini(sIniFile_);
    const QString sec = section(n);
    auto read = [&](const char *key, const char *def) {
        return ini.ReadString(sec, QString::fromLatin1(key), QString::fromLatin1(def)).trimmed();
    };
    const QString originalFolder = read("OriginalFilesFolder", "");
    const QString archiveFolder = read("OriginalFilesArchiveFolde", "");
    const QString mask = read("OriginalFileMask", "");
    const QString templateName = read("TemplateFilename", "");
    const bool wait = isYes(read("WaitForOriginalFile", "NO"));
    const int maxWaitMinutes = ini.ReadInteger(sec, QStringLiteral("MAXWaitTIME"), 10);
    const bool notFoundError = isYes(read("OriginalFileNotFoundError", "YES"));
    const bool existsError = isYes(read("TemplateFileExistsError", "YES"));
    const int settleSeconds = std::max(0, ini.ReadInteger(sec, QStringLiteral("SettleSeconds"), kDefaultSettleSeconds));

    if (originalFolder.isEmpty())
        throw EVxError(QStringLiteral("Invalid original files folder"));
    if (archiveFolder.isEmpty())
        throw EVxError(QStringLiteral("Invalid original files archive folder"));
    if (mask.isEmpty())
        throw EVxError(QStringLiteral("Original file mask"));
    if (templateName.isEmpty())
        throw EVxError(QStringLiteral("Invalid template file name"));

    TEntry entry;
    entry.bCheck = existsError;
    entry.sTemplateFile = templateFileName(templateName);
    entry.sOriginalFolder = platform::toLocalPath(originalFolder);
    entry.sArchiveFolder = platform::toLocalPath(archiveFolder);

    // A previous attempt of this run claimed a file: take it again.
    const QString prefix = claimPrefix();
    const QString claimed = FindFirstFile(entry.sOriginalFolder, mask, prefix);
    if (!claimed.isEmpty()) {
        entry.sFileName = QFileInfo(claimed).fileName().mid(prefix.size());
        entries_.append(entry);
        return;
    }

    int waited = 0;
    const auto maxWaitReached = [&] {
        return EVxError(QStringLiteral("Maximum wait time of [ %1 ] minute(s) was reached").arg(maxWaitMinutes));
    };
    // A rename succeeds on a file that is still open for writing, so a file is claimed only once
    // its size and modification time have stayed the same for the settle time; false when it went
    // away meanwhile (another job claimed it). A name that is still there but whose state cannot
    // be read (a link to nothing) would be found again and again: it is an error.
    const auto settled = [&](const QString &file) {
        TFileState before = FileState(file);
        if (settleSeconds == 0)
            return true;
        for (;;) {
            sleep_(settleSeconds);
            waited += settleSeconds;
            const TFileState now = FileState(file);
            if (now.size < 0) {
                if (QFileInfo(file).isSymLink())
                    throw EInOutError(QStringLiteral("Can not open file %1").arg(file));
                return false;
            }
            if (now == before)
                return true;
            if (waited >= maxWaitMinutes * 60)
                throw maxWaitReached();
            before = now;
        }
    };
    for (;;) {
        const QString found = FindFirstFile(entry.sOriginalFolder, mask);
        if (!found.isEmpty()) {
            if (!settled(found))
                continue;
            entry.sFileName = QFileInfo(found).fileName();
            const QString target = claimedFile(entry);
            if (!QFile::rename(found, target))
                throw EInOutError(QStringLiteral("Can not move file %1").arg(found));
            entries_.append(entry);
            return;
        }
        if (!wait) {
            if (notFoundError)
                throw EVxError(QStringLiteral("No files with [ ") + joinPath(entry.sOriginalFolder, mask)
                               + QStringLiteral(" ] mask were found"));
            return;
        }
        sleep_(kWaitStepSeconds);
        waited += kWaitStepSeconds;
        if (waited >= maxWaitMinutes * 60)
            throw maxWaitReached();
    }
}

void TFileHop::CopyClaimedFiles()
{
    // A template file left over from an earlier run stops the job before anything is copied;
    // a copy identical to its claimed original is this run's own, left by an attempt that
    // failed later on, and is accepted.
    for (const TEntry &e : std::as_const(entries_)) {
        if (e.bCheck && QFileInfo::exists(e.sTemplateFile) && !SameFileContents(e.sTemplateFile, claimedFile(e)))
            throw EVxError(QStringLiteral("File [ ") + e.sTemplateFile + QStringLiteral(" ] alread exists"));
    }
    // Every copy is made before any original is archived, so that a failed copy leaves all the
    // claimed originals in place for the next attempt.
    for (const TEntry &e : std::as_const(entries_))
        CopyFileTo(claimedFile(e), e.sTemplateFile);
    for (const TEntry &e : std::as_const(entries_))
        MoveFileTo(claimedFile(e), joinPath(e.sArchiveFolder, e.sFileName));
}

void TFileHop::EndProcess()
{
    const int count = readMaskCount();
    for (int n = 1; n <= count; ++n)
        CollectTemplateFile(n);
    DeleteTemplateFiles();
}

void TFileHop::CollectTemplateFile(int n)
{
    Tuc_IniFile ini(sIniFile_);
    const QString sec = section(n);
    const QString templateName = ini.ReadString(sec, QStringLiteral("TemplateFilename"), QString()).trimmed();
    if (templateName.isEmpty())
        throw EVxError(QStringLiteral("Invalid template file name"));
    TEntry entry;
    entry.sTemplateFile = templateFileName(templateName);
    entry.bCheck = isYes(ini.ReadString(sec, QStringLiteral("TemplateFileNotFoundError"), QStringLiteral("YES")));
    entries_.append(entry);
}

void TFileHop::DeleteTemplateFiles()
{
    for (const TEntry &e : std::as_const(entries_)) {
        if (e.bCheck && !QFileInfo::exists(e.sTemplateFile))
            throw EVxError(QStringLiteral("File [ ") + e.sTemplateFile + QStringLiteral(" ] does not exist "));
    }
    for (const TEntry &e : std::as_const(entries_))
        QFile::remove(e.sTemplateFile);
}

} // namespace vx::plugins
