// SPDX-License-Identifier: MIT
// Times the page's start in headless Chromium: from the navigation's start
// to the first prompt's text drawn on the terminal, opening index.html from
// file:// in a new tab each time. The first opening after the browser
// starts is cold (no script compiled yet); the later ones are reported by
// their median. Each opening of the page alternates with two yardsticks:
// a page with xterm.js alone writing the same text (what the terminal costs
// by itself), and an empty page timed to its first script (the browser's
// own floor). A loaded machine raises all three alike.
// Usage: node bench/page_timing.js PAGE_FOLDER [RUNS]
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { chromium } = require('playwright-core');

const [page_folder, runs_text] = process.argv.slice(2);
const runs = Number(runs_text || 9);
const page_url = pathToFileURL(path.join(page_folder, 'index.html')).href;

// Set in the page before its own scripts run: the time (since the
// navigation started) at which the menu's last words were drawn.
function watch_for_prompt() {
    new MutationObserver((changes, observer) => {
        const rows = document.querySelector('.xterm-rows');
        if (rows && rows.textContent.includes('please press b')) {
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
    const context = await chromium.launchPersistentContext(profile, {
        executablePath: process.env.DEGREESWAPPER_CHROMIUM || '/usr/bin/chromium',
        headless: true,
        args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
            '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    });
    await context.addInitScript(watch_for_prompt);
    const empty_page = path.join(profile, 'empty.html');
    fs.writeFileSync(empty_page, '<!DOCTYPE html><html><body><script>globalThis.first_prompt_ms = performance.now();</script></body></html>');
    // The page as it is but for its own scripts: the terminal, set up as the
    // page sets it up, is given the welcome and the menu at once.
    const xterm_page = path.join(page_folder, 'index.html');
    const xterm_only = path.join(profile, 'xterm_only.html');
    const menu = '\n\n\n\tWelcome to Degreeswapper! I will help you convert between Fahrenheit and celsius\n\n\n' +
        '\tIf you would like to convert from Fahrenheit to Celsius please press a, or if you \n' +
        '\twould like to convert from Celsius to Fahrenheit please press b\n\n';
    fs.writeFileSync(xterm_only, fs.readFileSync(xterm_page, 'utf8')
        .replace(/(href|src)="([^"]+)"/g, (match, attribute, file) => `${attribute}="${pathToFileURL(path.join(page_folder, file)).href}"`)
        .replace(/<script src="[^"]*(degreeswapper_module|wasi_host|page)\.js"><\/script>\n?/g, '')
        .replace('</body>', `<script>const terminal = new Terminal({ cols: 96, rows: 24, convertEol: true, screenReaderMode: true, fontFamily: 'monospace', fontSize: 15 });
terminal.open(document.getElementById('terminal'));
terminal.write(${JSON.stringify(menu)});
terminal.focus();</script>
</body>`));
    const times = { page: [], xterm: [], empty: [] };
    try {
        for (let run = 0; run < runs; run++) {
            for (const [kind, url] of [['page', page_url], ['xterm', pathToFileURL(xterm_only).href], ['empty', pathToFileURL(empty_page).href]]) {
                const page = await context.newPage();
                await page.goto(url);
                await page.waitForFunction(() => globalThis.first_prompt_ms !== undefined, null, { timeout: 30000 });
                times[kind].push(await page.evaluate(() => globalThis.first_prompt_ms));
                await page.close();
            }
        }
    } finally {
        await context.close();
        fs.rmSync(profile, { recursive: true, force: true });
    }
    const later = times.page.slice(1);
    console.log(`first prompt on the page after it opened from file://: cold ${times.page[0].toFixed(0)} ms, ` +
        `then median ${median(later).toFixed(0)} ms (${Math.min(...later).toFixed(0)} to ${Math.max(...later).toFixed(0)}) over ${later.length} openings; ` +
        `xterm.js alone writing the same: median ${median(times.xterm.slice(1)).toFixed(0)} ms; ` +
        `an empty page's first script: median ${median(times.empty.slice(1)).toFixed(0)} ms`);
})().catch(error => {
    console.error(error);
    process.exit(1);
});
