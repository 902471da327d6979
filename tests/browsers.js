// SPDX-License-Identifier: MIT
// The browser engines the page is tested in, started the same way for
// every browser test: Debian's Chromium and Firefox ESR, both driven by
// puppeteer-core (Chromium through the DevTools protocol, Firefox through
// WebDriver BiDi), and WebKitGTK, driven through WebKitWebDriver's classic
// WebDriver (tests/webkit.js, whose pages answer as puppeteer's do). A
// test's rows get a puppeteer page and use only what every engine can do,
// through the helpers below; where an engine cannot do a thing under
// automation, its `lacks` entry says why, and the row prints that and runs
// its equivalent check instead.
// DEGREESWAPPER_CHROMIUM, DEGREESWAPPER_FIREFOX, DEGREESWAPPER_MINIBROWSER,
// DEGREESWAPPER_WEBKITWEBDRIVER and DEGREESWAPPER_XVFB name other programs.
'use strict';

const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const puppeteer = require('puppeteer-core');
const { launch_webkit, add_error_catcher } = require('./webkit.js');

// How long one call to the browser may take: longer than any wait a row
// asks for (15 s), short enough that a tab that never answers costs
// seconds, not puppeteer's three minutes.
const protocol_timeout_ms = 30000;
// How long a load may take on a loaded machine; a page that works loads
// in well under a second.
const load_bound_ms = 15000;

/* ===== Engines ===== */

// What each engine cannot do under automation, by the name of the thing:
// the reason, printed by a row that leaves the thing out (note_lack).
const engines = {
    chromium: {
        title: 'Chromium',
        product: 'chrome',
        executable: () => process.env.DEGREESWAPPER_CHROMIUM || '/usr/bin/chromium',
        // The network flags keep Chromium from reaching for services that
        // a closed network refuses, one connection after another.
        args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
            '--disable-background-networking', '--disable-component-update', '--disable-sync'],
        lacks: {},
    },
    firefox: {
        title: 'Firefox',
        product: 'firefox',
        executable: () => process.env.DEGREESWAPPER_FIREFOX || '/usr/bin/firefox-esr',
        args: [],
        lacks: {
            devtools: 'Firefox speaks WebDriver BiDi, not the DevTools protocol',
            font_size: 'WebDriver BiDi sets no default text size',
            long_tasks: 'Firefox reports no long tasks',
            input_method: 'WebDriver BiDi has no input method',
            layout_keys: 'WebDriver BiDi types with the US layout only',
            clipboard_permission: 'Firefox has no clipboard-read permission to grant',
            touch: 'Firefox emulates no touch screen',
            color_scheme: 'Firefox switches no single page to another colour scheme',
            installability: 'desktop Firefox installs no web app and has no installability check',
            manifest_parser: 'Firefox does not tell how it parsed the manifest',
        },
    },
    webkit: {
        title: 'WebKitGTK',
        lacks: {
            devtools: 'WebKitWebDriver speaks classic WebDriver alone',
            font_size: 'WebDriver sets no default text size',
            long_tasks: 'WebKit reports no long tasks',
            tabs: 'each WebKit browser here is one WebDriver session with one page',
            console: 'WebKitWebDriver reports nothing of the console',
            input_method: 'WebDriver has no input method',
            insert_text: 'WebDriver inserts no text without keys',
            layout_keys: 'WebDriver types with the US layout only',
            clipboard_permission: 'WebDriver grants no clipboard permission',
            touch: 'MiniBrowser emulates no touch screen',
            narrow_window: 'MiniBrowser\'s window is never narrower than its toolbar',
            frame_focus: 'WebKit gives the framed page no keyboard before a click',
            color_scheme: 'WebDriver switches no single page to another colour scheme',
            installability: 'WebKitGTK installs no web app and has no installability check',
            manifest_parser: 'WebKitGTK does not tell how it parsed the manifest',
            offline_mode: 'WebDriver cannot take the browser offline',
            init_script: 'WebDriver runs no script before the page\'s own',
        },
    },
};

const engine_names = Object.keys(engines);

// The engine called NAME, or a failure naming the known ones.
function engine_named(name) {
    const engine = engines[name];
    if (engine === undefined)
        throw new Error(`no browser engine ${name}: use one of ${engine_names.join(', ')}`);
    return { name, ...engine };
}

