// Both editor pages as a new page shows them, 800 x 400 at a device scale of 1, for comparing
// with the native editor's screenshots (scripts/compare-screenshots REFERENCE DIR).
import fs from 'node:fs';
import path from 'node:path';
import { openPage, windowPlaceOf } from './page-driver.mjs';

export function screenshotCases (reference, folder)
{
    return [{
        name: `screenshots of both pages, 800 x 400, into ${folder}`,
        run: async ({ browser, url }) =>
        {
            fs.mkdirSync (folder, { recursive: true });
            const session = await openPage (browser, url);
            try
            {
                const { page } = session;
                const editor = page.locator ('#editor');
                for (const name of ['front', 'advanced'])
                {
                    if (name === 'advanced')
                    {
                        const at = await windowPlaceOf (page, reference.tables.layout.pageButtonFront);
                        await page.mouse.click (at.x, at.y);
                        await page.waitForFunction (() => document.getElementById ('editor').dataset.page === 'advanced', null, { timeout: 5000 });
                        await page.mouse.move (0, 0); // no hover over the controls
                    }
                    const box = await editor.boundingBox();
                    if (box.width !== 800 || box.height !== 400 || box.x % 1 !== 0 || box.y % 1 !== 0)
                        throw new Error (`the editor is ${box.width} x ${box.height} at (${box.x}, ${box.y}), not 800 x 400 on whole pixels`);
                    await editor.screenshot ({ path: path.join (folder, name + '.png') });
                }
                if (session.problems.length > 0)
                    throw new Error (session.problems.join (' | '));
            }
            finally
            {
                await session.close();
            }
        },
    }];
}
