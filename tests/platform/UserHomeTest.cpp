// SPDX-License-Identifier: GPL-3.0-or-later
// The home folder when the environment names none: the password database's, which Qt's own
// folders then follow. Compares names only: no test touches the real user's home.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <optional>
#include <string>

#include "UserHome.h"

namespace {

std::string DatabaseHome() {
    const passwd* entry = ::getpwuid(::getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

struct Case {
    const char* name;
    std::optional<std::string> home;  // HOME before the call; nullopt: unset
    std::string expected;             // empty: the password database's
};

class UserHome : public testing::TestWithParam<Case> {};

TEST_P(UserHome, TakesTheDatabasesHomeOnlyWhenTheEnvironmentNamesNone) {
    const Case& c = GetParam();
    ASSERT_FALSE(DatabaseHome().empty()) << "the password database has no home for this user";
    if (c.home) {
        ::setenv("HOME", c.home->c_str(), 1);
    } else {
        ::unsetenv("HOME");
    }
    TakeHomeFromPasswordDatabase();
    const std::string expected = c.expected.empty() ? DatabaseHome() : c.expected;
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(std::string(home), expected);
    EXPECT_EQ(QDir::homePath().toStdString(),
              QDir::cleanPath(QFile::decodeName(expected.c_str())).toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Environments, UserHome,
    testing::Values(Case{"unset", std::nullopt, ""}, Case{"empty", std::string(), ""},
                    Case{"set", std::string("/srv/somewhere else"), "/srv/somewhere else"}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
