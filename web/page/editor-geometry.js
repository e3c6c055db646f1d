// Where the native editor puts things, computed as JUCE computes them, so that the page and the
// plug-in window agree to the pixel.

/** juce::roundToInt: adds 1.5 * 2^52, so halves round to even. */
export function roundToInt (value)
{
    const floor = Math.floor (value);
    const rest = value - floor;
    if (rest !== 0.5)
        return Math.round (value);
    return floor % 2 === 0 ? floor : floor + 1;
}

/** A design value (picture pixels) in window pixels: halved in single precision, then rounded. */
export function halve (designValue)
{
    return roundToInt (Math.fround (Math.fround (designValue) * 0.5));
}

/** A design rectangle [x, y, w, h] in window pixels, as the editor's resized() places it. */
export function toWindow ([x, y, w, h])
{
    return { x: halve (x), y: halve (y), w: halve (w), h: halve (h) };
}

/** A rectangle already in window pixels (the page switch). */
export function windowRect ([x, y, w, h])
{
    return { x, y, w, h };
}

// juce::Slider's default rotary arc: from 1.2 pi to 2.8 pi, clockwise from twelve o'clock.
export const rotaryStartAngle = Math.fround (Math.PI * 1.2);
export const rotaryEndAngle = Math.fround (Math.PI * 2.8);

/** The linear sliders' thumb size, which LookAndFeel_V2's layout also takes as the inset of the track. */
export const linearThumbSize = 15;

/** The track of a linear slider in its own pixels: JUCE insets it by the thumb radius on both sides. */
export function linearTrack (bounds)
{
    return { start: linearThumbSize, size: bounds.w - 2 * linearThumbSize };
}

/** Where a linear slider draws its thumb for a proportion 0..1 (Slider::getLinearSliderPos). */
export function linearThumbX (bounds, proportion)
{
    const track = linearTrack (bounds);
    return track.start + proportion * track.size;
}
