#pragma once
// The serial and parallel links of a template open in its window. The serial next template is
// part of the template row (saved with it); a parallel link is a row of IMP_MAIN_PRL in the edit
// buffer: an added one is stored at once (a commit point of the buffer; for a new template not
// stored yet, with its Save), a deleted one goes with the template's next save. The choice list shows the templates the user may view; its filter
// values are checked integers.
#include <QString>

namespace vx::client {

class TConfigSession;

class TTemplateLinks {
public:
    TTemplateLinks(TConfigSession &session, const QString &sMaxClassViewLevel, const QString &sCaveats)
        : session_(session), level_(sMaxClassViewLevel), caveats_(sCaveats)
    {
    }

    // The statement of the template choice (parameter sRecord_Type, "DPT").
    QString ChoiceSql() const;

    // The serial choice's answer: code and version texts ("0", "0" for Clear; both empty when
    // the choice was closed, which changes nothing). The row is posted to the buffer.
    void SetSerialLink(const QString &code, const QString &ver);
    // Asks message 14 first; true when the link was removed. No link: nothing asked.
    bool RemoveSerialLink();

    // The parallel choice's answer. Refused with the error box when it is the serial next
    // template or linked already; "Clear" and a closed choice add nothing. True when added.
    bool AddParallelLink(const QString &code, const QString &ver);
    // The selected row of the parallel list, after message 14; logs the deletion. True when
    // deleted.
    bool DeleteParallelLink();

private:
    void reopenParallel(bool last);

    TConfigSession &session_;
    QString level_, caveats_;
};

} // namespace vx::client
