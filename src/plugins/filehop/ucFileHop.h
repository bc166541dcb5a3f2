#pragma once
// TFileHop: the work of the move and rename plug-in for one call. start_process claims an
// arriving file per mask section of the configuration file (renaming it with the job's code and
// run sequence in front), copies it to the file the template reads in the job's source folder,
// and archives the claimed original; end_process checks and deletes those working copies.
// Claiming is the resume point: a second run of the same job and run sequence finds its claimed
// files and uses them. An arriving file is claimed only once it has stopped changing for the
// section's SettleSeconds (default 5).
#include "plugins/support/ucProcessPluginCall.h"

#include <QList>
#include <QString>
#include <functional>

namespace vx::plugins {

class TFileHop {
public:
    // Waits between looks for an arriving file and while a file settles; replaced in tests.
    using TSleep = std::function<void(int seconds)>;

    explicit TFileHop(const TProcessCall &call, TSleep sleep = {});

    void StartProcess();
    void EndProcess();

private:
    struct TEntry {
        bool bCheck = false;       // TemplateFileExistsError / TemplateFileNotFoundError
        QString sFileName;         // the arriving file's name without the claim prefix
        QString sTemplateFile;     // full name of the file the template reads
        QString sOriginalFolder;
        QString sArchiveFolder;
    };

    int readMaskCount();
    QString section(int n) const;
    QString claimPrefix() const;
    QString claimedFile(const TEntry &e) const;
    QString templateFileName(const QString &name) const;
    void ClaimMaskFile(int n);
    void CopyClaimedFiles();
    void CollectTemplateFile(int n);
    void DeleteTemplateFiles();

    TProcessCall call_;
    TSleep sleep_;
    QString sIniFile_;
    QList<TEntry> entries_;
};

} // namespace vx::plugins