// Starts ENGINE's browser, headless. PROFILE, when given, is a folder kept
// as the browser's profile (a worker and its store outlive a restart
// there; WebKit keeps each page's website data until the page closes);
// COLOR_SCHEME 'dark' starts a browser in the dark scheme, for an engine
// that cannot switch a page to it.
async function launch_browser(engine, { profile = undefined, color_scheme = 'light' } = {}) {
    if (engine.name === 'webkit')
        return launch_webkit({ color_scheme });
    const browser = await puppeteer.launch({
        browser: engine.product,
        executablePath: engine.executable(),
        headless: true,
        userDataDir: profile,
        args: engine.args,
        protocolTimeout: protocol_timeout_ms,
        // 0 is dark, 1 light.
        extraPrefsFirefox: { 'layout.css.prefers-color-scheme.content-override': color_scheme === 'dark' ? 0 : 1 },
    });
    return browser;
}

// The engine's browser and its version, as 'Chromium 156.0.8078.149'.
async function browser_version(engine, browser) {
    return `${engine.title} ${(await browser.version()).split('/').pop()}`;
}

/* ===== Pages ===== */

// Opens a new page in CONTEXT (a browser or one of its contexts) with the
// window WINDOW ({ width, height, mobile }) in COLOR_SCHEME, where the
// engine can switch a page to it. Every error the page's scripts throw or
// print on the console goes to the page's `errors`, but those matching
// EXPECTED_ERROR, the browser's own report of what the test provokes.
async function new_page(engine, context, { window, color_scheme = null, expected_error = null } = {}) {
    const page = await context.newPage();
    const errors = [];
    // Firefox reports a refusal by the security policy as a script error.
    page.on('pageerror', error => {
        if (!(expected_error && expected_error.test(error.message)))
            errors.push(error.message);
    });
    page.on('console', message => {
        if (message.type() === 'error' && !(expected_error && expected_error.test(message.text())))
            errors.push(`${message.text()} (${message.location()?.url ?? 'no address'})`);
    });
    if (window !== undefined)
        await set_window(engine, page, window);
    if (color_scheme !== null && engine.lacks.color_scheme === undefined)
        await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: color_scheme }]);
    return { page, errors };
}

// Gives PAGE the window WINDOW ({ width, height, mobile }), as a new page
// or as a page whose window changes, as when a keyboard comes on screen.
async function set_window(engine, page, window) {
    const touch = window.mobile === true && engine.lacks.touch === undefined;
    await page.setViewport({
        width: window.width, height: window.height,
        deviceScaleFactor: window.mobile ? 2.625 : 1, isMobile: touch, hasTouch: touch,
    });
}

// Prints, under the running test T, that ENGINE lacks THING and what the
// row does INSTEAD, so that no part of a row is left out unsaid.
function note_lack(t, engine, thing, instead) {
    if (typeof t?.diagnostic !== 'function')
        throw new Error(`the harness noted that ${engine.name} lacks ${thing} with no test to print it under`);
    t.diagnostic(`${engine.name}: ${engine.lacks[thing]}: ${instead}`);
}

/* ===== The page's folder ===== */

const worker_name = 'service_worker.js';

// Writes the worker of the page in FOLDER, storing VERSION, by the build's
// own script from SOURCE_FOLDER, which writes again every hash that the
// worker and index.html carry. DEGREESWAPPER_CMAKE names cmake.
function write_worker(folder, version, source_folder = path.resolve(__dirname, '..')) {
    const files = fs.readdirSync(folder).filter(name => name !== worker_name);
    execFileSync(process.env.DEGREESWAPPER_CMAKE || 'cmake', [
        `-DFOLDER=${folder}`, `-DFILES=${files.join('|')}`, `-DVERSION=${version}`,
        `-DTEMPLATE=${path.join(source_folder, 'web', `${worker_name}.in`)}`,
        '-P', path.join(source_folder, 'packaging', 'web', 'service_worker.cmake')]);
}

// The version that FOLDER's worker stores.
function stored_version(folder) {
    return fs.readFileSync(path.join(folder, worker_name), 'utf8').match(/^const version = '([^']*)';$/m)[1];
}

// The page's folder for ENGINE's rows: BUILT itself where the driver
// reports the page's errors; else a copy in SCRATCH whose first script
// catches them, changed further by CHANGE(folder), and written again as
// the build writes it, so that its worker installs as the build's does.
// SOURCE_FOLDER holds the worker's template (see write_worker).
function page_folder_for(engine, built, scratch, { change = () => {}, source_folder = undefined } = {}) {
    if (engine.lacks.console === undefined)
        return built;
    const folder = path.join(scratch, 'page');
    fs.cpSync(built, folder, { recursive: true });
    add_error_catcher(folder);
    change(folder);
    write_worker(folder, stored_version(built), source_folder);
    return folder;
}

/* ===== Loads ===== */

