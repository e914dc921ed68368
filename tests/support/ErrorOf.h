#pragma once

#include "platform/SecretStore.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace test_support {

// The text of the std::runtime_error `operation` throws; fails the test when
// it throws nothing. Plain C++: the Windows layer's tests use it too.
template <typename Operation> std::string errorOf(Operation operation)
{
    try {
        operation();
    } catch (const std::runtime_error &error) {
        return error.what();
    }
    ADD_FAILURE() << "no error";
    return {};
}

// The text of the corruption a secret store reports from `operation`; fails
// the test when it throws nothing or an ordinary error.
template <typename Operation> std::string corruptionOf(Operation operation)
{
    try {
        operation();
    } catch (const platform::SecretStoreCorrupted &error) {
        return error.what();
    } catch (const std::runtime_error &error) {
        ADD_FAILURE() << "not reported as corruption: " << error.what();
        return {};
    }
    ADD_FAILURE() << "no error";
    return {};
}

} // namespace test_support
