// Glyph outlines, advances and pair kerning read from a TrueType file. The captions are drawn
// from these outlines as JUCE draws them: filled paths, no hinting, the pair adjustments of the
// font's "kern" feature applied, as HarfBuzz shapes plain Latin text.

class FontFile
{
    constructor (buffer)
    {
        this.view = new DataView (buffer);
        this.tables = {};
        const count = this.u16 (4);
        for (let i = 0; i < count; ++i)
        {
            const record = 12 + 16 * i;
            const tag = String.fromCharCode (...new Uint8Array (buffer, record, 4));
            this.tables[tag] = this.u32 (record + 8);
        }
        for (const tag of ['head', 'hhea', 'maxp', 'hmtx', 'cmap', 'loca', 'glyf'])
            if (this.tables[tag] === undefined)
                throw new Error ('not a TrueType font with outlines (no ' + tag + ' table)');
    }

    u8 (offset) { return this.view.getUint8 (offset); }
    u16 (offset) { return this.view.getUint16 (offset); }
    i16 (offset) { return this.view.getInt16 (offset); }
    u32 (offset) { return this.view.getUint32 (offset); }
}

function readCharacterMap (file)
{
    const cmap = file.tables.cmap;
    const count = file.u16 (cmap + 2);
    let format4 = null, format12 = null;
    for (let i = 0; i < count; ++i)
    {
        const platform = file.u16 (cmap + 4 + 8 * i), encoding = file.u16 (cmap + 6 + 8 * i);
        const table = cmap + file.u32 (cmap + 8 + 8 * i);
        const format = file.u16 (table);
        const unicode = platform === 0 || (platform === 3 && (encoding === 1 || encoding === 10));
        if (unicode && format === 4)
            format4 = table;
        if (unicode && format === 12)
            format12 = table;
    }

    if (format12 !== null)
    {
        const groups = file.u32 (format12 + 12);
        return (code) =>
        {
            for (let g = 0; g < groups; ++g)
            {
                const group = format12 + 16 + 12 * g;
                const start = file.u32 (group), end = file.u32 (group + 4);
                if (code >= start && code <= end)
                    return file.u32 (group + 8) + code - start;
            }
            return 0;
        };
    }
    if (format4 === null)
        throw new Error ('the font has no Unicode character map');

    const segments = file.u16 (format4 + 6) / 2;
    const ends = format4 + 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments, rangeOffsets = deltas + 2 * segments;
    return (code) =>
    {
        for (let s = 0; s < segments; ++s)
        {
            if (code > file.u16 (ends + 2 * s))
                continue;
            const start = file.u16 (starts + 2 * s);
            if (code < start)
                return 0;
            const delta = file.i16 (deltas + 2 * s), rangeOffset = file.u16 (rangeOffsets + 2 * s);
            if (rangeOffset === 0)
                return (code + delta) & 0xffff;
            const glyph = file.u16 (rangeOffsets + 2 * s + rangeOffset + 2 * (code - start));
            return glyph === 0 ? 0 : (glyph + delta) & 0xffff;
        }
        return 0;
    };
}

function coverageIndex (file, coverage, glyph)
{
    const format = file.u16 (coverage), count = file.u16 (coverage + 2);
    for (let i = 0; i < count; ++i)
    {
        if (format === 1 && file.u16 (coverage + 4 + 2 * i) === glyph)
            return i;
        if (format === 2)
        {
            const range = coverage + 4 + 6 * i;
            if (glyph >= file.u16 (range) && glyph <= file.u16 (range + 2))
                return file.u16 (range + 4) + glyph - file.u16 (range);
        }
    }
    return -1;
}

function glyphClass (file, classDef, glyph)
{
    const format = file.u16 (classDef);
    if (format === 1)
    {
        const first = file.u16 (classDef + 2), count = file.u16 (classDef + 4);
        return glyph >= first && glyph < first + count ? file.u16 (classDef + 6 + 2 * (glyph - first)) : 0;
    }
    const count = file.u16 (classDef + 2);
    for (let i = 0; i < count; ++i)
    {
        const range = classDef + 4 + 6 * i;
        if (glyph >= file.u16 (range) && glyph <= file.u16 (range + 2))
            return file.u16 (range + 4);
    }
    return 0;
}

/** Size in bytes of a GPOS value record, and where its x advance sits in it (or -1). */
function valueRecordLayout (valueFormat)
{
    let size = 0, xAdvance = -1;
    for (let bit = 0; bit < 8; ++bit)
        if (valueFormat & (1 << bit))
        {
            if (bit === 2)
                xAdvance = size;
            size += 2;
        }
    return { size, xAdvance };
}

