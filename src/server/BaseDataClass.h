#pragma once
// TdcBase: the root of the server's in-memory record classes. A template record class copies
// one repository row through its SetFieldsValues; a run record class is filled by its user.
#include "common/ucRowSet.h"

namespace vx::server {

class TdcBase {
public:
    TdcBase() = default;
    virtual ~TdcBase() = default;
    TdcBase(const TdcBase &) = delete;
    TdcBase &operator=(const TdcBase &) = delete;
    // Copies the current row of the row set; the base copies nothing.
    virtual void SetFieldsValues(const TRowSet &piDataSet) { (void)piDataSet; }
};

} // namespace vx::server
