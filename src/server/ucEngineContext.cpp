#include "server/ucEngineContext.h"

#include "expr/ucEngineTables.h"
#include "expr/ucUniCodeExpression.h"
#include "server/ucSourceCursor.h"

namespace vx::server {

TEngineJobContext::TEngineJobContext() = default;

TEngineJobContext::~TEngineJobContext()
{
    // The engine may be gone already; only the cursor is closed.
    OExpression = nullptr;
    CloseSourceQueries();
}

void TEngineJobContext::CloseSourceQueries()
{
    // The engine must not keep reading a query that is about to go.
    if (qry_Source && OExpression)
        OExpression->Tables().SetSourceRecord(nullptr);
    if (qry_Source)
        qry_Source->Close();
    qry_Source.reset();
    qry_Source_Succ.reset();
}

} // namespace vx::server
