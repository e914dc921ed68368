// Who holds a TCP port, as the kernel's socket tables and the processes'
// open files tell.
#include "platform/linux/LinuxPortOwners.h"
#include "support/ReliabilityChild.h"

#include <gtest/gtest.h>

namespace {

using platform::LinuxPortOwners;

// Lines that are not in state 0A, that are on another port, that have inode 0 or that do not parse
// are skipped. An IPv6 line with a long address is still read. The inodes come back in table
// order.
TEST(LinuxPortOwnersTest, OnlyListeningSocketsOnThePortAreTaken)
{
    // Port 0x1F90 is 8080; state 0A is LISTEN, 01 ESTABLISHED.
    const std::string table =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 4711 1 0\n"
        "   1: 0100007F:1F90 0100007F:D431 01 00000000:00000000 00:00000000 00000000     0        0 4712 1 0\n"
        "   2: 00000000:1F91 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 4713 1 0\n"
        "   3: 00000000:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 0 1 0\n"
        "   4: 00000000000000000000000001000000:1F90 00000000000000000000000000000000:0000 0A "
        "00000000:00000000 00:00000000 00000000  1000        0 4714 1 0\n"
        "   5: broken line\n";
    EXPECT_EQ(LinuxPortOwners::listeningInodes(table, 8080), (std::vector<std::string>{"4711", "4714"}));
    EXPECT_EQ(LinuxPortOwners::listeningInodes(table, 8081), std::vector<std::string>{"4713"});
    EXPECT_TRUE(LinuxPortOwners::listeningInodes(table, 80).empty());
    EXPECT_TRUE(LinuxPortOwners::listeningInodes("", 8080).empty());
}

TEST(LinuxPortOwnersTest, AChildListeningOverIpv4OrIpv6IsNamedWithItsPid)
{
    for (const char *family : {"ipv4", "ipv6"}) {
        SCOPED_TRACE(family);
        // The child listens and prints its port as its first line.
        test_support::ReliabilityChild child({QStringLiteral("listen"), QString::fromLatin1(family)});
        bool isNumber = false;
        const uint port = child.firstLine().toUInt(&isNumber);
        // The range is checked before the narrowing cast to a 16-bit port.
        ASSERT_TRUE(isNumber && port > 0 && port <= 0xFFFF);
        const std::optional<platform::PortOwner> owner =
            LinuxPortOwners().listenerOf(static_cast<std::uint16_t>(port));
        ASSERT_TRUE(owner.has_value());
        EXPECT_EQ(owner->pid, child.processId());
        // The program name must match the child's executable name.
        EXPECT_EQ(owner->program, "reliability_child");
    }
}

TEST(LinuxPortOwnersTest, APortNobodyListensOnOrAnUnreadableSystemGivesNoOwner)
{
    std::uint16_t freed = 0;
    {
        // The child exists only inside this block, so the port it used is expected to be free for
        // the lookup below.
        test_support::ReliabilityChild child({QStringLiteral("listen"), QStringLiteral("ipv4")});
        freed = static_cast<std::uint16_t>(child.firstLine().toUInt());
        ASSERT_NE(freed, 0);
    }
    EXPECT_FALSE(LinuxPortOwners().listenerOf(freed).has_value());
    // A process root that does not exist gives no owner, not an error.
    EXPECT_FALSE(LinuxPortOwners("/nonexistent").listenerOf(22).has_value());
}

} // namespace
