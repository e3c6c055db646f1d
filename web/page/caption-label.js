// A control's caption, as the editor's juce::Label shows it: DM Sans, 18 pixels high in JUCE's
// legacy metrics (ascent plus descent), 0.1 of the height of extra space after each letter,
// centred, squeezed sideways when too wide. JUCE fills each glyph's outline, unhinted, at its
// exact x and on a whole-pixel baseline; the caption does the same from the font's outlines.
// It reads out the value while its slider is dragged, and a click turns it into an entry field.

import { beginPainting } from './control-painters.js';
import { readoutText } from './number-text.js';
import { fillPolygons, flattenPath } from './juce-flattening.js';

const fontHeight = 18;
const trackingFactor = 0.1;
// juce::Label's border, and Font's default minimum horizontal scale.
const border = { top: 1, left: 5, bottom: 1, right: 5 };
const minimumHorizontalScale = 0.7;

/** Where drawFittedText puts one line of `text` in `area`: glyphs, x positions, baseline, scale. */
export function layOutCaption (font, text, area)
{
    const unitsToPixels = fontHeight / (font.ascender + font.descender);
    const tracking = fontHeight * trackingFactor;
    const glyphs = font.shape (text);
    const width = glyphs.reduce ((sum, g) => sum + g.advance * unitsToPixels + tracking, 0);

    let scale = 1;
    if (width > area.w)
        scale = width * minimumHorizontalScale < area.w ? area.w / (width + 0.01) : minimumHorizontalScale;

    let x = area.x + (area.w - width * scale) / 2;
    const placed = glyphs.map ((g) =>
    {
        const at = x;
        x += (g.advance * unitsToPixels + tracking) * scale;
        return { glyph: g.glyph, x: at };
    });
    const lineTop = area.y + (area.h - fontHeight) / 2;
    return { glyphs: placed, baseline: lineTop + font.ascender * unitsToPixels, unitsToPixels, scale };
}

/** Draws a laid-out caption. Each glyph is flattened at the origin in device pixels, as JUCE's
    glyph cache makes it, then placed at its exact x on a whole-pixel baseline, and filled on its
    own. */
export function paintCaption (context, font, layout, pixelRatio)
{
    const baseline = Math.round (layout.baseline * pixelRatio);
    const sx = layout.unitsToPixels * layout.scale * pixelRatio;
    const sy = layout.unitsToPixels * pixelRatio;
    const origin = context.getTransform();
    for (const { glyph, x } of layout.glyphs)
    {
        const left = origin.a * x + origin.e;
        const polygons = flattenPath (font.outline (glyph), (u, v) => [u * sx, -v * sy]);
        for (const points of polygons)
            for (let i = 0; i < points.length; i += 2)
            {
                points[i] += left;
                points[i + 1] += baseline + origin.f;
            }
        fillPolygons (context, polygons, '#ffffff');
    }
}

export class CaptionLabel
{
    constructor (control, bounds, slider, font)
    {
        this.control = control;
        this.slider = slider;
        this.bounds = bounds;
        this.font = font;
        this.area = {
            x: border.left,
            y: border.top,
            w: bounds.w - border.left - border.right,
            h: bounds.h - border.top - border.bottom,
        };

        this.element = document.createElement ('div');
        this.element.className = 'caption';
        this.element.dataset.parameter = control.id;
        Object.assign (this.element.style, { left: bounds.x + 'px', top: bounds.y + 'px', width: bounds.w + 'px', height: bounds.h + 'px' });

        // JUCE clips the label's drawing to its bounds; so does the canvas.
        this.canvas = document.createElement ('canvas');
        this.canvas.setAttribute ('aria-hidden', 'true');
        this.text = document.createElement ('span');
        this.text.className = 'caption-text';
        this.element.append (this.canvas, this.text);

        this.element.addEventListener ('click', () => this.edit());
        slider.onReadout = (text) => this.show (text);
        slider.onDragEnd = () => this.show (control.caption);
        this.show (control.caption);
    }

    show (text)
    {
        this.text.textContent = text;
        this.refresh();
    }

    shownText()
    {
        return this.text.textContent;
    }

    refresh()
    {
        const context = beginPainting (this.canvas, this.bounds.w, this.bounds.h);
        if (this.field)
            return;
        // The baseline snaps to whole pixels of the window, where the label sits at whole pixels.
        const layout = layOutCaption (this.font, this.text.textContent, this.area);
        layout.baseline += this.bounds.y;
        const pixelRatio = this.canvas.width / this.bounds.w;
        context.translate (0, -this.bounds.y);
        paintCaption (context, this.font, layout, pixelRatio);
    }

    /** The entry field: the value with its unit, all selected; Return or leaving it takes it. */
    edit()
    {
        if (this.field)
            return;
        const field = document.createElement ('input');
        field.className = 'caption-field';
        field.type = 'text';
        field.value = readoutText (this.slider.value(), this.control.suffix);
        field.setAttribute ('aria-label', this.control.caption + ' value');
        this.field = field;
        this.refresh();
        this.element.append (field);
        field.focus();
        field.select();

        let done = false;
        const finish = (take) =>
        {
            if (done)
                return;
            done = true;
            if (take)
                this.take (field.value);
            field.remove();
            this.field = null;
            this.show (this.control.caption);
        };
        field.addEventListener ('keydown', (event) =>
        {
            if (event.key === 'Enter')
                finish (true);
            else if (event.key === 'Escape')
                finish (false);
        });
        field.addEventListener ('blur', () => finish (true));
        field.addEventListener ('click', (event) => event.stopPropagation());
    }

    /** The label's onTextChange: keeps digits, points and minus signs, reads the number they
        start with, clamps it to the range. */
    take (typed)
    {
        const kept = typed.replace (/[^0-9.\-]/g, '');
        const number = parseFloat (kept.match (/^-?\d*\.?\d*/)[0]);
        const value = Number.isFinite (number) ? number : 0;
        const { min, max } = this.slider.parameter;
        this.slider.write (Math.min (max, Math.max (min, Math.fround (value))));
    }
}
