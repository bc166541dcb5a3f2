#include "ucRowBatches.h"

namespace vx::client {

TRowBatches::~TRowBatches()
{
    if (db_.inTransaction()) {
        try {
            db_.rollback();
        } catch (...) {
        }
    }
}

void TRowBatches::open()
{
    if (!db_.inTransaction())
        db_.beginTransaction();
}

void TRowBatches::Commit()
{
    if (db_.inTransaction())
        db_.commit();
}

} // namespace vx::client