/** The pair-adjustment subtables of the lookups the "kern" feature names. */
function readKerningSubtables (file)
{
    const gpos = file.tables.GPOS;
    if (gpos === undefined)
        return [];
    const featureList = gpos + file.u16 (gpos + 6), lookupList = gpos + file.u16 (gpos + 8);
    const lookups = new Set();
    for (let f = 0; f < file.u16 (featureList); ++f)
    {
        const record = featureList + 2 + 6 * f;
        const tag = String.fromCharCode (file.u8 (record), file.u8 (record + 1), file.u8 (record + 2), file.u8 (record + 3));
        if (tag !== 'kern')
            continue;
        const feature = featureList + file.u16 (record + 4);
        for (let k = 0; k < file.u16 (feature + 2); ++k)
            lookups.add (file.u16 (feature + 4 + 2 * k));
    }

    const subtables = [];
    for (const index of [...lookups].sort ((a, b) => a - b))
    {
        const lookup = lookupList + file.u16 (lookupList + 2 + 2 * index);
        const type = file.u16 (lookup);
        for (let s = 0; s < file.u16 (lookup + 4); ++s)
        {
            let subtable = lookup + file.u16 (lookup + 6 + 2 * s);
            let subtableType = type;
            if (type === 9) // extension
            {
                subtableType = file.u16 (subtable + 2);
                subtable += file.u32 (subtable + 4);
            }
            if (subtableType === 2)
                subtables.push (subtable);
        }
    }
    return subtables;
}

/** The x advance adjustment of the pair (first, second) in one subtable, or null if it does not apply. */
function pairAdjustment (file, subtable, first, second)
{
    const format = file.u16 (subtable);
    const coverage = coverageIndex (file, subtable + file.u16 (subtable + 2), first);
    if (coverage < 0)
        return null;
    const one = valueRecordLayout (file.u16 (subtable + 4)), two = valueRecordLayout (file.u16 (subtable + 6));

    if (format === 1)
    {
        const pairSet = subtable + file.u16 (subtable + 10 + 2 * coverage);
        const recordSize = 2 + one.size + two.size;
        for (let p = 0; p < file.u16 (pairSet); ++p)
        {
            const record = pairSet + 2 + recordSize * p;
            if (file.u16 (record) === second)
                return one.xAdvance < 0 ? 0 : file.i16 (record + 2 + one.xAdvance);
        }
        return null;
    }

    const class1 = glyphClass (file, subtable + file.u16 (subtable + 8), first);
    const class2 = glyphClass (file, subtable + file.u16 (subtable + 10), second);
    const class2Count = file.u16 (subtable + 14);
    const record = subtable + 16 + (class1 * class2Count + class2) * (one.size + two.size);
    return one.xAdvance < 0 ? 0 : file.i16 (record + one.xAdvance);
}

/** A glyph's outline as path commands in font units, y up; composite glyphs are resolved. */
function readOutline (file, glyph, depth = 0)
{
    const head = file.tables.head, loca = file.tables.loca, glyf = file.tables.glyf;
    const longOffsets = file.i16 (head + 50) === 1;
    const start = longOffsets ? file.u32 (loca + 4 * glyph) : 2 * file.u16 (loca + 2 * glyph);
    const end = longOffsets ? file.u32 (loca + 4 * glyph + 4) : 2 * file.u16 (loca + 2 * glyph + 2);
    if (end <= start || depth > 8)
        return [];
    const at = glyf + start;
    const contours = file.i16 (at);
    return contours >= 0 ? readSimpleOutline (file, at, contours) : readCompositeOutline (file, at, depth);
}

function readSimpleOutline (file, at, contours)
{
    const endPoints = [];
    for (let c = 0; c < contours; ++c)
        endPoints.push (file.u16 (at + 10 + 2 * c));
    const pointCount = contours === 0 ? 0 : endPoints[contours - 1] + 1;
    let offset = at + 10 + 2 * contours;
    offset += 2 + file.u16 (offset); // the instructions

    const flags = [];
    while (flags.length < pointCount)
    {
        const flag = file.u8 (offset++);
        flags.push (flag);
        if (flag & 8)
            for (let repeat = file.u8 (offset++); repeat > 0; --repeat)
                flags.push (flag);
    }
    const readCoordinates = (shortBit, sameBit) =>
    {
        const values = [];
        let value = 0;
        for (const flag of flags)
        {
            if (flag & shortBit)
                value += (flag & sameBit) ? file.u8 (offset++) : -file.u8 (offset++);
            else if (! (flag & sameBit))
            {
                value += file.i16 (offset);
                offset += 2;
            }
            values.push (value);
        }
        return values;
    };
    const xs = readCoordinates (2, 16), ys = readCoordinates (4, 32);

    const commands = [];
    let first = 0;
    for (const last of endPoints)
    {
        const points = [];
        for (let p = first; p <= last; ++p)
            points.push ({ x: xs[p], y: ys[p], on: (flags[p] & 1) !== 0 });
        first = last + 1;
        commands.push (...contourCommands (points));
    }
    return commands;
}

