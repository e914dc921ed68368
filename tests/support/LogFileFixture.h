#pragma once

#include "common/AppLogger.h"
#include "support/PlatformFakes.h"
#include "support/TaskTestHelpers.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace test_support {

// Points the application log at a temporary Documents folder for one test and
// forgets it afterwards. `initializeLog` false leaves initialize() to the test.
class LogFileFixture : public ::testing::Test
{
protected:
    explicit LogFileFixture(bool initializeLog = true)
        : m_initializeLog(initializeLog)
    {}
    void SetUp() override
    {
        ASSERT_TRUE(documents.isValid());
        AppLogger::reset();
        AppLogger::setKnownFolders(&folders);
        if (m_initializeLog)
            runTask(AppLogger::initialize());
    }
    void TearDown() override
    {
        AppLogger::setKnownFolders(nullptr);
        AppLogger::reset();
    }

    QString logPath() const { return documents.path() + QStringLiteral("/tamso_dozi.log"); }
    QStringList loggedMessages() const { return logMessages(readLogFile(logPath())); }

    QTemporaryDir documents;
    FolderKnownFolders folders{documents.path()};

private:
    bool m_initializeLog;
};

} // namespace test_support
