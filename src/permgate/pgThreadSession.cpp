/*
 * Keeps one session per thread in thread-local storage, so access needs no lock.
 */
#include "pgThreadSession.h"

namespace vx::permgate {

namespace {
thread_local std::unique_ptr<ThreadSession> t_session;
}

ThreadSession &CurrentSession()
{
    if (!t_session)
        t_session = std::make_unique<ThreadSession>();
    return *t_session;
}

void EndCurrentSession()
{
    // References obtained earlier from CurrentSession dangle after this.
    t_session.reset();
}

} // namespace vx::permgate
