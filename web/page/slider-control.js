// One slider of the editor, behaving as juce::Slider does with the editor's settings: knobs are
// RotaryVerticalDrag (250 pixels of vertical drag cover the range, measured from where the drag
// started), the linear sliders jump to the mouse and follow it along their track; Ctrl, Alt or
// Cmd switch to JUCE's velocity mode; a double-click returns to the default; a wheel notch moves
// 0.15 x 50/256 of the range, as JUCE on Linux does.

import { linearTrack } from './editor-geometry.js';
import { beginPainting, paintDotKnob, paintLargeKnob, paintLinearSlider } from './control-painters.js';
import { float32Text, readoutText } from './number-text.js';

const pixelsForFullDragExtent = 250;
const wheelProportionPerNotch = 0.15 * (50 / 256);
const painters = { knob: paintDotKnob, largeKnob: paintLargeKnob, linear: paintLinearSlider };

/** Browser wheel deltas in notches: 100 pixels or 3 lines make one, as Chromium scrolls. */
function wheelNotches (event)
{
    const perNotch = event.deltaMode === WheelEvent.DOM_DELTA_LINE ? 3 : event.deltaMode === WheelEvent.DOM_DELTA_PAGE ? 1 : 100;
    // JUCE takes the larger axis; scrolling up or right moves the value up.
    const delta = Math.abs (event.deltaX) > Math.abs (event.deltaY) ? event.deltaX : -event.deltaY;
    return delta / perNotch;
}

export class SliderControl
{
    /** `control` is a row of the control table, `bounds` its place in window pixels. */
    constructor (control, bounds, parameter, index, settings)
    {
        this.control = control;
        this.bounds = bounds;
        this.parameter = parameter;
        this.index = index;
        this.settings = settings;
        this.linear = control.kind === 'linear';
        this.paint = painters[control.kind];
        this.drag = null;
        this.onReadout = () => {};
        this.onDragEnd = () => {};

        const canvas = document.createElement ('canvas');
        canvas.className = 'slider ' + control.kind;
        Object.assign (canvas.style, { left: bounds.x + 'px', top: bounds.y + 'px', width: bounds.w + 'px', height: bounds.h + 'px' });
        canvas.tabIndex = 0;
        canvas.setAttribute ('role', 'slider');
        canvas.setAttribute ('aria-label', control.caption);
        canvas.setAttribute ('aria-valuemin', float32Text (parameter.min));
        canvas.setAttribute ('aria-valuemax', float32Text (parameter.max));
        canvas.dataset.parameter = control.id;
        this.element = canvas;

        canvas.addEventListener ('pointerdown', (event) => this.pointerDown (event));
        canvas.addEventListener ('pointermove', (event) => this.pointerMove (event));
        canvas.addEventListener ('pointerup', (event) => this.pointerUp (event));
        canvas.addEventListener ('pointercancel', (event) => this.pointerUp (event));
        canvas.addEventListener ('dblclick', (event) => this.doubleClick (event));
        canvas.addEventListener ('wheel', (event) => this.wheel (event), { passive: false });
        canvas.addEventListener ('keydown', (event) => this.key (event));
        canvas.addEventListener ('contextmenu', (event) => event.preventDefault());
    }

    value()
    {
        return this.settings.get (this.index);
    }

    proportionOf (value)
    {
        const { min, max } = this.parameter;
        return Math.min (1, Math.max (0, (value - min) / (max - min)));
    }

    valueAt (proportion)
    {
        const { min, max } = this.parameter;
        return min + (max - min) * Math.min (1, Math.max (0, proportion));
    }

    /** Redraws from the value the module holds. */
    refresh()
    {
        const value = this.value();
        const context = beginPainting (this.element, this.bounds.w, this.bounds.h);
        this.paint (context, this.bounds.w, this.bounds.h, this.proportionOf (value));
        this.element.setAttribute ('aria-valuenow', float32Text (value));
        this.element.setAttribute ('aria-valuetext', readoutText (value, this.control.suffix));
    }

