// The fonts of the thread that draws the windows, loaded on a thread of their own while the
// display opens: loading the font configuration and the default face takes about as long.
#pragma once

#include <pango/pango.h>

#include <thread>

namespace app {

class TFontPreload {
public:
    // Starts loading. The loading thread uses Pango and fontconfig only: it touches nothing
    // the clock, the timer service, the forms or the renderers own.
    TFontPreload();
    ~TFontPreload();
    TFontPreload(const TFontPreload&) = delete;
    TFontPreload& operator=(const TFontPreload&) = delete;

    // Waits for the loading and makes the loaded fonts those of the calling thread, for every
    // text it lays out afterwards. Only the first call does anything.
    void Adopt();

private:
    std::thread Worker_;
    PangoFontMap* Map_ = nullptr;  // written by the worker, read after joining it
};

}  // namespace app
