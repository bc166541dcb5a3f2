#pragma once
// The crypto library (OpenSSL) frees its state at process exit by default. Threads that are still
// running at that moment, or end while it happens (a database connection's login done in a
// worker thread leaves per-thread crypto state behind), then crash the process on its way out:
// a daemon stopped by SIGTERM ended by SIGSEGV. The process ends anyway, so the programs keep the
// library's state until then.
namespace vx::platform {

// Call first in main, before anything uses the crypto library (a database login included).
void KeepCryptoLibraryUntilExit();

} // namespace vx::platform
