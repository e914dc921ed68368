#pragma once

#include "common/AppLogger.h"
#include "support/PlatformFakes.h"
#include "support/TaskTestHelpers.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace test_support {

// An application log over a temporary Documents folder for one test.
// `initializeLog` false leaves initialize() to the test.
class LogFileFixture : public ::testing::Test
{
protected:
    explicit LogFileFixture(bool initializeLog = true)
        : m_initializeLog(initializeLog)
    {}
    void SetUp() override
    {
        ASSERT_TRUE(documents.isValid());
        if (m_initializeLog)
            runTask(logger.initialize());
    }

    QString logPath() const { return documents.path() + QStringLiteral("/tamso_dozi.log"); }
    QStringList loggedMessages() const { return logMessages(readLogFile(logPath())); }

    QTemporaryDir documents;
    FolderKnownFolders folders{documents.path()};
    AppLogger logger{folders};

private:
    bool m_initializeLog;
};

} // namespace test_support
