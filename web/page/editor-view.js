// The plug-in's editor on the page: two pages, each its picture with its controls over it, laid
// out from the module's copy of the editor's layout table. The page shown follows the "pageNum"
// parameter, as in the plug-in, and the invisible page switch over each picture's arrow flips it.

import { toWindow, windowRect } from './editor-geometry.js';
import { SliderControl } from './slider-control.js';
import { CaptionLabel } from './caption-label.js';
import { RoomSelector } from './room-selector.js';

function placed (element, bounds)
{
    Object.assign (element.style, { left: bounds.x + 'px', top: bounds.y + 'px', width: bounds.w + 'px', height: bounds.h + 'px' });
    return element;
}

function pageSwitch (bounds, label)
{
    const button = placed (document.createElement ('button'), bounds);
    button.type = 'button';
    button.className = 'page-switch';
    button.setAttribute ('aria-label', label);
    return button;
}

export class EditorView
{
    constructor (root, tables, settings, captionFont)
    {
        this.root = root;
        this.settings = settings;
        this.sliders = new Map();
        this.captions = new Map();
        const { layout } = tables;

        root.style.width = layout.windowWidth + 'px';
        root.style.height = layout.windowHeight + 'px';

        this.pages = {};
        for (const name of ['front', 'advanced'])
        {
            const page = document.createElement ('div');
            page.className = 'page ' + name;
            page.dataset.page = name;
            this.pages[name] = page;
            root.append (page);
        }

        for (const control of tables.controls)
        {
            const index = settings.indexOf (control.id);
            const slider = new SliderControl (control, toWindow (control.control), tables.parameters[index], index, settings);
            const caption = new CaptionLabel (control, toWindow (control.label), slider, captionFont);
            this.pages[control.page].append (slider.element, caption.element);
            this.sliders.set (index, slider);
            this.captions.set (control.id, caption);
        }

        this.roomSelector = new RoomSelector (toWindow (layout.roomSelector), tables.rooms, settings);
        this.pages.front.append (this.roomSelector.element);

        const toAdvanced = pageSwitch (windowRect (layout.pageButtonFront), 'Advanced page');
        const toFront = pageSwitch (windowRect (layout.pageButtonAdvanced), 'Front page');
        this.pages.front.append (toAdvanced);
        this.pages.advanced.append (toFront);
        for (const button of [toAdvanced, toFront])
            button.addEventListener ('click', () => this.togglePage());

        settings.onChange ((change) => this.changed (change));
        // A new screen scale (zoom, another monitor) redraws the canvases for its pixels.
        this.watchPixelRatio();
        this.refreshAll();
    }

    togglePage()
    {
        const index = this.settings.pageIndex;
        this.settings.set (index, Math.round (this.settings.get (index)) ^ 1);
    }

    shownPage()
    {
        return Math.round (this.settings.get (this.settings.pageIndex)) === 0 ? 'front' : 'advanced';
    }

    changed (change)
    {
        if (change.kind === 'room' || change.roomChanged)
            this.refreshAll();
        else if (change.index === this.settings.pageIndex)
            this.showPage();
        else
            this.sliders.get (change.index)?.refresh();
    }

    showPage()
    {
        const shown = this.shownPage();
        for (const [name, page] of Object.entries (this.pages))
            page.hidden = name !== shown;
        this.root.dataset.page = shown;
    }

    refreshAll()
    {
        this.sliders.forEach ((slider) => slider.refresh());
        this.roomSelector.refresh();
        this.showPage();
    }

    watchPixelRatio()
    {
        const query = matchMedia (`(resolution: ${window.devicePixelRatio}dppx)`);
        query.addEventListener ('change', () =>
        {
            this.refreshAll();
            this.captions.forEach ((caption) => caption.refresh());
            this.watchPixelRatio();
        }, { once: true });
    }
}
