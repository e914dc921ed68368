#include "home/logic/FileQuestions.h"

// A screen that asks nothing about imports confirms nothing.
QCoro::Task<bool> FileQuestions::confirmImportPlan(DeviceImportPlan)
{
    co_return false;
}

QCoro::Task<bool> FileQuestions::confirmImportUndo(ImportUndoQuestion)
{
    co_return false;
}
