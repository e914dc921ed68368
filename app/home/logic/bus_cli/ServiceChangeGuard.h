#pragma once

#include <QString>

#include <memory>
#include <optional>

// Lets one flow that starts, stops or reconfigures the stack services run at a
// time in the whole program. The command runner already runs their commands
// one at a time, but each flow also decides from statuses it read first (what
// is running, what to stop); a second flow beside it would decide on answers
// the first is about to change.
//
// A flow holds a `Pass` for as long as it changes the services. A pass may
// outlive the guard (a flow that goes on after its screen and shell are gone).
class ServiceChangeGuard
{
public:
    // What the operator is told when a flow is refused.
    static const QString busyText;

    class Pass
    {
    public:
        Pass(Pass &&other) noexcept = default;
        Pass &operator=(Pass &&other) noexcept;
        Pass(const Pass &) = delete;
        Pass &operator=(const Pass &) = delete;
        ~Pass();

    private:
        friend class ServiceChangeGuard;
        explicit Pass(std::shared_ptr<bool> taken);
        void release();

        std::shared_ptr<bool> m_taken;
    };

    // A pass when no other flow holds one; nothing while one does.
    std::optional<Pass> tryBegin();
    bool isBusy() const { return *m_taken; }
    // How many passes were handed out so far: a watcher that saw the same
    // count twice and no pass held knows no flow changed the services between.
    int passesBegun() const { return m_passesBegun; }

private:
    std::shared_ptr<bool> m_taken = std::make_shared<bool>(false);
    int m_passesBegun = 0;
};
