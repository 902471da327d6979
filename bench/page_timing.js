// SPDX-License-Identifier: MIT
// Times the page's start in headless Chromium: from the navigation's start
// to the first prompt's text in the transcript, opening index.html from
// file:// in a new tab each time. The first opening after the browser
// starts is cold (no script compiled yet); the later ones are reported by
// their median. Each opening of the page alternates with a blank page
// opened the same way, timed to its first script: the browser's own floor,
// which a loaded machine raises as it raises the page's time.
// Usage: node bench/page_timing.js PAGE_FOLDER [RUNS]
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { engine_named, launch_browser } = require('../tests/browsers.js');

const [page_folder, runs_text] = process.argv.slice(2);
const runs = Number(runs_text || 11);
const page_url = pathToFileURL(path.join(page_folder, 'index.html')).href;

// Set in the page before its own scripts run: the time (since the
// navigation started) at which the menu's last words were in the transcript.
function watch_for_prompt() {
    new MutationObserver((changes, observer) => {
        const transcript = document.getElementById('transcript');
        if (transcript && transcript.textContent.includes('please press b')) {
            globalThis.first_prompt_ms = performance.now();
            observer.disconnect();
        }
    }).observe(document, { childList: true, subtree: true, characterData: true });
}

function median(values) {
    const sorted = [...values].sort((a, b) => a - b);
    const middle = Math.floor(sorted.length / 2);
    return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

(async () => {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'degreeswapper-chromium-'));
    const browser = await launch_browser(engine_named('chromium'), { profile });
    const blank_page = path.join(profile, 'blank.html');
    fs.writeFileSync(blank_page, '<!DOCTYPE html><html><body><script>globalThis.first_prompt_ms = performance.now();</script></body></html>');
    const times = { page: [], blank: [] };
    try {
        for (let run = 0; run < runs; run++) {
            for (const [kind, url] of [['page', page_url], ['blank', pathToFileURL(blank_page).href]]) {
                const page = await browser.newPage();
                await page.evaluateOnNewDocument(watch_for_prompt);
                await page.goto(url);
                await page.waitForFunction(() => globalThis.first_prompt_ms !== undefined, { timeout: 30000 });
                times[kind].push(await page.evaluate(() => globalThis.first_prompt_ms));
                await page.close();
            }
        }
    } finally {
        await browser.close();
        fs.rmSync(profile, { recursive: true, force: true });
    }
    const later = times.page.slice(1);
    const page_median = median(later);
    const blank_median = median(times.blank.slice(1));
    console.log(`first prompt on the page opened from file://: cold ${times.page[0].toFixed(0)} ms, ` +
        `then median ${page_median.toFixed(0)} ms (${Math.min(...later).toFixed(0)} to ${Math.max(...later).toFixed(0)}) over ${later.length} openings; ` +
        `a blank page's first script: median ${blank_median.toFixed(0)} ms; ` +
        `the page ${(page_median - blank_median).toFixed(0)} ms later (goal: 60 ms at most)`);
})().catch(error => {
    console.error(error);
    process.exit(1);
});
