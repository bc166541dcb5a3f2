// Run by test_vxCryptoLibrary: prints whether the crypto library still works in the process's
// last moments, when a thread still running at exit would use it ("usable" or "stopped").
// With "keep" the program keeps the library's state until exit as the suite's programs do.
#include "platform/vxCryptoLibrary.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <openssl/evp.h>

namespace {

bool digestWorks()
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    return EVP_Digest("abc", 3, out, &length, EVP_sha256(), nullptr) == 1 && length == 32;
}

void reportAtExit()
{
    std::printf("%s\n", digestWorks() ? "usable" : "stopped");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    // Registered before the library's own exit handler (if it gets one), so it runs after it.
    std::atexit(reportAtExit);
    if (argc > 1 && std::strcmp(argv[1], "keep") == 0)
        vx::platform::KeepCryptoLibraryUntilExit();
    return digestWorks() ? 0 : 1;
}
