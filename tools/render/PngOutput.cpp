/*
 * Encodes an image as PNG into a SafeFileWrite's temporary file and commits it once the stream is
 * closed without an error.
 */
#include "PngOutput.h"
#include "Errors.h"
#include "SafeFileWrite.h"

void writePng (const OutputTarget& target, const juce::Image& image)
{
    SafeFileWrite temporary (target);
    {
        juce::FileOutputStream stream (temporary.temporaryFile());
        juce::PNGImageFormat png;
        const auto written = stream.openedOk() && png.writeImageToStream (image, stream);
        // Buffered bytes can still fail here, so the status is read afterwards.
        stream.flush();
        if (! written || stream.getStatus().failed())
            throw fileError ("cannot write", target.name, "writing its temporary file failed (disk full?)");
    }
    temporary.commit();
}
