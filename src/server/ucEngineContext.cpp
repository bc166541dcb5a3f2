#include "server/ucEngineContext.h"

#include "server/ucSourceCursor.h"

namespace vx::server {

TEngineJobContext::TEngineJobContext() = default;

TEngineJobContext::~TEngineJobContext() { CloseSourceQueries(); }

void TEngineJobContext::CloseSourceQueries()
{
    if (qry_Source)
        qry_Source->Close();
    qry_Source.reset();
    qry_Source_Succ.reset();
}

} // namespace vx::server
