#!/usr/bin/env node
// Opens the browser build's page in Debian's Chromium, headless, releases a few glyphs
// with real mouse clicks and saves a picture of the page: what scripts/run --web does
// when there is no display.
//
//     node tools/shoot_page.js URL PICTURE
//
// playwright-core, from the browser tests' npm packages (scripts/setup installs them),
// drives the browser; it downloads none. Any console message or page error is printed,
// and makes the exit code 1.
"use strict";

const { chromium } = require("playwright-core");

const [url, picture] = process.argv.slice(2);
if (!url || !picture) {
    console.error("usage: node tools/shoot_page.js URL PICTURE");
    process.exit(2);
}

// Canvas points to click, in CSS pixels; clicks within one tick release only one glyph,
// so they come further apart.
const clicks = [
    [130, 130],
    [320, 400],
    [500, 220],
    [680, 100],
    [860, 360],
    [420, 530],
    [220, 280],
    [760, 500],
];

(async () => {
    const browser = await chromium.launch({
        executablePath: "/usr/bin/chromium",
        // Chromium's sandbox does not start for root.
        chromiumSandbox: process.getuid() !== 0,
    });
    let complaints = 0;
    try {
        // The Windows program's client area is 1000 by 600; the menu bar comes on top.
        const page = await browser.newPage({ viewport: { width: 1000, height: 620 } });
        page.on("console", (message) => {
            complaints++;
            console.error(`shoot_page: console ${message.type()}: ${message.text()}`);
        });
        page.on("pageerror", (error) => {
            complaints++;
            console.error(`shoot_page: page error: ${error}`);
        });
        await page.goto(url);
        await page.waitForFunction(() => typeof Module !== "undefined" && Module.started);
        const canvas = await page.locator("#canvas").boundingBox();
        for (const [x, y] of clicks) {
            await page.mouse.click(canvas.x + x, canvas.y + y);
            await page.waitForTimeout(300);
        }
        await page.waitForTimeout(1500);
        await page.screenshot({ path: picture });
    } finally {
        await browser.close();
    }
    process.exit(complaints ? 1 : 0);
})().catch((error) => {
    console.error(`shoot_page: ${error.message}`);
    process.exit(1);
});
