// A shared object with one C export, loaded by the dynamic-library tests.
extern "C" __attribute__((visibility("default"))) int vx_test_add(int a, int b)
{
    return a + b;
}
