#pragma once
// The "Bulk Loaders" window's logic: the registrations (Imp_BulkDB), and their delete, refused
// while a destination table of a template loads through the registration.
#include "ucRefOutcome.h"

#include "client/common/ucQueryDataSet.h"

#include <memory>

namespace vx::client {

class Tdm_main;

class TBulkLoaders {
public:
    explicit TBulkLoaders(Tdm_main &dm);

    TQueryDataSet &List() { return *list_; }
    // Closes and reopens the list; the cursor goes to the registration of that code when given.
    void Reopen(qint64 keepCode = 0);
    qint64 CurrentCode() const;

    // The destination tables that load through the registration: 25 at most, then "...".
    bool CheckBulkLoaderLinks(qint64 code);
    QString sScrLinks, sDestLinks;

    // Refused (the link list) while the current registration is in use; else the question.
    TRefOutcome DeleteRefusal();
    QString DeleteQuestion() const;
    // Deletes the current registration, writes the action log entry and reopens the list.
    void DeleteCurrent();

private:
    Tdm_main &dm_;
    std::unique_ptr<TQueryDataSet> list_;
};

} // namespace vx::client