/** One closed contour of on- and off-curve points as moveTo / lineTo / quadTo commands. */
function contourCommands (points)
{
    if (points.length === 0)
        return [];
    const midpoint = (a, b) => ({ x: (a.x + b.x) / 2, y: (a.y + b.y) / 2, on: true });
    // Start on an on-curve point, making one between two off-curve points if there is none.
    let startIndex = points.findIndex ((p) => p.on);
    const start = startIndex >= 0 ? points[startIndex] : midpoint (points[0], points[1 % points.length]);
    if (startIndex < 0)
        startIndex = 0;

    const commands = [['M', start.x, start.y]];
    let control = null;
    for (let i = 1; i <= points.length; ++i)
    {
        const point = points[(startIndex + i) % points.length];
        if (point.on)
        {
            commands.push (control === null ? ['L', point.x, point.y] : ['Q', control.x, control.y, point.x, point.y]);
            control = null;
        }
        else
        {
            if (control !== null)
            {
                const middle = midpoint (control, point);
                commands.push (['Q', control.x, control.y, middle.x, middle.y]);
            }
            control = point;
        }
    }
    if (control !== null)
        commands.push (['Q', control.x, control.y, start.x, start.y]);
    commands.push (['Z']);
    return commands;
}

function readCompositeOutline (file, at, depth)
{
    const commands = [];
    let offset = at + 10;
    for (let more = true; more;)
    {
        const flags = file.u16 (offset), component = file.u16 (offset + 2);
        offset += 4;
        let dx, dy;
        if (flags & 1)
        {
            dx = file.i16 (offset);
            dy = file.i16 (offset + 2);
            offset += 4;
        }
        else
        {
            dx = file.view.getInt8 (offset);
            dy = file.view.getInt8 (offset + 1);
            offset += 2;
        }
        let a = 1, b = 0, c = 0, d = 1;
        const f2dot14 = (o) => file.i16 (o) / 16384;
        if (flags & 8)
        {
            a = d = f2dot14 (offset);
            offset += 2;
        }
        else if (flags & 0x40)
        {
            a = f2dot14 (offset);
            d = f2dot14 (offset + 2);
            offset += 4;
        }
        else if (flags & 0x80)
        {
            a = f2dot14 (offset);
            b = f2dot14 (offset + 2);
            c = f2dot14 (offset + 4);
            d = f2dot14 (offset + 6);
            offset += 8;
        }
        // Point-matched placement (ARGS_ARE_XY_VALUES clear) does not occur in plain Latin fonts.
        if (! (flags & 2))
            dx = dy = 0;
        for (const command of readOutline (file, component, depth + 1))
        {
            const moved = [command[0]];
            for (let k = 1; k < command.length; k += 2)
                moved.push (a * command[k] + c * command[k + 1] + dx, b * command[k] + d * command[k + 1] + dy);
            commands.push (moved);
        }
        more = (flags & 0x20) !== 0;
    }
    return commands;
}

export class OutlineFont
{
    constructor (buffer)
    {
        const file = new FontFile (buffer);
        this.file = file;
        this.unitsPerEm = file.u16 (file.tables.head + 18);
        this.ascender = file.i16 (file.tables.hhea + 4);
        this.descender = -file.i16 (file.tables.hhea + 6);
        this.metricCount = file.u16 (file.tables.hhea + 34);
        this.glyphFor = readCharacterMap (file);
        this.kerning = readKerningSubtables (file);
        this.outlines = new Map();
    }

    advance (glyph)
    {
        const index = Math.min (glyph, this.metricCount - 1);
        return this.file.u16 (this.file.tables.hmtx + 4 * index);
    }

    kern (first, second)
    {
        for (const subtable of this.kerning)
        {
            const adjustment = pairAdjustment (this.file, subtable, first, second);
            if (adjustment !== null)
                return adjustment;
        }
        return 0;
    }

    /** The glyphs of `text` with their advances in font units, kerning included. */
    shape (text)
    {
        const glyphs = [...text].map ((character) => this.glyphFor (character.codePointAt (0)));
        return glyphs.map ((glyph, i) => ({
            glyph,
            advance: this.advance (glyph) + (i + 1 < glyphs.length ? this.kern (glyph, glyphs[i + 1]) : 0),
        }));
    }

    outline (glyph)
    {
        if (! this.outlines.has (glyph))
            this.outlines.set (glyph, readOutline (this.file, glyph));
        return this.outlines.get (glyph);
    }
}

export async function loadOutlineFont (url)
{
    const response = await fetch (url);
    if (! response.ok)
        throw new Error ('cannot load the font ' + url + ' (' + response.status + ')');
    return new OutlineFont (await response.arrayBuffer());
}
