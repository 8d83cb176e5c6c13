// Entry of the VISCA tests: every test process runs in a network namespace of its own.
#include "tests/visca/PrivateNetwork.h"

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char **argv)
{
    if (!enterPrivateNetwork()) {
        fprintf(stderr, "no private network namespace: the VISCA tests need one\n");
        return 1;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