    /** Writes a value; while the mouse is down, the caption reads it out if it changed. */
    write (value)
    {
        const before = this.value();
        this.settings.set (this.index, value);
        if (this.drag !== null && this.value() !== before)
            this.onReadout (readoutText (this.value(), this.control.suffix));
    }

    localPosition (event)
    {
        const box = this.element.getBoundingClientRect();
        return { x: event.clientX - box.left, y: event.clientY - box.top };
    }

    pointerDown (event)
    {
        if (event.button !== 0)
            return;
        event.preventDefault();
        this.element.focus ({ preventScroll: true });
        this.element.setPointerCapture (event.pointerId);
        const position = this.localPosition (event);
        this.drag = { pointerId: event.pointerId, start: position, last: position, valueOnMouseDown: this.value(), valueWhenLastDragged: this.value() };
        this.dragTo (event);
    }

    pointerMove (event)
    {
        if (this.drag !== null && event.pointerId === this.drag.pointerId)
            this.dragTo (event);
    }

    pointerUp (event)
    {
        if (this.drag === null || event.pointerId !== this.drag.pointerId)
            return;
        this.drag = null;
        this.onDragEnd();
    }

    /** Slider::mouseDrag: absolute mode normally, velocity mode with Ctrl, Alt or Cmd held. */
    dragTo (event)
    {
        const drag = this.drag;
        const position = this.localPosition (event);
        const velocityMode = event.ctrlKey || event.altKey || event.metaKey;
        let proportion = null;

        if (velocityMode)
            proportion = this.velocityDragProportion (position);
        else if (this.linear)
        {
            const track = linearTrack (this.bounds);
            proportion = (position.x - track.start) / track.size;
        }
        else
            proportion = this.proportionOf (drag.valueOnMouseDown) + (drag.start.y - position.y) / pixelsForFullDragExtent;

        if (proportion !== null)
        {
            drag.valueWhenLastDragged = this.valueAt (proportion);
            this.write (drag.valueWhenLastDragged);
        }
        drag.last = position;
    }

    /** Slider's handleVelocityDrag: the faster the move, the larger the step, from the last value. */
    velocityDragProportion (position)
    {
        const drag = this.drag;
        const mouseDiff = this.linear ? position.x - drag.last.x : position.y - drag.last.y;
        const regionSize = this.linear ? linearTrack (this.bounds).size : 1;
        const maxSpeed = Math.max (200, regionSize);
        let speed = Math.min (maxSpeed, Math.abs (mouseDiff));
        if (speed === 0)
            return null;
        speed = 0.2 * (1 + Math.sin (Math.PI * (1.5 + Math.min (0.5, Math.max (0, speed - 1) / maxSpeed))));
        if (mouseDiff < 0)
            speed = -speed;
        if (! this.linear)
            speed = -speed; // vertical: up is more
        return this.proportionOf (drag.valueWhenLastDragged) + speed;
    }

    doubleClick (event)
    {
        event.preventDefault();
        this.write (this.parameter.default);
    }

    /** Slider::mouseWheelMove: a step in proportion of the range, never with a button down. */
    step (notches)
    {
        const value = this.value();
        const target = this.valueAt (this.proportionOf (value) + notches * wheelProportionPerNotch);
        if (target !== value)
            this.write (target);
    }

    wheel (event)
    {
        event.preventDefault();
        if (this.drag === null && event.buttons === 0)
            this.step (wheelNotches (event));
    }

    key (event)
    {
        const steps = { ArrowUp: 1, ArrowRight: 1, ArrowDown: -1, ArrowLeft: -1, PageUp: 10, PageDown: -10 };
        if (event.key in steps)
            this.step (steps[event.key]);
        else if (event.key === 'Home')
            this.write (this.parameter.min);
        else if (event.key === 'End')
            this.write (this.parameter.max);
        else
            return;
        event.preventDefault();
    }
}
