#pragma once
// The four page validators of a template: Details, Source, Destination and the processing
// sequences. Each answers the first failure it meets as the page and control to show and the
// catalogue message to put in the error box, so that finalisation, Save and the page checks of
// the template window (and later the other windows that check a template) share one set of
// rules. The validators show nothing: the caller stops its wait form, shows the message, moves
// to the page and focuses the control.
#include "common/vxDbConnection.h"

#include <QString>
#include <functional>

namespace vx::client {

class Tdm_main;

// The template window's pages, in tab order.
enum class TTemplatePage { Details = 0, Source = 1, Destination = 2, DataMapping = 3 };

// A check's answer: passed, or the first failure.
struct TCheckResult {
    bool ok = true;
    TTemplatePage page = TTemplatePage::Details;
    QString control;   // the control to focus (the window's control name)
    QString message;   // the text for the error box
    static TCheckResult Pass() { return {}; }
    static TCheckResult Fail(TTemplatePage page, const QString &control, const QString &message)
    {
        return {false, page, control, message};
    }
};

// Catalogue messages by number with one parameter (Tdm_main::Get_Message).
using TMessageCatalogue = std::function<QString(int number, const QString &param)>;

// The Details page as typed.
struct TDetailsPageValues {
    QString sName;               // "Name"
    QString validationRules;     // the text of the validation rules look-up
    QString securityLevel;       // the text of the security level box
};

// A connection page as typed: the row's values and the page's password box and folder look-up.
struct TConnectionPageValues {
    QString sDBType, sDBServer, sDBSchema, sDBUserName, sDBConnStr;
    QString password;
    QString folder;              // the text of the data folder look-up
};

class TTemplateValidators {
public:
    explicit TTemplateValidators(TMessageCatalogue messages);
    // Messages from the data module's catalogue (its repository connection: the window's thread).
    static TTemplateValidators FromDataModule(Tdm_main &dm);

    // 11 "Template Name", 6 "Validation Rules", 6 "Security Level".
    TCheckResult ValidateDetailsPage(const TDetailsPageValues &page) const;
    // By source type; iSrc_Dir_Code: the folder code of the last source build (-1: none), which
    // decides whether an Access source needs its folder.
    TCheckResult ValidateSourcePage(const TConnectionPageValues &page, double iSrc_Dir_Code) const;
    // By destination type.
    TCheckResult ValidateDestinationPage(const TConnectionPageValues &page) const;
    // The version's processing sequences as stored in `db` (the edit buffer): each sequence's
    // source columns, keys, destination tables, their columns and mappings, and for a "File"
    // destination each table's folder, file type and file name. A database error fails the
    // check with its text rather than passing a template that was never checked.
    TCheckResult ValidateSequencesPage(DbConnection &db, double iMainCode, double iVerNum,
                                       const QString &destDBType) const;

private:
    QString message(int number, const QString &param = {}) const;
    TMessageCatalogue messages_;
};

} // namespace vx::client
