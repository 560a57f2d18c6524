// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

#include "ResourceIds.h"
#include "TranslatableText.h"

// The string resources, by identifier; a missing one is the empty text.
constexpr std::string_view LoadResourceString(int id) {
    switch (id) {
        case IDS_ABOUTBOX:
            return QT_TRANSLATE_NOOP("StringTable", "&About Zelmora...");
        default:
            return {};
    }
}
