#pragma once
// The state the client's windows share: the main window's public fields, under their names, in
// one object without widgets. The main window exposes it as fc_main; the start-up road, the
// rights and the other windows read and write it. TMainStateLink hands the part the data module
// needs to it.
#include "client/common/ucSecurity.h"
#include "client/foundation/ucMainWindowLink.h"
#include "common/ucDateRoutines.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

class QObject;

namespace vx::client {

// How a template editor opens.
enum TMyOpenType : int { mytView = 0, mytNew = 1, mytEdit = 2, mySubmit = 3 };

// A CPU mask as 32 characters "0" or "1"; the last stands for processor 0.
using TAffinity = std::array<QChar, 32>;

class TMainState {
public:
    TMainState();

    // identity
    QString sUserID;
    QString sMachineName, sLogPath, sAppID, sApplicationName;
    QStringList lstLog;

    // rights
    std::array<bool, 32> ASecFunctions{};
    QString sCaveats, sClassLevel, sMaxClassViewLevel, sMaxClassSubmitLevel, sMaxClassDeleteLevel;
    QStringList lstClassDesc, lstClassLvl;
    QStringList lstViewClassDesc, lstViewClassLvl;
    QStringList lstEditClassDesc, lstEditClassLvl;
    QStringList lstNewClassDesc, lstNewClassLvl;
    QStringList lstCaveatDesc, lstCaveatId;
    QString sEngineConfig;
    bool bNimbrixAdmin = false;
    // The rights client: loaded by the start-up, freed when the main window closes.
    std::unique_ptr<TSecurity> OSecurity;

    // template editors (the open editor windows)
    QList<QObject *> lstList;
    TMyOpenType Open_type = mytView;
    int iTag = 0;
    int iWindowMnuPos = 4;
    int iTemplateMnuList = 1;
    int iLastActiveConfigForm = -1;
    bool bMustClose = false;
    bool bClose = false;
    bool bBulkExport = false;
    int iProcessCount = 0;
    int iRecBookmark = 0;

    // job submission
    int iPriority = 0;
    QString sJobProcPriority;
    TAffinity JobAffinity;
    int iJobType = 0, iRunMonthDay = 0, iRunHour = 0, iRunMin = 0, iRunEveryHr = 0, iRunEveryMin = 0,
        iRecurrence = 0, iMaxWaitTimeForNextJob = 0;
    QString sRunType, sRunMonth, sRunWeekDay, sJobsList, sParellelJobList;
    TDateTime dtNextRunAt = 0, dtActivateDate = 0, dtTermDate = 0, dtSlot = 0;
    bool bSubmit = false, bSubmitNext = false, bInvokeNextJobWait = false, bWaitForParellelJobs = false,
         bHasNextJob = false, bHasParellelJobs = false;
    double iMainJobCode = 0, iNextJobCode = 0, iNextMainCode = 0, iNextVersion = 0;
    // the chained submission: caller job of the next submission (0: none), and whether the next
    // template was found in the template list
    double iJobSubmit = 0;
    bool bFound = false;

    // job views
    double iActive_MainCode = 0, i_Active_VerNum = 0;

    // grid colours: grey titles with white text; Dest, Pnl and Src copy First
    QColor FirstSchemGridTopColor, FirstSchemGridBottomColor, FirstSchemGridFontColor;
    QColor SecondSchemGridTopColor, SecondSchemGridBottomColor, SecondSchemGridFontColor;
    QColor DestSchemGridTopColor, DestSchemGridBottomColor, DestSchemGridFontColor;
    QColor PnlSchemGridTopColor, PnlSchemGridBottomColor, PnlSchemGridFontColor;
    QColor SrcSchemGridTopColor, SrcSchemGridBottomColor, SrcSchemGridFontColor;

    // editor settings
    bool bKeywordhighlighting = true;
    QString sZoom;
    int iFontSize = 0;

    // servers and update
    QStringList lsOLEDBSQLServers;
    bool bSQLServersLoaded = false;
    QString sSoftwareUpdatePath;
    bool bSoftwareUpdated = false;

    // folders
    QStringList lstInitailConfigFile;
    QString sApplicationPath, sReportingPath;

    // values passed between other windows
    bool bTestOnly = false;
    QString sError;
    QString sGeneral;
    QString sLoadTypeForTransTbls;
    bool bPathmere = false, bMDMReg = false;
};

// The data module's view of the shared state. The three window actions are hooks the main
// window fills; until then they do nothing.
class TMainStateLink : public TMainWindowLink {
public:
    explicit TMainStateLink(TMainState &state) : state_(state) {}

    std::function<void(const QString &)> onItemsLabel;
    std::function<void()> onTemplatesEnter;
    std::function<void()> onHideSplash;

    QStringList lstInitailConfigFile() const override { return state_.lstInitailConfigFile; }
    QString sMachineName() const override { return state_.sMachineName; }
    void setMachineName(const QString &value) override { state_.sMachineName = value; }
    QString sLogPath() const override { return state_.sLogPath; }
    void setLogPath(const QString &value) override { state_.sLogPath = value; }
    QString sAppID() const override { return state_.sAppID; }
    void setAppID(const QString &value) override { state_.sAppID = value; }
    void setApplicationName(const QString &value) override { state_.sApplicationName = value; }
    QString sUserID() const override { return state_.sUserID; }
    QStringList &lstLog() override { return state_.lstLog; }
    void setItemsLabel(const QString &text) override
    {
        if (onItemsLabel)
            onItemsLabel(text);
    }
    void dbgTemplatesEnter() override
    {
        if (onTemplatesEnter)
            onTemplatesEnter();
    }
    void hideSplash() override
    {
        if (onHideSplash)
            onHideSplash();
    }

private:
    TMainState &state_;
};

} // namespace vx::client
