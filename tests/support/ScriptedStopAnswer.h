#pragma once

namespace test_support {

// The operator's side of a flow's stop question: answers as told and counts
// how often it was asked; `leaveWhenAsked` makes the operator leave the
// screen instead of answering.
struct ScriptedStopAnswer
{
    bool answer()
    {
        ++asked;
        if (leaveWhenAsked)
            stillAsking = false;
        return stopAnswer;
    }

    bool stopAnswer = true;
    bool stillAsking = true;
    bool leaveWhenAsked = false;
    int asked = 0;
};

} // namespace test_support
