// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesktopBusStandIns.h"

// Starts the daemon, then reads the address it prints; m_daemon must stay declared before
// m_address.
PrivateBus::PrivateBus()
    : m_daemon({"/usr/bin/dbus-daemon", "--nofork", "--print-address=1",
                "--config-file=" ZELMORA_PRIVATE_BUS_CONFIG}),
      m_address(m_daemon.readLine()) {}
