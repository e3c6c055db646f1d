// The room selector: the editor's white ComboBox drawn on a canvas, with a native <select> over
// it for the list. Its text sits where the combo box's label puts it: the box less 30 pixels for
// the arrow and a pixel all round, less the label's own border, centred, in the default sans
// font 16 pixels high (DejaVu Sans on Debian).

import { beginPainting, paintComboBox } from './control-painters.js';

// DejaVu Sans: ascender 1901 and descender 483 in 2048 units.
const fontHeight = 16;
const fontSize = fontHeight * 2048 / (1901 + 483);

export class RoomSelector
{
    constructor (bounds, rooms, settings)
    {
        this.bounds = bounds;
        this.settings = settings;

        this.element = document.createElement ('div');
        this.element.className = 'room-selector';
        Object.assign (this.element.style, { left: bounds.x + 'px', top: bounds.y + 'px', width: bounds.w + 'px', height: bounds.h + 'px' });

        this.canvas = document.createElement ('canvas');
        this.canvas.style.width = bounds.w + 'px';
        this.canvas.style.height = bounds.h + 'px';

        const textArea = { left: 1 + 5, right: 30 - 1 + 5, top: 1 + 1 };
        const innerHeight = bounds.h - 2 * textArea.top;
        this.select = document.createElement ('select');
        this.select.setAttribute ('aria-label', 'Room');
        Object.assign (this.select.style, {
            fontSize: fontSize + 'px',
            lineHeight: fontHeight + 'px',
            paddingLeft: textArea.left + 'px',
            paddingRight: textArea.right + 'px',
            paddingTop: textArea.top + (innerHeight - fontHeight) / 2 + 'px',
            paddingBottom: textArea.top + (innerHeight - fontHeight) / 2 + 'px',
        });
        rooms.forEach ((name, index) => this.select.append (new Option (name, String (index))));
        this.select.addEventListener ('change', () => settings.loadRoom (Number (this.select.value)));

        this.element.append (this.canvas, this.select);
    }

    refresh()
    {
        paintComboBox (beginPainting (this.canvas, this.bounds.w, this.bounds.h), this.bounds.w, this.bounds.h);
        this.select.value = String (this.settings.room());
    }
}
