// Shared main for the test binaries.
#include "tests/support/test_runner.h"

int main(int argc, char** argv)
{
    return runVarnoTests(argc, argv);
}