// Loads URL in PAGE (by reloading the page if RELOAD) and resolves to what
// READY, run in the page once the load has finished, returns once it
// returns anything but null: within BOUND_MS for the load and as much for
// READY. A load that does not finish, or whose READY is never given or is
// not ACCEPTED, is printed under T with what the engine tells of it (the
// requests still pending, each service worker's state), stopped, and made
// once more afresh: an engine under automation now and then loses a load,
// which a fresh load recovers, while a page or a worker that hangs hangs
// the fresh load too. Resolves to { value, tries }; fails if the fresh
// load fails as well, with both diagnostics.
async function load_page(t, engine, page, { url, reload = false, ready, accepted = () => true, bound_ms = load_bound_ms }) {
    const seen = [];
    for (let tries = 1; tries <= 2; tries++) {
        const pending = watch_requests(page);
        let trouble;
        try {
            await (reload && tries === 1 ? page.reload({ waitUntil: 'load', timeout: bound_ms })
                : page.goto(url, { waitUntil: 'load', timeout: bound_ms }));
            const value = await (await page.waitForFunction(ready, { timeout: bound_ms, polling: 50 })).jsonValue();
            if (accepted(value))
                return { value, tries };
            trouble = `it loaded as ${JSON.stringify(value)}`;
        } catch (error) {
            if (!lost_load(error))
                throw error;
            trouble = error.message.split('\n')[0];
        } finally {
            pending.stop();
        }
        const note = `${engine.name}: load ${tries} of ${url}: ${trouble}; requests pending: ${pending.list().join(', ') || 'none'}; ` +
            `workers: ${await worker_states(engine, page)}`;
        seen.push(note);
        t.diagnostic(tries === 1 ? `${note}; stopped and loaded afresh` : note);
        await stop_loading(engine, page);
    }
    throw new Error(`the fresh load failed too: ${seen.join(' | ')}`);
}

// Whether ERROR is how an engine reports a load that did not finish in
// time, was cut off or failed on the network, and not the harness's own.
function lost_load(error) {
    return error?.name === 'TimeoutError' || /timed? ?out|exceeded|net::ERR_|NS_ERROR_|NS_BINDING_ABORTED|[Nn]avigat/.test(String(error?.message));
}

// Follows PAGE's requests: list() names those not yet answered, stop()
// ends the following. An engine that reports no request lists none.
function watch_requests(page) {
    const open = new Map();
    if (typeof page.off !== 'function')
        return { list: () => ['(not reported by this engine)'], stop: () => {} };
    const started = request => open.set(request, Date.now());
    const ended = request => open.delete(request);
    page.on('request', started);
    page.on('requestfinished', ended);
    page.on('requestfailed', ended);
    return {
        list: () => Array.from(open, ([request, since]) => `${request.url().replace(/^[a-z]+:\/\/[^/]*/, '')} (${Date.now() - since} ms)`),
        stop: () => {
            page.off('request', started);
            page.off('requestfinished', ended);
            page.off('requestfailed', ended);
        },
    };
}

// Each service worker's version, status and whether it runs, as the
// engine tells them through the DevTools protocol, within a few seconds;
// else why not.
async function worker_states(engine, page) {
    if (engine.lacks.devtools !== undefined)
        return `not told: ${engine.lacks.devtools}`;
    let protocol = null;
    try {
        protocol = await page.createCDPSession();
        const versions = new Map();
        protocol.on('ServiceWorker.workerVersionUpdated', ({ versions: updated }) => {
            for (const version of updated)
                versions.set(version.versionId, `${version.versionId} ${version.status} ${version.runningStatus}`);
        });
        await protocol.send('ServiceWorker.enable');
        await new Promise(resolve => setTimeout(resolve, 500));
        return Array.from(versions.values()).join(', ') || 'none';
    } catch (error) {
        return `not told: ${error.message}`;
    } finally {
        await protocol?.detach().catch(() => {});
    }
}

// Stops what PAGE is loading, where the engine can; a fresh load replaces
// it everywhere.
async function stop_loading(engine, page) {
    if (engine.lacks.devtools !== undefined)
        return;
    const protocol = await page.createCDPSession();
    try {
        await protocol.send('Page.stopLoading');
    } finally {
        await protocol.detach().catch(() => {});
    }
}

/* ===== Input ===== */

// Presses the keys of a chord such as 'Control+C' together, as a person
// does: each down in order, then each up in reverse.
async function press(page, chord) {
    const keys = chord.split('+').map(key => (key.length === 1 && /[A-Z]/.test(key) ? `Key${key}` : key));
    for (const key of keys.slice(0, -1))
        await page.keyboard.down(key);
    await page.keyboard.press(keys.at(-1));
    for (const key of keys.slice(0, -1).reverse())
        await page.keyboard.up(key);
}

module.exports = {
    engine_named, engine_names, launch_browser, browser_version, new_page, set_window, note_lack, load_page, load_bound_ms, press,
    worker_name, write_worker, page_folder_for,
};
