// Numbers as text: the editor's read-out, and the exact form the command line carries.

/** The caption's read-out while dragging: two decimals and the unit, as juce::String (v, 2). */
export function readoutText (value, suffix)
{
    return value.toFixed (2) + suffix;
}

/** The shortest decimal that reads back (as quellar-render reads it: to double, then to float)
    as exactly the single-precision `value`. */
export function float32Text (value)
{
    const target = Math.fround (value);
    if (target === 0)
        return '0';
    for (let digits = 1; digits <= 9; ++digits)
    {
        const candidate = Number (target.toPrecision (digits));
        if (Math.fround (candidate) === target)
            return String (candidate);
    }
    return String (target);
}

/** The whole of `text` as a finite number, or null: "2.5x", "", "nan" and "inf" are not numbers,
    as the renderer's own check has it. */
export function parseWholeNumber (text)
{
    const trimmed = text.trim();
    if (! /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/.test (trimmed))
        return null;
    const value = Number (trimmed);
    return Number.isFinite (value) ? value : null;
}
