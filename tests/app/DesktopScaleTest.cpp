// The scale an X11 desktop asks for, from GDK_SCALE and the server's resource string.
#include <gtest/gtest.h>

#include <vector>

#include "app/DisplayScale.h"

namespace {

TEST(DesktopScaleTest, GdkScaleFirstThenXftDpiOver96WithinTheSaneRange) {
    struct TCase {
        const char* GdkScale;
        const char* Resources;
        double Scale;
        bool Warned = false;  // clamped to the largest scale, with a warning
    };
    const std::vector<TCase> cases = {
        {nullptr, nullptr, 1},
        {nullptr, "", 1},
        {nullptr, "Xft.dpi:\t96\n", 1},
        {nullptr, "Xft.dpi:\t192\n", 2},
        {nullptr, "Xft.dpi:\t144\n", 1.5},
        // As xrdb writes it among other resources, the last line without a newline.
        {nullptr, "Xcursor.size:\t24\nXft.antialias:\t1\nXft.dpi:\t120", 1.25},
        {nullptr, "Xft.dpi : 192\n", 2},
        // Another resource whose name ends the same is not the desktop's resolution.
        {nullptr, "MyApp.Xft.dpi:\t192\n", 1},
        {nullptr, "Xft.dpi:\t72\n", 1},
        {nullptr, "Xft.dpi:\tlarge\n", 1},
        // GDK_SCALE is taken before the resource, when it is a whole number of at least 1.
        {"2", "Xft.dpi:\t96\n", 2},
        {"1", "Xft.dpi:\t192\n", 1},
        {"3", nullptr, 3},
        {"0", "Xft.dpi:\t192\n", 2},
        {"1.5", "Xft.dpi:\t144\n", 1.5},
        {"two", nullptr, 1},
        {"", "Xft.dpi:\t192\n", 2},
        // Beyond the sane range, the largest scale, with a warning.
        {"8", nullptr, 8},
        {"52", nullptr, 8, true},
        {"2147483647", nullptr, 8, true},
        {"99999999999999999999999", nullptr, 8, true},
        {nullptr, "Xft.dpi:\t768\n", 8},
        {nullptr, "Xft.dpi:\t769\n", 8, true},
        {nullptr, "Xft.dpi:\tinf\n", 8, true},
        {nullptr, "Xft.dpi:\t1e308\n", 8, true},
        {nullptr, "Xft.dpi:\tnan\n", 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string("GDK_SCALE=") + (c.GdkScale ? c.GdkScale : "(unset)") +
                     ", resources \"" + (c.Resources ? c.Resources : "(none)") + "\"");
        std::string warning;
        EXPECT_DOUBLE_EQ(app::DesktopScale(c.GdkScale, c.Resources, &warning), c.Scale);
        EXPECT_EQ(!warning.empty(), c.Warned) << warning;
    }
}

}  // namespace
