/*
 * Runs two string parsers over a table of control group paths: one picks the unit out of the path,
 * the other the application id out of that unit's name. A separate test goes the opposite way,
 * building a scope name from an id and a number and reading the id back.
 */
#include "platform/portal/app_unit.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// The unit a process runs in, as the desktop portal reads it from the process's control
// group, and the application id it reads from that unit's name.
struct UnitCase {
    // Becomes the suffix of the test's name, so GoogleTest needs it unique and made of letters,
    // digits and underscores.
    const char* name;
    const char* cgroup;
    // Empty for a bare login session, the root group and a system service.
    const char* unit;
    // Also empty where there is a unit but it names no application, as with vte-spawn-5f0c.scope.
    const char* app_id;
};

class AppUnit : public testing::TestWithParam<UnitCase> {};

TEST_P(AppUnit, ReadsTheUnitAndItsAppIdAsThePortalDoes) {
    const UnitCase& c = GetParam();
    EXPECT_EQ(user_unit_of_cgroup(c.cgroup), c.unit);
    // Reads the table's unit, not the result above, so each parser fails on its own; rows with an
    // empty unit also check that an empty name gives an empty id.
    EXPECT_EQ(app_id_of_unit(c.unit), c.app_id);
}

// The last part of the path decides: session-3.scope/app-a.b.C-1.scope gives app-a.b.C-1.scope. In
// the escaped row the C++ literal's doubled backslash is a single one in the name, and \x2d reads
// back as a dash.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppUnit,
    testing::Values(
        // Started from the menu of Plasma, GNOME, or by this program itself.
        UnitCase{"plasma_menu",
                 "/user.slice/user-1000.slice/user@1000.service/app.slice/"
                 "app-io.github.glimmertap.Glimmertap-4242.scope",
                 "app-io.github.glimmertap.Glimmertap-4242.scope",
                 "io.github.glimmertap.Glimmertap"},
        UnitCase{"gnome_menu",
                 "/user.slice/user-1000.slice/user@1000.service/app.slice/"
                 "app-gnome-io.github.glimmertap.Glimmertap-4242.scope",
                 "app-gnome-io.github.glimmertap.Glimmertap-4242.scope",
                 "io.github.glimmertap.Glimmertap"},
        UnitCase{"a_service",
                 "/user.slice/user-1000.slice/user@1000.service/app.slice/"
                 "app-org.example.Tool@x1.service",
                 "app-org.example.Tool@x1.service", "org.example.Tool"},
        UnitCase{"escaped_dash",
                 "/user.slice/user-1000.slice/user@1000.service/app.slice/"
                 "app-org.example.some\\x2dtool-12.scope",
                 "app-org.example.some\\x2dtool-12.scope", "org.example.some-tool"},
        // Started from a terminal: the terminal's unit, or none of an application.
        UnitCase{"konsole",
                 "/user.slice/user-1000.slice/user@1000.service/app.slice/"
                 "app-org.kde.konsole-1234.scope",
                 "app-org.kde.konsole-1234.scope", "org.kde.konsole"},
        UnitCase{"gnome_terminal",
                 "/user.slice/user-1000.slice/user@1000.service/app.slice/"
                 "app-org.gnome.Terminal.slice/vte-spawn-5f0c.scope",
                 "vte-spawn-5f0c.scope", ""},
        UnitCase{"ssh_login", "/user.slice/user-1000.slice/session-3.scope", "", ""},
        UnitCase{"below_a_login", "/user.slice/user-1000.slice/session-3.scope/app-a.b.C-1.scope",
                 "app-a.b.C-1.scope", "a.b.C"},
        UnitCase{"no_systemd", "/", "", ""},
        UnitCase{"a_system_service", "/system.slice/cron.service", "", ""}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(AppScopeName, IsReadBackAsTheAppIdItCarries) {
    EXPECT_EQ(app_scope_name("io.github.glimmertap.Glimmertap", 4242),
              "app-io.github.glimmertap.Glimmertap-4242.scope");
    // The dash in some-tool also separates the parts of a scope name, so this id must survive that
    // double use; the underscore must come back unchanged.
    for (const char* id : {"io.github.glimmertap.Glimmertap", "org.example.some-tool", "a_b.C"}) {
        EXPECT_EQ(app_id_of_unit(app_scope_name(id, 17)), id);
    }
}

}  // namespace
}  // namespace platform
