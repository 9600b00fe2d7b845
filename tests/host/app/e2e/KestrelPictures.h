#pragma once
// What X shows of Kestrel's windows against reference pictures, once it shows
// them: a window that opens is drawn a moment later, and later still on a
// loaded machine, so a test waits for the picture rather than for a time.

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include "KestrelWindows.h"
#include "platform/draw/ImageCodecs.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"

namespace e2e {

// The background a picture is compared against, read from the picture.
using BackgroundOf = std::function<uint32_t(const platform::Bitmap&)>;

// What X shows of the window (or what `crop` makes of it) once it looks like
// the reference picture `name` in `folder`, else after kStateLimit the last
// picture, for the caller's comparison to tell how it differs. With
// TESSEL_WRITE_REFERENCES set the picture is written, so there is nothing to
// wait for: the first one is taken.
inline platform::Bitmap awaitPicture(Display* display, Window window, const char* name, const BackgroundOf& background,
                                     const char* folder = "tests/fixtures/host",
                                     std::function<platform::Bitmap(const platform::Bitmap&)> crop = {})
{
    platform::Bitmap picture;
    const bool writing = std::getenv("TESSEL_WRITE_REFERENCES") != nullptr;
    awaitState([&] {
        picture = grab(display, window);
        if (crop && picture.width() > 0)
            picture = crop(picture);
        return writing || (picture.width() > 0 && fieldtest::looksLikeReference(picture, name, background(picture), folder));
    });
    return picture;
}

// awaitPicture, then the comparison that reports (and with
// TESSEL_WRITE_REFERENCES writes the reference); a copy goes to
// $KESTREL_SCREENSHOTS when that is set.
inline platform::Bitmap matchShownPicture(Display* display, Window window, const char* name,
                                          const BackgroundOf& background, const char* folder = "tests/fixtures/host",
                                          std::function<platform::Bitmap(const platform::Bitmap&)> crop = {})
{
    const platform::Bitmap picture = awaitPicture(display, window, name, background, folder, crop);
    if (const char* keep = std::getenv("KESTREL_SCREENSHOTS"))
        platform::writePngFile(std::string(keep) + "/" + name, picture, false);
    if (picture.width() > 0)
        fieldtest::matchReferencePicture(picture, name, background(picture), folder);
    else
        ADD_FAILURE() << "nothing shown for " << name;
    return picture;
}

} // namespace e2e
