#pragma once
// The names of this machine and of the user the process runs as, in the upper-case forms the
// suite stores (server rows, journal entries, rule functions).
#include <QString>

namespace vx::platform {

// VERANTIX_MACHINE_NAME when it is set and not blank, else the short host name (up to the first
// "."). Either is trimmed, upper-cased by the full Unicode case rules and cut to 15 characters,
// so that several "machines" (or server instances) on one host keep names of the same shape.
QString MachineName();

// The login name of the effective user, upper-cased in the letters a to z only; empty when the
// user has no entry in the user database.
QString UserNameUpper();

} // namespace vx::platform
