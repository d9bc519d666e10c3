#include "app/DisplayScale.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace app {

namespace {

// The resolution a desktop at scale 1 reports.
constexpr double BaseDpi = 96;

// The value of resource `name` in a resource string, or an empty view.
std::string_view Resource(std::string_view resources, std::string_view name) {
    while (!resources.empty()) {
        const std::size_t end = resources.find('\n');
        std::string_view line = resources.substr(0, end);
        resources = end == std::string_view::npos ? std::string_view{} : resources.substr(end + 1);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view key = line.substr(0, colon);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
        if (key != name) continue;
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        return value;
    }
    return {};
}

}  // namespace

void PreferWaylandSession() {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!wayland || !*wayland || std::getenv("SDL_VIDEODRIVER")) return;
    // SDL 2 tries X11 first, which a Wayland session offers only through Xwayland: scaled
    // up as a blurred picture on a high-density output, and with no decorations of the
    // desktop's own. X11 stays the fallback for a compositor SDL cannot use.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland,x11");
}

double DesktopScale(const char* gdkScale, const char* resources, std::string* warning) {
    auto sane = [warning](double scale, const std::string& source) {
        if (scale <= kMaxDesktopScale) return scale;
        if (warning) {
            char text[64];
            std::snprintf(text, sizeof text, "%g", scale);
            *warning = source + " asks for a scale of " + text +
                       "; the window is drawn at the largest, " +
                       std::to_string(static_cast<int>(kMaxDesktopScale));
        }
        return kMaxDesktopScale;
    };
    if (gdkScale && *gdkScale) {
        char* end = nullptr;
        errno = 0;
        const long scale = std::strtol(gdkScale, &end, 10);
        if (*end == '\0' && scale >= 1)
            return sane(errno == 0 ? static_cast<double>(scale) : HUGE_VAL,
                        std::string("GDK_SCALE=") + gdkScale);
    }
    if (!resources) return 1;
    const std::string dpiText(Resource(resources, "Xft.dpi"));
    if (dpiText.empty()) return 1;
    char* end = nullptr;
    const double dpi = std::strtod(dpiText.c_str(), &end);
    // A desktop below 96 dpi asks for smaller text, not for a picture smaller than its
    // design size, which is small already.
    if (end == dpiText.c_str() || !(dpi > BaseDpi)) return 1;
    return sane(dpi / BaseDpi, "Xft.dpi " + dpiText);
}

double WindowDesktopScale(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 1;
    std::string warning;
    const double scale = DesktopScale(std::getenv("GDK_SCALE"),
                                      XResourceManagerString(info.info.x11.display), &warning);
    // Once: the window asks again whenever it moves to another screen.
    static bool warned = false;
    if (!warning.empty() && !warned) {
        warned = true;
        std::fprintf(stderr, "plumwick: %s\n", warning.c_str());
    }
    return scale;
}

}  // namespace app
