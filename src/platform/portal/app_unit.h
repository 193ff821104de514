#pragma once

#include <string>
#include <string_view>

namespace platform {

// The systemd user unit that a control group path names (a line of /proc/PID/cgroup after
// its second colon), as the desktop portal reads it: below the user's service manager
// (user@UID.service) or a login session (session-N.scope), slices skipped, the first unit.
// Empty when the path names none.
std::string user_unit_of_cgroup(std::string_view path);

// The application id that the desktop portal reads from a user unit's name, as launchers
// name them: app[-LAUNCHER]-ID-RANDOM.scope (or .slice), app[-LAUNCHER]-ID[@RANDOM].service,
// with systemd's escapes undone. Empty for a unit of any other name.
std::string app_id_of_unit(std::string_view unit);

// The transient scope that makes process `pid` known by `app_id`, named as launchers name
// theirs: app-ID-PID.scope, with the characters that unit names cannot hold escaped.
std::string app_scope_name(std::string_view app_id, long pid);

// The user unit of this process, from /proc/self/cgroup (the unified hierarchy, else
// systemd's own); empty when it has none.
std::string own_user_unit();

}  // namespace platform
