#pragma once
// What a template submission hands to the submission prompts and reads back from them: the
// template editor's public submission fields as one plain struct, so that the template editor
// and the job dialogs know each other only through it. A window opened by class name receives
// it as properties (ToProperties) and gives its answers back the same way (ReadAnswers).
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace vx::client {

struct TSubmitHandOver {
    // the template whose job is written
    double iTempMainCode = 0, iTempVerNum = 0;
    // IMP_MAIN.sCustFld2 (global variables "name=value" joined by ",") and sCustFld3 (the
    // designated processing server)
    QString sGlobalVars, sProcServer;
    // the current sequence: its parameter list, SQL texts, number, description and the source's
    // date and time formats
    QString sParamListName, sParamListType, sSqlHeader, sSrcSqlQry, sSqlFooter, sCfgSeqNum, sSeqDesc;
    QString sSrcDateFmtParam, sSrcTimeFmtParam;
    // the current stored procedure's parameter list
    QString sProcParamsNames, sProcParamsTypes;
    // answers
    QString sParamListValue, sProcParamsValues;
    bool bAbortSubmit = false;
    // the editor submits the next template of a chain by itself: Cancel is not offered
    bool bToSubmit = false;

    QVariantMap ToProperties() const
    {
        return {{"iTempMainCode", iTempMainCode},       {"iTempVerNum", iTempVerNum},
                {"sGlobalVars", sGlobalVars},           {"sProcServer", sProcServer},
                {"sParamListName", sParamListName},     {"sParamListType", sParamListType},
                {"sSqlHeader", sSqlHeader},             {"sSrcSqlQry", sSrcSqlQry},
                {"sSqlFooter", sSqlFooter},             {"sCfgSeqNum", sCfgSeqNum},
                {"sSeqDesc", sSeqDesc},                 {"sSrcDateFmtParam", sSrcDateFmtParam},
                {"sSrcTimeFmtParam", sSrcTimeFmtParam}, {"sProcParamsNames", sProcParamsNames},
                {"sProcParamsTypes", sProcParamsTypes}, {"sParamListValue", sParamListValue},
                {"sProcParamsValues", sProcParamsValues}, {"bAbortSubmit", bAbortSubmit},
                {"bToSubmit", bToSubmit}};
    }
    static TSubmitHandOver FromProperties(const QObject &window)
    {
        TSubmitHandOver h;
        const auto text = [&](const char *name) { return window.property(name).toString(); };
        h.iTempMainCode = window.property("iTempMainCode").toDouble();
        h.iTempVerNum = window.property("iTempVerNum").toDouble();
        h.sGlobalVars = text("sGlobalVars");
        h.sProcServer = text("sProcServer");
        h.sParamListName = text("sParamListName");
        h.sParamListType = text("sParamListType");
        h.sSqlHeader = text("sSqlHeader");
        h.sSrcSqlQry = text("sSrcSqlQry");
        h.sSqlFooter = text("sSqlFooter");
        h.sCfgSeqNum = text("sCfgSeqNum");
        h.sSeqDesc = text("sSeqDesc");
        h.sSrcDateFmtParam = text("sSrcDateFmtParam");
        h.sSrcTimeFmtParam = text("sSrcTimeFmtParam");
        h.sProcParamsNames = text("sProcParamsNames");
        h.sProcParamsTypes = text("sProcParamsTypes");
        h.sParamListValue = text("sParamListValue");
        h.sProcParamsValues = text("sProcParamsValues");
        h.bAbortSubmit = window.property("bAbortSubmit").toBool();
        h.bToSubmit = window.property("bToSubmit").toBool();
        return h;
    }
    // The answers a prompt window left in its properties.
    void ReadAnswers(const QObject &window)
    {
        sParamListValue = window.property("sParamListValue").toString();
        sProcParamsValues = window.property("sProcParamsValues").toString();
        bAbortSubmit = window.property("bAbortSubmit").toBool();
    }
};

} // namespace vx::client
