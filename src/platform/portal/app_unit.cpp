/*
 * Reads and writes the systemd unit names by which a desktop portal recognises an application.
 * own_user_unit takes this process's control group paths and lets user_unit_of_cgroup pick out the
 * unit; app_id_of_unit gets the application id from such a name, and app_scope_name builds a name
 * from an id, with the escapes that app_id_of_unit undoes. An empty string means that nothing was
 * found.
 */
#include "platform/portal/app_unit.h"

#include <cstdio>
#include <fstream>
#include <regex>
#include <vector>

namespace platform {
namespace {

// The path's components, without empty ones.
std::vector<std::string_view> components(std::string_view path) {
    // The parts are views into the caller's text and must not outlive it.
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (!part.empty()) {
            parts.push_back(part);
        }
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return parts;
}

bool is_slice(std::string_view part) {
    return part.ends_with(".slice");
}

bool is_user_manager(std::string_view part) {
    if (!part.starts_with("user@") || !part.ends_with(".service")) {
        return false;
    }
    const std::string_view uid = part.substr(5, part.size() - 5 - 8);
    return !uid.empty() && uid.find_first_not_of("0123456789") == std::string_view::npos;
}

bool is_session(std::string_view part) {
    return part.starts_with("session-") && part.ends_with(".scope");
}

// systemd's \xNN escapes undone.
std::string unescaped(const std::string& name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        unsigned value = 0;
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' &&
            std::sscanf(name.substr(i + 2, 2).c_str(), "%2x", &value) == 1) {
            out.push_back(static_cast<char>(value));
            // Together with the loop's own step this passes the four characters of an escape, so
            // "\x2d" becomes one "-". A backslash that starts no escape is copied as it is.
            i += 3;
        } else {
            out.push_back(name[i]);
        }
    }
    return out;
}

}  // namespace

std::string user_unit_of_cgroup(std::string_view path) {
    const std::vector<std::string_view> parts = components(path);
    std::size_t i = 0;
    while (i < parts.size() && is_slice(parts[i])) {
        ++i;
    }
    if (i == parts.size() || !(is_user_manager(parts[i]) || is_session(parts[i]))) {
        return {};
    }
    ++i;
    while (i < parts.size() && is_slice(parts[i])) {
        ++i;
    }
    return i < parts.size() ? std::string(parts[i]) : std::string();
}

std::string app_id_of_unit(std::string_view unit) {
    // The portal's own two patterns, the first tried first.
    static const std::regex scope(
        R"(^app-(?:[[:alnum:]]+-)?(.+?)(?:-[[:alnum:]]*)(?:\.scope|\.slice)$)");
    static const std::regex service(
        R"(^app-(?:[[:alnum:]]+-)?(.+?)(?:@[[:alnum:]]*|-autostart)?\.service$)");
    // The match results point into this copy, so it has to live as long as they are used.
    const std::string name(unit);
    std::smatch found;
    if (std::regex_match(name, found, scope) || std::regex_match(name, found, service)) {
        return unescaped(found[1].str());
    }
    return {};
}

std::string app_scope_name(std::string_view app_id, long pid) {
    std::string name = "app-";
    for (const char c : app_id) {
        // A hyphen separates the parts of a unit name, so one inside the id is escaped: "my-app"
        // with pid 12 becomes "app-my\x2dapp-12.scope".
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '_' || c == ':';
        if (plain) {
            name.push_back(c);
        } else {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(c));
            name += escape;
        }
    }
    return name + "-" + std::to_string(pid) + ".scope";
}

std::string own_user_unit() {
    std::ifstream cgroups("/proc/self/cgroup");
    std::string unified;
    std::string systemd;
    for (std::string line; std::getline(cgroups, line);) {
        // The unified hierarchy's line starts with "0::"; the other branch skips the 14 characters
        // of ":name=systemd:". If the file cannot be opened, both paths stay empty and so does the
        // result.
        if (line.starts_with("0::")) {
            unified = line.substr(3);
        } else if (const std::size_t at = line.find(":name=systemd:"); at != std::string::npos) {
            systemd = line.substr(at + 14);
        }
    }
    const std::string unit = user_unit_of_cgroup(unified);
    return unit.empty() ? user_unit_of_cgroup(systemd) : unit;
}

}  // namespace platform
