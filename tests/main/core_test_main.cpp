#include <QCoreApplication>

#include <gtest/gtest.h>

// Coroutine tests need a Qt event loop; GoogleTest runs inside it.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
