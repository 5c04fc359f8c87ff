// Entry of the ThreadSanitizer build's concurrency tests: only the async toolkit and the
// upload pump are compiled in, so this main needs no more than an application object.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
