#pragma once

#include "home/logic/FileQuestions.h"

#include <QStringList>

// What the support bundle asks the operator: whether to go on once they see
// what goes in, then where to save it.
class SupportBundleQuestions : public FileQuestions
{
public:
    // `contents`: one line per file of the bundle; `tooShortToSearch`: the
    // secrets too short to be looked for in the logs, by name and file
    // (hidden only beside their names). True to go on.
    virtual QCoro::Task<bool> confirmContents(QStringList contents, QStringList tooShortToSearch) = 0;
};
