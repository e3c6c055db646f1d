/*
 * Reads pixels from, and sends mouse input to, the X server that DISPLAY names. Each call opens
 * its own connection and closes it on return, so calls share no state; if none opens, a grab gives
 * a null image and a click does nothing.
 */
#include "ScreenTools.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <memory>

namespace quellar::test
{
namespace
{
struct DisplayCloser
{
    void operator() (Display* display) const { XCloseDisplay (display); }
};
using DisplayConnection = std::unique_ptr<Display, DisplayCloser>;

/** The shift that brings a colour mask's lowest bit to bit 0. */
int shiftOf (unsigned long mask)
{
    int shift = 0;
    // The zero test keeps an empty mask from looping forever; 0xff00 gives 8.
    while (mask != 0 && (mask & 1) == 0)
    {
        mask >>= 1;
        ++shift;
    }
    return shift;
}
} // namespace

juce::Image grabScreen (juce::Rectangle<int> area)
{
    DisplayConnection display (XOpenDisplay (nullptr));
    if (display == nullptr || area.isEmpty())
        return {};

    // An area reaching outside the root window is a BadMatch error, so null comes back only if the
    // installed X error handler returns.
    auto* image = XGetImage (display.get(), DefaultRootWindow (display.get()), area.getX(), area.getY(),
                             (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};

    juce::Image picture (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    const auto red = shiftOf (image->red_mask), green = shiftOf (image->green_mask), blue = shiftOf (image->blue_mask);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto pixel = XGetPixel (image, x, y);
            picture.setPixelAt (x, y, juce::Colour ((juce::uint8) ((pixel & image->red_mask) >> red),
                                                    (juce::uint8) ((pixel & image->green_mask) >> green),
                                                    (juce::uint8) ((pixel & image->blue_mask) >> blue)));
        }
    // Frees the pixels too, so it must follow the last XGetPixel; DisplayCloser only closes the
    // connection.
    XDestroyImage (image);
    return picture;
}

void clickAt (juce::Point<int> point)
{
    DisplayConnection display (XOpenDisplay (nullptr));
    if (display == nullptr)
        return;
    // Screen -1 means the one the pointer is on.
    XTestFakeMotionEvent (display.get(), -1, point.x, point.y, CurrentTime);
    XTestFakeButtonEvent (display.get(), 1, True, CurrentTime);
    XTestFakeButtonEvent (display.get(), 1, False, CurrentTime);
    // Sends the queued events and waits until the server has processed them, before the connection
    // closes.
    XSync (display.get(), False);
}
} // namespace quellar::test
