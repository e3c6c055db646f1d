// The controls drawn as the editor's look-and-feels draw them (LookAndFeels.cpp), in each
// control's own pixels. The rotary arcs there are transparent, so only the disc, its rim and the
// value dot show.

import { rotaryStartAngle, rotaryEndAngle, linearThumbSize, linearTrack, linearThumbX } from './editor-geometry.js';
import { ellipseCommands, fillPolygons, flattenPath } from './juce-flattening.js';

const knobAccent = '#004aad';
const white = '#ffffff';
const linearBackground = '#8a8a8a';
const linearTrackThickness = 2;

/** A canvas's 2D context cleared and scaled so that one unit is one window pixel. */
export function beginPainting (canvas, width, height)
{
    const ratio = window.devicePixelRatio || 1;
    const pixelWidth = Math.round (width * ratio);
    const pixelHeight = Math.round (height * ratio);
    if (canvas.width !== pixelWidth || canvas.height !== pixelHeight)
    {
        canvas.width = pixelWidth;
        canvas.height = pixelHeight;
    }
    const context = canvas.getContext ('2d');
    context.setTransform (1, 0, 0, 1, 0, 0);
    context.clearRect (0, 0, canvas.width, canvas.height);
    context.setTransform (pixelWidth / width, 0, 0, pixelHeight / height, 0, 0);
    return context;
}

/** The context's own pixels to device pixels, as JUCE's context transform takes them. */
function toDevice (context)
{
    const m = context.getTransform();
    return (x, y) => [m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f];
}

function fillEllipse (context, x, y, w, h, colour)
{
    fillPolygons (context, flattenPath (ellipseCommands (x, y, w, h), toDevice (context)), colour);
}

/** The outline of a circle `thickness` wide, centred on it: JUCE fills it as the ring between
    two ellipses rather than stroking it. */
function strokeEllipse (context, x, y, w, h, colour, thickness)
{
    const half = thickness / 2;
    const ring = [...ellipseCommands (x - half, y - half, w + thickness, h + thickness), ...ellipseCommands (x + half, y + half, w - thickness, h - thickness)];
    fillPolygons (context, flattenPath (ring, toDevice (context)), colour, 'evenodd');
}

/** The point at `distance` from the centre for a rotary angle clockwise from twelve o'clock. */
function pointOnCircle (cx, cy, distance, angle)
{
    const a = angle - Math.PI / 2;
    return { x: cx + distance * Math.cos (a), y: cy + distance * Math.sin (a) };
}

function valueAngle (proportion)
{
    return rotaryStartAngle + proportion * (rotaryEndAngle - rotaryStartAngle);
}

/** The area the rotary look-and-feels measure from: the bounds less 10 pixels all round. */
function knobArea (w, h)
{
    const aw = w - 20, ah = h - 20;
    return { cx: 10 + aw / 2, cy: 10 + ah / 2, shortest: Math.min (aw, ah) };
}

/** DotKnobLookAndFeel: the dot sits just outside 1 / 2.5 of the area, a fifth of the width wide. */
export function paintDotKnob (context, w, h, proportion)
{
    fillEllipse (context, 1, 1, w - 2, h - 2, knobAccent);

    const { cx, cy, shortest } = knobArea (w, h);
    const radius = shortest / 2.5;
    const dotSize = 0.2 * w;
    const dot = pointOnCircle (cx, cy, radius + 1, valueAngle (proportion));
    fillEllipse (context, dot.x - dotSize / 2, dot.y - dotSize / 2, dotSize, dotSize, white);

    strokeEllipse (context, 1, 1, w - 2, h - 2, white, 1);
}

/** LargeKnobLookAndFeel: the dot rides the arc circle, twice the arc's line width wide. */
export function paintLargeKnob (context, w, h, proportion)
{
    fillEllipse (context, 1, 1, w - 2, h - 2, knobAccent);

    const { cx, cy, shortest } = knobArea (w, h);
    const radius = shortest / 2.2;
    const lineWidth = Math.min (radius * 0.5, 8);
    const arcRadius = radius - lineWidth * 0.5;
    const dotSize = lineWidth * 2;
    const dot = pointOnCircle (cx, cy, arcRadius, valueAngle (proportion));
    fillEllipse (context, dot.x - dotSize / 2, dot.y - dotSize / 2, dotSize, dotSize, white);

    strokeEllipse (context, 1, 1, w - 2, h - 2, white, 1);
}

function strokeLine (context, x0, x1, y, colour)
{
    context.beginPath();
    context.moveTo (x0, y);
    context.lineTo (x1, y);
    context.strokeStyle = colour;
    context.lineWidth = linearTrackThickness;
    context.lineCap = 'round';
    context.stroke();
}

/** HorizontalSliderLookAndFeel: a grey line, white up to the value, and a white thumb. */
export function paintLinearSlider (context, w, h, proportion)
{
    const bounds = { w, h };
    const track = linearTrack (bounds);
    const y = h / 2;
    const x = linearThumbX (bounds, proportion);

    strokeLine (context, track.start, track.start + track.size, y, linearBackground);
    strokeLine (context, track.start, x, y, white);
    fillEllipse (context, x - linearThumbSize / 2, y - linearThumbSize / 2, linearThumbSize, linearThumbSize, white);
}

function roundedRectanglePath (context, x, y, w, h, corner)
{
    context.beginPath();
    context.roundRect (x, y, w, h, corner);
}

/** LookAndFeel_V4's combo box in WhiteComboLAF's colours: the box, its outline and the arrow. */
export function paintComboBox (context, w, h)
{
    const corner = 3;
    roundedRectanglePath (context, 0, 0, w, h, corner);
    context.fillStyle = white;
    context.fill();

    roundedRectanglePath (context, 0.5, 0.5, w - 1, h - 1, corner);
    context.strokeStyle = 'rgba(0, 0, 0, ' + (0x40 / 255) + ')';
    context.lineWidth = 1;
    context.stroke();

    const arrowX = w - 30, arrowW = 20;
    const centreX = arrowX + arrowW / 2, centreY = Math.floor (h / 2);
    context.beginPath();
    context.moveTo (arrowX + 3, centreY - 2);
    context.lineTo (centreX, centreY + 3);
    context.lineTo (arrowX + arrowW - 3, centreY - 2);
    context.strokeStyle = 'rgba(0, 0, 0, 0.9)';
    context.lineWidth = 2;
    context.lineCap = 'butt';
    context.lineJoin = 'miter';
    context.stroke();
}
