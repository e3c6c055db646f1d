// Paths as JUCE's software renderer fills them: its ellipse of four cubics (handles 0.55 of the
// radius), flattened into line segments in device pixels with JUCE's 0.6-pixel tolerance. A
// cubic within the tolerance ends on the points halfway along its control polygon, a quadratic
// on its midpoint, so JUCE's shapes sit slightly outside (cubics) and inside (quadratics) the true
// curves; filling the same polygons gives the same edges.

const toleranceSquared = 0.6 * 0.6;

function differ (a, b)
{
    return Math.abs (a - b) > 1e-6 * Math.max (1, Math.abs (a), Math.abs (b));
}

function flattenQuadratic (out, x1, y1, x2, y2, x3, y3)
{
    const m1x = (x1 + x2) / 2, m1y = (y1 + y2) / 2;
    const m2x = (x2 + x3) / 2, m2y = (y2 + y3) / 2;
    const m3x = (m1x + m2x) / 2, m3y = (m1y + m2y) / 2;
    const errorX = m3x - x2, errorY = m3y - y2;
    const outside = errorX * errorX + errorY * errorY > toleranceSquared;
    const divisible = (differ (m3x, m1x) && differ (m3x, m2x)) || (differ (m3y, m1y) && differ (m3y, m2y));
    if (outside && divisible)
    {
        flattenQuadratic (out, x1, y1, m1x, m1y, m3x, m3y);
        flattenQuadratic (out, m3x, m3y, m2x, m2y, x3, y3);
    }
    else
        out.push (m3x, m3y, x3, y3);
}

function flattenCubic (out, x1, y1, x2, y2, x3, y3, x4, y4)
{
    const m1x = (x1 + x2) / 2, m1y = (y1 + y2) / 2;
    const m2x = (x3 + x2) / 2, m2y = (y3 + y2) / 2;
    const m3x = (x3 + x4) / 2, m3y = (y3 + y4) / 2;
    const m4x = (m1x + m2x) / 2, m4y = (m1y + m2y) / 2;
    const m5x = (m3x + m2x) / 2, m5y = (m3y + m2y) / 2;
    const e1x = m4x - x2, e1y = m4y - y2, e2x = m5x - x3, e2y = m5y - y3;
    const outside = e1x * e1x + e1y * e1y > toleranceSquared || e2x * e2x + e2y * e2y > toleranceSquared;
    const divisible = (differ (m4x, m1x) && differ (m4x, m2x)) || (differ (m4y, m1y) && differ (m4y, m2y))
                   || (differ (m5x, m3x) && differ (m5x, m2x)) || (differ (m5y, m3y) && differ (m5y, m2y));
    if (outside && divisible)
    {
        const midX = (m4x + m5x) / 2, midY = (m4y + m5y) / 2;
        flattenCubic (out, x1, y1, m1x, m1y, m4x, m4y, midX, midY);
        flattenCubic (out, midX, midY, m5x, m5y, m3x, m3y, x4, y4);
    }
    else
        out.push (m4x, m4y, m5x, m5y, x4, y4);
}

/** The polygons (flat [x, y, x, y...] arrays) of path commands (['M', x, y], ['L', x, y],
    ['Q', cx, cy, x, y], ['C', c1x, c1y, c2x, c2y, x, y], ['Z']) after `transform` (x, y) => [x', y']. */
export function flattenPath (commands, transform)
{
    const polygons = [];
    let points = null, x = 0, y = 0;
    const point = (px, py) => transform (px, py);
    for (const [kind, ...p] of commands)
    {
        if (kind === 'M')
        {
            [x, y] = point (p[0], p[1]);
            points = [x, y];
            polygons.push (points);
        }
        else if (kind === 'L')
        {
            [x, y] = point (p[0], p[1]);
            points.push (x, y);
        }
        else if (kind === 'Q')
        {
            const [cx, cy] = point (p[0], p[1]), [ex, ey] = point (p[2], p[3]);
            flattenQuadratic (points, x, y, cx, cy, ex, ey);
            [x, y] = [ex, ey];
        }
        else if (kind === 'C')
        {
            const [c1x, c1y] = point (p[0], p[1]), [c2x, c2y] = point (p[2], p[3]), [ex, ey] = point (p[4], p[5]);
            flattenCubic (points, x, y, c1x, c1y, c2x, c2y, ex, ey);
            [x, y] = [ex, ey];
        }
    }
    return polygons;
}

/** Path::addEllipse: four cubics from twelve o'clock, clockwise, handles 0.55 of each radius. */
export function ellipseCommands (x, y, w, h)
{
    const hw = w * 0.5, hh = h * 0.5, hw55 = hw * 0.55, hh55 = hh * 0.55;
    const cx = x + hw, cy = y + hh;
    return [
        ['M', cx, cy - hh],
        ['C', cx + hw55, cy - hh, cx + hw, cy - hh55, cx + hw, cy],
        ['C', cx + hw, cy + hh55, cx + hw55, cy + hh, cx, cy + hh],
        ['C', cx - hw55, cy + hh, cx - hw, cy + hh55, cx - hw, cy],
        ['C', cx - hw, cy - hh55, cx - hw55, cy - hh, cx, cy - hh],
        ['Z'],
    ];
}

/** Fills polygons in device pixels: the context's transform is set aside for it. */
export function fillPolygons (context, polygons, colour, fillRule = 'nonzero')
{
    context.save();
    context.setTransform (1, 0, 0, 1, 0, 0);
    context.beginPath();
    for (const points of polygons)
    {
        context.moveTo (points[0], points[1]);
        for (let i = 2; i < points.length; i += 2)
            context.lineTo (points[i], points[i + 1]);
        context.closePath();
    }
    context.fillStyle = colour;
    context.fill (fillRule);
    context.restore();
}
