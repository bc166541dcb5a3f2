#include "platform/vxCryptoLibrary.h"

#include <openssl/crypto.h>

namespace vx::platform {

void KeepCryptoLibraryUntilExit()
{
    // Only the first initialisation decides whether the library registers its exit handler.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
}

} // namespace vx::platform
