#pragma once

#include "common/NetworkLink.h"

namespace test_support {

// A network link whose kind the test sets; `change` reports it like the system would.
class FakeNetworkLink : public NetworkLink
{
public:
    Kind current() const override { return m_kind; }
    void change(Kind kind)
    {
        m_kind = kind;
        emit changed(kind);
    }

private:
    Kind m_kind = Kind::Ethernet;
};

} // namespace test_support
